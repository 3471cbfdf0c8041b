#include "platform/foundation/notification_center.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {

struct ObserverToken::Entry {
  std::string name;
  const void* sender = nullptr;
  const void* owner = nullptr;
  NotificationCenter::Callback callback;
  std::atomic<bool> removed{false};
  // Calls of the callback running now, on any thread.
  std::atomic<int> running{0};
};

namespace {

// The observers whose callbacks run on this thread now, innermost first.
struct Calling {
  const void* entry;
  const Calling* outer;
};
thread_local const Calling* tlsCalling = nullptr;

// Wakes removals waiting for calls on other threads to end.
std::mutex& callsMutex() {
  static auto* m = new std::mutex();
  return *m;
}
std::condition_variable& callsEnded() {
  static auto* cv = new std::condition_variable();
  return *cv;
}

}  // namespace

struct NotificationCenter::Impl {
  using Entry = ObserverToken::Entry;

  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Entry>> entries;

  // Calls the entry's callback unless it was removed; a removal waits for the call to end.
  static void call(Entry& e, const Notification& n) {
    // Counted before the flag is read, so a removal either sees this call or is seen by it.
    e.running.fetch_add(1);
    if (!e.removed.load()) {
      struct Frame : Calling {
        explicit Frame(const void* entry) : Calling{entry, tlsCalling} { tlsCalling = this; }
        ~Frame() { tlsCalling = outer; }
      } frame(&e);
      e.callback(n);
    }
    if (e.running.fetch_sub(1) == 1 && e.removed.load()) {
      std::lock_guard lock(callsMutex());
      callsEnded().notify_all();
    }
  }

  // Marks entries removed and waits until no other thread runs their callbacks. Calls on
  // this thread (a callback removing itself, or an observer it interrupted) are left to
  // finish: waiting for them would never end.
  static void removeAndWait(const std::vector<std::shared_ptr<Entry>>& removed) {
    for (const auto& e : removed)
      e->removed.store(true);
    for (const auto& e : removed) {
      int own = 0;
      for (const Calling* c = tlsCalling; c; c = c->outer)
        own += c->entry == e.get();
      if (e->running.load() <= own)
        continue;
      std::unique_lock lock(callsMutex());
      callsEnded().wait(lock, [&] { return e->running.load() <= own; });
    }
  }

  void add(std::shared_ptr<ObserverToken::Entry> entry) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }

  template <typename Pred>
  void removeIf(Pred pred) {
    std::vector<std::shared_ptr<Entry>> removed;
    {
      std::lock_guard lock(mutex);
      auto it = std::stable_partition(entries.begin(), entries.end(),
                                      [&](const auto& e) { return !pred(*e); });
      removed.assign(std::make_move_iterator(it), std::make_move_iterator(entries.end()));
      entries.erase(it, entries.end());
    }
    removeAndWait(removed);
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
  auto entry = std::static_pointer_cast<Entry>(entry_);
  if (auto center = std::static_pointer_cast<NotificationCenter::Impl>(center_.lock())) {
    center->removeIf([&](const Entry& e) { return &e == entry.get(); });
  } else {
    NotificationCenter::Impl::removeAndWait({entry});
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
  for (const auto& e : matching)
    Impl::call(*e, n);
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
