#include "src/lib/second_instance.h"

#include "plugins/deep_link/deep_link.h"
#include "shell/window.h"

namespace quillora {

void on_second_instance(shell::Application& app, std::vector<std::string> arguments, std::string) {
  if (const auto deep_links = app.state().find<plugins::deep_link::DeepLinkState>())
    deep_links->find_deep_link_in_arguments(arguments);

  // The window "main" is the one whose web view bears its own label.
  const auto web_view = app.find_web_view("main");
  if (!web_view || web_view->window_label() != "main") return;
  for (const auto request :
       {shell::WindowRequest::unminimize, shell::WindowRequest::show, shell::WindowRequest::set_focus})
    (void)shell::post_window_request(app, "main", request);
}

}  // namespace quillora
