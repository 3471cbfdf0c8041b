#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/keyed_archive.h"
#include "platform/foundation/object.h"

struct VXNetworkNotification;

// An in-app message from the server as the app keeps it: the object of the rule
// event kVXPullNotificationModuleNotificationReceived, archived in the event store.
class VXPullNotification : public platform::Object {
 public:
  static std::shared_ptr<VXPullNotification> initWithNetworkNotification(
      const VXNetworkNotification& notification);
  // 1 stays 1 (a web page); everything else is -1.
  static std::int32_t pullNotificationTypeForNotificationType(std::int32_t type);

  // The keyed archive knows this class only after registration; the module does
  // it when it starts.
  static void registerForArchiving();
  void encodeWithCoder(platform::KeyedArchiver& coder) const;
  static std::shared_ptr<VXPullNotification> initWithCoder(const platform::KeyedUnarchiver& coder);

  std::int32_t notificationType = -1;
  std::string notificationTitle;
  std::string notificationText;
  std::string notificationUrl;
  std::string notificationImageUrl;
  std::string actionLink;
  std::string actionLinkName;
  std::optional<platform::Date> date;
};
