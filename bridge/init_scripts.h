// The scripts the shell injects at document start into the main frame of every page, rendered
// once when the builder is made (this run's invoke key written in) and completed per web view with
// its labels.
//
//   auto scripts = InitScripts(invoke_key, {{"event", event_group_script()}});
//   for (const auto& source : scripts.for_web_view("main", "main")) add_user_script(source);
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillora::bridge {

// A command group's page script, injected after the bridge's own scripts.
struct GroupScript {
  std::string group;
  std::string source;
};

class InitScripts {
 public:
  // `groups`: the scripts of the registered command groups that have one, in the shell's order.
  InitScripts(std::string_view invoke_key, const std::vector<GroupScript>& groups);

  // Every script, in injection order: the message-handler binding, the marker, the transport,
  // the metadata of this web view, the core bundle, then each group script in its own function.
  [[nodiscard]] std::vector<std::string> for_web_view(std::string_view window_label,
                                                      std::string_view web_view_label) const;

 private:
  std::vector<std::string> before_metadata_;
  std::vector<std::string> after_metadata_;
};

// The event group's page script ("__VELTO_EVENT_PLUGIN_INTERNALS__").
[[nodiscard]] std::string_view event_group_script();

// The "ipc" message-handler binding alone ("window.ipc"), which a web-view layer adds when it
// creates the message handler.
[[nodiscard]] std::string_view message_handler_binding_script();

// The script world of the bridge's own: the web-view layer registers the "ipc" message handler
// there, not in the page's world, and injects `message_handler_world_script` into it, in the main
// frame at document start. Each message then arrives as an array of two texts: the address of the
// document that sent it, and the text that the page handed to "window.ipc.postMessage".
inline constexpr const char* bridge_script_world = "quillora-page-bridge";
[[nodiscard]] std::string_view message_handler_world_script();

}  // namespace quillora::bridge
