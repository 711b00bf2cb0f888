#include "bridge/ports.h"

#include <algorithm>

#include "bridge/script_text.h"

namespace quillora::bridge {
namespace {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::optional<std::string_view> Headers::find(std::string_view name) const {
  for (const auto& [key, value] : entries) {
    if (equal_ignoring_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

Result<void> WebViewPort::run_callback(std::uint32_t id, const std::function<void(std::string&)>& write_argument) {
  std::string script;
  append_run_callback(script, id, write_argument);
  return evaluate_script(std::move(script));
}

}  // namespace quillora::bridge
