// Writing values into scripts evaluated in a page. Data goes in as JSON text; where a JavaScript
// string literal is needed, `single_quoted` is the one escaper.
//
//   fmt::format("JSON.parse({})", single_quoted(json_text));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace quillora::bridge {

// `text` as a single-quoted JavaScript string literal with the same value: backslashes and single
// quotes get a backslash; line terminators, which a literal cannot hold, become escapes.
[[nodiscard]] std::string single_quoted(std::string_view text);

// `bytes` as a JSON array of numbers, e.g. "[1,2,255]".
[[nodiscard]] std::string json_byte_array(std::span<const std::uint8_t> bytes);
void append_json_byte_array(std::string& out, std::span<const std::uint8_t> bytes);
// Appends the decimal digits of `number`.
void append_decimal(std::string& out, std::uint64_t number);

// A JSON text as it is written into a "runCallback" call: texts longer than 10,240 bytes that
// begin with "{" or "[" become a JSON.parse call on a single-quoted literal (cheaper for the page's
// parser than a huge object literal); every other text is written unchanged.
[[nodiscard]] std::string json_for_script(std::string_view json_text);

// "window.__VELTO_INTERNALS__.runCallback(<id>, <argument>)", the argument written unchanged.
[[nodiscard]] std::string run_callback_script(std::uint32_t id, std::string_view argument);
// Appends the same call, its argument written by `write_argument`.
void append_run_callback(std::string& out, std::uint32_t id, const std::function<void(std::string&)>& write_argument);

// The text of a page script embedded at build time (quillora_embed: `SYMBOL` and `SYMBOL_size`).
[[nodiscard]] inline std::string_view embedded_script(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
// Replaces every `placeholder` in a page script's `source` with `value`.
void fill_placeholder(std::string& source, std::string_view placeholder, std::string_view value);

}  // namespace quillora::bridge
