#include "src/lib/run.h"

namespace quillora {

int run(int, char**) { return 0; }

}  // namespace quillora
