// The regular-expression engine against results of ECMAScript's RegExp.prototype.exec with the
// "v" flag (and "vi"), for the constructs that URL patterns generate and that pattern authors write.
#include "standards/url_pattern/regex.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

namespace {

using url_pattern::detail::Capture;
using url_pattern::detail::MatchOutcome;
using url_pattern::detail::Regex;

// Captures written as text: "whole|group1|group2", with "-" for a group that took no part.
std::string exec(std::string_view pattern, std::string_view input, bool ignore_case = false) {
  auto regex = Regex::compile(pattern, ignore_case);
  if (!regex) return "error";
  std::vector<std::optional<Capture>> captures;
  const MatchOutcome outcome = regex->match(input, &captures);
  if (outcome == MatchOutcome::too_complex) return "too complex";
  if (outcome == MatchOutcome::no_match) return "null";
  std::string out;
  for (std::size_t i = 0; i < captures.size(); ++i) {
    if (i > 0) out += '|';
    out += captures[i] ? std::string(input.substr(captures[i]->begin, captures[i]->end - captures[i]->begin)) : "-";
  }
  return out;
}

struct Case {
  std::string_view pattern;
  std::string_view input;
  std::string_view expected;
  bool ignore_case = false;
};

class RegexMatches : public testing::TestWithParam<Case> {};

TEST_P(RegexMatches, AsECMAScriptDoes) {
  const Case& c = GetParam();
  EXPECT_EQ(exec(c.pattern, c.input, c.ignore_case), c.expected) << c.pattern << " on " << c.input;
}

// Shapes that URL pattern components compile into.
INSTANTIATE_TEST_SUITE_P(GeneratedShapes, RegexMatches, testing::Values(
    Case{R"(^(?:\/(.*))$)", "/app/notes", "/app/notes|app/notes"},
    Case{R"(^\/foo\/([^\/]+?)$)", "/foo/bar", "/foo/bar|bar"},
    Case{R"(^\/foo\/([^\/]+?)$)", "/foo/bar/baz", "null"},
    Case{R"(^(?:\/([^\/]+?))?$)", "", "|-"},
    Case{R"(^(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))?$)", "/a/b/c", "/a/b/c|a/b/c"},
    Case{R"(^(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))$)", "/", "null"},
    Case{R"(^((?:.*)+)$)", "abc", "abc|abc"},
    Case{R"(^([^\.]+?)\.example$)", "quillora.example", "quillora.example|quillora"},
    Case{R"(^([^]+?)$)", "any\nthing", "any\nthing|any\nthing"},
    Case{R"(^(.*)$)", "line\nbreak", "null"},
    Case{R"(^(?:caf\u{e9})$)", "caf\xC3\xA9", "caf\xC3\xA9"},
    Case{R"(^(?:(foo)bar)?(.*)$)", "barbaz", "barbaz|-|barbaz"}));

// Constructs written by pattern authors, and the semantics that set ECMAScript apart.
INSTANTIATE_TEST_SUITE_P(Constructs, RegexMatches, testing::Values(
    Case{"a|ab", "abc", "a"},
    Case{"(a|ab)(c|bcd)(d*)", "abcd", "abcd|a|bcd|"},
    Case{"a[a-z]{2,4}", "abcdefghi", "abcde"},
    Case{"a[a-z]{2,4}?", "abcdefghi", "abc"},
    Case{"(aa|aabaac|ba|b|c)*", "aabaac", "aaba|ba"},
    Case{"(z)((a+)?(b+)?(c))*", "zaacbbbcac", "zaacbbbcac|z|ac|a|-|c"},
    Case{"(a*)*", "b", "|-"},
    Case{"(a*)b\\1+", "baaaac", "b|"},
    Case{"(?=(a+))", "baaabac", "|aaa"},
    Case{"(?=(a+))a*b\\1", "baaabac", "aba|a"},
    Case{"(.*?)a(?!(a+)b\\2c)\\2(.*)", "baaabaac", "baaabaac|ba|-|abaac"},
    Case{"(?<=\\$)\\d+", "cost $42", "42"},
    Case{"(?<!\\$)\\b\\d+", "$4 and 17", "17"},
    Case{"(?<year>\\d{4})-(?<month>\\d{2})", "on 2026-12-31", "2026-12|2026|12"},
    Case{"(?<x>a)\\k<x>", "baab", "aa|a"},
    Case{"\\bfoo\\b", "a foo.", "foo"},
    Case{"\\Bo", "foo", "o"},
    Case{"[\\d&&[0-1]]+", "a0110b", "0110"},
    Case{"[[a-z]--[aeiou]]+", "aeixyz", "xyz"},
    Case{"[\\w--\\d]+", "42abc", "abc"},
    Case{"[^\\s]+", "  word ", "word"},
    Case{"\\p{Lu}+", "abcDEFg", "DEF"},
    Case{"[\\p{L}--\\p{Ll}]", "aB", "B"},
    Case{"\\u{1F600}.", "\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80x"},
    Case{"^.$", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    Case{"\\uD83D\\uDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    Case{"\\x41\\cJ\\0", std::string_view("A\n\0", 3), std::string_view("A\n\0", 3)},
    Case{"a{3}", "aaaa", "aaa"},
    Case{"a{2,}", "aaaa", "aaaa"},
    Case{"x*?$", "xxx", "xxx"}));

INSTANTIATE_TEST_SUITE_P(IgnoreCase, RegexMatches, testing::Values(
    Case{"^caf\\u{e9}$", "CAF\xC3\x89", "CAF\xC3\x89", true},
    Case{"^[a-z]+$", "QuiLLora", "QuiLLora", true},
    Case{"^[^a-z]$", "Q", "null", true},
    Case{"^\\w$", "\xC5\xBF", "\xC5\xBF", true},  // U+017F folds to "s"
    Case{"^\\W$", "\xC5\xBF", "null", true},
    Case{"^(a)\\1$", "aA", "aA|a", true},
    Case{"^ß$", "\xE1\xBA\x9E", "\xE1\xBA\x9E", true},  // U+1E9E folds to "ß"
    Case{"^\\bK", "\xE2\x84\xAA", "\xE2\x84\xAA", true},  // KELVIN SIGN is a word character under "ui"
    Case{"^[a-z]+$", "QuiLLora", "null", false}));

TEST(Regex, RejectsWhatTheVFlagRejects) {
  for (const std::string_view pattern :
       {"\\m", "\\H", "(?R)", "a**", "(", "a)", "[a", "[a-]", "[(]", "[a&&&b]", "[a-z&&b]", "[a--b&&c]", "a{2,1}", "{",
        "}", "]", "\\1(a)(b)\\3", "\\k<y>(?<x>a)", "(?<x>a)(?<x>b)", "(?=a)*", "\\p{NoSuchProperty}", "\\00", "\\u{110000}",
        "[z-a]", "[a||b]", "\\c1", "(?<1a>x)"}) {
    EXPECT_FALSE(Regex::compile(pattern, false)) << pattern;
  }
}

TEST(Regex, ReportsTheGroupOpenedAtAnOffset) {
  const auto regex = Regex::compile("^(a)(?:b)((c)(?<d>d))$", false);
  ASSERT_TRUE(regex);
  EXPECT_EQ(regex->group_count(), 4u);
  EXPECT_EQ(regex->group_at(1), 1u);
  EXPECT_EQ(regex->group_at(9), 2u);
  EXPECT_EQ(regex->group_at(10), 3u);
  EXPECT_EQ(regex->group_at(13), 4u);
  EXPECT_EQ(regex->group_at(4), std::nullopt);
}

TEST(Regex, GivesUpOnCatastrophicBacktracking) {
  const std::string input(64, 'a');
  EXPECT_EQ(exec("^(a|a)*b$", input), "too complex");
  EXPECT_EQ(exec("^(a+)+$", input + "b"), "too complex");
}

// A repeat of a group recurses once per iteration; on a small thread stack the match gives up
// before the stack runs out.
TEST(Regex, GivesUpBeforeTheStackRunsOut) {
  struct Run {
    std::string input;
    MatchOutcome outcome = MatchOutcome::matched;
  } run{std::string(200'000, 'a'), MatchOutcome::matched};
  const auto body = [](void* argument) -> void* {
    auto& r = *static_cast<Run*>(argument);
    r.outcome = Regex::compile("^(?:a|b)*$", false)->match(r.input);
    return nullptr;
  };
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 512 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, body, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(run.outcome, MatchOutcome::too_complex);
  EXPECT_EQ(exec("^(?:a|b)*$", std::string(200, 'a')), std::string(200, 'a'));
}

TEST(Regex, MatchesLongInputWithoutDeepRecursion) {
  const std::string input = "/" + std::string(200'000, 'x');
  EXPECT_EQ(exec(R"(^(?:\/([^\/]+?))$)", input), input + "|" + input.substr(1));
  EXPECT_EQ(exec(R"(^(?:\/(.*))$)", input), input + "|" + input.substr(1));
}

}  // namespace
