/*
 * Builds the message object from the server's answer and moves it in and out of a keyed archive.
 * Both factories fill a default-constructed object and turn an absent string into an empty one, so
 * later code tests for empty text instead of null. The encoder and decoder meet only through their
 * key strings, so a key must change in both together.
 */
#include "src/rules/pullnotifications/vx_pull_notification.h"

#include <mutex>

#include "src/network/objects/user.h"

using namespace platform;

std::shared_ptr<VXPullNotification> VXPullNotification::initWithNetworkNotification(
    const VXNetworkNotification& n) {
  // Decoding does not register the class, so creation does it here for messages made before any
  // module exists.
  registerForArchiving();
  auto p = std::make_shared<VXPullNotification>();
  p->notificationType = pullNotificationTypeForNotificationType(n.notificationType);
  p->notificationTitle = n.notificationTitle.value_or("");
  p->notificationText = n.notificationText.value_or("");
  p->notificationUrl = n.notificationUrl.value_or("");
  p->notificationImageUrl = n.notificationImageUrl.value_or("");
  p->actionLink = n.actionLink.value_or("");
  p->actionLinkName = n.actionLinkName.value_or("");
  p->date = n.date;
  return p;
}

std::int32_t VXPullNotification::pullNotificationTypeForNotificationType(std::int32_t type) {
  // The view controller loads only type 1, so a message mapped to -1 ends in its failure callback.
  return type == 1 ? 1 : -1;
}

void VXPullNotification::registerForArchiving() {
  // The static flag is shared by all callers: concurrent or repeated calls register the class
  // once.
  static std::once_flag once;
  std::call_once(once, [] { ArchiveClassRegistry::registerClass<VXPullNotification>("VXPullNotification"); });
}

void VXPullNotification::encodeWithCoder(KeyedArchiver& coder) const {
  coder.encodeInt32(notificationType, "notificationType");
  coder.encodeObject(Value(notificationTitle), "notificationTitle");
  coder.encodeObject(Value(notificationText), "notificationText");
  coder.encodeObject(Value(notificationUrl), "notificationUrl");
  coder.encodeObject(Value(notificationImageUrl), "notificationImageUrl");
  coder.encodeObject(Value(actionLink), "actionLink");
  coder.encodeObject(Value(actionLinkName), "actionLinkName");
  // An absent date writes no key.
  if (date)
    coder.encodeObject(Value(*date), "date");
}

std::shared_ptr<VXPullNotification> VXPullNotification::initWithCoder(const KeyedUnarchiver& coder) {
  auto p = std::make_shared<VXPullNotification>();
  p->notificationType = coder.decodeInt32ForKey("notificationType");
  p->notificationTitle = coder.decodeStringForKey("notificationTitle").value_or("");
  p->notificationText = coder.decodeStringForKey("notificationText").value_or("");
  p->notificationUrl = coder.decodeStringForKey("notificationUrl").value_or("");
  p->notificationImageUrl = coder.decodeStringForKey("notificationImageUrl").value_or("");
  p->actionLink = coder.decodeStringForKey("actionLink").value_or("");
  p->actionLinkName = coder.decodeStringForKey("actionLinkName").value_or("");
  // The type check leaves the date empty when the archive holds none.
  auto date = coder.decodeObjectForKey("date");
  if (date.isDate())
    p->date = date.asDate();
  return p;
}
