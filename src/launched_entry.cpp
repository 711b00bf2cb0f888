// The entry of the program's library, which the launcher looks up when it runs as the first
// instance (or cannot tell).
#include "src/lib/run.h"

extern "C" [[gnu::visibility("default")]] int quillora_run_launched(int argc, char** argv, quillora::Launch* launch) {
  return quillora::run_launched(argc, argv, *launch);
}
