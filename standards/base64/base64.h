// Base64 with the standard alphabet (RFC 4648, section 4): an encoder, and a strict decoder that
// accepts only the canonical text of some bytes, so that one byte string has exactly one text.
//
//   const std::string text = base64::encode(bytes);
//   if (auto bytes = base64::decode(text); !bytes) report(bytes.error().message);
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace base64 {

// Encodes `data` with "=" padding; the text's length is always a multiple of 4.
[[nodiscard]] std::string encode(std::span<const std::uint8_t> data);
// Encodes the bytes of `text`.
[[nodiscard]] std::string encode(std::string_view text);

// Decodes canonical Base64: characters only from "A"-"Z", "a"-"z", "0"-"9", "+" and "/"; a length
// that is a multiple of 4; "=" only as the one or two last characters, exactly as many as the final
// group needs; the unused low bits of the last symbol zero. No whitespace or line breaks. An error
// names what is wrong and the 0-based position of the offending character.
[[nodiscard]] quillora::Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace base64
