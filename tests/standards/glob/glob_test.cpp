/*
 * Compiles glob patterns and checks what they match, which ones are refused and the text they
 * keep. The matching tests list rows of pattern, text, options and expected answer and pass them
 * to one helper, which compiles and matches each row. Malformed patterns have their own table,
 * since they yield an error in place of a pattern. The option constants are shared, so changing
 * one changes the meaning of the rows that name it.
 */
#include "standards/glob/glob.h"

#include <span>

#include <gtest/gtest.h>

namespace {

using glob::MatchOptions;

constexpr MatchOptions defaults{};
constexpr MatchOptions paths{.require_literal_separator = true};
// A leading "." stands at the start of the text or right after "/". In "a.b" it is an ordinary
// character, so "a*" still matches.
constexpr MatchOptions hidden{.require_literal_leading_dot = true};
constexpr MatchOptions hidden_paths{.require_literal_separator = true, .require_literal_leading_dot = true};
constexpr MatchOptions caseless{.case_sensitive = false};

struct Case {
  std::string_view pattern;
  std::string_view text;
  MatchOptions options;
  bool matches;
};

// ASSERT_TRUE returns from this helper only: a pattern that does not compile ends its table,
// because `*pattern` would have nothing to read. A wrong answer is recorded and the next rows
// still run.
void expect_matches(std::span<const Case> cases) {
  for (const auto& c : cases) {
    const auto pattern = glob::Pattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().reason;
    EXPECT_EQ(pattern->matches(c.text, c.options), c.matches) << "\"" << c.pattern << "\" against \"" << c.text << "\"";
  }
}

TEST(Glob, MatchesLiteralsWholeAndExactly) {
  const Case cases[] = {
      {"main", "main", defaults, true}, {"main", "Main", defaults, false}, {"main", "main2", defaults, false},
      {"main", "mai", defaults, false}, {"main", "", defaults, false},     {"", "", defaults, true},
      {"", "a", defaults, false},       {"a/b", "a/b", paths, true},       {".a", ".a", hidden_paths, true},
      {"\xFF", "\xFF", defaults, true}, {"\xFF", "\xFE", defaults, false},
  };
  expect_matches(cases);
}

TEST(Glob, MatchesWildcardsOneCharacterAtATime) {
  // "*a*a*a*a*a*a*a*b" meets a long text without "b": a matcher that tried every way to split the
  // text would take very long to answer false. In a set, "]" directly after "[" or "[!" is a
  // member, and "-" is one when first, last or escaped, so "[a\\-z]" holds three characters and
  // not "b".
  const Case cases[] = {
      {"?", "a", defaults, true},
      {"?", "", defaults, false},
      {"?", "ab", defaults, false},
      {"?", "\xC3\xA9", defaults, true},  // "é" is one character
      {"??", "\xC3\xA9", defaults, false},
      {"?", "\xC3", defaults, true},  // a byte that is no character stands for itself
      {"*", "", defaults, true},
      {"*", "abc", defaults, true},
      {"a*c", "abbbc", defaults, true},
      {"a*c", "ac", defaults, true},
      {"a*c", "ab", defaults, false},
      {"a*b*c", "axxbyyc", defaults, true},
      {"a*b*c", "axxbyy", defaults, false},
      {"*a*a*a*a*a*a*a*b", std::string_view("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"),
       defaults, false},
      {"[abc]", "b", defaults, true},
      {"[abc]", "d", defaults, false},
      {"[a-c]x", "bx", defaults, true},
      {"[!a-c]", "d", defaults, true},
      {"[!a-c]", "b", defaults, false},
      {"[]]", "]", defaults, true},
      {"[!]]", "a", defaults, true},
      {"[!]]", "]", defaults, false},
      {"[a-]", "-", defaults, true},
      {"[-a]", "-", defaults, true},
      {"[\\]]", "]", defaults, true},
      {"[a\\-z]", "b", defaults, false},
      {"[a\\-z]", "-", defaults, true},
      {"[\xC3\xA9-\xC3\xAB]", "\xC3\xAA", defaults, true},  // é-ë holds ê
      {"[!a]", "\xC3\xAA", defaults, true},
      {"\\*", "*", defaults, true},
      {"\\*", "a", defaults, false},
      {"\\?\\[\\a", "?[a", defaults, true},
      {"!", "!", defaults, true},
      {"]", "]", defaults, true},
  };
  expect_matches(cases);
}

// "*", "?" and sets match "/" unless separators must be literal; "." likewise at a component start.
TEST(Glob, AppliesTheSeparatorAndLeadingDotOptions) {
  const Case cases[] = {
      {"*", "a/b", defaults, true},
      {"*", "a/b", paths, false},
      {"?", "/", defaults, true},
      {"?", "/", paths, false},
      {"[/]", "/", defaults, true},
      {"[/]", "/", paths, false},
      {"[!a]", "/", paths, false},
      {"a/*", "a/b", paths, true},
      {"*/*", "a/b", paths, true},
      {"*.txt", ".txt", defaults, true},
      {"*.txt", ".txt", hidden, false},
      {".*", ".txt", hidden, true},
      {"?txt", ".txt", hidden, false},
      {"[.]txt", ".txt", hidden, false},
      {"a/*", "a/.b", hidden, false},
      {"a/*", "a/.b", paths, true},
      {"a/.*", "a/.b", hidden, true},
      {"a*", "a.b", hidden, true},
      {"*", "a/.b", hidden, false},
      {"a/*.b", "a/.b", hidden, false},
      // A "*" that has taken "/" may end before the ".": that "." is matched literally. (Found by fuzzing.)
      {"a*.x", "a/.x", hidden, true},
      {"a*.\\x", "A/.x", {.case_sensitive = false, .require_literal_leading_dot = true}, true},
      {"*", ".", hidden, false},
      {"a/?b", "a/.b", hidden_paths, false},
  };
  expect_matches(cases);
}

TEST(Glob, MatchesWholeComponentsWithDoubleStar) {
  const Case cases[] = {
      {"**", "", paths, true},
      {"**", "a/b/c", paths, true},
      {"**", ".a", hidden, false},
      {"**", "a/.b", hidden, false},
      {"**/b", "b", paths, true},
      {"**/b", "a/b", paths, true},
      {"**/b", "x/y/b", paths, true},
      {"**/b", "xb", paths, false},
      {"**/b", "x/yb", paths, false},
      {"**/b", "xb", defaults, false},
      {"a/**/b", "a/b", paths, true},
      {"a/**/b", "a/x/b", paths, true},
      {"a/**/b", "a/x/y/b", paths, true},
      {"a/**/b", "ab", paths, false},
      {"a/**/b", "a/xb", paths, false},
      {"a/**/b", "a/.x/b", hidden_paths, false},
      {"a/**/.x", "a/.x", hidden_paths, true},
      {"**/.x", "y/.x", hidden_paths, true},
      {"a/**/*.c", "a/x/y.c", paths, true},
      {"a/**", "a/", paths, true},
      {"a/**", "a/x/y", paths, true},
      {"a/**", "a", paths, false},
      {"a/**", "ab", paths, false},
      {"**/**/b", "x/b", paths, true},
  };
  expect_matches(cases);
}

TEST(Glob, IgnoresCaseOnlyWhenAsked) {
  // A set considers both cases of the character before "!" reverses the answer, so "[!A-C]"
  // refuses "b". É is U+00C9, outside the range U+00E0 to U+00FE, but its lower case U+00E9 is
  // inside.
  const Case cases[] = {
      {"MAIN", "main", caseless, true},
      {"MAIN", "main", defaults, false},
      {"m?IN", "Main", caseless, true},
      {"*.TXT", "a.txt", caseless, true},
      {"[A-C]", "b", caseless, true},
      {"[a-c]", "B", caseless, true},
      {"[!A-C]", "b", caseless, false},
      {"\xC3\x84", "\xC3\xA4", caseless, true},   // Ä, ä
      {"\xC3\xA9*", "\xC3\x89", caseless, true},  // é*, É
      {"[\xC3\xA0-\xC3\xBE]", "\xC3\x89", caseless, true},
  };
  expect_matches(cases);
}

// The grant and opener patterns of the program: case-sensitive, "*" crossing "/".
TEST(Glob, MatchesOriginPatternsAgainstAddresses) {
  const Case cases[] = {
      {"https://quillora.example/*", "https://quillora.example/", defaults, true},
      {"https://quillora.example/*", "https://quillora.example/a/b?c=d#e", defaults, true},
      {"https://quillora.example/*", "https://quillora.example", defaults, false},
      {"https://quillora.example/*", "https://quillora.example.evil/", defaults, false},
      {"https://quillora.example/*", "HTTPS://quillora.example/", defaults, false},
      {"http://localhost:3000/*", "http://localhost:30000/", defaults, false},
      {"http://localhost:3000/*", "http://localhost:3000/.well-known/x", defaults, true},
  };
  expect_matches(cases);
}

// The position is where the faulty part begins: the "[" of an open set, the low end of a bad range
// (4 in "ab[xz-a]"), or the third star of "***". "[]" and "[!]" count as open because their "]" is
// a member.
TEST(Glob, RefusesMalformedPatternsWithCharacterPositionAndReason) {
  constexpr std::string_view unclosed = "\"[\" has no closing \"]\"";
  constexpr std::string_view component =
      "\"**\" must be a whole path component, between \"/\" or the ends of the pattern";
  const struct {
    std::string_view pattern;
    std::size_t position;
    std::string_view reason;
  } cases[] = {
      {"[", 0, unclosed},
      {"a[b", 1, unclosed},
      {"[!", 0, unclosed},
      {"[]", 0, unclosed},
      {"[!]", 0, unclosed},
      {"[a-", 0, unclosed},
      {"[\\", 0, unclosed},
      {"[a\\]", 0, unclosed},
      {"\xC3\xA9[", 1, unclosed},  // the position counts characters, not bytes
      {"[z-a]", 1, "range \"z-a\" is out of order"},
      {"ab[xz-a]", 4, "range \"z-a\" is out of order"},
      {"[\xC3\xA9-a]", 1, "range \"\xC3\xA9-a\" is out of order"},
      {"\\", 0, "\"\\\" at the end of the pattern escapes nothing"},
      {"ab\\", 2, "\"\\\" at the end of the pattern escapes nothing"},
      {"a**", 1, component},
      {"**a", 0, component},
      {"a/**b", 2, component},
      {"***", 2, "more than two \"*\" in a row"},
  };
  for (const auto& c : cases) {
    const auto pattern = glob::Pattern::compile(c.pattern);
    ASSERT_FALSE(pattern) << c.pattern;
    EXPECT_EQ(pattern.error(), (glob::PatternError{c.position, std::string(c.reason)})) << c.pattern;
  }
}

// The text comes back as written, for a pattern with wildcards and for a plain literal.
TEST(Glob, KeepsThePatternText) {
  EXPECT_EQ(glob::Pattern::compile("a/[!b]*").value().text(), "a/[!b]*");
  EXPECT_EQ(glob::Pattern::compile("main").value().text(), "main");
}

}  // namespace
