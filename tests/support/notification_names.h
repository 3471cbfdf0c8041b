#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"

namespace kv::test {

// Appends the name of each notification of `names` to `into` as it is posted, for as
// long as the returned tokens live.
inline std::vector<platform::ObserverToken> recordNotificationNames(
    std::vector<std::string>& into, std::initializer_list<const char*> names) {
  std::vector<platform::ObserverToken> tokens;
  for (const char* name : names)
    tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [&into, name](const platform::Notification&) { into.push_back(name); }));
  return tokens;
}

}  // namespace kv::test
