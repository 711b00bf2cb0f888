// The program's plug-ins read their entries of the plug-in settings when they initialise: those
// without settings accept only null, the others read their own settings types.
#include <gtest/gtest.h>

#include <functional>

#include "context/application_context.h"
#include "plugins/deep_link/deep_link.h"
#include "plugins/opener/opener.h"
#include "plugins/process/process.h"
#include "plugins/single_instance/single_instance.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/application.h"
#include "tests/support/windowless_application.h"

namespace {

using namespace quillora;
using nlohmann::json;

shell::Application& application() { return tests::windowless_application(); }

// The entry that the application's own configuration holds for a plug-in, so that rows can check
// the real settings beside made-up ones.
const json& configured(std::string_view name) { return application().config().plugin_settings(name); }

// GoogleTest copies its parameters, and a plug-in held by unique_ptr cannot be copied. A row
// therefore carries a function that makes one, and each test initialises a fresh plug-in.
struct Case {
  const char* title;
  std::function<std::unique_ptr<shell::Plugin>()> make;
  json entry;
  const char* error;  // the reason after "Error deserializing 'plugins.{}' within your Velto configuration: ", or null
};

const std::string pubkey = "RWQ=";  // the reader keeps the text; the key is checked when used

// Runs while GoogleTest registers the parameterised tests, before any test body. The configured
// rows therefore need the windowless application to be available that early.
std::vector<Case> cases() {
  auto single_instance = [] { return plugins::single_instance::init_single_instance({}); };
  auto process = [] { return plugins::process::init_process_control(); };
  auto opener = [] { return plugins::opener::build_opener(plugins::opener::LinkInterception::on); };
  auto deep_link = [] { return plugins::deep_link::init_deep_link(); };
  auto updater = [] { return plugins::updater::build_updater(); };
  // Unknown members are ignored in the opener and updater objects, but a deep-link protocol
  // without "schemes" is refused. Deep-link settings may also be an array of at most two elements,
  // a list and then a protocol. In the updater, "allowDowngrades" and "allow-downgrades" are one
  // field, so giving both is a duplicate even though their values differ, and errors use the first
  // spelling. An http endpoint reads only beside the insecure-transport flag, and a null "windows"
  // is accepted.
  return {
      {"single_instance_null", single_instance, nullptr, nullptr},
      {"single_instance_object", single_instance, json::object(), "invalid type: an object, expected null"},
      {"process_null", process, nullptr, nullptr},
      {"process_text", process, "on", "invalid type: a string, expected null"},
      {"opener_null", opener, nullptr, nullptr},
      {"opener_flag", opener, {{"requireLiteralLeadingDot", true}, {"other", 1}}, nullptr},
      {"opener_flag_of_another_type", opener, {{"requireLiteralLeadingDot", "yes"}},
       "requireLiteralLeadingDot: invalid type: a string, expected a boolean"},
      {"opener_array", opener, json::array(), "invalid type: an array, expected an object"},
      {"deep_link_configured", deep_link, configured("deep-link"), nullptr},
      {"deep_link_null", deep_link, nullptr, nullptr},
      {"deep_link_protocol_list", deep_link,
       {{"desktop", json::array({{{"schemes", {"a"}}}, {{"schemes", {"b"}}, {"role", "Viewer"}}})}}, nullptr},
      {"deep_link_array_form", deep_link, json::array({json::array(), {{"schemes", {"quillora"}}}}), nullptr},
      {"deep_link_three_elements", deep_link, json::array({json::array(), json::object(), 1}),
       "invalid length 3, expected at most 2 elements"},
      {"deep_link_unknown_protocol_member", deep_link, {{"desktop", {{"scheme", {"quillora"}}}}},
       "desktop: the value is neither a protocol description nor an array of protocol descriptions"},
      {"deep_link_unknown_role", deep_link, {{"desktop", {{"schemes", {"quillora"}}, {"role", "Owner"}}}},
       "desktop: the value is neither a protocol description nor an array of protocol descriptions"},
      {"deep_link_mobile_not_a_list", deep_link, {{"mobile", true}}, "mobile: invalid type: a boolean, expected an array"},
      {"deep_link_text", deep_link, "quillora", "invalid type: a string, expected the deep-link settings"},
      {"updater_configured", updater, configured("updater"), nullptr},
      {"updater_without_pubkey", updater, {{"endpoints", json::array()}}, "missing field `pubkey`"},
      {"updater_null", updater, nullptr, "invalid type: null, expected the updater settings"},
      {"updater_key_and_alias", updater,
       {{"pubkey", pubkey}, {"allowDowngrades", true}, {"allow-downgrades", false}}, "duplicate field `allowDowngrades`"},
      {"updater_flag_of_another_type", updater, {{"pubkey", pubkey}, {"allow-downgrades", 1}},
       "allowDowngrades: invalid type: a number, expected a boolean"},
      {"updater_insecure_endpoint", updater, {{"pubkey", pubkey}, {"endpoints", {"http://updates.example/latest.json"}}},
       "The configured updater endpoint must use a secure protocol like `https`."},
      {"updater_insecure_endpoint_allowed", updater,
       {{"pubkey", pubkey},
        {"endpoints", {"http://updates.example/latest.json"}},
        {"dangerous-insecure-transport-protocol", true}},
       nullptr},
      {"updater_unknown_install_mode", updater, {{"pubkey", pubkey}, {"windows", {{"installMode", "loud"}}}},
       "unknown variant `loud`, expected one of `basicUi`, `quiet`, `passive`"},
      {"updater_windows_null", updater, {{"pubkey", pubkey}, {"windows", nullptr}, {"unknown", 1}}, nullptr},
  };
}

// Holds no state of its own; what the tests share is the application behind application().
class PluginSettings : public testing::TestWithParam<Case> {};

TEST_P(PluginSettings, AreReadWhenThePluginInitialises) {
  const auto& test = GetParam();
  auto plugin = test.make();
  // The entry is handed over directly instead of being looked up in the configuration, which lets
  // a row try settings the program does not have.
  const auto outcome = plugin->initialize(application(), test.entry);
  if (!test.error) {
    EXPECT_TRUE(outcome) << outcome.error().message;
    return;
  }
  ASSERT_FALSE(outcome);
  // Rows give just the reason; the prefix is built from the plug-in's own name. For process_text
  // the whole message is "Error deserializing 'plugins.process' within your Velto configuration:
  // invalid type: a string, expected null".
  EXPECT_EQ(outcome.error().message,
            fmt::format("Error deserializing 'plugins.{}' within your Velto configuration: {}", plugin->name(), test.error));
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginSettings, testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.title); });

// A plain TEST, which does not use the fixture class above. The parameterised tests run under
// "Plugins/PluginSettings", so the two groups keep separate names.
TEST(PluginSettings, TheUpdaterReadsTheConfiguredEntry) {
  const auto settings = plugins::updater::read_updater_settings(configured("updater"));
  ASSERT_TRUE(settings) << settings.error().message;
  // Asserted before the first endpoint is indexed. The checks from here on pin values of the
  // configuration itself, so a change of its key, endpoint or install mode has to be made here
  // too.
  ASSERT_EQ(settings->endpoints.size(), 1u);
  // Only the end of the address is compared, which leaves the host free to change.
  EXPECT_TRUE(settings->endpoints[0].href().ends_with("/desktop/latest.json"));
  EXPECT_EQ(settings->pubkey.size(), 152u);
  ASSERT_TRUE(settings->windows);
  EXPECT_EQ(settings->windows->install_mode, plugins::updater::WindowsInstallMode::passive);
  EXPECT_FALSE(settings->allow_downgrades);
}

TEST(PluginSettings, TheDeepLinkServiceReadsItsSchemes) {
  const auto settings = plugins::deep_link::read_deep_link_settings(configured("deep-link"));
  // Two layers: the outer result says whether the entry could be read, the inner optional whether
  // there are settings at all. Both must hold before schemes() is reached.
  ASSERT_TRUE(settings && *settings);
  EXPECT_EQ((*settings)->schemes(), std::vector<std::string>{"quillora"});
  const auto two = plugins::deep_link::read_deep_link_settings(
      {{"desktop", json::array({{{"schemes", {"a", "b"}}}, {{"schemes", {"c"}}}})}});
  ASSERT_TRUE(two && *two);
  // The schemes of all protocols are joined in the order written: "a" and "b" from the first, then
  // "c" from the second.
  EXPECT_EQ((*two)->schemes(), (std::vector<std::string>{"a", "b", "c"}));
  // Null is a successful read that yields no settings, not an error.
  EXPECT_EQ(*plugins::deep_link::read_deep_link_settings(nullptr), std::nullopt);
}

}  // namespace
