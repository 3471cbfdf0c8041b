#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform {

// Thread-safe key-to-object cache. With a count limit the least recently used
// entry is evicted first; 0 means no limit.
template <typename Key, typename T, typename Hash = std::hash<Key>>
class Cache {
 public:
  explicit Cache(size_t countLimit = 0) : limit_(countLimit) {}

  std::optional<T> objectForKey(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
  }

  void setObject(const Key& key, T value) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it != map_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return;
    }
    order_.emplace_front(key, std::move(value));
    map_.emplace(key, order_.begin());
    trim();
  }

  void removeObject(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return;
    order_.erase(it->second);
    map_.erase(it);
  }

  void removeAllObjects() {
    std::lock_guard lock(mutex_);
    map_.clear();
    order_.clear();
  }

  void setCountLimit(size_t limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
    trim();
  }
  size_t countLimit() const {
    std::lock_guard lock(mutex_);
    return limit_;
  }
  size_t count() const {
    std::lock_guard lock(mutex_);
    return map_.size();
  }

 private:
  void trim() {
    while (limit_ > 0 && map_.size() > limit_) {
      map_.erase(order_.back().first);
      order_.pop_back();
    }
  }

  mutable std::mutex mutex_;
  size_t limit_;
  std::list<std::pair<Key, T>> order_;
  std::unordered_map<Key, typename std::list<std::pair<Key, T>>::iterator, Hash> map_;
};

}  // namespace platform
