#include "plugins/deep_link/deep_link_state.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "standards/base/utf8.h"

namespace quillora::plugins::deep_link {

DeepLinkState::DeepLinkState(std::optional<DeepLinkSettings> settings, Emitter emit)
    : settings_(std::move(settings)), emit_(std::move(emit)) {}

void DeepLinkState::find_deep_link_in_arguments(const std::vector<std::string>& arguments) {
  if (!settings_) return;
  // The first entry is the program path; a deep link is the one and only argument after it.
  if (arguments.size() != 2) return;
  const std::string& argument = arguments[1];
  if (!utf8::is_valid(argument)) return;
  auto link = url::parse(argument);
  if (!link) return;
  // The parser has lowered the scheme already, so the argument matches in any letter case; the
  // configured texts are compared as they stand.
  const auto schemes = settings_->schemes();
  if (std::ranges::find(schemes, link->record.scheme) == schemes.end()) return;

  const std::string payload = nlohmann::json::array({link->href()}).dump();
  std::lock_guard lock(current_mutex_);
  current_ = std::vector<url::URL>{std::move(*link)};
  emit_(payload);
}

std::optional<std::vector<std::string>> DeepLinkState::current() const {
  std::lock_guard lock(current_mutex_);
  if (!current_) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& link : *current_) texts.push_back(link.href());
  return texts;
}

}  // namespace quillora::plugins::deep_link
