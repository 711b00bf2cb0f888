// The one JSON reader for what a page sends: bodies on the "ipc" scheme and messages on the
// message handler. It reads like nlohmann's parser, with the same error texts, and refuses text
// nested deeper than a fixed number of arrays and objects. Commands copy, compare and write out
// values by recursion, one stack frame per level; a page could otherwise send a few hundred
// kilobytes of "[" and end the process on a worker thread's stack.
//
//   auto body = read_json(text);
//   if (!body) return fail("{}", body.error().message);
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "standards/base/result.h"

namespace quillora::bridge {

// The deepest nesting a body may have: "[]" is one level, "[[]]" two. Browsers stop their own JSON
// readers and writers at a few hundred to a few thousand levels; no page argument needs more.
inline constexpr std::size_t max_json_depth = 512;

// Parses `text` as one JSON value. A syntax error gives the reader's own message; nesting deeper
// than `max_json_depth` gives "JSON nested deeper than 512 levels". `enclosing_levels` are
// allowed on top, for a text that wraps a body (a message object holding its payload).
[[nodiscard]] Result<nlohmann::json> read_json(std::string_view text, std::size_t enclosing_levels = 0);

}  // namespace quillora::bridge
