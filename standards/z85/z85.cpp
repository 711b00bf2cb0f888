// https://rfc.zeromq.org/spec/32/
#include "standards/z85/z85.h"

#include <array>

namespace z85 {
namespace {

constexpr std::string_view alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Maps a byte to its digit from 0 to 84, with -1 for bytes outside the alphabet; int8_t holds that
// whole range.
constexpr std::array<std::int8_t, 256> decoding_table = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}();

}  // namespace

quillora::Result<std::string> encode(std::span<const std::uint8_t> data) {
  if (data.size() % 4 != 0) return quillora::fail("Z85 input length {} is not a multiple of 4", data.size());
  std::string text;
  text.reserve(data.size() / 4 * 5);
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t value = std::uint32_t{data[i]} << 24 | std::uint32_t{data[i + 1]} << 16 |
                          std::uint32_t{data[i + 2]} << 8 | std::uint32_t{data[i + 3]};
    char group[5];
    // The remainder yields the lowest digit first, so the group is filled from its end: bytes 0,
    // 0, 0, 86 give the value 86, then the digits 1, 1, 0, 0, 0 and the text 00011.
    for (int j = 4; j >= 0; --j) {
      group[j] = alphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

quillora::Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  if (text.size() % 5 != 0) return quillora::fail("Z85 text length {} is not a multiple of 5", text.size());
  std::vector<std::uint8_t> data;
  data.reserve(text.size() / 5 * 4);
  for (std::size_t i = 0; i < text.size(); i += 5) {
    // Five digits can reach 85^5 - 1 = 4437053124, which is more than 32 bits hold, so a wider
    // type is needed for the range check below to see the excess; the group ##### is refused that
    // way.
    std::uint64_t value = 0;
    for (std::size_t j = i; j < i + 5; ++j) {
      const auto digit = decoding_table[static_cast<unsigned char>(text[j])];
      if (digit < 0) return quillora::fail("character at position {} is not in the Z85 alphabet", j);
      value = value * 85 + static_cast<std::uint64_t>(digit);
    }
    if (value > 0xFFFF'FFFF) return quillora::fail("Z85 group at position {} exceeds 32 bits", i);
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  return data;
}

}  // namespace z85
