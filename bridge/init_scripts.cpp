/*
 * Assembles the page scripts from sources embedded in the binary. The constructor renders
 * everything that is the same for all web views into two lists, one for each side of the metadata
 * script; for_web_view() copies them and puts the metadata, filled with that view's labels,
 * between them. The order of the resulting list is the injection order.
 */
#include "bridge/init_scripts.h"

#include <cstddef>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bridge/message_handler.h"
#include "bridge/script_text.h"
#include "bridge/text.h"

// Embedded at build time from bridge/js/.
extern const unsigned char quillora_js_message_handler_binding[];
// The arrays are declared without a bound, so sizeof cannot measure them and each needs its size
// alongside.
extern const std::size_t quillora_js_message_handler_binding_size;
extern const unsigned char quillora_js_message_handler_world[];
extern const std::size_t quillora_js_message_handler_world_size;
extern const unsigned char quillora_js_marker[];
extern const std::size_t quillora_js_marker_size;
extern const unsigned char quillora_js_transport[];
extern const std::size_t quillora_js_transport_size;
extern const unsigned char quillora_js_metadata[];
extern const std::size_t quillora_js_metadata_size;
extern const unsigned char quillora_js_pattern[];
extern const std::size_t quillora_js_pattern_size;
extern const unsigned char quillora_js_dispatch[];
extern const std::size_t quillora_js_dispatch_size;
extern const unsigned char quillora_js_core[];
extern const std::size_t quillora_js_core_size;
extern const unsigned char quillora_js_event_delivery[];
extern const std::size_t quillora_js_event_delivery_size;
extern const unsigned char quillora_js_event_group[];
extern const std::size_t quillora_js_event_group_size;

namespace quillora::bridge {

std::string_view event_group_script() { return embedded_script(quillora_js_event_group, quillora_js_event_group_size); }

std::string_view message_handler_binding_script() {
  return embedded_script(quillora_js_message_handler_binding, quillora_js_message_handler_binding_size);
}

std::string_view message_handler_world_script() {
  return embedded_script(quillora_js_message_handler_world, quillora_js_message_handler_world_size);
}

InitScripts::InitScripts(std::string_view invoke_key, const std::vector<GroupScript>& groups) {
  std::string transport(embedded_script(quillora_js_transport, quillora_js_transport_size));
  // single_quoted() supplies the quotes too, so each placeholder stands for a whole JavaScript
  // literal, not for text inside one.
  fill_placeholder(transport, "__QUILLORA_INVOKE_KEY__", single_quoted(invoke_key));
  fill_placeholder(transport, "__QUILLORA_OS_NAME__", single_quoted("linux"));
  fill_placeholder(transport, "__QUILLORA_FETCH_COMMAND__", single_quoted(channel_fetch_command));
  before_metadata_ = {std::string(message_handler_binding_script()),
                      std::string(embedded_script(quillora_js_marker, quillora_js_marker_size)), std::move(transport)};

  std::string bundle;
  for (auto part : {embedded_script(quillora_js_pattern, quillora_js_pattern_size), embedded_script(quillora_js_dispatch, quillora_js_dispatch_size),
                    embedded_script(quillora_js_core, quillora_js_core_size),
                    embedded_script(quillora_js_event_delivery, quillora_js_event_delivery_size)}) {
    bundle += part;
    // The newline keeps a part that ends in a line comment from swallowing the start of the next.
    bundle += '\n';
  }
  after_metadata_.push_back(std::move(bundle));
  for (const auto& group : groups) {
    // The function wrapper keeps a group's top-level declarations out of the page's global scope
    // and apart from other groups. The closing brace is on its own line so that a trailing line
    // comment in the source cannot hide it.
    after_metadata_.push_back(fmt::format("(function () {{\n{}\n}})();", group.source));
  }
}

std::vector<std::string> InitScripts::for_web_view(std::string_view window_label, std::string_view web_view_label) const {
  // Works on a copy, so one InitScripts can serve any number of web views.
  std::vector<std::string> scripts = before_metadata_;
  std::string metadata(embedded_script(quillora_js_metadata, quillora_js_metadata_size));
  // The label goes in as JSON text with its quotes, so main becomes "main" and special characters
  // arrive escaped.
  fill_placeholder(metadata, "__QUILLORA_WINDOW_LABEL__", to_json_text(std::string(window_label)));
  fill_placeholder(metadata, "__QUILLORA_WEBVIEW_LABEL__", to_json_text(std::string(web_view_label)));
  scripts.push_back(std::move(metadata));
  scripts.insert(scripts.end(), after_metadata_.begin(), after_metadata_.end());
  return scripts;
}

}  // namespace quillora::bridge
