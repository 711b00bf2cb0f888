/*
 * Turns scripts embedded as byte arrays into strings, filling in the path script's separator and
 * delimiter on the way.
 */
#include <cstddef>

#include "bridge/script_text.h"
#include "bridge/text.h"
#include "shell/groups/groups.h"

// Embedded at build time from js/.
extern const unsigned char quillora_js_path_group[];
extern const std::size_t quillora_js_path_group_size;
extern const unsigned char quillora_js_window_group[];
extern const std::size_t quillora_js_window_group_size;

namespace quillora::shell {

std::string path_group_script() {
  // A copy, because the embedded bytes are const and the placeholders are replaced in place.
  std::string source(bridge::embedded_script(quillora_js_path_group, quillora_js_path_group_size));
  // Inserted as JSON text, quotes included, so the script sees a string literal.
  bridge::fill_placeholder(source, "__QUILLORA_PATH_SEPARATOR__", bridge::to_json_text("/"));
  bridge::fill_placeholder(source, "__QUILLORA_PATH_DELIMITER__", bridge::to_json_text(":"));
  return source;
}

std::string window_group_script() {
  return std::string(bridge::embedded_script(quillora_js_window_group, quillora_js_window_group_size));
}

}  // namespace quillora::shell
