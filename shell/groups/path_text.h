// Paths as texts, taken apart and put together without asking the file system: the lexical
// rules of the path group. "/" separates components; a leading "/" is the root.
//
//   normalize("a/b/../c/") == "a/c/"
//   join({"a", "b"}) == "a/b"
//   parent("/") == std::nullopt
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillora::shell::path_text {

// Drops "." components and lets ".." remove the component before it (nothing when there is
// none, so "/.." is "/" and "../a" is "a"); keeps the root; separators become single "/".
[[nodiscard]] std::string normalize_lexically(std::string_view path);

// The lexical form with the page's rules on top: ".." stays ".."; an empty result is "."; a
// trailing separator ("/" or "\") of the input is kept as "/".
[[nodiscard]] std::string normalize(std::string_view path);

// The elements with a "/" after each that does not already end in "/" or "\", normalised
// lexically; "." when nothing is left.
[[nodiscard]] std::string join(std::span<const std::string> paths);

// `base` with each element appended in turn (an absolute element replaces what was built so far),
// normalised lexically.
[[nodiscard]] std::string resolve(std::string_view base, std::span<const std::string> paths);

// `base` with `path` appended: "/" between them, `path` itself when it is absolute.
[[nodiscard]] std::string append(std::string_view base, std::string_view path);

// The path without its last component ("a" for "a/b/", "" for "a"); nothing for the root or an
// empty path.
[[nodiscard]] std::optional<std::string> parent(std::string_view path);

// The last component when it is a name (not "..", not the root).
[[nodiscard]] std::optional<std::string> file_name(std::string_view path);

// The text after the last "." of the file name; nothing when the name has no "." other than a
// leading one.
[[nodiscard]] std::optional<std::string> extension(std::string_view path);

[[nodiscard]] bool is_absolute(std::string_view path);

}  // namespace quillora::shell::path_text
