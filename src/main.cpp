// The program's executable, a launcher that links only what a later launch needs: it starts the
// toolkit as the program does and asks for the single-instance name itself. A later launch hands
// its arguments over and ends here; otherwise it loads the program (the window shell with the web
// view, a library beside this file) and runs it with what it found, the owned name among it.
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "shell/fatal.h"
#include "shell/package_kind.h"
#include "src/lib/launch.h"
#include "src/lib/process_start.h"

namespace {

[[gnu::constructor]] void prepare_process() { quillora::prepare_standard_streams_and_pipes(); }

constexpr const char* program_library = "$ORIGIN/libquillora-program.so";

}  // namespace

int main(int argc, char** argv) {
  namespace single_instance = quillora::plugins::single_instance;
  quillora::Launch launch{std::nullopt, quillora::shell::own_bundle_marker()};
  // When the toolkit or the names fail, the program reports it as it starts.
  if (gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) {
    const std::string name = single_instance::bus_name(QUILLORA_APPLICATION_ID);
    const std::string path = single_instance::object_path(name);
    if (single_instance::can_claim(name, path)) {
      auto claim = single_instance::claim_name(single_instance::session_bus_address(), name, path,
                                               std::vector<std::string>(argv, argv + argc));
      if (claim.kind == single_instance::Claim::Kind::handed_over) return 0;
      launch.claim = std::move(claim);
    }
  }
  void* program = dlopen(program_library, RTLD_NOW | RTLD_GLOBAL);
  auto* entry = program ? reinterpret_cast<quillora::LaunchedEntry>(dlsym(program, quillora::launched_entry)) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "failed to load the program: %s\n", dlerror());
    return quillora::shell::fatal_exit_status;
  }
  return entry(argc, argv, &launch);
}
