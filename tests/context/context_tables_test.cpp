// The permission tables of the built context, read from its JSON document (what context-dump
// prints), against the figures and examples they must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/context/context_json.h"
#include "tests/support/child_process.h"

namespace {

using nlohmann::ordered_json;

// Checks a single JSON rendering of the built context, which is made on the first call here and
// then shared by the tests as a constant. The tests first settle the manifests (entries, commands,
// default sets), then the granted keys, and then derive those same keys again from the manifests.
// Two further tests compare the document with a second build and with the output of the dump
// program. Objects keep their insertion order and compare in that order, so an equality check also
// catches members that have moved. Because the document is const, indexing cannot add a missing
// member: a name used as an index must already exist.
const ordered_json& document() {
  static const ordered_json built = [] {
    auto context = quillora::context::build_application_context({});
    // The streamed message is evaluated only when the check fails, so error() is not read from a
    // successful result.
    EXPECT_TRUE(context.has_value()) << context.error().message;
    return tests::context_to_json(*context);
  }();
  return built;
}

// Returns the names in stored order, so comparing with a vector finds a misplaced key as well as a
// missing one.
std::vector<std::string> keys_of(const ordered_json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

std::string remote_pattern(std::string_view scheme, std::string_view host) {
  return std::string(scheme) + "://" + std::string(host) + "/*";
}
// The order matters: the grant tests expect remote grant i to carry element i - 1, and the command
// scope lists its addresses in this same sequence.
const std::vector<std::string> remote_patterns = {
    remote_pattern("https", QUILLORA_PRODUCTION_HOST), remote_pattern("https", QUILLORA_STAGING_HOST),
    "http://app.localhost:3000/*", "http://localhost:3000/*"};

TEST(ContextTables, ManifestsInKeyOrder) {
  EXPECT_EQ(keys_of(document()["manifests"]),
            (std::vector<std::string>{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                                      "core:resources", "core:tray", "core:webview", "core:window", "deep-link",
                                      "opener", "process", "updater"}));
}

TEST(ContextTables, ManifestsHoldTheirEntriesAndCommands) {
  // A command normally has two entries, one allowing and one denying it, so entries is twice
  // commands. The opener has 7 for 3 commands because one of its entries names no command.
  struct Case {
    const char* key;
    std::size_t entries;
    std::size_t commands;
  };
  const Case cases[] = {{"core", 0, 0},         {"core:app", 36, 18},     {"core:event", 8, 4},
                        {"core:image", 10, 5},  {"core:menu", 44, 22},    {"core:path", 18, 9},
                        {"core:resources", 2, 1}, {"core:tray", 32, 16},  {"core:webview", 36, 18},
                        {"core:window", 158, 79}, {"deep-link", 8, 4},    {"opener", 7, 3},
                        {"process", 4, 2},      {"updater", 8, 4}};
  std::size_t all_entries = 0;
  // The manifest key is put before the command name, so a name used by two manifests is counted
  // once for each.
  std::set<std::string> all_commands;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const ordered_json& manifest = document()["manifests"][c.key];
    const ordered_json& entries = manifest["permissions"];
    EXPECT_EQ(entries.size(), c.entries);
    std::map<std::string, int> entries_per_command;
    for (const auto& [identifier, entry] : entries.items()) {
      EXPECT_EQ(entry["identifier"], identifier);
      EXPECT_TRUE(entry["description"].is_null());
      EXPECT_TRUE(entry["platforms"].is_null());
      EXPECT_TRUE(entry["version"].is_null());
      // Allow and deny lists feed the same counter, so a command with its usual pair ends at 2. An
      // entry with two empty lists adds nothing, which keeps the opener's scoped entry out of the
      // command count.
      for (const auto& command : entry["allow"]) entries_per_command[command]++;
      for (const auto& command : entry["deny"]) entries_per_command[command]++;
    }
    EXPECT_EQ(entries_per_command.size(), c.commands);
    for (const auto& [command, count] : entries_per_command) {
      EXPECT_EQ(count, 2) << command;
      all_commands.insert(std::string(c.key) + " " + command);
    }
    all_entries += entries.size();
    EXPECT_EQ(manifest["defaultSet"]["identifier"], "default");
    EXPECT_EQ(manifest["defaultSet"]["description"], "");
    EXPECT_TRUE(manifest["permissionSets"].empty());
    EXPECT_TRUE(manifest["globalScopeSchema"].is_null());
  }
  // The totals agree with each other: 185 commands with two entries each make 370, and the
  // opener's scoped entry is the 371st.
  EXPECT_EQ(all_entries, 371u);
  EXPECT_EQ(all_commands.size(), 185u);
}

TEST(ContextTables, RegularEntriesAllowOrDenyExactlyTheirCommand) {
  for (const auto& [key, manifest] : document()["manifests"].items()) {
    for (const auto& [identifier, entry] : manifest["permissions"].items()) {
      // This entry carries a scope and no command, so the one-command rule below would fail on it.
      // It has a test of its own.
      if (identifier == "allow-default-urls") continue;
      SCOPED_TRACE(key + " " + identifier);
      const bool allows = identifier.starts_with("allow-");
      ASSERT_TRUE(allows || identifier.starts_with("deny-"));
      // The prefix picks which list must hold the command; the opposite list must then be empty,
      // so an entry cannot both allow and deny.
      const ordered_json& commands = allows ? entry["allow"] : entry["deny"];
      ASSERT_EQ(commands.size(), 1u);
      EXPECT_TRUE((allows ? entry["deny"] : entry["allow"]).empty());
      std::string name = commands[0];
      // Checked before the replacement, because "emit-to" and "emit_to" would both turn into
      // "emit-to" and the identifier could no longer tell them apart.
      EXPECT_EQ(name.find('-'), std::string::npos);
      std::ranges::replace(name, '_', '-');
      // The identifier is rebuilt from the command: "emit_to" in a deny list becomes
      // "deny-emit-to".
      EXPECT_EQ(identifier, (allows ? "allow-" : "deny-") + name);
      EXPECT_TRUE(entry["scopeAllow"].is_null());
      EXPECT_TRUE(entry["scopeDeny"].is_null());
    }
  }
  struct Case {
    const char* manifest;
    const char* identifier;
    const char* allowed;
    const char* denied;
  };
  // Written out in full, so these names do not depend on the derivation used in the loop above. A
  // null pointer stands for an empty list.
  const Case examples[] = {
      {"core:menu", "allow-set-as-windows-menu-for-nsapp", "set_as_windows_menu_for_nsapp", nullptr},
      {"core:event", "deny-emit-to", nullptr, "emit_to"},
      {"core:window", "allow-internal-toggle-maximize", "internal_toggle_maximize", nullptr},
      {"core:window", "deny-set-visible-on-all-workspaces", nullptr, "set_visible_on_all_workspaces"},
  };
  for (const Case& c : examples) {
    const ordered_json& entry = document()["manifests"][c.manifest]["permissions"][c.identifier];
    EXPECT_EQ(entry["allow"], c.allowed ? ordered_json::array({c.allowed}) : ordered_json::array()) << c.identifier;
    EXPECT_EQ(entry["deny"], c.denied ? ordered_json::array({c.denied}) : ordered_json::array()) << c.identifier;
  }
}

TEST(ContextTables, TheOpenerHasOneScopedEntryFirst) {
  const ordered_json& entries = document()["manifests"]["opener"]["permissions"];
  EXPECT_EQ(keys_of(entries).front(), "allow-default-urls");
  const ordered_json& scoped = entries["allow-default-urls"];
  EXPECT_TRUE(scoped["allow"].empty());
  EXPECT_TRUE(scoped["deny"].empty());
  // Array order counts in this comparison, so the four addresses must be stored as mailto, tel,
  // http, https.
  EXPECT_EQ(scoped["scopeAllow"], ordered_json::parse(R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
  EXPECT_TRUE(scoped["scopeDeny"].is_null());
  // The scoped entry has no denying twin, which is why the opener's entry count is odd.
  EXPECT_FALSE(entries.contains("deny-default-urls"));
}

TEST(ContextTables, DefaultSetsKeepTheirStoredOrder) {
  const ordered_json& manifests = document()["manifests"];
  // The core set refers to the other manifests' default sets, starting with path, and not in the
  // sorted order of the manifest keys. Sorting it would fail here.
  EXPECT_EQ(manifests["core"]["defaultSet"]["permissions"],
            ordered_json::parse(R"(["core:path:default", "core:event:default", "core:window:default",
              "core:webview:default", "core:app:default", "core:image:default", "core:resources:default",
              "core:menu:default", "core:tray:default"])"));
  EXPECT_EQ(manifests["updater"]["defaultSet"]["permissions"],
            ordered_json::parse(R"(["allow-check", "allow-download", "allow-install", "allow-download-and-install"])"));
  EXPECT_EQ(manifests["core:path"]["defaultSet"]["permissions"][0], "allow-resolve-directory");
  EXPECT_EQ(manifests["opener"]["defaultSet"]["permissions"],
            ordered_json::parse(R"(["allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"])"));
  // Only core and opener are absent, since their whole lists are compared above. The nine "core:"
  // sizes add up to 97, the number of keys the core set grants in a later test.
  const std::map<std::string, std::size_t> sizes = {
      {"core:app", 8},  {"core:event", 4}, {"core:image", 5},  {"core:menu", 22},    {"core:path", 9},
      {"core:resources", 1}, {"core:tray", 16}, {"core:webview", 4}, {"core:window", 28}, {"deep-link", 1},
      {"process", 2}, {"updater", 4}};
  for (const auto& [key, size] : sizes) EXPECT_EQ(manifests[key]["defaultSet"]["permissions"].size(), size) << key;
}

TEST(ContextTables, EveryKeyHasItsFiveGrantsInOrder) {
  const ordered_json& allowed = document()["allowedCommands"];
  ASSERT_EQ(allowed.size(), 108u);
  std::vector<std::string> keys = keys_of(allowed);
  EXPECT_TRUE(std::ranges::is_sorted(keys));
  std::map<std::string, int> groups;
  std::size_t patterns = 0, globs = 0;
  for (const auto& [key, grants] : allowed.items()) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(key.starts_with("plugin:"));
    // Cuts out the text between "plugin:" (7 characters) and the bar: in "plugin:window|close" the
    // bar is at 13, so 6 characters remain, "window".
    groups[key.substr(7, key.find('|') - 7)]++;
    // Stops the test on a wrong count, because the code below indexes grants 0 to 4 directly.
    ASSERT_EQ(grants.size(), 5u);
    // Only open_url carries a scope number; it is the "1" under which commandScopes holds the
    // allowed addresses.
    const ordered_json scope = key == "plugin:opener|open_url" ? ordered_json(1) : ordered_json(nullptr);
    // The local grant comes first and has no address pattern; the four remote ones follow in the
    // order of remote_patterns.
    EXPECT_EQ(grants[0]["caller"], "local");
    EXPECT_TRUE(grants[0]["pattern"].is_null());
    for (std::size_t i = 0; i < 5; ++i) {
      if (i > 0) {
        EXPECT_EQ(grants[i]["caller"], "remote");
        EXPECT_EQ(grants[i]["pattern"], remote_patterns[i - 1]);
        ++patterns;
      }
      EXPECT_EQ(grants[i]["windows"], ordered_json::array({"main"}));
      EXPECT_TRUE(grants[i]["webviews"].empty());
      EXPECT_EQ(grants[i]["scope"], scope);
      globs += grants[i]["windows"].size() + grants[i]["webviews"].size();
    }
  }
  EXPECT_EQ(groups, (std::map<std::string, int>{{"app", 8}, {"deep-link", 1}, {"event", 4}, {"image", 5},
                                                {"menu", 22}, {"opener", 1}, {"path", 9}, {"process", 1},
                                                {"resources", 1}, {"tray", 16}, {"updater", 4}, {"webview", 4},
                                                {"window", 32}}));
  // 108 keys with four remote grants each give 432 patterns. The five grants of a key name one
  // window and no webview, so the globs come to 108 times 5, or 540.
  EXPECT_EQ(patterns, 432u);
  EXPECT_EQ(globs, 540u);
}

// The granted keys are the core default sets (97 commands) and the few permissions named besides.
TEST(ContextTables, GrantedKeysComeFromTheDefaultSetsAndNamedPermissions) {
  const ordered_json& manifests = document()["manifests"];
  std::set<std::string> expected;
  // Turns a permission into the keys it grants: "core:window" with "allow-close" loses its "core:"
  // and yields "plugin:window|close". The set absorbs repeats, so the size checks are what would
  // reveal two permissions granting the same key.
  auto grant_entry = [&](const std::string& manifest, const std::string& identifier) {
    std::string group = manifest.starts_with("core:") ? manifest.substr(5) : manifest;
    for (const auto& command : manifests[manifest]["permissions"][identifier]["allow"]) {
      expected.insert("plugin:" + group + "|" + command.get<std::string>());
    }
  };
  for (const auto& reference : manifests["core"]["defaultSet"]["permissions"]) {
    // Cuts at the last colon, since the manifest name may hold one itself: "core:path:default"
    // gives "core:path".
    std::string manifest = reference.get<std::string>().substr(0, reference.get<std::string>().rfind(':'));
    for (const auto& identifier : manifests[manifest]["defaultSet"]["permissions"]) grant_entry(manifest, identifier);
  }
  // Taken before the single permissions are added. Those bring 4 window commands, 3 from other
  // plug-ins and 4 from the updater, 11 in all, which makes the 108 keys of the table.
  EXPECT_EQ(expected.size(), 97u);
  for (const char* identifier : {"allow-close", "allow-minimize", "allow-start-dragging", "allow-toggle-maximize"}) {
    grant_entry("core:window", identifier);
  }
  grant_entry("deep-link", "allow-get-current");
  grant_entry("opener", "allow-open-url");
  grant_entry("process", "allow-restart");
  for (const auto& identifier : manifests["updater"]["defaultSet"]["permissions"]) grant_entry("updater", identifier);
  std::vector<std::string> keys = keys_of(document()["allowedCommands"]);
  // Set equality works both ways: a granted key that no permission explains fails, as does an
  // expected key that is absent.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
  // reveal_item_in_dir is in the opener's default set and still must be absent, because the opener
  // is granted through one named permission and not through its set.
  for (const char* ungranted : {"plugin:process|exit", "plugin:opener|reveal_item_in_dir", "plugin:window|set_title"}) {
    EXPECT_FALSE(document()["allowedCommands"].contains(ungranted)) << ungranted;
  }
}

TEST(ContextTables, OneCommandScopeAndNothingDeniedOrGlobal) {
  ordered_json allow = ordered_json::array();
  for (const std::string& pattern : remote_patterns) allow.push_back({{"url", pattern}});
  // The scope number appears as the text "1" because JSON member names are strings, while
  // scopeCache holds it as a number. The deny list must be an empty array, not null.
  EXPECT_EQ(document()["commandScopes"], (ordered_json{{"1", {{"allow", allow}, {"deny", ordered_json::array()}}}}));
  EXPECT_EQ(document()["scopeCache"], ordered_json::array({1}));
  EXPECT_TRUE(document()["deniedCommands"].empty());
  EXPECT_TRUE(document()["globalScopes"].empty());
  EXPECT_EQ(document()["appPermissions"], false);
}

TEST(ContextTables, TwoBuildsAreEqual) {
  auto again = quillora::context::build_application_context({});
  ASSERT_TRUE(again.has_value());
  // Member order takes part in the comparison, so a build that filled its tables in a varying
  // order would fail here.
  EXPECT_EQ(tests::context_to_json(*again), document());
}

TEST(ContextTables, ContextDumpPrintsTheDocument) {
  auto output = tests::run_child({CONTEXT_DUMP});
  // Stops before parsing, which would throw on the incomplete output of a failed run.
  ASSERT_EQ(output.status, 0) << output.err;
  // Compares parsed documents, so indentation is free to differ but member order is not.
  EXPECT_EQ(ordered_json::parse(output.out), document());
}

}  // namespace
