#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

namespace platform {

struct Notification {
  std::string name;
  // The posting object; sender is its identity for "from one sender" matching
  // (set to object.get() when an object is given).
  std::shared_ptr<Object> object;
  const void* sender = nullptr;
  Value userInfo;
};

class NotificationCenter;

// Removes its observation when destroyed (or on reset()). Move-only.
class ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(ObserverToken&&) noexcept;
  ObserverToken& operator=(ObserverToken&&) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken();
  void reset();
  bool active() const;

 private:
  friend class NotificationCenter;
  struct Entry;
  explicit ObserverToken(std::shared_ptr<void> entry, std::weak_ptr<void> center);
  std::shared_ptr<void> entry_;
  std::weak_ptr<void> center_;
};

// Synchronous delivery on the posting thread, in registration order. Observers
// may add or remove observers (themselves included) during a post; a removed
// observer is not called afterwards. Usable from any thread: removal (token reset
// or destruction, removeObserver) waits for calls of the observer running on other
// threads, so once it returns the callback never runs again. A thread that removes
// an observer must not hold a lock that observer's callback takes.
class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();
  NotificationCenter();
  ~NotificationCenter();

  // name empty: every name; sender nullptr: any sender.
  [[nodiscard]] ObserverToken addObserver(std::string name, const void* sender, Callback callback);
  // Observation owned by owner, removed with removeObserver(owner[, name]).
  void addObserver(const void* owner, std::string name, const void* sender, Callback callback);
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, std::string_view name, const void* sender = nullptr);

  void post(const Notification& notification);
  void post(std::string name, std::shared_ptr<Object> object = nullptr, Value userInfo = {});
  void post(std::string name, const void* sender, Value userInfo = {});

  size_t observerCount() const;
  // Whether a post of name from sender would reach an observer now, so a poster can skip
  // building a costly user info nobody reads.
  bool hasObservers(std::string_view name, const void* sender) const;

 private:
  friend class ObserverToken;
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
