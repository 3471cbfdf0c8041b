#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// Shortcuts for the module traffic over the notification centre: one payload
// travels under "userObject", so posters and observers need not agree on keys.
// The functions without a centre argument address the default centre.
namespace notifications {

inline constexpr const char* kUserObjectKey = "userObject";

// The payload of a notification, or null when it has none.
const platform::Value& userObject(const platform::Notification& notification);

// The user info for a payload: null for a null payload, else {"userObject": payload}.
platform::Value userInfoForUserObject(platform::Value userObject);

// Observers keyed by the owner pointer; the centre does not keep the owner
// alive, so an owner removes itself (removeObserver) before it goes away.
void addObserver(const void* observer,
                 std::string name,
                 platform::NotificationCenter::Callback callback);
void addObserver(const void* observer,
                 std::string name,
                 const void* object,
                 platform::NotificationCenter::Callback callback);
void removeObserver(const void* observer);
void removeObserver(const void* observer, std::string_view name);
void removeObserver(const void* observer, std::string_view name, const void* object);

// Synchronous delivery on the calling thread.
void postNotificationName(platform::NotificationCenter& center, std::string name);
void postNotificationName(platform::NotificationCenter& center,
                          std::string name,
                          platform::Value userObject);
void postNotificationName(platform::NotificationCenter& center,
                          std::string name,
                          std::shared_ptr<platform::Object> object,
                          platform::Value userObject);

// Delivery on the main thread: inline when already there, else the caller
// blocks until every observer has run on the main thread. Never call these
// from a thread the main thread may be waiting on.
void postNotificationNameOnMainThread(platform::NotificationCenter& center, std::string name);
void postNotificationNameOnMainThread(platform::NotificationCenter& center,
                                      std::string name,
                                      platform::Value userObject);
void postNotificationNameOnMainThread(platform::NotificationCenter& center,
                                      std::string name,
                                      std::shared_ptr<platform::Object> object,
                                      platform::Value userObject);

// The same on the default centre.
void postNotificationName(std::string name);
void postNotificationName(std::string name, platform::Value userObject);
void postNotificationName(std::string name,
                          std::shared_ptr<platform::Object> object,
                          platform::Value userObject);
void postNotificationNameOnMainThread(std::string name);
void postNotificationNameOnMainThread(std::string name, platform::Value userObject);
void postNotificationNameOnMainThread(std::string name,
                                      std::shared_ptr<platform::Object> object,
                                      platform::Value userObject);

}  // namespace notifications
