// The configuration record of the window shell and its plug-ins, compiled in and built once by
// `build_application_context`. Plain data, read-only after construction.
//
//   const context::WindowSettings& main = config.app.windows.front();   // "main", 1280 by 800
//   const nlohmann::json& updater = config.plugin_settings("updater");   // null when absent
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "standards/url/url.h"

namespace quillora::context {

// A page of the application itself, named relative to the front-end address; "index.html" stands
// for the front-end address unchanged.
struct AppPage {
  std::string path = "index.html";
  friend bool operator==(const AppPage&, const AppPage&) = default;
};
// An address outside the application (http or https).
struct ExternalAddress {
  url::URL address;
  friend bool operator==(const ExternalAddress&, const ExternalAddress&) = default;
};
// An address of a URI scheme registered on the web view.
struct CustomSchemeAddress {
  url::URL address;
  friend bool operator==(const CustomSchemeAddress&, const CustomSchemeAddress&) = default;
};
using WindowUrl = std::variant<AppPage, ExternalAddress, CustomSchemeAddress>;

struct LogicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};
struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};
// Keeps a window inside its monitor: on, or with a margin.
using PreventOverflow = std::variant<bool, LogicalSize>;

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class ScrollBarStyle { default_style, fluent_overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class NewWindowPolicy { allow_default, deny };

// Visual effects behind a transparent window.
struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

// One window created at start. Member names follow the keys of the window settings; every member
// holds its default unless the configuration sets it.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url = AppPage{};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  bool no_redirection_bitmap = false;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<LogicalPosition> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<url::URL> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool browser_accelerator_keys = true;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  std::optional<std::array<std::uint8_t, 16>> profile_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::default_style;
  bool limit_navigations_to_app_bound_domains = false;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
  std::optional<NewWindowPolicy> on_new_window;
};

// How the page bridge runs: directly in the page ("brownfield"), or behind an isolation frame.
enum class BridgePattern { brownfield, isolation };

struct AssetSchemeSettings {
  bool enabled = false;
  std::vector<std::string> allowed_paths;
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  std::optional<std::string> development_content_security_policy;
  bool freeze_prototype = false;
  bool disable_policy_rewriting = false;
  AssetSchemeSettings asset_scheme;
  BridgePattern pattern = BridgePattern::brownfield;
  std::vector<std::string> capabilities;
  std::optional<std::map<std::string, std::string>> response_headers;

  // The pattern as the bridge scripts receive it: {"pattern":"brownfield"}.
  [[nodiscard]] std::string pattern_json() const;
};

// A tray icon; this program has none.
struct TrayIconSettings {
  std::string icon_path;
  std::optional<std::string> tooltip;
  std::optional<std::string> title;
};

// Places that replace the application directories; this program uses the default places.
struct DirectoryOverrides {
  std::optional<std::string> configuration;
  std::optional<std::string> data;
  std::optional<std::string> local_data;
  std::optional<std::string> cache;
  std::optional<std::string> log;
};

struct AppSettings {
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> tray_icon;
  std::optional<DirectoryOverrides> directory_overrides;
  bool macos_private_api = false;
  bool with_global_page_interface = false;
  // When true, the toolkit application is created with `ShellConfig::application_id` as its id.
  bool toolkit_application_id = false;
};

struct BuildSettings {
  // The address the window "main" loads; pages of its scheme, host and port are local callers.
  url::URL front_end_url;
  // Kept for the record; this build never loads it and it makes no caller local.
  std::optional<url::URL> dev_server_url;
};

struct PackagingSettings {
  std::vector<std::string> icons;
  // Extra files shipped with the package (source to destination); none here.
  std::unordered_map<std::string, std::string> resources;
};

struct ShellConfig {
  std::optional<std::string> schema;
  std::optional<std::string> application_name;
  std::optional<std::string> executable_name;
  std::optional<std::string> application_version;
  std::string application_id;
  AppSettings app;
  BuildSettings build;
  PackagingSettings bundle;
  // Plug-in name to the JSON value the plug-in reads when it initialises.
  std::unordered_map<std::string, nlohmann::json> plugins;

  // The settings of plug-in `name`: its entry, or JSON null when it has none.
  [[nodiscard]] const nlohmann::json& plugin_settings(std::string_view name) const;
};

}  // namespace quillora::context
