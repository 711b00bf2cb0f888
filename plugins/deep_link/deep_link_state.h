// The deep-link service's state: the schemes it was configured with and the current deep link,
// found among the arguments of a launch and announced to the page.
//
//   DeepLinkState state(settings, [&](std::string payload) { /* emit "deep-link://new-url" */ });
//   state.find_deep_link_in_arguments({"/usr/bin/quillora", "quillora://open/item-7"});
//   state.current();   // ["quillora://open/item-7"]
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "plugins/deep_link/deep_link_settings.h"
#include "standards/url/url.h"

namespace quillora::plugins::deep_link {

// The event that announces a new deep link, with a JSON array of its URL text as payload.
inline constexpr std::string_view new_url_event = "deep-link://new-url";

class DeepLinkState {
 public:
  // Sends the payload of "deep-link://new-url" to the page; errors of the sending are dropped.
  using Emitter = std::function<void(std::string payload)>;

  DeepLinkState(std::optional<DeepLinkSettings> settings, Emitter emit);

  // Looks for a deep link in `arguments` (the program path first): exactly one argument after
  // the program path, valid UTF-8, an absolute URL whose scheme is one of the configured ones.
  // A link found replaces the current one and is announced, both under the lock, so announcements
  // leave in the order the links were stored. Anything else changes nothing and says nothing.
  void find_deep_link_in_arguments(const std::vector<std::string>& arguments);

  // The URL texts of the current deep link (one element), or nothing before any was found.
  [[nodiscard]] std::optional<std::vector<std::string>> current() const;

 private:
  std::optional<DeepLinkSettings> settings_;
  Emitter emit_;
  mutable std::mutex current_mutex_;  // guards current_, and orders the announcements
  std::optional<std::vector<url::URL>> current_;
};

}  // namespace quillora::plugins::deep_link
