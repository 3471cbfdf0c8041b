#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/notification_center.h"

// Observers of the default notification centre on behalf of an owner held weakly: a
// notification reaches the owner only while it lives, and the observers go with this list.
template <class Owner>
class VXWeakObservers {
 public:
  using Handler = std::function<void(Owner&, const platform::Notification&)>;

  VXWeakObservers() = default;
  explicit VXWeakObservers(std::weak_ptr<Owner> owner) : owner_(std::move(owner)) {}

  void on(const char* name, Handler handler) {
    tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr,
        [owner = owner_, handler = std::move(handler)](const platform::Notification& n) {
          if (auto self = owner.lock())
            handler(*self, n);
        }));
  }
  void clear() { tokens_.clear(); }
  std::size_t size() const { return tokens_.size(); }

 private:
  std::weak_ptr<Owner> owner_;
  std::vector<platform::ObserverToken> tokens_;
};
