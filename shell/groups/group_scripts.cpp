#include <cstddef>

#include "bridge/text.h"
#include "shell/groups/groups.h"

// Embedded at build time from js/.
extern const unsigned char quillora_js_path_group[];
extern const std::size_t quillora_js_path_group_size;
extern const unsigned char quillora_js_window_group[];
extern const std::size_t quillora_js_window_group_size;

namespace quillora::shell {
namespace {

std::string text(const unsigned char* data, std::size_t size) { return {reinterpret_cast<const char*>(data), size}; }

void fill(std::string& source, std::string_view name, std::string_view value) {
  if (const auto at = source.find(name); at != std::string::npos) source.replace(at, name.size(), value);
}

}  // namespace

std::string path_group_script() {
  auto source = text(quillora_js_path_group, quillora_js_path_group_size);
  fill(source, "__QUILLORA_PATH_SEPARATOR__", bridge::to_json_text("/"));
  fill(source, "__QUILLORA_PATH_DELIMITER__", bridge::to_json_text(":"));
  return source;
}

std::string window_group_script() { return text(quillora_js_window_group, quillora_js_window_group_size); }

}  // namespace quillora::shell
