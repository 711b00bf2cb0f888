#include "src/lib/second_instance.h"

namespace quillora {

// The hand-over reaches this handler once the single-instance guard serves it on the session
// bus; until then no second launch is seen.
void on_second_instance(shell::Application&, std::vector<std::string>, std::string) {}

}  // namespace quillora
