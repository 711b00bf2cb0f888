// Small readers of texts that arrive from the page: header values, decimal ids, media types,
// percent-encoded paths, and JSON written back out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quillora::bridge {

// True when every byte is a visible ASCII character, a space or a tab (what an HTTP header value
// may hold as text).
[[nodiscard]] bool is_visible_ascii(std::string_view text);

// A decimal unsigned 32-bit number: an optional "+", then one or more digits, at most 4294967295.
[[nodiscard]] std::optional<std::uint32_t> parse_u32(std::string_view text);

// The essence ("type/subtype", in lower case) of a media type, or nothing when `text` is not one
// (https://mimesniff.spec.whatwg.org/#parse-a-mime-type; parameters are read past and dropped).
[[nodiscard]] std::optional<std::string> media_type_essence(std::string_view text);

// Percent-decodes `text` and reads the bytes as UTF-8, replacing invalid sequences with U+FFFD.
[[nodiscard]] std::string percent_decode_lossy(std::string_view text);

// `text` as valid UTF-8, every invalid sequence replaced with U+FFFD.
[[nodiscard]] std::string utf8_lossy(std::string_view text);

// Compact JSON text of `value`; invalid UTF-8 in its strings is replaced rather than refused.
[[nodiscard]] std::string to_json_text(const nlohmann::json& value);

}  // namespace quillora::bridge
