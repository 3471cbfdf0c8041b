#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/sync/vx_session_sync_module.h"

namespace platform {
class LocalNotification;
class LocalNotificationCenter;
}  // namespace platform

// The current user's stored sessions, as the reminders need them.
class VXLocalNotificationSessionSource {
 public:
  virtual ~VXLocalNotificationSessionSource() = default;
  // Start of the latest session, whole seconds; none without sessions.
  virtual std::optional<platform::Date> lastSessionDate() = 0;
  // Sessions that started at or after the instant.
  virtual std::int64_t numberOfSessionsSince(platform::Date start) = 0;
  // The logged-in user's first name; none when nobody is logged in or it is empty.
  virtual std::optional<std::string> usersFirstName() = 0;

  // Reads the session database and the user module.
  static std::shared_ptr<VXLocalNotificationSessionSource> databaseSource();
};

// Keeps the weekly summary and the idle reminders scheduled. The schedule is
// rebuilt after the after-session screen's done button, after every session
// sync, after the sync deleted a session, when "localNotificationsEnabled"
// changes and when the device's time zone changes; each rebuild replaces every
// local notification of the app.
class VXLocalNotificationManager : public platform::Object, public VXSessionSyncModuleDelegate {
 public:
  // Picks an index in [0, bound).
  using RandomSource = std::function<std::uint32_t(std::uint32_t bound)>;

  struct Services {
    std::shared_ptr<platform::LocalNotificationCenter> center;   // default: the shared center
    std::shared_ptr<VXLocalNotificationSessionSource> sessions;  // default: the database
    RandomSource random;                                         // default: a seeded engine
    // Whether this is an App Store installation (the crash reporter's answer).
    std::function<bool()> isAppStoreInstallation;
    std::shared_ptr<VXSessionSyncModule> syncModule;  // default: the shared module, if any
  };

  static std::shared_ptr<VXLocalNotificationManager> sharedInstance();
  static std::shared_ptr<VXLocalNotificationManager> create(Services services);
  ~VXLocalNotificationManager() override;

  void startDefaultNotifications();
  void rescheduleLocalNotifcationsAfterSessionAtDate(platform::Date sessionStart);
  void rescheduleLocalNotifcationsAfterLastSessionDate();
  void removeAllLocalNotifications();
  void scheduleLocalNotification(const std::shared_ptr<platform::LocalNotification>& notification,
                                 platform::Date untilDate);
  void startIdleNotificationsAtDate(platform::Date date);
  std::optional<std::string> usersFirstName();
  std::optional<std::string> textForSummaryNotificationWithNumberOfSessions(std::int64_t count);
  std::optional<std::string> textForIdleNotificationWithNumberOfWeeks(std::int64_t weeks);
  platform::Date calcNextSundayFromDate(platform::Date date) const;
  std::int64_t numberOfSessionsWithinAWeekContainingDate(platform::Date date);
  std::optional<platform::Date> lastSessionDate();

  void notificationSettingChanged();
  // The device's time zone changed: the schedule is made again in the new zone.
  void systemTimeZoneDidChange();
  void notifiedAfterSessionDoneButtonTapped(const platform::Notification& notification);
  void registerNotifications();

  // Session sync delegate.
  void syncModuleDidFinishSync(VXSessionSyncModule& module) override;
  void syncModuleDidDeleteSessionWithIdentifier(VXSessionSyncModule& module,
                                                const std::string& identifier) override;

 private:
  explicit VXLocalNotificationManager(Services services);
  void start();
  bool enabled() const;
  platform::Calendar calendar() const;
  std::shared_ptr<platform::LocalNotification> makeNotification(platform::Date fireDate,
                                                                const std::string& text) const;
  std::string pick(const std::vector<std::string>& texts);

  Services services_;
  VXSettingsObserverToken settingToken_;
  std::weak_ptr<VXSessionSyncModule> syncModule_;
};
