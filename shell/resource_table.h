// Resource tables: objects kept between page calls (a pending update, a downloaded package, an
// image, a menu), named by a number that the page holds. The application, every window and every
// web view has one.
//
//   const ResourceId rid = webview.resources().add(std::make_shared<PendingUpdate>(...));
//   auto update = webview.resources().get<PendingUpdate>(rid);   // "The resource id 7 is invalid."
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "standards/base/result.h"

namespace quillora::shell {

using ResourceId = std::uint32_t;

// Anything kept in a resource table; letting go of it is its destruction.
class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  ResourceTable() = default;
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;
  ~ResourceTable() { clear(); }

  // Keeps `resource` and gives its new identifier (unique in the process).
  ResourceId add(std::shared_ptr<Resource> resource);

  // The resource `rid` when it is in the table and of type T.
  template <typename T>
  [[nodiscard]] Result<std::shared_ptr<T>> get(ResourceId rid) const {
    auto resource = std::dynamic_pointer_cast<T>(find(rid));
    if (!resource) return invalid(rid);
    return resource;
  }
  // Removes the resource `rid` and gives it to the caller.
  [[nodiscard]] Result<std::shared_ptr<Resource>> take(ResourceId rid);
  // Removes the resource `rid` and lets go of it.
  [[nodiscard]] Result<void> close(ResourceId rid);
  // Lets go of every resource, in the order they were added.
  void clear();

  [[nodiscard]] std::size_t size() const;

 private:
  [[nodiscard]] std::shared_ptr<Resource> find(ResourceId rid) const;
  [[nodiscard]] static std::unexpected<Error> invalid(ResourceId rid);

  mutable std::mutex mutex_;  // guards resources_
  std::map<ResourceId, std::shared_ptr<Resource>> resources_;
};

}  // namespace quillora::shell
