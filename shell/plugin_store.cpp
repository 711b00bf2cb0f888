#include "shell/plugin_store.h"

#include <algorithm>

namespace quillora::shell {

std::string PluginInitializationError::message() const {
  return fmt::format("failed to initialize plugin `{}`: {}", plugin, reason);
}

Result<void> PluginStore::add(Application& app, std::unique_ptr<Plugin> plugin, const nlohmann::json& entry) {
  std::unique_lock lock(plugins_mutex_);
  if (auto initialized = plugin->initialize(app, entry); !initialized) {
    lock.unlock();
    const PluginInitializationError error{plugin->name(), initialized.error().message};
    plugin.reset();
    return std::unexpected(Error{error.message()});
  }
  append_locked(std::move(plugin));
  return {};
}

void PluginStore::append(std::unique_ptr<Plugin> plugin) {
  std::lock_guard lock(plugins_mutex_);
  append_locked(std::move(plugin));
}

void PluginStore::append_locked(std::shared_ptr<Plugin> plugin) {
  std::erase_if(plugins_, [&](const auto& present) { return present->name() == plugin->name(); });
  plugins_.push_back(std::move(plugin));
}

std::expected<void, PluginInitializationError> PluginStore::initialize_all(Application& app,
                                         const std::function<const nlohmann::json&(std::string_view)>& settings) {
  std::lock_guard lock(plugins_mutex_);
  for (const auto& plugin : plugins_) {
    if (auto initialized = plugin->initialize(app, settings(plugin->name())); !initialized)
      return std::unexpected(PluginInitializationError{plugin->name(), initialized.error().message});
  }
  return {};
}

std::shared_ptr<Plugin> PluginStore::find(std::string_view name) const {
  std::lock_guard lock(plugins_mutex_);
  const auto found = std::ranges::find(plugins_, name, &Plugin::name);
  return found == plugins_.end() ? nullptr : *found;
}

std::vector<std::shared_ptr<Plugin>> PluginStore::list() const {
  std::lock_guard lock(plugins_mutex_);
  return plugins_;
}

std::vector<std::string> PluginStore::names() const {
  std::lock_guard lock(plugins_mutex_);
  std::vector<std::string> names;
  for (const auto& plugin : plugins_) names.push_back(plugin->name());
  return names;
}

}  // namespace quillora::shell
