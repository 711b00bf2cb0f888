// Z85 (ZeroMQ RFC 32): binary data as printable text, four bytes to five characters.
//
//   auto text = z85::encode(bytes);      // bytes.size() % 4 == 0
//   auto back = z85::decode(*text);      // text.size() % 5 == 0
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace z85 {

// Encodes `data`, whose length must be a multiple of 4.
[[nodiscard]] quillora::Result<std::string> encode(std::span<const std::uint8_t> data);

// Decodes `text`, whose length must be a multiple of 5 and whose characters must all be of the
// Z85 alphabet; each group of five must stand for a value below 2^32.
[[nodiscard]] quillora::Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace z85
