/*
 * Turns an application context into one JSON document with a fixed layout that can be compared as
 * text. The public function at the end walks the context and hands each part to a helper, and the
 * helpers return finished JSON values that are moved into their parent. Optional values go through
 * the two overloads of optional, so a missing value appears as null and its key stays in place.
 * The ordered JSON type keeps keys in the order of insertion, so the sequence of assignments is
 * part of the output.
 */
#include "tests/context/context_json.h"

#include <string>

namespace tests {
namespace {

using nlohmann::ordered_json;
using namespace quillora::context;

// Converts a present value with the given function and writes null for a missing one. The
// converter runs only when there is a value, so it never has to deal with the empty case.
template <typename T, typename Convert>
ordered_json optional(const std::optional<T>& value, Convert convert) {
  return value ? convert(*value) : ordered_json(nullptr);
}
// Overload for types from which JSON can be built directly, such as flags, numbers, texts and
// lists of them.
template <typename T>
ordered_json optional(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// The braces hold plain numbers, so the result is an array in the order red, green, blue, alpha,
// not an object with names.
ordered_json color(const Color& value) { return {value.red, value.green, value.blue, value.alpha}; }

// Writes the kind of address as the key of a one-member object, so the three kinds stay distinct:
// the page "index.html" becomes {"app":"index.html"}. The double braces matter, because a list of
// pairs that start with text becomes a JSON object.
ordered_json window_url(const WindowUrl& url) {
  if (const auto* page = std::get_if<AppPage>(&url)) return {{"app", page->path}};
  if (const auto* external = std::get_if<ExternalAddress>(&url)) return {{"external", external->address.href()}};
  // Reached only when the other two kinds did not match. std::get throws on a mismatch, so a
  // further kind of address would need its own branch before this line.
  return {{"customScheme", std::get<CustomSchemeAddress>(url).address.href()}};
}

ordered_json window(const WindowSettings& w) {
  // This table and the four below are indexed by the enumerator's numeric value. The names must
  // stay in the order of the enumerators, and a new enumerator needs a name here, since the index
  // is not checked.
  static constexpr const char* theme_names[] = {"light", "dark"};
  static constexpr const char* title_bar_styles[] = {"visible", "transparent", "overlay"};
  static constexpr const char* scroll_bar_styles[] = {"default", "fluentOverlay"};
  static constexpr const char* throttling_names[] = {"disabled", "suspend", "throttle"};
  static constexpr const char* new_window_names[] = {"allowDefault", "deny"};
  // Writes the 16 bytes as an array of 16 numbers, not as hexadecimal text. Both identifiers
  // further down share it.
  auto identifier = [](const std::array<std::uint8_t, 16>& bytes) { return ordered_json(bytes); };
  ordered_json out;
  out["label"] = w.label;
  out["create"] = w.create;
  out["url"] = window_url(w.url);
  out["userAgent"] = optional(w.user_agent);
  out["dragDropEnabled"] = w.drag_drop_enabled;
  out["center"] = w.center;
  out["x"] = optional(w.x);
  out["y"] = optional(w.y);
  out["width"] = w.width;
  out["height"] = w.height;
  out["minWidth"] = optional(w.min_width);
  out["minHeight"] = optional(w.min_height);
  out["maxWidth"] = optional(w.max_width);
  out["maxHeight"] = optional(w.max_height);
  // The setting is either a flag or a margin, so the output is true, false or an object with width
  // and height; unset gives null. Both branches return the same JSON type because a lambda without
  // a declared return type must deduce a single one.
  out["preventOverflow"] = optional(w.prevent_overflow, [](const PreventOverflow& value) {
    if (const bool* on = std::get_if<bool>(&value)) return ordered_json(*on);
    const auto& margin = std::get<LogicalSize>(value);
    return ordered_json{{"width", margin.width}, {"height", margin.height}};
  });
  out["resizable"] = w.resizable;
  out["maximizable"] = w.maximizable;
  out["minimizable"] = w.minimizable;
  out["closable"] = w.closable;
  out["title"] = w.title;
  out["fullscreen"] = w.fullscreen;
  out["focus"] = w.focus;
  out["focusable"] = w.focusable;
  out["transparent"] = w.transparent;
  out["maximized"] = w.maximized;
  out["visible"] = w.visible;
  out["decorations"] = w.decorations;
  out["alwaysOnBottom"] = w.always_on_bottom;
  out["alwaysOnTop"] = w.always_on_top;
  out["visibleOnAllWorkspaces"] = w.visible_on_all_workspaces;
  out["contentProtected"] = w.content_protected;
  out["skipTaskbar"] = w.skip_taskbar;
  out["windowClassname"] = optional(w.window_classname);
  out["noRedirectionBitmap"] = w.no_redirection_bitmap;
  // The cast to int picks the name from the table, as for the other enumerations; only an unset
  // theme gives null.
  out["theme"] = optional(w.theme, [](Theme value) { return ordered_json(theme_names[static_cast<int>(value)]); });
  out["titleBarStyle"] = title_bar_styles[static_cast<int>(w.title_bar_style)];
  // For the built main window this gives x 13 and y 18.
  out["trafficLightPosition"] = optional(w.traffic_light_position, [](const LogicalPosition& value) {
    return ordered_json{{"x", value.x}, {"y", value.y}};
  });
  out["hiddenTitle"] = w.hidden_title;
  out["acceptFirstMouse"] = w.accept_first_mouse;
  out["tabbingIdentifier"] = optional(w.tabbing_identifier);
  out["additionalBrowserArgs"] = optional(w.additional_browser_args);
  out["shadow"] = w.shadow;
  // Optional values nest here: without effects the whole entry is null, while effects without a
  // color give an object whose color is null.
  out["windowEffects"] = optional(w.window_effects, [](const WindowEffects& value) {
    return ordered_json{{"effects", value.effects},
                        {"state", optional(value.state)},
                        {"radius", optional(value.radius)},
                        {"color", optional(value.color, color)}};
  });
  out["incognito"] = w.incognito;
  out["parent"] = optional(w.parent);
  out["proxyUrl"] = optional(w.proxy_url, [](const url::URL& value) { return ordered_json(value.href()); });
  out["zoomHotkeysEnabled"] = w.zoom_hotkeys_enabled;
  out["browserExtensionsEnabled"] = w.browser_extensions_enabled;
  out["browserAcceleratorKeys"] = w.browser_accelerator_keys;
  out["useHttpsScheme"] = w.use_https_scheme;
  out["devtools"] = optional(w.devtools);
  out["backgroundColor"] = optional(w.background_color, color);
  out["backgroundThrottling"] = optional(w.background_throttling, [](BackgroundThrottling value) {
    return ordered_json(throttling_names[static_cast<int>(value)]);
  });
  out["javascriptDisabled"] = w.javascript_disabled;
  out["allowLinkPreview"] = w.allow_link_preview;
  out["disableInputAccessoryView"] = w.disable_input_accessory_view;
  out["dataDirectory"] = optional(w.data_directory);
  out["dataStoreIdentifier"] = optional(w.data_store_identifier, identifier);
  out["profileIdentifier"] = optional(w.profile_identifier, identifier);
  out["scrollBarStyle"] = scroll_bar_styles[static_cast<int>(w.scroll_bar_style)];
  out["limitNavigationsToAppBoundDomains"] = w.limit_navigations_to_app_bound_domains;
  out["activityName"] = optional(w.activity_name);
  out["createdByActivityName"] = optional(w.created_by_activity_name);
  out["requestedBySceneIdentifier"] = optional(w.requested_by_scene_identifier);
  out["generalAutofillEnabled"] = w.general_autofill_enabled;
  out["onNewWindow"] = optional(w.on_new_window, [](NewWindowPolicy value) {
    return ordered_json(new_window_names[static_cast<int>(value)]);
  });
  return out;
}

ordered_json security(const SecuritySettings& s) {
  ordered_json out;
  out["csp"] = optional(s.content_security_policy);
  out["devCsp"] = optional(s.development_content_security_policy);
  out["freezePrototype"] = s.freeze_prototype;
  out["disablePolicyRewriting"] = s.disable_policy_rewriting;
  out["assetScheme"] = {{"enabled", s.asset_scheme.enabled}, {"allowedPaths", s.asset_scheme.allowed_paths}};
  // The setting supplies JSON as text. Parsing it nests a real object; assigning the text directly
  // would give a quoted string with escapes.
  out["pattern"] = ordered_json::parse(s.pattern_json());
  out["capabilities"] = s.capabilities;
  out["headers"] = optional(s.response_headers);
  return out;
}

// Builds the app section first and moves it into the result later, so additions to that section
// belong before the move.
ordered_json configuration(const ShellConfig& config) {
  ordered_json app;
  // Starts as an explicit array, so a configuration without windows gives [] rather than null.
  app["windows"] = ordered_json::array();
  for (const WindowSettings& settings : config.app.windows) app["windows"].push_back(window(settings));
  app["security"] = security(config.app.security);
  app["trayIcon"] = optional(config.app.tray_icon, [](const TrayIconSettings& tray) {
    return ordered_json{{"iconPath", tray.icon_path}, {"tooltip", optional(tray.tooltip)}, {"title", optional(tray.title)}};
  });
  app["directoryOverrides"] = optional(config.app.directory_overrides, [](const DirectoryOverrides& overrides) {
    return ordered_json{{"configuration", optional(overrides.configuration)},
                        {"data", optional(overrides.data)},
                        {"localData", optional(overrides.local_data)},
                        {"cache", optional(overrides.cache)},
                        {"log", optional(overrides.log)}};
  });
  app["macosPrivateApi"] = config.app.macos_private_api;
  app["withGlobalPageInterface"] = config.app.with_global_page_interface;
  app["toolkitApplicationId"] = config.app.toolkit_application_id;

  ordered_json out;
  out["schema"] = optional(config.schema);
  out["applicationName"] = optional(config.application_name);
  out["executableName"] = optional(config.executable_name);
  out["applicationVersion"] = optional(config.application_version);
  out["applicationId"] = config.application_id;
  out["app"] = std::move(app);
  // The front-end address is required and written directly, while the development server address
  // may be missing and then becomes null.
  out["build"] = {{"frontEndUrl", config.build.front_end_url.href()},
                  {"devServerUrl", optional(config.build.dev_server_url,
                                            [](const url::URL& value) { return ordered_json(value.href()); })}};
  // Starts as an explicit object, so that an empty bundle gives {} and not null.
  ordered_json resources = ordered_json::object();
  // Copying the entries into a std::map sorts them by source path, so the output does not depend
  // on the container's own order. The temporary map lives until the loop ends, which keeps the
  // references valid.
  for (const auto& [source, target] : std::map(config.bundle.resources.begin(), config.bundle.resources.end())) {
    resources[source] = target;
  }
  out["bundle"] = {{"icon", config.bundle.icons}, {"resources", std::move(resources)}};
  // The plug-in settings as a plug-in reads them: each entry's own JSON text, keys sorted.
  ordered_json plugins = ordered_json::object();
  for (const auto& [name, value] : std::map(config.plugins.begin(), config.plugins.end())) {
    // The settings use another JSON type than this document, so they cross over as text: dump
    // writes them and parse reads them back in the written order.
    plugins[name] = ordered_json::parse(value.dump());
  }
  out["plugins"] = std::move(plugins);
  return out;
}

ordered_json scope_list(const std::optional<std::vector<ScopeValue>>& values) {
  // Keeps a missing list apart from an empty one: the first gives null, the second [].
  if (!values) return nullptr;
  ordered_json out = ordered_json::array();
  for (const ScopeValue& value : *values) out.push_back(ordered_json::parse(value.dump()));
  return out;
}

// Renders the default set and the named sets through the same lambda, so the two have the same
// members. A manifest without a default set gives null there.
ordered_json manifest(const PermissionManifest& m) {
  auto set = [](const PermissionSetEntry& entry) {
    return ordered_json{
        {"identifier", entry.identifier}, {"description", entry.description}, {"permissions", entry.permissions}};
  };
  ordered_json out;
  out["defaultSet"] = optional(m.default_set, set);
  ordered_json permissions = ordered_json::object();
  for (const auto& [key, entry] : m.permissions) {
    // The command lists are written as they are, while the two scope lists go through scope_list,
    // so an entry without scopes shows null for them.
    permissions[key] = {{"identifier", entry.identifier},
                        {"description", optional(entry.description)},
                        {"allow", entry.allowed_commands},
                        {"deny", entry.denied_commands},
                        {"scopeAllow", scope_list(entry.scope_allow)},
                        {"scopeDeny", scope_list(entry.scope_deny)},
                        {"platforms", optional(entry.platforms)},
                        {"version", optional(entry.version)}};
  }
  out["permissions"] = std::move(permissions);
  ordered_json sets = ordered_json::object();
  for (const auto& [key, entry] : m.permission_sets) sets[key] = set(entry);
  out["permissionSets"] = std::move(sets);
  // The schema also crosses between the two JSON types as text, and a manifest without one gives
  // null.
  out["globalScopeSchema"] =
      optional(m.global_scope_schema, [](const nlohmann::json& value) { return ordered_json::parse(value.dump()); });
  return out;
}

// Keeps the grants of a key in their stored order, so an index in the output array is the grant's
// position in the authority's table. That position tells apart grants that differ only in the
// caller.
ordered_json grants(const GrantMap& map) {
  ordered_json out = ordered_json::object();
  for (const auto& [key, list] : map) {
    ordered_json entries = ordered_json::array();
    for (const CommandGrant& grant : list) {
      // Writes the globs back as source text. An empty list gives [], which shows that the grant
      // has no globs of that kind.
      auto texts = [](const std::vector<glob::Pattern>& globs) {
        ordered_json array = ordered_json::array();
        for (const glob::Pattern& glob : globs) array.push_back(glob.text());
        return array;
      };
      // The pattern is read only for a remote caller, because remote() is dereferenced here; a
      // local caller gets null. Both arms are wrapped in the JSON type so that the conditional
      // expression has a single type.
      entries.push_back({{"caller", grant.caller.is_local() ? "local" : "remote"},
                         {"pattern", grant.caller.is_local() ? ordered_json(nullptr)
                                                             : ordered_json(grant.caller.remote()->text())},
                         {"windows", texts(grant.window_globs)},
                         {"webviews", texts(grant.webview_globs)},
                         {"scope", optional(grant.scope)}});
    }
    out[key] = std::move(entries);
  }
  return out;
}

// Writes both keys in each case, so a scope with neither list gives two nulls instead of an empty
// object.
ordered_json scope(const CommandScope& s) {
  return {{"allow", scope_list(s.allow)}, {"deny", scope_list(s.deny)}};
}

// Describes the image without its pixel data: a 32 by 32 icon gives 4096 bytes. The last member is
// true when the image refers to pixels held elsewhere and false when it holds them in another
// form.
ordered_json image(const Image& value) {
  return {{"width", value.width},
          {"height", value.height},
          {"bytes", value.rgba().size()},
          {"view", std::holds_alternative<std::span<const std::uint8_t>>(value.pixels)}};
}

}  // namespace

ordered_json context_to_json(const ApplicationContext& context) {
  ordered_json out;
  out["configuration"] = configuration(context.config);
  ordered_json files = ordered_json::array();
  // Collects the paths only; the file contents are ignored. Adding a path to the array copies its
  // text, so the view need not outlive the callback.
  context.assets->iterate([&](std::string_view path, std::span<const std::uint8_t>) { files.push_back(path); });
  out["assets"] = {{"files", std::move(files)}};
  // The helper function itself serves as the converter, so a context without an icon gives null.
  out["defaultWindowIcon"] = optional(context.default_window_icon, image);
  out["appIcon"] = optional(context.app_icon, image);
  const PackageDescriptor& package = context.package;
  out["package"] = {{"name", package.name},
                    {"version", package.version.to_string()},
                    {"authors", package.authors},
                    {"description", package.description},
                    {"packageName", package.package_name}};
  const AccessAuthority& authority = context.authority;
  ordered_json manifests = ordered_json::object();
  for (const auto& [key, value] : authority.manifests) manifests[key] = manifest(value);
  out["manifests"] = std::move(manifests);
  out["allowedCommands"] = grants(authority.allowed_commands);
  out["deniedCommands"] = grants(authority.denied_commands);
  ordered_json command_scopes = ordered_json::object();
  // JSON object keys must be text, so scope number 1 becomes the key "1".
  for (const auto& [number, value] : authority.scopes.command_scopes) command_scopes[std::to_string(number)] = scope(value);
  out["commandScopes"] = std::move(command_scopes);
  ordered_json global_scopes = ordered_json::object();
  for (const auto& [group, value] : authority.scopes.global_scopes) global_scopes[group] = scope(value);
  out["globalScopes"] = std::move(global_scopes);
  ordered_json cache = ordered_json::array();
  // Lists the numbers of the cache stores, not what the stores hold, because their objects are
  // kept by C++ type and have no JSON form here.
  for (const auto& [number, store] : authority.scopes.command_scope_cache) cache.push_back(number);
  out["scopeCache"] = std::move(cache);
  out["appPermissions"] = authority.app_permissions;
  // No scripts at all gives null, while a present but empty list gives [].
  out["globalScripts"] = optional(context.global_scripts, [](const std::vector<std::string_view>& scripts) {
    ordered_json array = ordered_json::array();
    for (std::string_view script : scripts) array.push_back(script);
    return array;
  });
  return out;
}

}  // namespace tests
