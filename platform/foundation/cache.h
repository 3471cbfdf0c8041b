/*
 * Keeps values in a list ordered from most to least recently used, with a hash map from key to
 * list node, so that finding, reordering and evicting need no scan. Public methods take the mutex;
 * storing a value or setting a limit then calls trim(), which drops entries from the back of the
 * list.
 */
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform {

// Thread-safe key-to-object cache. With a count limit, or a total cost limit over the costs
// the objects were stored with, the least recently used entries are evicted first until
// both hold; 0 means no limit.
template <typename Key, typename T, typename Hash = std::hash<Key>>
class Cache {
 public:
  explicit Cache(size_t countLimit = 0) : limit_(countLimit) {}

  // A hit counts as a use and moves the entry to the front. The value is returned as a copy, so a
  // later eviction can't leave the caller with a dangling reference.
  std::optional<T> objectForKey(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end())
      return std::nullopt;
    // splice() relinks the node without moving it, so the iterator held in map_ stays valid.
    order_.splice(order_.begin(), order_, it->second);
    return it->second->value;
  }

  void setObject(const Key& key, T value, size_t cost = 0) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it != map_.end()) {
      // The old cost leaves the total before it is overwritten; otherwise the total would drift
      // upwards with each replacement.
      totalCost_ -= it->second->cost;
      it->second->value = std::move(value);
      it->second->cost = cost;
      totalCost_ += cost;
      order_.splice(order_.begin(), order_, it->second);
    } else {
      order_.push_front(Entry{key, std::move(value), cost});
      map_.emplace(key, order_.begin());
      totalCost_ += cost;
    }
    trim();
  }

  void removeObject(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end())
      return;
    totalCost_ -= it->second->cost;
    order_.erase(it->second);
    map_.erase(it);
  }

  void removeAllObjects() {
    std::lock_guard lock(mutex_);
    map_.clear();
    order_.clear();
    totalCost_ = 0;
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
  void setTotalCostLimit(size_t limit) {
    std::lock_guard lock(mutex_);
    costLimit_ = limit;
    trim();
  }
  size_t totalCostLimit() const {
    std::lock_guard lock(mutex_);
    return costLimit_;
  }
  size_t count() const {
    std::lock_guard lock(mutex_);
    return map_.size();
  }
  size_t totalCost() const {
    std::lock_guard lock(mutex_);
    return totalCost_;
  }

 private:
  // The key is stored here too, because trim() starts from a list node and needs it to find the
  // map entry.
  struct Entry {
    Key key;
    T value;
    size_t cost = 0;
  };

  // Expects the caller to hold mutex_, which is not recursive. With a cost limit of 10 and costs
  // 4, 5 and a new 3, the total of 12 evicts the oldest entry and leaves 8.
  void trim() {
    while (!order_.empty() &&
           ((limit_ > 0 && map_.size() > limit_) || (costLimit_ > 0 && totalCost_ > costLimit_))) {
      totalCost_ -= order_.back().cost;
      // Must come before pop_back(), which destroys the key used here.
      map_.erase(order_.back().key);
      order_.pop_back();
    }
  }

  mutable std::mutex mutex_;
  size_t limit_;
  size_t costLimit_ = 0;
  size_t totalCost_ = 0;
  // Holds one node for each entry of map_, and totalCost_ is the sum of their costs; code that
  // changes one must update the others.
  std::list<Entry> order_;
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> map_;
};

}  // namespace platform
