// Host-owned resources that the page refers to by id (open files, HTTP requests and bodies). An id
// stays valid until its resource is closed; ids are never reused within a process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace pemra {

class Resource {
 public:
  virtual ~Resource() = default;
};

class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource) {
    std::lock_guard lock(mutex_);
    const std::uint32_t rid = next_++;
    items_[rid] = std::move(resource);
    return rid;
  }

  template <typename T>
  std::shared_ptr<T> get(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(rid);
    return it == items_.end() ? nullptr : std::dynamic_pointer_cast<T>(it->second);
  }

  // False when no resource has that id.
  bool close(std::uint32_t rid) {
    std::shared_ptr<Resource> dropped;  // destroyed outside the lock
    std::lock_guard lock(mutex_);
    const auto it = items_.find(rid);
    if (it == items_.end()) return false;
    dropped = std::move(it->second);
    items_.erase(it);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<Resource>> items_;
  std::uint32_t next_ = 1;
};

// The process-wide table shared by every plugin.
inline ResourceTable& resources() {
  static ResourceTable table;
  return table;
}

}  // namespace pemra
