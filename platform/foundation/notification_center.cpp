#include "platform/foundation/notification_center.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

struct ObserverToken::Entry {
  std::string name;
  const void* sender = nullptr;
  const void* owner = nullptr;
  NotificationCenter::Callback callback;
  std::atomic<bool> removed{false};
};

struct NotificationCenter::Impl {
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<ObserverToken::Entry>> entries;

  void add(std::shared_ptr<ObserverToken::Entry> entry) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }

  template <typename Pred>
  void removeIf(Pred pred) {
    std::lock_guard lock(mutex);
    auto it = std::remove_if(entries.begin(), entries.end(), [&](const auto& e) {
      if (!pred(*e)) return false;
      e->removed = true;
      return true;
    });
    entries.erase(it, entries.end());
  }
};

ObserverToken::ObserverToken(std::shared_ptr<void> entry, std::weak_ptr<void> center)
    : entry_(std::move(entry)), center_(std::move(center)) {}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : entry_(std::move(other.entry_)), center_(std::move(other.center_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    entry_ = std::move(other.entry_);
    center_ = std::move(other.center_);
  }
  return *this;
}

ObserverToken::~ObserverToken() {
  reset();
}

void ObserverToken::reset() {
  if (!entry_) return;
  auto* entry = static_cast<Entry*>(entry_.get());
  entry->removed = true;
  if (auto center = std::static_pointer_cast<NotificationCenter::Impl>(center_.lock())) {
    center->removeIf([entry](const Entry& e) { return &e == entry; });
  }
  entry_.reset();
  center_.reset();
}

bool ObserverToken::active() const {
  return entry_ && !static_cast<Entry*>(entry_.get())->removed;
}

NotificationCenter& NotificationCenter::defaultCenter() {
  static auto* center = new NotificationCenter();
  return *center;
}

NotificationCenter::NotificationCenter() : impl_(std::make_shared<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

ObserverToken NotificationCenter::addObserver(std::string name, const void* sender,
                                              Callback callback) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = std::move(name);
  entry->sender = sender;
  entry->callback = std::move(callback);
  impl_->add(entry);
  return ObserverToken(entry, impl_);
}

void NotificationCenter::addObserver(const void* owner, std::string name, const void* sender,
                                     Callback callback) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = std::move(name);
  entry->sender = sender;
  entry->owner = owner;
  entry->callback = std::move(callback);
  impl_->add(std::move(entry));
}

void NotificationCenter::removeObserver(const void* owner) {
  if (!owner) return;
  impl_->removeIf([owner](const ObserverToken::Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, std::string_view name,
                                        const void* sender) {
  if (!owner) return;
  impl_->removeIf([&](const ObserverToken::Entry& e) {
    return e.owner == owner && (name.empty() || e.name == name) &&
           (sender == nullptr || e.sender == sender);
  });
}

void NotificationCenter::post(const Notification& n) {
  const void* sender = n.sender ? n.sender : n.object.get();
  std::vector<std::shared_ptr<ObserverToken::Entry>> matching;
  {
    std::lock_guard lock(impl_->mutex);
    for (const auto& e : impl_->entries) {
      if ((e->name.empty() || e->name == n.name) && (!e->sender || e->sender == sender)) {
        matching.push_back(e);
      }
    }
  }
  for (const auto& e : matching) {
    if (!e->removed.load()) e->callback(n);
  }
}

void NotificationCenter::post(std::string name, std::shared_ptr<Object> object, Value userInfo) {
  Notification n;
  n.name = std::move(name);
  n.sender = object.get();
  n.object = std::move(object);
  n.userInfo = std::move(userInfo);
  post(n);
}

void NotificationCenter::post(std::string name, const void* sender, Value userInfo) {
  Notification n;
  n.name = std::move(name);
  n.sender = sender;
  n.userInfo = std::move(userInfo);
  post(n);
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->entries.size();
}

}  // namespace platform
