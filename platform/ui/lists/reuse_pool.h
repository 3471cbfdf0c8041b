#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/nib_registry.h"

namespace platform::ui {

// The nib's view, or its first top-level object of type V.
template <typename V>
std::shared_ptr<V> viewFromNib(const std::string& nibName) {
  auto contents = NibRegistry::shared().loadNib(nibName);
  if (!contents)
    return nullptr;
  if (auto v = std::dynamic_pointer_cast<V>(contents->view))
    return v;
  for (auto& o : contents->topLevelObjects)
    if (auto v = std::dynamic_pointer_cast<V>(o))
      return v;
  return nullptr;
}

// Registered makers and idle views of a list, by reuse key. V has
// reuseIdentifier, setReuseIdentifier, prepareForReuse and awakeFromNib.
template <typename V>
class ReusePool {
 public:
  using Factory = std::function<std::shared_ptr<V>(const std::string& id)>;

  void registerFactory(const std::string& key, Factory factory) {
    factories_[key] = std::move(factory);
  }
  // Views of kind T from the nib, awoken once complete.
  template <typename T>
  void registerNib(const std::string& key, const std::string& nibName) {
    registerFactory(key, [nibName](const std::string& id) -> std::shared_ptr<V> {
      auto view = viewFromNib<T>(nibName);
      if (view) {
        view->setReuseIdentifier(id);
        view->awakeFromNib();
      }
      return view;
    });
  }
  bool isRegistered(const std::string& key) const { return factories_.count(key) > 0; }

  // An idle view made ready for reuse, or a new one from the maker registered
  // under `key` (given `id`), carrying `key` as its reuse identifier; nullptr
  // when there is neither.
  std::shared_ptr<V> dequeue(const std::string& key, const std::string& id) {
    auto idle = pool_.find(key);
    if (idle != pool_.end() && !idle->second.empty()) {
      auto view = std::move(idle->second.back());
      idle->second.pop_back();
      view->prepareForReuse();
      return view;
    }
    auto f = factories_.find(key);
    if (f == factories_.end())
      return nullptr;
    auto view = f->second(id);
    if (view)
      view->setReuseIdentifier(key);
    return view;
  }
  std::shared_ptr<V> dequeue(const std::string& key) { return dequeue(key, key); }

  // Keeps the view for reuse under its reuse identifier; without one it is dropped.
  void enqueue(std::shared_ptr<V> view) {
    if (!view->reuseIdentifier().empty())
      pool_[view->reuseIdentifier()].push_back(std::move(view));
  }

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::vector<std::shared_ptr<V>>> pool_;
};

// Of the views a list shows by key, keeps those whose key is wanted and hands
// every other one to recycle(key, view), while `shown` still holds the leftovers.
// Returns the positions in `wanted` of the keys that had no view.
template <typename Key, typename V, typename Recycle>
std::vector<size_t> keepWanted(std::map<Key, V>& shown,
                               const std::vector<Key>& wanted,
                               Recycle recycle) {
  std::map<Key, V> kept;
  std::vector<size_t> missing;
  for (size_t i = 0; i < wanted.size(); ++i) {
    auto it = shown.find(wanted[i]);
    if (it == shown.end()) {
      missing.push_back(i);
      continue;
    }
    kept[wanted[i]] = std::move(it->second);
    shown.erase(it);
  }
  for (auto& [key, view] : shown)
    recycle(key, view);
  shown = std::move(kept);
  return missing;
}

}  // namespace platform::ui
