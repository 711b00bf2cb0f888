"""The C++ half of the context generator: writes the straight-line construction code of the
application context from the configuration, the manifests and the derived grant table."""

import re

from context_common import DataError, byte_order, check_keys


# ---------------------------------------------------------------------------------------------
# Writing C++

def cpp_string(text):
    """A C++ string literal; octal escapes, since they never run into the next character."""
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\?':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7f:
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def json_expression(value):
    """A C++ expression building `value` as nlohmann::json, innermost members first."""
    if value is None:
        return "nlohmann::json(nullptr)"
    if isinstance(value, bool):
        return f"nlohmann::json({'true' if value else 'false'})"
    if isinstance(value, int):
        return f"nlohmann::json(std::int64_t{{{value}}})"
    if isinstance(value, float):
        return f"nlohmann::json({value!r})"
    if isinstance(value, str):
        return f"nlohmann::json(std::string({cpp_string(value)}))"
    if isinstance(value, list):
        return "nlohmann::json::array({" + ", ".join(json_expression(item) for item in value) + "})"
    members = ", ".join("{" + cpp_string(key) + ", " + json_expression(item) + "}"
                        for key, item in sorted(value.items(), key=lambda pair: pair[0].encode("utf-8")))
    return "nlohmann::json::object({" + members + "})"


def number(value):
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DataError(f"expected a number, not {value!r}")
    return repr(float(value)) if isinstance(value, float) else f"{value}"


def boolean(value):
    if not isinstance(value, bool):
        raise DataError(f"expected true or false, not {value!r}")
    return "true" if value else "false"


def text(value):
    if not isinstance(value, str):
        raise DataError(f"expected a text, not {value!r}")
    return cpp_string(value)


def enum(type_name, names):
    def convert(value):
        if value not in names:
            raise DataError(f"expected one of {sorted(names)}, not {value!r}")
        return f"{type_name}::{names[value]}"
    return convert


def position(value):
    check_keys("position", value, ("x", "y"), ("x", "y"))
    return f"LogicalPosition{{{number(value['x'])}, {number(value['y'])}}}"


def window_url(value):
    if not isinstance(value, str) or "://" in value:
        raise DataError(f"window url {value!r}: only application pages are compiled in")
    return f"AppPage{{{cpp_string(value)}}}"


# Window settings keys: the member they set and how their value is written.
WINDOW_MEMBERS = {
    "label": ("label", text),
    "create": ("create", boolean),
    "url": ("url", window_url),
    "userAgent": ("user_agent", text),
    "dragDropEnabled": ("drag_drop_enabled", boolean),
    "center": ("center", boolean),
    "x": ("x", number),
    "y": ("y", number),
    "width": ("width", number),
    "height": ("height", number),
    "minWidth": ("min_width", number),
    "minHeight": ("min_height", number),
    "maxWidth": ("max_width", number),
    "maxHeight": ("max_height", number),
    "resizable": ("resizable", boolean),
    "maximizable": ("maximizable", boolean),
    "minimizable": ("minimizable", boolean),
    "closable": ("closable", boolean),
    "title": ("title", text),
    "fullscreen": ("fullscreen", boolean),
    "focus": ("focus", boolean),
    "focusable": ("focusable", boolean),
    "transparent": ("transparent", boolean),
    "maximized": ("maximized", boolean),
    "visible": ("visible", boolean),
    "decorations": ("decorations", boolean),
    "alwaysOnBottom": ("always_on_bottom", boolean),
    "alwaysOnTop": ("always_on_top", boolean),
    "visibleOnAllWorkspaces": ("visible_on_all_workspaces", boolean),
    "contentProtected": ("content_protected", boolean),
    "skipTaskbar": ("skip_taskbar", boolean),
    "windowClassname": ("window_classname", text),
    "noRedirectionBitmap": ("no_redirection_bitmap", boolean),
    "theme": ("theme", enum("Theme", {"light": "light", "dark": "dark"})),
    "titleBarStyle": ("title_bar_style", enum("TitleBarStyle", {
        "visible": "visible", "transparent": "transparent", "overlay": "overlay"})),
    "trafficLightPosition": ("traffic_light_position", position),
    "hiddenTitle": ("hidden_title", boolean),
    "acceptFirstMouse": ("accept_first_mouse", boolean),
    "tabbingIdentifier": ("tabbing_identifier", text),
    "additionalBrowserArgs": ("additional_browser_args", text),
    "shadow": ("shadow", boolean),
    "incognito": ("incognito", boolean),
    "parent": ("parent", text),
    "zoomHotkeysEnabled": ("zoom_hotkeys_enabled", boolean),
    "browserExtensionsEnabled": ("browser_extensions_enabled", boolean),
    "browserAcceleratorKeys": ("browser_accelerator_keys", boolean),
    "useHttpsScheme": ("use_https_scheme", boolean),
    "devtools": ("devtools", boolean),
    "javascriptDisabled": ("javascript_disabled", boolean),
    "allowLinkPreview": ("allow_link_preview", boolean),
    "disableInputAccessoryView": ("disable_input_accessory_view", boolean),
    "dataDirectory": ("data_directory", text),
    "limitNavigationsToAppBoundDomains": ("limit_navigations_to_app_bound_domains", boolean),
    "activityName": ("activity_name", text),
    "createdByActivityName": ("created_by_activity_name", text),
    "requestedBySceneIdentifier": ("requested_by_scene_identifier", text),
    "generalAutofillEnabled": ("general_autofill_enabled", boolean),
}

SECURITY_MEMBERS = {
    "csp": ("content_security_policy", text),
    "devCsp": ("development_content_security_policy", text),
    "freezePrototype": ("freeze_prototype", boolean),
    "pattern": ("pattern", enum("BridgePattern", {"brownfield": "brownfield"})),
}


class Writer:
    def __init__(self):
        self.lines = []

    def line(self, text=""):
        self.lines.append(text)

    def __str__(self):
        return "\n".join(self.lines) + "\n"


def write_members(out, where, variable, value, members):
    for key, item in value.items():
        if key not in members:
            raise DataError(f"{where}: unknown member {key!r}")
        member, convert = members[key]
        try:
            out.line(f"  {variable}.{member} = {convert(item)};")
        except DataError as error:
            raise DataError(f"{where}.{key}: {error}")


def manifest_function(key):
    return "build_manifest_" + re.sub(r"[^a-z0-9]", "_", key)


def write_manifests(out, manifests):
    for key in byte_order(manifests):
        manifest = manifests[key]
        out.line(f"// The manifest {cpp_string(key)}: its default set, then its entries in key order.")
        out.line(f"void {manifest_function(key)}(ManifestMap& manifests) {{")
        out.line("  PermissionManifest manifest;")
        members = ", ".join(cpp_string(member) for member in manifest["default"])
        out.line(f"  set_default_set(manifest, {{{members}}});")
        entries = manifest["entries"]
        for identifier in byte_order(entries):
            entry = entries[identifier]
            if entry["scope_allow"] is not None:
                values = ", ".join(json_expression(value) for value in entry["scope_allow"])
                out.line(f"  add_scoped_entry(manifest, {cpp_string(identifier)}, {{{values}}});")
            elif entry["allow"]:
                out.line(f"  add_allow_entry(manifest, {cpp_string(identifier)}, {cpp_string(entry['allow'][0])});")
            else:
                out.line(f"  add_deny_entry(manifest, {cpp_string(identifier)}, {cpp_string(entry['deny'][0])});")
        out.line(f"  manifests.emplace({cpp_string(key)}, std::move(manifest));")
        out.line("}")
        out.line()
    out.line("// Step 10: the permission manifests, in key order; each is built whole, then inserted.")
    out.line("ManifestMap build_manifests() {")
    out.line("  ManifestMap manifests;")
    for key in byte_order(manifests):
        out.line(f"  {manifest_function(key)}(manifests);")
    out.line("  return manifests;")
    out.line("}")
    out.line()


def write_grant_map(out, name, table):
    out.line(f"Result<void> {name}([[maybe_unused]] GrantMap& commands) {{")
    for key, grants in table.items():
        out.line(f"  if (auto added = add_command(commands, {cpp_string(key)}, {{")
        for caller, windows, webviews, scope in grants:
            caller_text = "local" if caller is None else f"remote({cpp_string(caller)})"
            window_list = ", ".join(cpp_string(window) for window in windows)
            webview_list = ", ".join(cpp_string(webview) for webview in webviews)
            scope_text = "no_scope" if scope is None else f"std::uint64_t{{{scope}}}"
            out.line(f"        {{{caller_text}, {{{window_list}}}, {{{webview_list}}}, {scope_text}}},")
        out.line("      }); !added) {")
        out.line("    return added;")
        out.line("  }")
    out.line("  return {};")
    out.line("}")
    out.line()


def write_context(config, manifests, derived, function, namespace):
    check_keys("configuration", config,
               ("applicationName", "applicationVersion", "applicationId", "package", "app", "build", "bundle",
                "plugins"),
               ("applicationName", "applicationVersion", "applicationId", "package", "app", "build", "bundle",
                "plugins"))
    package = config["package"]
    check_keys("package", package, ("authors", "description", "packageName"), ("authors", "description", "packageName"))
    app = config["app"]
    check_keys("app", app, ("windows", "security"), ("windows",))
    build = config["build"]
    check_keys("build", build, ("devServerUrl", "frontEndUrl"), ("frontEndUrl",))
    bundle = config["bundle"]
    check_keys("bundle", bundle, ("icon",))
    plugins = config["plugins"]
    if not isinstance(plugins, dict):
        raise DataError("plugins: expected an object")

    out = Writer()
    out.line("// Generated by context/generate_context.py from the configuration, the grant list and the")
    out.line("// permission manifests of context/. Do not edit: change the data and rebuild.")
    out.line('#include "context/application_context.h"')
    out.line('#include "context/construction.h"')
    out.line()
    out.line("extern const unsigned char default_window_icon_rgba[];")
    out.line()
    out.line(f"namespace {namespace} {{")
    out.line("namespace {")
    out.line()
    out.line("using namespace quillora::context;")
    out.line("using namespace quillora::context::construction;")
    out.line("using quillora::Result;")
    out.line()
    out.line("#define QUILLORA_ASSIGN(target, expression)                               \\")
    out.line("  do {                                                                  \\")
    out.line("    auto value_ = (expression);                                         \\")
    out.line("    if (!value_) return std::unexpected(std::move(value_).error());     \\")
    out.line("    (target) = std::move(*value_);                                      \\")
    out.line("  } while (false)")
    out.line()
    write_manifests(out, manifests)
    out.line("// Step 11: the allowed commands in key order, each with its grants in order.")
    write_grant_map(out, "build_allowed_commands", derived["allowed"])
    out.line("// Step 12: the denied commands.")
    write_grant_map(out, "build_denied_commands", derived["denied"])
    out.line("}  // namespace")
    out.line()
    out.line(f"Result<ApplicationContext> {function}(AssetTable assets) {{")
    out.line("  // 1. The product name, the version text and the identifier.")
    out.line(f"  std::string application_name = {text(config['applicationName'])};")
    out.line(f"  std::string application_version = {text(config['applicationVersion'])};")
    out.line(f"  std::string application_id = {text(config['applicationId'])};")
    out.line()
    out.line("  // 2. The windows created at start.")
    windows = app["windows"]
    for index, window in enumerate(windows):
        out.line(f"  WindowSettings window_{index};")
        write_members(out, f"app.windows[{index}]", f"window_{index}", window, WINDOW_MEMBERS)
    out.line()
    out.line("  // 3. The application settings with the security settings.")
    out.line("  AppSettings app;")
    for index in range(len(windows)):
        out.line(f"  app.windows.push_back(std::move(window_{index}));")
    write_members(out, "app.security", "app.security", app.get("security", {}), SECURITY_MEMBERS)
    out.line()
    out.line("  // 4. The build addresses, each parsed as a URL.")
    out.line("  BuildSettings build;")
    if "devServerUrl" in build:
        out.line(f"  QUILLORA_ASSIGN(build.dev_server_url, parse_address({text(build['devServerUrl'])}));")
    out.line(f"  QUILLORA_ASSIGN(build.front_end_url, parse_address({text(build['frontEndUrl'])}));")
    out.line()
    out.line("  // 5. The packaging settings.")
    out.line("  PackagingSettings bundle;")
    for icon in bundle.get("icon", []):
        out.line(f"  bundle.icons.push_back({text(icon)});")
    out.line()
    out.line("  // 6. The plug-in settings.")
    out.line("  std::unordered_map<std::string, nlohmann::json> plugins;")
    for name, value in plugins.items():
        out.line(f"  plugins.emplace({cpp_string(name)}, {json_expression(value)});")
    out.line()
    out.line("  // 7. The configuration record.")
    out.line("  ShellConfig config;")
    out.line("  config.application_name = std::move(application_name);")
    out.line("  config.application_version = std::move(application_version);")
    out.line("  config.application_id = std::move(application_id);")
    out.line("  config.app = std::move(app);")
    out.line("  config.build = std::move(build);")
    out.line("  config.bundle = std::move(bundle);")
    out.line("  config.plugins = std::move(plugins);")
    out.line()
    out.line("  // 8. The front-end files behind the asset interface.")
    out.line("  std::unique_ptr<Assets> asset_interface = std::make_unique<AssetTable>(std::move(assets));")
    out.line()
    out.line("  // 9. The package description; the version is parsed from a fresh copy of its text.")
    out.line("  PackageDescriptor package;")
    out.line(f"  package.name = {text(config['applicationName'])};")
    out.line(f"  QUILLORA_ASSIGN(package.version, parse_version(std::string({text(config['applicationVersion'])})));")
    out.line(f"  package.authors = {text(package['authors'])};")
    out.line(f"  package.description = {text(package['description'])};")
    out.line(f"  package.package_name = {text(package['packageName'])};")
    out.line()
    out.line("  // 10. The permission manifests.")
    out.line("  ManifestMap manifests = build_manifests();")
    out.line()
    out.line("  // 11 and 12. The allowed and the denied commands.")
    out.line("  ResolvedGrants resolved;")
    out.line("  if (auto built = build_allowed_commands(resolved.allowed_commands); !built) return std::unexpected(std::move(built).error());")
    out.line("  if (auto built = build_denied_commands(resolved.denied_commands); !built) return std::unexpected(std::move(built).error());")
    out.line()
    out.line("  // 13. The command scopes, numbered from 1.")
    for number_, (allow, deny) in enumerate(derived["scopes"], start=1):
        out.line("  {")
        out.line("    CommandScope scope;")
        for value in allow:
            out.line(f"    scope.allow.push_back({json_expression(value)});")
        for value in deny:
            out.line(f"    scope.deny.push_back({json_expression(value)});")
        out.line(f"    resolved.command_scopes.emplace(std::uint64_t{{{number_}}}, std::move(scope));")
        out.line("  }")
    for group in byte_order(derived["global_scopes"]):
        allow, deny = derived["global_scopes"][group]
        out.line("  {")
        out.line("    CommandScope scope;")
        for value in allow:
            out.line(f"    scope.allow.push_back({json_expression(value)});")
        out.line(f"    resolved.global_scopes.emplace({cpp_string(group)}, std::move(scope));")
        out.line("  }")
    out.line()
    out.line("  // 14. The access authority.")
    out.line("  resolved.app_permissions = false;")
    out.line("  AccessAuthority authority = new_access_authority(std::move(manifests), std::move(resolved));")
    out.line()
    out.line("  // 15. The context, with the default window icon as a view of its compiled-in pixels.")
    out.line("  ApplicationContext context;")
    out.line("  context.config = std::move(config);")
    out.line("  context.assets = std::move(asset_interface);")
    out.line("  context.default_window_icon = Image{std::span<const std::uint8_t>(default_window_icon_rgba, "
             "default_window_icon_size), default_window_icon_width, default_window_icon_height};")
    out.line("  context.package = std::move(package);")
    out.line("  context.authority = std::move(authority);")
    out.line("  return context;")
    out.line("}")
    out.line()
    out.line("#undef QUILLORA_ASSIGN")
    out.line()
    out.line(f"}}  // namespace {namespace}")
    return str(out)
