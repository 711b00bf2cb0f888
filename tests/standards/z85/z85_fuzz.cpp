// Any text either decodes to bytes that encode back to it, or is refused.
#include <cstdlib>

#include "standards/z85/z85.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto bytes = z85::decode(text)) {
    if (z85::encode(*bytes).value() != text) std::abort();
  }
  return 0;
}
