#pragma once

#include <memory>
#include <string>

namespace platform {

class LocalNotification;

// Puts a notification on the desktop while the app is not active.
class NotificationPresenter {
 public:
  virtual ~NotificationPresenter() = default;
  // allowedTypes: the UserNotificationType bits the user allowed (sound, badge).
  virtual void present(const LocalNotification& notification, unsigned allowedTypes) = 0;

  // libnotify when the build has it and a session bus runs, else the log.
  static std::shared_ptr<NotificationPresenter> createDefault();
};

// Writes the notification to the platform log: what stands in when no
// notification server is there.
class LogNotificationPresenter : public NotificationPresenter {
 public:
  void present(const LocalNotification& notification, unsigned allowedTypes) override;
};

}  // namespace platform
