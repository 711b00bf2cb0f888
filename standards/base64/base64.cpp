// https://www.rfc-editor.org/rfc/rfc4648#section-4
#include "standards/base64/base64.h"

#include <array>

namespace base64 {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::int8_t not_in_alphabet = -1;

constexpr std::array<std::int8_t, 256> decoding_table = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(not_in_alphabet);
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}();

// The character for an error text: printable ASCII quoted, anything else as its byte value.
std::string describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return fmt::format("'{}'", c);
  return fmt::format("0x{:02X}", byte);
}

}  // namespace

std::string encode(std::span<const std::uint8_t> data) {
  std::string text;
  text.resize((data.size() + 2) / 3 * 4);
  char* out = text.data();
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const std::uint32_t group = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
    *out++ = alphabet[group >> 18];
    *out++ = alphabet[group >> 12 & 0x3F];
    *out++ = alphabet[group >> 6 & 0x3F];
    *out++ = alphabet[group & 0x3F];
  }
  // RFC 4648, section 4, cases (2) and (3): a final group of one or two bytes.
  if (const std::size_t left = data.size() - i; left > 0) {
    const std::uint32_t group = std::uint32_t{data[i]} << 16 | (left == 2 ? std::uint32_t{data[i + 1]} << 8 : 0);
    *out++ = alphabet[group >> 18];
    *out++ = alphabet[group >> 12 & 0x3F];
    *out++ = left == 2 ? alphabet[group >> 6 & 0x3F] : '=';
    *out++ = '=';
  }
  return text;
}

std::string encode(std::string_view text) {
  return encode(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

quillora::Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  // Padding: the "=" run must close the text and be as long as the last group needs.
  std::size_t data_length = text.size();
  while (data_length > 0 && text[data_length - 1] == '=') --data_length;
  const std::size_t padding = text.size() - data_length;

  // A character outside the alphabet is named first, wherever it is: a stray line break after the
  // padding is a wrong character, not misplaced padding.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (decoding_table[static_cast<unsigned char>(text[i])] == not_in_alphabet && text[i] != '=') {
      return quillora::fail("character {} at position {} is not in the Base64 alphabet", describe(text[i]), i);
    }
  }
  if (const auto inner = text.substr(0, data_length).find('='); inner != std::string_view::npos) {
    return quillora::fail("Base64 padding '=' at position {} is followed by more data", inner);
  }
  if (text.size() % 4 != 0) {
    return quillora::fail("Base64 text length {} is not a multiple of 4: the group at position {} is incomplete",
                          text.size(), text.size() / 4 * 4);
  }
  // A last group holds 2, 3 or 4 symbols: 1, 2 or 3 bytes.
  if (padding > 2 || (padding > 0 && data_length % 4 < 2)) {
    return quillora::fail("too much Base64 padding: {} '=' from position {}", padding, data_length);
  }

  std::vector<std::uint8_t> data;
  data.resize(data_length / 4 * 3 + (data_length % 4 == 0 ? 0 : data_length % 4 - 1));
  auto value = [&](std::size_t i) {
    return static_cast<std::uint32_t>(decoding_table[static_cast<unsigned char>(text[i])]);
  };
  std::uint8_t* out = data.data();
  std::size_t i = 0;
  for (; i + 4 <= data_length; i += 4) {
    const std::uint32_t group = value(i) << 18 | value(i + 1) << 12 | value(i + 2) << 6 | value(i + 3);
    *out++ = static_cast<std::uint8_t>(group >> 16);
    *out++ = static_cast<std::uint8_t>(group >> 8);
    *out++ = static_cast<std::uint8_t>(group);
  }
  if (const std::size_t left = data_length - i; left > 0) {
    // The bits of the last symbol below the last whole byte must be zero (RFC 4648, section 3.5).
    const std::uint32_t last = value(data_length - 1);
    if (left == 2 ? (last & 0x0F) != 0 : (last & 0x03) != 0) {
      return quillora::fail("Base64 character at position {} has unused bits that are not zero", data_length - 1);
    }
    std::uint32_t group = value(i) << 18 | value(i + 1) << 12;
    if (left == 3) group |= value(i + 2) << 6;
    *out++ = static_cast<std::uint8_t>(group >> 16);
    if (left == 3) *out++ = static_cast<std::uint8_t>(group >> 8);
  }
  return data;
}

}  // namespace base64
