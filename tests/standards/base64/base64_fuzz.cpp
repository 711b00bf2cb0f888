// Any text either decodes to bytes that encode back to exactly that text, or is refused.
#include <cstdlib>

#include "standards/base64/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto bytes = base64::decode(text)) {
    if (base64::encode(*bytes) != text) std::abort();
  }
  if (base64::decode(base64::encode(std::span(data, size))).value() != std::vector<std::uint8_t>(data, data + size)) {
    std::abort();
  }
  return 0;
}
