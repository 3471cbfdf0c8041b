#include "platform/foundation/notification_center.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct ObserverToken::Entry {
  std::string name;
  // Registration order across the per-name lists.
  std::uint64_t sequence = 0;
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
  using List = std::vector<std::shared_ptr<Entry>>;
  using ListPtr = std::shared_ptr<const List>;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  mutable std::mutex mutex;
  // Observers by name, the any-name ones apart, each list in registration order. Lists are
  // replaced, never changed: a post takes the two lists it needs under the lock and walks them
  // after, without copying or comparing names.
  std::unordered_map<std::string, ListPtr, NameHash, std::equal_to<>> byName;
  ListPtr anyName;
  size_t count = 0;
  std::uint64_t nextSequence = 0;

  ListPtr& slotFor(const std::string& name) { return name.empty() ? anyName : byName[name]; }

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
    // Every ending call wakes the removals, not only the last one: a callback that removes
    // itself waits for the other threads' calls while its own still counts.
    e.running.fetch_sub(1);
    if (e.removed.load()) {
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

  void add(std::shared_ptr<Entry> entry) {
    std::lock_guard lock(mutex);
    entry->sequence = nextSequence++;
    ListPtr& slot = slotFor(entry->name);
    auto list = std::make_shared<List>();
    list->reserve((slot ? slot->size() : 0) + 1);
    if (slot)
      *list = *slot;
    list->push_back(std::move(entry));
    slot = std::move(list);
    ++count;
  }

  // Moves the entries of slot matching pred to removed; an emptied slot is reset.
  template <typename Pred>
  void takeFrom(ListPtr& slot, Pred& pred, List& removed) {
    if (!slot || std::none_of(slot->begin(), slot->end(), [&](const auto& e) { return pred(*e); }))
      return;
    auto kept = std::make_shared<List>();
    for (const auto& e : *slot)
      (pred(*e) ? removed : *kept).push_back(e);
    if (kept->empty())
      slot.reset();
    else
      slot = std::move(kept);
  }

  // name: the only name pred can match, or nullptr to look at every observer.
  template <typename Pred>
  void removeIf(Pred pred, const std::string_view* name = nullptr) {
    List removed;
    {
      std::lock_guard lock(mutex);
      if (name) {
        if (name->empty()) {
          takeFrom(anyName, pred, removed);
        } else if (auto it = byName.find(*name); it != byName.end()) {
          takeFrom(it->second, pred, removed);
          if (!it->second)
            byName.erase(it);
        }
      } else {
        takeFrom(anyName, pred, removed);
        for (auto it = byName.begin(); it != byName.end();) {
          takeFrom(it->second, pred, removed);
          it = it->second ? std::next(it) : byName.erase(it);
        }
      }
      count -= removed.size();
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
  if (!entry_)
    return;
  auto entry = std::static_pointer_cast<Entry>(entry_);
  if (auto center = std::static_pointer_cast<NotificationCenter::Impl>(center_.lock())) {
    const std::string_view name = entry->name;
    center->removeIf([&](const Entry& e) { return &e == entry.get(); }, &name);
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

ObserverToken NotificationCenter::addObserver(std::string name,
                                              const void* sender,
                                              Callback callback) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = std::move(name);
  entry->sender = sender;
  entry->callback = std::move(callback);
  impl_->add(entry);
  return ObserverToken(entry, impl_);
}

void NotificationCenter::addObserver(const void* owner,
                                     std::string name,
                                     const void* sender,
                                     Callback callback) {
  auto entry = std::make_shared<ObserverToken::Entry>();
  entry->name = std::move(name);
  entry->sender = sender;
  entry->owner = owner;
  entry->callback = std::move(callback);
  impl_->add(std::move(entry));
}

void NotificationCenter::removeObserver(const void* owner) {
  if (!owner)
    return;
  impl_->removeIf([owner](const ObserverToken::Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner,
                                        std::string_view name,
                                        const void* sender) {
  if (!owner)
    return;
  impl_->removeIf(
      [&](const ObserverToken::Entry& e) {
        return e.owner == owner && (sender == nullptr || e.sender == sender);
      },
      name.empty() ? nullptr : &name);
}

void NotificationCenter::post(const Notification& n) {
  const void* sender = n.sender ? n.sender : n.object.get();
  Impl::ListPtr named, any;
  {
    std::lock_guard lock(impl_->mutex);
    if (auto it = impl_->byName.find(std::string_view(n.name)); it != impl_->byName.end())
      named = it->second;
    any = impl_->anyName;
  }
  // The two lists merged back into registration order.
  static const Impl::List kNone;
  const Impl::List& a = named ? *named : kNone;
  const Impl::List& b = any ? *any : kNone;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const bool fromA = j == b.size() || (i < a.size() && a[i]->sequence < b[j]->sequence);
    ObserverToken::Entry& e = fromA ? *a[i++] : *b[j++];
    if (!e.sender || e.sender == sender)
      Impl::call(e, n);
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

bool NotificationCenter::hasObservers(std::string_view name, const void* sender) const {
  std::lock_guard lock(impl_->mutex);
  auto reaches = [sender](const Impl::ListPtr& list) {
    return list && std::any_of(list->begin(), list->end(), [sender](const auto& e) {
             return !e->sender || e->sender == sender;
           });
  };
  auto it = impl_->byName.find(name);
  return (it != impl_->byName.end() && reaches(it->second)) || reaches(impl_->anyName);
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->count;
}

}  // namespace platform
