// What the launcher hands to the program's library when it loads it.
#pragma once

#include <optional>

#include "plugins/single_instance/name_claim.h"

namespace quillora {

// What the launcher found before it loaded the program: the single-instance guard's outcome when
// it asked for the name (as the first instance it owns the name), and its own bundle marker,
// which the packaging step patches in the program file.
struct Launch {
  std::optional<plugins::single_instance::Claim> claim;
  const volatile char* bundle_marker;
};

// The library's entry, as the launcher looks it up.
inline constexpr const char* launched_entry = "quillora_run_launched";
using LaunchedEntry = int (*)(int argc, char** argv, Launch* launch);

}  // namespace quillora
