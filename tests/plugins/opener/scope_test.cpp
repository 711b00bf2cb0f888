// The opener's scope reader and check: the forms a scope value may take, what each entry admits,
// and the refusal text.
#include "plugins/opener/scope.h"

#include <gtest/gtest.h>

namespace {

using namespace quillora::plugins::opener;
using nlohmann::json;

// Shared by values that fit neither form. The text names no member, so a wrong "url" type, a wrong
// "app" type and a value that is no object all end in it; a glob that does not parse has its own
// message.
constexpr const char* neither = "the value is neither a url entry nor a path entry of the opener scope";

// A row that sets error leaves form and app unused. A row that reads must carry the member its
// form names, because the test looks it up in a const json, where the key has to exist.
struct ReadCase {
  const char* title;
  json value;
  const char* error;  // null when the value reads
  enum class Form { url, path } form = Form::url;
  // The default is also what an absent or null "app" must read as.
  AppRule app = {};
};

class ScopeReader : public testing::TestWithParam<ReadCase> {};

TEST_P(ScopeReader, ReadsAUrlOrAPathEntryOrRefusesTheValue) {
  const auto& c = GetParam();
  const auto entry = read_scope_entry(c.value);
  if (c.error) {
    ASSERT_FALSE(entry);
    EXPECT_EQ(entry.error().message, c.error);
    return;
  }
  ASSERT_TRUE(entry) << entry.error().message;
  if (c.form == ReadCase::Form::url) {
    // Asserted first, since std::get throws when the variant holds the other entry type.
    ASSERT_TRUE(std::holds_alternative<UrlEntry>(*entry));
    EXPECT_EQ(std::get<UrlEntry>(*entry).url.text(), c.value["url"].get<std::string>());
    EXPECT_EQ(std::get<UrlEntry>(*entry).app, c.app);
  } else {
    ASSERT_TRUE(std::holds_alternative<PathEntry>(*entry));
    EXPECT_EQ(std::get<PathEntry>(*entry).path, c.value["path"].get<std::string>());
    EXPECT_EQ(std::get<PathEntry>(*entry).app, c.app);
  }
}

using Kind = AppRule::Kind;
using Form = ReadCase::Form;

INSTANTIATE_TEST_SUITE_P(
    Values, ScopeReader,
    testing::Values(
        ReadCase{"url", {{"url", "https://quillora.example/*"}}, nullptr},
        ReadCase{"url_app_null", {{"url", "a"}, {"app", nullptr}}, nullptr},
        ReadCase{"url_app_true", {{"url", "a"}, {"app", true}}, nullptr, Form::url, {Kind::enabled, ""}},
        ReadCase{"url_app_false", {{"url", "a"}, {"app", false}}, nullptr, Form::url, {Kind::disabled, ""}},
        ReadCase{"url_app_program", {{"url", "a"}, {"app", "firefox"}}, nullptr, Form::url, {Kind::program, "firefox"}},
        ReadCase{"url_and_path", {{"url", "a"}, {"path", "/b"}}, nullptr},
        ReadCase{"url_other_members", {{"url", "a"}, {"extra", 1}}, nullptr},
        ReadCase{"path", {{"path", "$HOME/*"}}, nullptr, Form::path},
        ReadCase{"path_app_program", {{"path", "/a"}, {"app", "viewer"}}, nullptr, Form::path, {Kind::program, "viewer"}},
        // A "url" of another type, or an "app" of another type, fails the URL form; the path form
        // is tried next.
        ReadCase{"url_number_with_path", {{"url", 1}, {"path", "/a"}}, nullptr, Form::path},
        ReadCase{"url_bad_app", {{"url", "a"}, {"app", 1}}, neither},
        ReadCase{"url_number", {{"url", 1}}, neither},
        ReadCase{"path_bad_app", {{"path", "/a"}, {"app", json::array()}}, neither},
        ReadCase{"empty_object", json::object(), neither},
        ReadCase{"text", "https://quillora.example/*", neither},
        ReadCase{"null", nullptr, neither},
        ReadCase{"unclosed_set", {{"url", "https://a.example/[x"}}, "Pattern syntax error near position 18: \"[\" has no closing \"]\""},
        ReadCase{"three_stars", {{"url", "http://***"}}, "Pattern syntax error near position 9: more than two \"*\" in a row"}),
    [](const auto& info) { return std::string(info.param.title); });

// For values known to read: the result is dereferenced without a check, so a value that should be
// refused belongs in a ReadCase row.
ScopeEntry entry(const json& value) { return *read_scope_entry(value); }

struct MatchCase {
  json value;
  const char* address;
  // nullopt means the caller names no program, which differs from naming an empty one.
  std::optional<std::string> with;
  bool matches;
};

TEST(ScopeEntry, AdmitsAddressesThatTheWholeGlobMatchesWithItsAppRule) {
  const json production = {{"url", "https://quillora.example/*"}};
  const MatchCase cases[] = {
      {production, "https://quillora.example/", std::nullopt, true},
      {production, "https://quillora.example/a/b?c=d#e", std::nullopt, true},  // "*" crosses "/"
      {production, "https://quillora.example/.hidden", std::nullopt, true},    // no special leading dot
      {production, "https://quillora.example", std::nullopt, false},           // the whole address
      {production, "https://quillora.example.evil/", std::nullopt, false},
      {production, "HTTPS://quillora.example/", std::nullopt, false},  // case matters
      {production, "https://Quillora.example/", std::nullopt, false},
      {production, "x https://quillora.example/", std::nullopt, false},
      {production, "https://quillora.example/", "inAppBrowser", false},  // the default rule: no "with"
      {{{"url", "https://quillora.example/*"}, {"app", true}}, "https://quillora.example/", "anything", true},
      {{{"url", "https://quillora.example/*"}, {"app", true}}, "https://quillora.example/", std::nullopt, true},
      {{{"url", "https://quillora.example/*"}, {"app", false}}, "https://quillora.example/", std::nullopt, false},
      {{{"url", "*"}, {"app", "firefox"}}, "https://a.example/", "firefox", true},
      {{{"url", "*"}, {"app", "firefox"}}, "https://a.example/", "Firefox", false},
      {{{"url", "*"}, {"app", "firefox"}}, "https://a.example/", std::nullopt, false},
      {{{"path", "*"}}, "/etc/passwd", std::nullopt, false},  // a path entry never matches
      {{{"path", "*"}, {"app", true}}, "https://a.example/", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry_matches(entry(c.value), c.address, c.with), c.matches)
        << c.value.dump() << " against " << c.address << " with " << c.with.value_or("(none)");
  }
}

TEST(OpenerScope, RefusesWhatADenyEntryMatchesOrNoAllowEntryDoes) {
  const OpenerScope scope{.allow = {entry({{"url", "https://quillora.example/*"}}), entry({{"url", "tel:*"}})},
                          .deny = {entry({{"url", "https://quillora.example/admin*"}})}};
  EXPECT_TRUE(check_open_allowed(scope, "https://quillora.example/notes", std::nullopt));
  EXPECT_TRUE(check_open_allowed(scope, "tel:+15550100", std::nullopt));
  EXPECT_EQ(check_open_allowed(scope, "https://quillora.example/admin/x", std::nullopt).error().message,
            "Not allowed to open url https://quillora.example/admin/x");
  EXPECT_EQ(check_open_allowed(scope, "mailto:a@quillora.example", std::nullopt).error().message,
            "Not allowed to open url mailto:a@quillora.example");
  // The glob matches here; the refusal comes from the entry's default app rule, and the named
  // program is added to the text.
  EXPECT_EQ(check_open_allowed(scope, "https://quillora.example/", "inAppBrowser").error().message,
            "Not allowed to open url https://quillora.example/ with inAppBrowser");
  // An empty name still counts as given, so the text keeps " with " and ends in a space.
  EXPECT_EQ(check_open_allowed(scope, "https://quillora.example/", "").error().message,
            "Not allowed to open url https://quillora.example/ with ");
  // A scope without entries admits nothing: an empty allow list is not a wildcard.
  EXPECT_EQ(check_open_allowed({}, "https://quillora.example/", std::nullopt).error().message,
            "Not allowed to open url https://quillora.example/");
}

}  // namespace
