// The grant queries of the access authority and the classification of callers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context/application_context.h"
#include "tests/context/built_context.h"

namespace {

using namespace quillora::context;

const ApplicationContext& context() { return tests::built_context(); }

// Parses a literal from the tests and puts its text in the failure message, so a bad entry in a
// case table names itself.
url::URL address(std::string_view text) {
  auto parsed = url::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return *parsed;
}

// The positions (0 to 4) of the grants of `key` that admit the caller in window "main".
std::optional<std::vector<std::size_t>> matching(std::string_view key, const CallerOrigin& origin,
                                                 std::string_view window = "main", std::string_view webview = "main") {
  // The authority answers a refusal with no value rather than with an empty list, and this helper
  // passes that difference on as nullopt.
  auto grants = context().authority.match_grants(key, window, webview, origin);
  if (!grants) return std::nullopt;
  // Looked up only after the early return, because a refused key may be absent from the table and
  // find would then give end().
  const auto& all = context().authority.allowed_commands.find(key)->second;
  std::vector<std::size_t> positions;
  // The subtraction needs pointers into the table's own vector, not to copies. A pointer to the
  // third element gives 2, which is how the cases below name a grant.
  for (const CommandGrant* grant : *grants) positions.push_back(static_cast<std::size_t>(grant - all.data()));
  return positions;
}

// The hosts come from build definitions, so the expectations follow the hosts the build was
// configured with.
const std::string production = std::string("https://") + QUILLORA_PRODUCTION_HOST;
const std::string staging = std::string("https://") + QUILLORA_STAGING_HOST;

// Uses one key that is granted to several origins, so the position found shows which origin
// pattern admitted the address. A case without a position expects a refusal.
TEST(MatchGrants, ARemoteCallerMatchesAtMostTheGrantOfItsOrigin) {
  struct Case {
    std::string address;
    std::optional<std::size_t> grant;
  };
  const Case cases[] = {
      {production + "/", 1},
      {production + "/notes/7?view=full#top", 1},
      {staging + "/", 2},
      {staging + "/a/b?c=d#e", 2},
      {"http://app.localhost:3000/x", 3},
      {"http://localhost:3000/", 4},
      {"http://localhost:3000/deep/path?q#f", 4},
      {"http://127.0.0.1:3000/", std::nullopt},
      {"https://localhost:3000/", std::nullopt},
      {"http://localhost:3001/", std::nullopt},
      {production + ":8443/", std::nullopt},
      {std::string("http://") + QUILLORA_PRODUCTION_HOST + "/", std::nullopt},
      {production + ".evil.example/", std::nullopt},
      {"https://evil.example/" + std::string(QUILLORA_PRODUCTION_HOST) + "/", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    auto found = matching("plugin:updater|check", CallerOrigin::remote(address(c.address)));
    if (c.grant) {
      EXPECT_EQ(found, std::vector<std::size_t>{*c.grant});
    } else {
      EXPECT_EQ(found, std::nullopt);
    }
  }
}

TEST(MatchGrants, ALocalCallerMatchesTheLocalGrantOnly) {
  auto grants = context().authority.match_grants("plugin:opener|open_url", "main", "main", CallerOrigin::local());
  ASSERT_TRUE(grants.has_value());
  // Exactly one grant is expected: the remote grants for the same key must not be returned to a
  // local caller.
  ASSERT_EQ(grants->size(), 1u);
  EXPECT_TRUE(grants->front()->caller.is_local());
  // Number 1 is also the sole key in the built context's command scope cache, which a later test
  // checks.
  EXPECT_EQ(grants->front()->scope, 1u);
  EXPECT_EQ(matching("plugin:window|close", CallerOrigin::local()), std::vector<std::size_t>{0});
}

// With the compiled-in grants the window label decides alone. Web view "other" in window "main" is
// admitted, but web view "main" in window "other" is not. Case, a trailing space and a suffix such
// as "/x" each make the label fail.
TEST(MatchGrants, OnlyTheWindowMainIsAdmitted) {
  struct Case {
    const char* window;
    const char* webview;
    bool admitted;
  };
  const Case cases[] = {
      {"main", "main", true},     {"main", "other", true},  {"other", "main", false},
      {"Main", "main", false},    {"main ", "main", false}, {"", "", false},
      {"main/x", "main", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(matching("plugin:window|close", CallerOrigin::local(), c.window, c.webview).has_value(), c.admitted)
        << "window " << c.window << ", web view " << c.webview;
  }
}

TEST(MatchGrants, KeysMatchExactly) {
  for (const char* key : {"plugin:Window|close", "plugin:window|close ", " plugin:window|close", "plugin:window|close|extra",
                          "plugin:window|", "plugin:process|exit", "plugin:window|set_title",
                          "plugin:opener|reveal_item_in_dir", "window|close", ""}) {
    // Each key is tried with a local and a remote caller, so a refusal cannot be put down to the
    // caller's origin alone.
    EXPECT_EQ(matching(key, CallerOrigin::local()), std::nullopt) << key;
    EXPECT_EQ(matching(key, CallerOrigin::remote(address(staging + "/"))), std::nullopt) << key;
  }
  // Granted although nothing serves them.
  for (const char* key : {"plugin:tray|set_title", "plugin:webview|internal_toggle_devtools"}) {
    EXPECT_EQ(matching(key, CallerOrigin::local()), std::vector<std::size_t>{0}) << key;
  }
}

// Builds one grant for the hand-made tables. Without a pattern the caller keeps its default value,
// which the tests below rely on being local. Pattern and glob must compile, since their results
// are dereferenced at once.
CommandGrant grant(std::optional<std::string> pattern, std::string window_glob, std::optional<std::uint64_t> scope = {}) {
  CommandGrant result;
  if (pattern) result.caller = *CallerContext::remote(*pattern);
  result.window_globs.push_back(*glob::Pattern::compile(window_glob));
  result.scope = scope;
  return result;
}

// The blocked address also fits the wildcard grant in the allowed table, so it would be admitted
// without the denial. The denial's window glob does not fit "main", which shows that a denial is
// matched by caller and not by label.
TEST(MatchGrants, ADenialOfTheCallerWinsWhateverTheLabels) {
  ResolvedGrants tables;
  tables.allowed_commands["plugin:x|y"].push_back(grant(std::nullopt, "main"));
  tables.allowed_commands["plugin:x|y"].push_back(grant("https://*.example/*", "main", 3));
  tables.denied_commands["plugin:x|y"].push_back(grant("https://blocked.example/*", "no-such-window"));
  // The tables are moved in, so they have to be filled before this call.
  AccessAuthority authority = new_access_authority({}, std::move(tables));

  auto remote = [&](std::string_view text) {
    return authority.match_grants("plugin:x|y", "main", "main", CallerOrigin::remote(address(text)));
  };
  EXPECT_EQ(remote("https://blocked.example/page"), std::nullopt);
  auto allowed = remote("https://open.example/page");
  ASSERT_TRUE(allowed.has_value());
  // The local grant for the same key is left out, so the single entry must be the wildcard grant
  // with scope 3.
  ASSERT_EQ(allowed->size(), 1u);
  EXPECT_EQ(allowed->front()->scope, 3u);
  // The denial is remote, so it never refuses a local caller.
  EXPECT_TRUE(authority.match_grants("plugin:x|y", "main", "main", CallerOrigin::local()).has_value());
}

// One fitting label is enough. Window "main" fails the glob "settings", but web view "panel-a/b"
// fits "panel-*", whose star also spans the slash. Window "settings" is admitted although its web
// view "main" fits no glob. "Panel-a" fails because case counts.
TEST(MatchGrants, AWebViewGlobAdmitsWhenTheWindowGlobDoesNot) {
  ResolvedGrants tables;
  CommandGrant by_webview = grant(std::nullopt, "settings");
  by_webview.webview_globs.push_back(*glob::Pattern::compile("panel-*"));
  tables.allowed_commands["plugin:x|y"].push_back(std::move(by_webview));
  AccessAuthority authority = new_access_authority({}, std::move(tables));
  EXPECT_TRUE(authority.match_grants("plugin:x|y", "main", "panel-a/b", CallerOrigin::local()).has_value());
  EXPECT_TRUE(authority.match_grants("plugin:x|y", "settings", "main", CallerOrigin::local()).has_value());
  EXPECT_FALSE(authority.match_grants("plugin:x|y", "main", "Panel-a", CallerOrigin::local()).has_value());
}

TEST(AccessAuthority, EveryCommandScopeHasAnEmptyCacheStore) {
  ResolvedGrants tables;
  // Scope 7 goes in before scope 2, while the expected numbers are 2 and 7: the cache is walked in
  // numeric order, not in order of insertion.
  tables.command_scopes[7] = CommandScope{};
  tables.command_scopes[2] = CommandScope{};
  AccessAuthority authority = new_access_authority({}, std::move(tables));
  std::vector<std::uint64_t> numbers;
  for (const auto& [number, store] : authority.scopes.command_scope_cache) {
    numbers.push_back(number);
    EXPECT_TRUE(store->empty());
  }
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{2, 7}));
  // The global store exists even though these tables hold no scopes for it, so the next line can
  // dereference it.
  ASSERT_NE(authority.scopes.global_scope_cache, nullptr);
  EXPECT_TRUE(authority.scopes.global_scope_cache->empty());

  const auto& built = context().authority.scopes.command_scope_cache;
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built.begin()->first, 1u);
}

TEST(TypedObjectStore, KeepsTheFirstObjectOfEachType) {
  TypedObjectStore store;
  EXPECT_EQ(store.get<std::string>(), nullptr);
  EXPECT_EQ(*store.insert(std::string("first")), "first");
  // A second object of a type already held is dropped, and insert gives back the one in place. The
  // int goes in beside the string because the type is the key.
  EXPECT_EQ(*store.insert(std::string("second")), "first");
  EXPECT_EQ(*store.insert(42), 42);
  EXPECT_EQ(*store.get<std::string>(), "first");
  EXPECT_EQ(store.get<double>(), nullptr);
}

TEST(RemotePattern, AcceptsEveryPathQueryAndFragmentWhenItNamesNone) {
  struct Case {
    const char* pattern;
    const char* address;
    bool accepted;
  };
  const Case cases[] = {
      {"https://a.example", "https://a.example/any/path?q=1#f", true},
      {"https://a.example/", "https://a.example/any/path", true},
      {"https://a.example/docs/*", "https://a.example/docs/x?q#f", true},
      {"https://a.example/docs/*", "https://a.example/other", false},
      {"https://a.example/docs?x", "https://a.example/docs?y", false},
      {"https://a.example/*", "https://a.example:444/", false},
      {"https://a.example:443/*", "https://a.example/", true},
      {"https://*.example/*", "https://b.a.example/", true},
      {"https://*.example/*", "http://a.example/", false},
      {"http://localhost:3000/*", "http://localhost/", false},
      {"http://localhost:*/*", "http://localhost:8080/x", true},
      {"http://[\\:\\:1]:3000/*", "http://[::1]:3000/", true},
  };
  for (const Case& c : cases) {
    auto pattern = RemotePattern::compile(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << c.pattern << ": " << pattern.error().message;
    EXPECT_EQ(pattern->text(), c.pattern);
    EXPECT_EQ(pattern->test(address(c.address)), c.accepted) << c.pattern << " with " << c.address;
  }
  // The brace group is never closed, so compilation has to report an error instead of taking the
  // brace literally.
  EXPECT_FALSE(RemotePattern::compile("https://a.example/{*").has_value());
}

// Being known to the grants does not make a page local: the staging host and both localhost
// addresses have remote grants and are still classified as remote. For the velto scheme the host
// must be "localhost", with or without a path.
TEST(ClassifyCaller, LocalPagesAreTheShellOriginAndTheFrontEndOrigin) {
  struct Case {
    std::string address;
    bool local;
  };
  const Case cases[] = {
      {production + "/", true},
      {production + "/any/path?query=1#fragment", true},
      {production + ":443/settings", true},
      {production + ":8443/", false},
      {std::string("http://") + QUILLORA_PRODUCTION_HOST + "/", false},
      {staging + "/", false},
      {"http://app.localhost:3000/", false},
      {"http://localhost:3000/", false},
      {"velto://localhost/index.html", true},
      {"velto://localhost", true},
      {"velto://elsewhere/", false},
      {"ipc://localhost/", false},
      {"app://bundle/index.html", false},
  };
  for (const Case& c : cases) {
    CallerOrigin origin = classify_caller(address(c.address), context().config);
    EXPECT_EQ(origin.is_local(), c.local) << c.address;
    if (!c.local) {
      // A remote origin carries the whole address, path included, because the grant patterns are
      // tested against it.
      EXPECT_EQ(origin.remote_address()->href(), address(c.address).href());
    }
  }
}

// The same "app" address is remote in the table above, where no schemes are passed. The list holds
// bare scheme names, and a scheme outside it stays remote.
TEST(ClassifyCaller, ARegisteredSchemeIsLocal) {
  const std::vector<std::string> schemes = {"app"};
  EXPECT_TRUE(classify_caller(address("app://bundle/index.html"), context().config, schemes).is_local());
  EXPECT_FALSE(classify_caller(address("other://bundle/"), context().config, schemes).is_local());
}

}  // namespace
