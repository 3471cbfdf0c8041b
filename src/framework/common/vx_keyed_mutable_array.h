#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// An ordered list whose elements can also be found, replaced and removed by a
// key. Array operations work on the sequence; keyed operations keep a key map
// beside it. The two may drift apart exactly where the operations below say
// so: the class does not repair that, owners rely on the moves described below.
// Elements compare with operator== (identity for shared pointers). Not thread-safe.
// There is no subscript: with integer keys (voice ids) "list[0]" could mean either
// the key 0 or the first element, so lookups are named: objectForKey, objectAtIndex.
template <typename T, typename Key = std::string>
class VXKeyedMutableArray {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  VXKeyedMutableArray() = default;
  explicit VXKeyedMutableArray(size_t capacity) { backingStore_.reserve(capacity); }

  static VXKeyedMutableArray array() { return VXKeyedMutableArray(); }
  static VXKeyedMutableArray arrayWithCapacity(size_t capacity) {
    return VXKeyedMutableArray(capacity);
  }

  // Keyed operations.

  // The element of the key, or nullopt.
  std::optional<T> objectForKey(const Key& key) const {
    auto it = keyedObjects_.find(key);
    if (it == keyedObjects_.end())
      return std::nullopt;
    return it->second;
  }

  // Replacing a keyed element removes every element equal to the old one and
  // appends the new one: the key's element moves to the end.
  void setObject(T object, const Key& key) {
    auto it = keyedObjects_.find(key);
    if (it != keyedObjects_.end())
      eraseEqual(it->second);
    backingStore_.push_back(object);
    keyedObjects_[key] = std::move(object);
  }

  // An element the key had before stays in the sequence, without a key.
  void insertObject(T object, size_t index, const Key& key) {
    checkIndex(index, backingStore_.size() + 1);
    backingStore_.insert(backingStore_.begin() + static_cast<std::ptrdiff_t>(index), object);
    keyedObjects_[key] = std::move(object);
  }

  // A key that pointed to the replaced element keeps pointing to it although
  // it has left the sequence.
  void replaceObjectAtIndex(size_t index, T object, const Key& key) {
    checkIndex(index, backingStore_.size());
    backingStore_[index] = object;
    keyedObjects_[key] = std::move(object);
  }

  // Removes the key, then every element equal to its element.
  void removeObjectForKey(const Key& key) {
    auto it = keyedObjects_.find(key);
    if (it == keyedObjects_.end())
      return;
    T object = std::move(it->second);
    keyedObjects_.erase(it);
    eraseEqual(object);
  }

  std::vector<Key> allKeys() const {
    std::vector<Key> keys;
    keys.reserve(keyedObjects_.size());
    for (const auto& [key, object] : keyedObjects_)
      keys.push_back(key);
    return keys;
  }

  // Array operations.

  size_t count() const { return backingStore_.size(); }
  size_t size() const { return backingStore_.size(); }
  bool empty() const { return backingStore_.empty(); }

  // Out-of-range indexes throw std::out_of_range, as the phone's arrays raise.
  const T& objectAtIndex(size_t index) const {
    checkIndex(index, backingStore_.size());
    return backingStore_[index];
  }

  void addObject(T object) { backingStore_.push_back(std::move(object)); }
  void insertObject(T object, size_t index) {
    checkIndex(index, backingStore_.size() + 1);
    backingStore_.insert(backingStore_.begin() + static_cast<std::ptrdiff_t>(index),
                         std::move(object));
  }
  // Sequence only; the key map is not touched.
  void replaceObjectAtIndex(size_t index, T object) {
    checkIndex(index, backingStore_.size());
    backingStore_[index] = std::move(object);
  }
  // Drops the first key (in key order) whose element equals the removed one.
  void removeObjectAtIndex(size_t index) {
    checkIndex(index, backingStore_.size());
    for (auto it = keyedObjects_.begin(); it != keyedObjects_.end(); ++it) {
      if (it->second == backingStore_[index]) {
        keyedObjects_.erase(it);
        break;
      }
    }
    backingStore_.erase(backingStore_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void removeLastObject() {
    if (backingStore_.empty())
      throw std::out_of_range("removeLastObject on an empty VXKeyedMutableArray");
    removeObjectAtIndex(backingStore_.size() - 1);
  }
  void removeAllObjects() {
    keyedObjects_.clear();
    backingStore_.clear();
  }

  bool containsObject(const T& object) const {
    for (const auto& element : backingStore_) {
      if (element == object)
        return true;
    }
    return false;
  }

  const_iterator begin() const { return backingStore_.begin(); }
  const_iterator end() const { return backingStore_.end(); }
  // The sequence as a plain array.
  const std::vector<T>& objects() const { return backingStore_; }

 private:
  static void checkIndex(size_t index, size_t limit) {
    if (index >= limit)
      throw std::out_of_range("index " + std::to_string(index) + " beyond bounds");
  }
  void eraseEqual(const T& object) {
    std::erase_if(backingStore_, [&](const T& element) { return element == object; });
  }

  std::vector<T> backingStore_;
  std::map<Key, T> keyedObjects_;
};
