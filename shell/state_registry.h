// The state registry: one shared object per type, registered by a plug-in when it initialises
// and found by its commands and handlers later, from any thread.
//
//   app.state().manage(std::make_shared<DeepLinkState>(...));
//   if (auto state = app.state().find<DeepLinkState>()) ...
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace quillora::shell {

class StateRegistry {
 public:
  // Registers `state` as the state of type T; gives false, keeping the earlier one, when a state
  // of that type exists already.
  template <typename T>
  bool manage(std::shared_ptr<T> state) {
    std::lock_guard lock(states_mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::move(state)).second;
  }
  // The state of type T, or null.
  template <typename T>
  [[nodiscard]] std::shared_ptr<T> find() const {
    std::lock_guard lock(states_mutex_);
    const auto found = states_.find(std::type_index(typeid(T)));
    return found == states_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex states_mutex_;  // guards states_
  std::map<std::type_index, std::shared_ptr<void>> states_;
};

}  // namespace quillora::shell
