#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/notifications/local_notification.h"

namespace platform {

class NotificationPresenter;

// The app's side of local notifications, called on the main thread.
class LocalNotificationDelegate {
 public:
  virtual ~LocalNotificationDelegate() = default;
  // A notification fired while the app was active (nothing is shown then).
  virtual void applicationDidReceiveLocalNotification(
      const std::shared_ptr<LocalNotification>& notification) {}
  // The answer to registerUserNotificationSettings (UserNotificationType bits).
  virtual void applicationDidRegisterUserNotificationSettings(unsigned types) {}
};

// Local notifications of the app: scheduled copies kept in a plist that
// survives the process, fired by timers on the main run loop. A firing
// notification goes to the delegate when the app is active; otherwise it is
// shown on the desktop when the user allowed alerts. Occurrences that passed
// while the app was not running are skipped, never shown late.
// Main thread only.
class LocalNotificationCenter : public Object {
 public:
  // Standard user defaults key: the types the user allows (integer bits); when
  // absent every requested type is allowed. Stands in for the phone's dialog.
  static constexpr const char* kAllowedTypesSettingKey = "KVUserNotificationAllowedTypes";

  // "Library/LocalNotifications/Schedule.plist" in the app home, shown through
  // the default presenter; created on first use.
  static std::shared_ptr<LocalNotificationCenter> sharedCenter();
  // Drops the shared center and its timer (tests; a new app home).
  static void resetSharedCenter();
  static std::string defaultSchedulePath();

  // Loads the schedule at schedulePath: a damaged file is moved aside to
  // "<path>.damaged" and logged, and the schedule starts empty.
  static std::shared_ptr<LocalNotificationCenter> create(
      std::string schedulePath,
      std::shared_ptr<NotificationPresenter> presenter);
  ~LocalNotificationCenter() override;

  void setDelegate(std::weak_ptr<LocalNotificationDelegate> delegate) { delegate_ = std::move(delegate); }

  // Asks for the types; the answer (allowed by the setting) reaches the
  // delegate on the next turn of the main run loop and is remembered.
  void registerUserNotificationSettings(unsigned types);
  unsigned currentUserNotificationSettings() const { return allowedTypes_; }

  // Keeps a copy. A one-time date already past fires on the next turn; a
  // repeating one continues with its next occurrence.
  void scheduleLocalNotification(const std::shared_ptr<LocalNotification>& notification);
  // Cancels the scheduled copies equal to notification.
  void cancelLocalNotification(const std::shared_ptr<LocalNotification>& notification);
  void cancelAllLocalNotifications();
  // Copies, in fire order.
  std::vector<std::shared_ptr<LocalNotification>> scheduledLocalNotifications() const;
  // Delivers at once, as if it had just fired.
  void presentLocalNotificationNow(const std::shared_ptr<LocalNotification>& notification);

  // When the next scheduled occurrence is due, if any.
  std::optional<Date> nextFireDate() const;
  const std::string& schedulePath() const { return path_; }

  // The schedule file's contents (version, granted types, notifications with
  // their next fire dates); an error for a file that is not a valid schedule.
  struct Entry {
    std::shared_ptr<LocalNotification> notification;
    Date next;
  };
  struct Schedule {
    unsigned allowedTypes = 0;
    std::vector<Entry> entries;
  };
  static Result<Schedule> parseSchedule(const Data& data);

  LocalNotificationCenter(std::string schedulePath, std::shared_ptr<NotificationPresenter> presenter);

 private:
  void load();
  void save();
  void arm();
  void fireDue();
  void deliver(const std::shared_ptr<LocalNotification>& notification);
  void insert(Entry entry);

  std::string path_;
  std::shared_ptr<NotificationPresenter> presenter_;
  std::weak_ptr<LocalNotificationDelegate> delegate_;
  unsigned allowedTypes_ = 0;
  std::vector<Entry> entries_;  // sorted by next
  std::uint64_t timerToken_ = 0;
};

}  // namespace platform
