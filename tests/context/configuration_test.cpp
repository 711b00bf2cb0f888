// The compiled-in configuration, package description, icons and front-end files.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "context/application_context.h"
#include "standards/base64/base64.h"
#include "standards/minisign/minisign.h"
#include "tests/context/built_context.h"

// Declared outside the unnamed namespace so that it refers to the array defined in another source
// file. Inside that namespace it would name a separate array with internal linkage, which nothing
// defines.
extern const unsigned char default_window_icon_rgba[];

namespace {

using namespace quillora::context;

const ApplicationContext& context() { return tests::built_context(); }

TEST(Configuration, TheApplicationTexts) {
  const ShellConfig& config = context().config;
  EXPECT_EQ(config.application_name, "Quillora");
  EXPECT_EQ(config.application_version, "0.1.7");
  EXPECT_EQ(config.application_id, "com.quillora.app");
  EXPECT_FALSE(config.schema.has_value());
  EXPECT_FALSE(config.executable_name.has_value());
}

TEST(Configuration, TheMainWindow) {
  // Stops the test when the list is empty or longer, because front() on an empty vector is
  // undefined.
  ASSERT_EQ(context().config.app.windows.size(), 1u);
  const WindowSettings& main = context().config.app.windows.front();
  EXPECT_EQ(main.label, "main");
  // The comparison covers the kind of address as well as its text: an external address would
  // differ even with the same path.
  EXPECT_EQ(main.url, WindowUrl(AppPage{"index.html"}));
  EXPECT_EQ(main.title, "Quillora");
  EXPECT_EQ(main.width, 1280);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 800);
  EXPECT_EQ(main.min_height, 600);
  EXPECT_FALSE(main.max_width.has_value());
  EXPECT_TRUE(main.center);
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.decorations);
  EXPECT_FALSE(main.devtools.has_value());
  EXPECT_FALSE(main.incognito);
  EXPECT_EQ(main.title_bar_style, TitleBarStyle::overlay);
  EXPECT_TRUE(main.hidden_title);
  EXPECT_EQ(main.traffic_light_position, (LogicalPosition{13, 18}));
}

TEST(Configuration, TheApplicationAndSecuritySettings) {
  const AppSettings& app = context().config.app;
  EXPECT_FALSE(app.tray_icon.has_value());
  EXPECT_FALSE(app.directory_overrides.has_value());
  EXPECT_FALSE(app.macos_private_api);
  EXPECT_FALSE(app.with_global_page_interface);
  EXPECT_FALSE(app.toolkit_application_id);
  EXPECT_FALSE(app.security.content_security_policy.has_value());
  EXPECT_FALSE(app.security.freeze_prototype);
  EXPECT_FALSE(app.security.asset_scheme.enabled);
  EXPECT_TRUE(app.security.capabilities.empty());
  // This is JSON text rather than a plain name, so consumers have to parse it.
  EXPECT_EQ(app.security.pattern_json(), R"({"pattern":"brownfield"})");
}

TEST(Configuration, TheBuildAddresses) {
  const BuildSettings& build = context().config.build;
  // The serialised address ends in a slash because the URL standard gives an https address without
  // a path the path "/".
  EXPECT_EQ(build.front_end_url.href(), std::string("https://") + QUILLORA_PRODUCTION_HOST + "/");
  // The address is optional, so its presence is asserted before it is dereferenced.
  ASSERT_TRUE(build.dev_server_url.has_value());
  EXPECT_EQ(build.dev_server_url->href(), "http://app.localhost:3000/");
}

TEST(Configuration, ThePluginSettings) {
  const ShellConfig& config = context().config;
  // The two entries are "deep-link" and "updater", both compared below. Looking up an absent name
  // gives JSON null instead of an error, and names are case-sensitive: "Updater" finds nothing.
  EXPECT_EQ(config.plugins.size(), 2u);
  EXPECT_EQ(config.plugin_settings("deep-link"), nlohmann::json::parse(R"({"desktop":{"schemes":["quillora"]}})"));
  for (const char* absent : {"opener", "single-instance", "process", "Updater"}) {
    EXPECT_TRUE(config.plugin_settings(absent).is_null()) << absent;
  }
  const std::string endpoint = std::string("https://") + QUILLORA_UPDATE_HOST + "/desktop/latest.json";
  const std::string pubkey = QUILLORA_UPDATER_PUBKEY;
  EXPECT_EQ(pubkey.size(), 152u);
  // Members serialise in the order endpoints, pubkey, windows.
  EXPECT_EQ(config.plugin_settings("updater").dump(),
            R"({"endpoints":[")" + endpoint + R"("],"pubkey":")" + pubkey + R"(","windows":{"installMode":"passive"}})");
}

// Whatever key the build passes, the update verifier can read it.
TEST(Configuration, TheUpdaterKeyIsAMinisignPublicKeyFile) {
  // The setting is a key file wrapped in base64, so there are two layers to undo: decode gives the
  // bytes of the file's text, and minisign then reads the key from that text.
  const std::string pubkey = context().config.plugin_settings("updater")["pubkey"];
  auto file = base64::decode(pubkey);
  ASSERT_TRUE(file.has_value()) << file.error().message;
  const std::string text(file->begin(), file->end());
  auto key = minisign::decode_public_key(text);
  // The decoded text joins the failure message, which shows what the build actually passed in.
  EXPECT_TRUE(key.has_value()) << key.error().message << "\n" << text;
}

TEST(Configuration, ThePackagingIconsExist) {
  const std::vector<std::string> icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                          "icons/icon.icns", "icons/icon.ico"};
  EXPECT_EQ(context().config.bundle.icons, icons);
  struct Png {
    const char* path;
    std::uint32_t size;
  };
  // The size is the real pixel width, not the number in the name: the "@2x" file doubles 128 to
  // 256.
  for (const Png& png : {Png{"icons/32x32.png", 32}, Png{"icons/128x128.png", 128}, Png{"icons/128x128@2x.png", 256}}) {
    std::ifstream file(std::string(QUILLORA_SOURCE_DIR) + "/" + png.path, std::ios::binary);
    // These 24 bytes cover the PNG signature (8), the length and type of the IHDR chunk (4 each),
    // and the width and height (4 each).
    std::vector<unsigned char> head(24);
    file.read(reinterpret_cast<char*>(head.data()), 24);
    // A short read sets the stream's fail state, so this catches a truncated file as well as a
    // missing one.
    ASSERT_TRUE(file) << png.path;
    EXPECT_EQ(std::vector<unsigned char>(head.begin() + 1, head.begin() + 4), (std::vector<unsigned char>{'P', 'N', 'G'}));
    // PNG stores the width at bytes 16 to 19 with the highest byte first: 0, 0, 1, 0 gives 256.
    EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], png.size) << png.path;
  }
  for (const char* other : {"icons/icon.icns", "icons/icon.ico"}) {
    EXPECT_TRUE(std::ifstream(std::string(QUILLORA_SOURCE_DIR) + "/" + other).good()) << other;
  }
}

TEST(PackageDescriptor, NamesAndVersion) {
  const PackageDescriptor& package = context().package;
  EXPECT_EQ(package.name, "Quillora");
  // The last two fields are empty, so a version with a pre-release or build suffix would not
  // compare equal.
  EXPECT_EQ(package.version, (semver::Version{0, 1, 7, {}, {}}));
  EXPECT_EQ(package.version.to_string(), "0.1.7");
  EXPECT_EQ(package.authors, "Quillora Team");
  EXPECT_EQ(package.description, "Quillora Desktop App");
  EXPECT_EQ(package.package_name, "quillora-desktop");
}

TEST(Icons, TheDefaultWindowIconIsAViewOfTheCompiledInPixels) {
  ASSERT_TRUE(context().default_window_icon.has_value());
  const Image& icon = *context().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // Holding a span means that the image does not own its pixels; the array behind it has to
  // outlive the image.
  EXPECT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(icon.pixels));
  // Compares addresses, not contents, so even an identical copy of the pixels would fail.
  EXPECT_EQ(icon.rgba().data(), default_window_icon_rgba);
  // 32 by 32 pixels of four bytes each make 4096.
  EXPECT_EQ(icon.rgba().size(), 4096u);
  EXPECT_FALSE(context().app_icon.has_value());
  EXPECT_FALSE(context().global_scripts.has_value());
}

// With an empty table a lookup gives no value and no policy hashes, and iterate never calls its
// callback. The empty path is treated like other unknown paths.
TEST(Assets, TheTableServesNothing) {
  const Assets& assets = *context().assets;
  for (const char* path : {"index.html", "/index.html", "", "assets/app.js"}) {
    EXPECT_FALSE(assets.get(path).has_value()) << path;
    EXPECT_TRUE(assets.csp_hashes(path).empty()) << path;
  }
  int files = 0;
  assets.iterate([&](std::string_view, std::span<const std::uint8_t>) { ++files; });
  EXPECT_EQ(files, 0);
}

TEST(Assets, ATableWithFilesAnswersThem) {
  AssetTable table;
  table.files["index.html"] = {'<', 'p', '>'};
  table.global_csp_hashes = {"'sha256-global'"};
  table.page_csp_hashes["index.html"] = {"'sha256-page'"};
  // Moves the table into the build; the files are read back through the finished context only.
  auto context = build_application_context(std::move(table));
  ASSERT_TRUE(context.has_value());
  auto file = context->assets->get("index.html");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(std::string(file->begin(), file->end()), "<p>");
  // The global hashes come first and the page's own follow. A path without an entry of its own
  // still receives the global ones, whether or not such a file exists.
  EXPECT_EQ(context->assets->csp_hashes("index.html"), (std::vector<std::string_view>{"'sha256-global'", "'sha256-page'"}));
  EXPECT_EQ(context->assets->csp_hashes("other.html"), std::vector<std::string_view>{"'sha256-global'"});
}

}  // namespace
