/*
 * Wraps the notification centre so that a single payload value can be sent and read back without
 * handling the user info dictionary. The overloads funnel down: those without a centre pick the
 * default one, the shorter ones fill in a null object or payload, and the longest one builds the
 * user info and posts. The main-thread variants differ only in choosing the thread, then use the
 * same posting functions. Nothing here keeps state; registrations belong to the centre.
 */
#include "src/framework/common/vx_notification_helpers.h"

#include <utility>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"

namespace notifications {

using platform::NotificationCenter;
using platform::Value;

const Value& userObject(const platform::Notification& notification) {
  return notification.userInfo[kUserObjectKey];
}

Value userInfoForUserObject(Value userObject) {
  // A null payload gives a null user info rather than a dictionary holding a null entry, so
  // posting with a null payload carries no user info.
  if (userObject.isNull())
    return Value();
  Value userInfo;
  userInfo.set(kUserObjectKey, std::move(userObject));
  return userInfo;
}

void addObserver(const void* observer, std::string name, NotificationCenter::Callback callback) {
  // The null object stands for no particular sender.
  addObserver(observer, std::move(name), nullptr, std::move(callback));
}

void addObserver(const void* observer,
                 std::string name,
                 const void* object,
                 NotificationCenter::Callback callback) {
  NotificationCenter::defaultCenter().addObserver(observer, std::move(name), object,
                                                  std::move(callback));
}

void removeObserver(const void* observer) {
  NotificationCenter::defaultCenter().removeObserver(observer);
}

void removeObserver(const void* observer, std::string_view name) {
  NotificationCenter::defaultCenter().removeObserver(observer, name, nullptr);
}

void removeObserver(const void* observer, std::string_view name, const void* object) {
  NotificationCenter::defaultCenter().removeObserver(observer, name, object);
}

void postNotificationName(NotificationCenter& center, std::string name) {
  // The typed empty pointer spells out that the second argument is an object; this path passes no
  // user info at all.
  center.post(std::move(name), std::shared_ptr<platform::Object>());
}

void postNotificationName(NotificationCenter& center, std::string name, Value userObject) {
  postNotificationName(center, std::move(name), nullptr, std::move(userObject));
}

void postNotificationName(NotificationCenter& center,
                          std::string name,
                          std::shared_ptr<platform::Object> object,
                          Value userObject) {
  // The one place where a payload is wrapped: a payload of 5 leaves here as {"userObject": 5}.
  center.post(std::move(name), std::move(object), userInfoForUserObject(std::move(userObject)));
}

void postNotificationNameOnMainThread(NotificationCenter& center, std::string name) {
  // The empty Value becomes a null user info further down, so this matches a post without a
  // payload.
  postNotificationNameOnMainThread(center, std::move(name), nullptr, Value());
}

void postNotificationNameOnMainThread(NotificationCenter& center,
                                      std::string name,
                                      Value userObject) {
  postNotificationNameOnMainThread(center, std::move(name), nullptr, std::move(userObject));
}

void postNotificationNameOnMainThread(NotificationCenter& center,
                                      std::string name,
                                      std::shared_ptr<platform::Object> object,
                                      Value userObject) {
  // On the main thread the post must run directly: a synchronous hop to the queue this thread
  // itself serves would wait for itself and never return.
  if (platform::isMainThread()) {
    postNotificationName(center, std::move(name), std::move(object), std::move(userObject));
    return;
  }
  // The caller waits, so the centre and the arguments outlive the hop.
  platform::DispatchQueue::main()->sync([&] {
    // The block moves out of the caller's parameters through the references. That works because it
    // runs once and nothing reads them after sync() returns.
    postNotificationName(center, std::move(name), std::move(object), std::move(userObject));
  });
}

void postNotificationName(std::string name) {
  // The centre as first argument selects the overload that posts, so this does not call itself.
  postNotificationName(NotificationCenter::defaultCenter(), std::move(name));
}

void postNotificationName(std::string name, Value userObject) {
  postNotificationName(NotificationCenter::defaultCenter(), std::move(name), std::move(userObject));
}

void postNotificationName(std::string name,
                          std::shared_ptr<platform::Object> object,
                          Value userObject) {
  postNotificationName(NotificationCenter::defaultCenter(), std::move(name), std::move(object),
                       std::move(userObject));
}

void postNotificationNameOnMainThread(std::string name) {
  postNotificationNameOnMainThread(NotificationCenter::defaultCenter(), std::move(name));
}

void postNotificationNameOnMainThread(std::string name, Value userObject) {
  postNotificationNameOnMainThread(NotificationCenter::defaultCenter(), std::move(name),
                                   std::move(userObject));
}

void postNotificationNameOnMainThread(std::string name,
                                      std::shared_ptr<platform::Object> object,
                                      Value userObject) {
  // Object and payload pass through unchanged; the thread is chosen in the overload that takes a
  // centre.
  postNotificationNameOnMainThread(NotificationCenter::defaultCenter(), std::move(name),
                                   std::move(object), std::move(userObject));
}

}  // namespace notifications
