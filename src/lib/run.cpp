#include "src/lib/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "plugins/deep_link/deep_link.h"
#include "plugins/opener/opener.h"
#include "plugins/single_instance/single_instance.h"
#include "shell/fatal.h"
#include "shell/package_kind.h"
#include "shell/shell.h"
#include "src/lib/process_start.h"
#include "src/lib/second_instance.h"
#include "src/lib/setup_hook.h"

namespace quillora {
namespace {

constexpr std::string_view context_thread_name = "generated velto context creation";
constexpr std::size_t context_thread_stack_size = 8 * 1024 * 1024;
// Where the fatal reports of start-up name their origin.
constexpr std::string_view thread_start_location = "src/lib:42:14";
constexpr std::string_view shell_run_location = "src/lib:43:10";

// Before `main`: the process prepared, and the main thread named "main" in fatal reports.
[[gnu::constructor]] void prepare_process() {
  prepare_standard_streams_and_pipes();
  shell::set_thread_name("main", shell::SystemName::keep);
}

struct ContextCreation {
  ContextBuilder build;
  std::optional<context::ApplicationContext> context;
};

void* create_context(void* data) {
  auto& creation = *static_cast<ContextCreation*>(data);
  shell::set_thread_name(context_thread_name);
  auto built = creation.build(context::AssetTable{});
  if (!built) {
    const auto& at = context::construction_failure_location;
    shell::report_fatal(fmt::format("{}: {}", shell::unexpected_error_text, built.error().message),
                        fmt::format("{}:{}:{}", at.file, at.line, at.column));
    return nullptr;
  }
  creation.context.emplace(std::move(*built));
  return nullptr;
}

}  // namespace

int run(int argc, char** argv) { return run_with_context(argc, argv, &context::build_application_context); }

int run_launched(int argc, char** argv, Launch& launch) {
  shell::read_bundle_marker_of(launch.bundle_marker);
  if (launch.claim) plugins::single_instance::accept_earlier_claim(std::move(*launch.claim));
  return run(argc, argv);
}

int run_with_context(int argc, char** argv, ContextBuilder build_context) {
  auto builder = shell::new_shell_builder();
  if (!builder) {
    shell::report_fatal(fmt::format("{}: {}", shell::unexpected_error_text, builder.error().message));
    return shell::fatal_exit_status;
  }
  builder->register_plugin(plugins::single_instance::init_single_instance(&on_second_instance))
      .register_plugin(plugins::deep_link::init_deep_link())
      .register_plugin(plugins::opener::build_opener(plugins::opener::LinkInterception::on))
      .setup(&setup_hook);

  ContextCreation creation{std::move(build_context), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_thread_stack_size);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, &create_context, &creation);
  pthread_attr_destroy(&attributes);
  if (started != 0) {
    shell::report_fatal(fmt::format("unable to create thread with 8MiB stack: {}", shell::structured_system_error(started)),
                        thread_start_location);
    return shell::fatal_exit_status;
  }
  pthread_join(thread, nullptr);
  if (!creation.context) {
    std::fputs("the generated Velto `Context` panicked during creation\n", stderr);
    std::fflush(stderr);
    std::_Exit(shell::fatal_exit_status);
  }

  auto status = shell::run_shell(std::move(*builder), std::move(*creation.context), argc, argv);
  if (!status) {
    shell::report_fatal(fmt::format("error while running velto application: {}", status.error().structured()),
                        shell_run_location);
    return shell::fatal_exit_status;
  }
  return *status;
}

}  // namespace quillora
