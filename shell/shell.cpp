#include "shell/shell.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <gtk/gtk.h>

#include "shell/application.h"
#include "shell/compat.h"
#include "shell/fatal.h"
#include "shell/groups/builtin_groups.h"
#include "shell/main_loop.h"
#include "shell/relaunch.h"
#include "shell/window.h"
#include "standards/z85/z85.h"

namespace quillora::shell {

ShellBuilder& ShellBuilder::register_plugin(std::unique_ptr<Plugin> plugin) {
  std::erase_if(plugins_, [&](const auto& present) { return present->name() == plugin->name(); });
  plugins_.push_back(std::move(plugin));
  return *this;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook) {
  setup_hook_ = std::move(hook);
  return *this;
}

std::vector<std::string> ShellBuilder::plugin_names() const {
  std::vector<std::string> names;
  for (const auto& plugin : plugins_) names.push_back(plugin->name());
  return names;
}

Result<ShellBuilder> new_shell_builder() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail("the random source failed: {}", std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  auto key = z85::encode(bytes);
  if (!key) return std::unexpected(key.error());
  return ShellBuilder(std::move(*key));
}

std::string ShellError::structured() const {
  return fmt::format("PluginInitialization {{ plugin: {}, reason: {} }}", nlohmann::json(plugin.plugin).dump(),
                     nlohmann::json(plugin.reason).dump());
}

namespace {

// The toolkit error with its domain, code and message.
std::string structured_toolkit_error(const GError* error) {
  if (!error)
    return fmt::format("{{ domain: none, code: 0, message: {} }}",
                       nlohmann::json(fmt::format("Cannot open display: {}", compat::display_name_for_error())).dump());
  return fmt::format("{{ domain: {}, code: {}, message: {} }}", g_quark_to_string(error->domain), error->code,
                     nlohmann::json(error->message).dump());
}

}  // namespace

// The steps of one run, in a struct so that the builder's fields can be taken over.
struct ShellRun {
  static std::expected<int, ShellError> run(ShellBuilder builder, context::ApplicationContext context, int argc,
                                            char** argv) {
    // 1. The application manager.
    Application app(std::make_unique<context::ApplicationContext>(std::move(context)), builder.invoke_key_,
                    StartEnvironment::capture(argc, argv));
    for (auto& plugin : builder.plugins_) app.plugins().append(std::move(plugin));

    // 2. The toolkit and the event loop, on this thread.
    MainLoop::get().bind_to_current_thread();
    MainLoop::get().reopen();
    GMainContext* main_context = g_main_context_default();
    g_main_context_acquire(main_context);
    g_main_context_push_thread_default(main_context);
    GError* toolkit_error = nullptr;
    // The arguments are left alone: only the plug-ins read them.
    if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &toolkit_error)) {
      report_fatal(fmt::format("Failed to initialize gtk backend!: {}", structured_toolkit_error(toolkit_error)));
      if (toolkit_error) g_error_free(toolkit_error);
      return fatal_exit_status;
    }
    // No application id: the toolkit's own uniqueness plays no part. The object is not registered
    // (which would start a session-bus exchange), since windows are not tied to it.
    const char* toolkit_id = app.config().app.toolkit_application_id ? app.config().application_id.c_str() : nullptr;
    auto toolkit_app = adopt(gtk_application_new(toolkit_id, compat::default_application_flags));

    // 3. The built-in command groups, each initialised at once.
    for (auto& group : builtin_groups(app)) {
      const std::string name = group->name();
      if (auto added = app.add_plugin(std::move(group)); !added)
        return std::unexpected(ShellError{ShellError::Kind::plugin_initialization, {name, added.error().message}});
    }

    // 4. The plug-ins in list order; those initialised above do not run their step again.
    const auto& config = app.config();
    if (auto initialized =
            app.plugins().initialize_all(app, [&](std::string_view name) -> const nlohmann::json& {
              return config.plugin_settings(name);
            });
        !initialized)
      return std::unexpected(ShellError{ShellError::Kind::plugin_initialization, initialized.error()});

    // 5. Ready: the start-up windows, the asset table's set-up, then the setup hook, once.
    if (auto ready = start_up(app, builder.setup_hook_); !ready) {
      report_fatal(fmt::format("Failed to setup app: {}", ready.error().message));
      return fatal_exit_status;
    }

    // 6. The event loop, until the last window is gone or a relaunch ends it; then the clean-up,
    // which gives up what the application holds (the single-instance name among it) before a
    // relaunched process starts.
    const int code = app.run_event_loop();
    app.clean_up_before_exit();
    if (relaunch_requested()) relaunch_program(app.start_environment());
    MainLoop::get().close();
    return code;
  }

  static Result<void> start_up(Application& app, const SetupHook& setup_hook) {
    app.offer_event({RunEvent::Kind::ready, std::nullopt});
    for (const auto& settings : app.config().app.windows) {
      if (!settings.create) continue;
      if (auto window = create_window(app, settings); !window) return std::unexpected(window.error());
    }
    app.watch_color_scheme();
    if (app.context().assets) app.context().assets->setup();
    if (auto hooked = setup_hook(app); !hooked)
      return fail("error encountered during setup hook: {}", hooked.error().message);
    return {};
  }
};

std::expected<int, ShellError> run_shell(ShellBuilder builder, context::ApplicationContext context, int argc,
                                         char** argv) {
  return ShellRun::run(std::move(builder), std::move(context), argc, argv);
}

}  // namespace quillora::shell
