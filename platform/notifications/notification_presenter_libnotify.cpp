/*
 * Shows notifications on the desktop through libnotify and falls back to the platform log when
 * there is no session bus, libnotify does not start or the notification cannot be shown. The bus
 * check and the start of libnotify happen once, on the first present, and the outcome is kept. One
 * mutex is held through present, so calls from several threads take turns.
 */
#include "platform/notifications/notification_presenter.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/foundation/log.h"
#include "platform/notifications/local_notification.h"

namespace platform {
namespace {

constexpr const char* kAppName = "Kestravon";

// Without a session bus GLib would try to autolaunch one; go straight to the log.
bool sessionBusAvailable() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return true;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // With an error_code, exists reports a failed lookup as false instead of throwing, so it counts
  // as no bus.
  std::error_code ec;
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

class LibnotifyPresenter : public NotificationPresenter {
 public:
  void present(const LocalNotification& notification, unsigned allowedTypes) override {
    std::lock_guard lock(mutex_);
    if (!ready()) {
      fallback_.present(notification, allowedTypes);
      return;
    }
    // Notification servers read the body as markup: a text with "<" or "&" must show as
    // written, not as tags or entities.
    gchar* body = g_markup_escape_text(notification.alertBody().c_str(), -1);
    NotifyNotification* shown = notify_notification_new(kAppName, body, nullptr);
    g_free(body);
    if ((allowedTypes & kUserNotificationTypeSound) && !notification.soundName().empty()) {
      const std::string& name = notification.soundName();
      notify_notification_set_hint_string(
          shown, "sound-name",
          name == kLocalNotificationDefaultSoundName ? "message-new-instant" : name.c_str());
    }
    GError* error = nullptr;
    if (!notify_notification_show(shown, &error)) {
      logWarning(std::string("no notification server: ") + (error ? error->message : "unknown"));
      if (error) g_error_free(error);
      fallback_.present(notification, allowedTypes);
    }
    // The reference from notify_notification_new belongs to this function whether or not showing
    // it worked.
    g_object_unref(shown);
  }

 private:
  // Call with mutex_ held. A failed first try is not repeated, so a bus that appears later is not
  // picked up.
  bool ready() {
    if (!tried_) {
      tried_ = true;
      initialized_ = sessionBusAvailable() && notify_init(kAppName);
    }
    return initialized_;
  }

  std::mutex mutex_;
  bool tried_ = false;
  bool initialized_ = false;
  LogNotificationPresenter fallback_;
};

}  // namespace

std::shared_ptr<NotificationPresenter> NotificationPresenter::createDefault() {
  return std::make_shared<LibnotifyPresenter>();
}

}  // namespace platform
