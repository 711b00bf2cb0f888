#include "shell/groups/path_text.h"

#include <vector>

namespace quillora::shell::path_text {
namespace {

// A path taken apart: whether it starts at the root, and its components without empty ones and
// without "." (a leading "." of a relative path is kept, as it says "here").
struct Components {
  bool root = false;
  std::vector<std::string_view> parts;
};

Components components(std::string_view path) {
  Components result;
  result.root = path.starts_with('/');
  std::size_t at = 0;
  while (at <= path.size()) {
    auto end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    const auto part = path.substr(at, end - at);
    const bool leading_dot = part == "." && at == 0;
    if (!part.empty() && (part != "." || leading_dot)) result.parts.push_back(part);
    at = end + 1;
  }
  return result;
}

std::string assemble(bool root, std::span<const std::string_view> parts) {
  std::string text = root ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += '/';
    text += parts[i];
  }
  return text;
}

bool ends_with_separator(std::string_view path) { return path.ends_with('/') || path.ends_with('\\'); }

}  // namespace

std::string normalize_lexically(std::string_view path) {
  const auto taken = components(path);
  std::vector<std::string_view> kept;
  for (const auto part : taken.parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  return assemble(taken.root, kept);
}

std::string normalize(std::string_view path) {
  auto result = normalize_lexically(path);
  if (result.empty()) {
    // Nothing left: ".." (however many trailing separators) stays where it points, anything
    // else is the current directory; a relative path never becomes the root.
    auto trimmed = path;
    while (ends_with_separator(trimmed)) trimmed.remove_suffix(1);
    result = trimmed == ".." ? ".." : ".";
  }
  if (ends_with_separator(path) && !result.ends_with('/')) result += '/';
  return result;
}

std::string join(std::span<const std::string> paths) {
  std::string joined;
  for (const auto& path : paths) {
    joined += path;
    if (!ends_with_separator(path)) joined += '/';
  }
  auto result = normalize_lexically(joined);
  return result.empty() ? "." : result;
}

std::string append(std::string_view base, std::string_view path) {
  if (is_absolute(path) || base.empty()) return std::string(path);
  std::string result(base);
  if (!result.ends_with('/')) result += '/';
  result += path;
  return result;
}

std::string resolve(std::string_view base, std::span<const std::string> paths) {
  std::string built(base);
  for (const auto& path : paths) built = append(built, path);
  return normalize_lexically(built);
}

std::optional<std::string> parent(std::string_view path) {
  const auto taken = components(path);
  if (taken.parts.empty()) return std::nullopt;
  return assemble(taken.root, std::span(taken.parts).first(taken.parts.size() - 1));
}

std::optional<std::string> file_name(std::string_view path) {
  const auto taken = components(path);
  if (taken.parts.empty() || taken.parts.back() == ".." || taken.parts.back() == ".") return std::nullopt;
  return std::string(taken.parts.back());
}

std::optional<std::string> extension(std::string_view path) {
  const auto name = file_name(path);
  if (!name) return std::nullopt;
  const auto dot = name->rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

}  // namespace quillora::shell::path_text
