/*
 * Keeps shared resources in a mutex-guarded map under numbers drawn from one counter that all
 * tables share. `find` copies the shared pointer under the lock, so a resource in use outlives its
 * removal by another thread. Removal takes the pointer out under the lock and lets go of it
 * afterwards.
 */
#include "shell/resource_table.h"

#include <atomic>
#include <vector>

namespace quillora::shell {
namespace {

std::atomic<ResourceId> next_resource_id{1};

}  // namespace

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  const ResourceId rid = next_resource_id.fetch_add(1);
  std::lock_guard lock(mutex_);
  resources_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<Resource> ResourceTable::find(ResourceId rid) const {
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(rid);
  return found == resources_.end() ? nullptr : found->second;
}

// `get` gives this error for a resource of another type too, so the caller cannot tell that from
// an unknown id.
std::unexpected<Error> ResourceTable::invalid(ResourceId rid) { return fail("The resource id {} is invalid.", rid); }

Result<std::shared_ptr<Resource>> ResourceTable::take(ResourceId rid) {
  std::lock_guard lock(mutex_);
  const auto found = resources_.find(rid);
  if (found == resources_.end()) return invalid(rid);
  // Moved out first, so the erase drops an empty pointer and no destructor runs under the lock.
  auto resource = std::move(found->second);
  resources_.erase(found);
  return resource;
}

Result<void> ResourceTable::close(ResourceId rid) {
  auto taken = take(rid);
  if (!taken) return std::unexpected(taken.error());
  return {};  // the resource is let go here, outside the lock
}

void ResourceTable::clear() {
  std::map<ResourceId, std::shared_ptr<Resource>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(resources_);
  }
  // Destroyed outside the lock: letting go of a resource may take a while (a bus name release).
  for (auto& [rid, resource] : dropped) resource.reset();
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return resources_.size();
}

}  // namespace quillora::shell
