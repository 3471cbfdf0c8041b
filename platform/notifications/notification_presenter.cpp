/*
 * Writes a notification's alert body as one line to the platform log; the allowed types are
 * ignored.
 */
#include "platform/notifications/notification_presenter.h"

#include "platform/foundation/log.h"
#include "platform/notifications/local_notification.h"

namespace platform {

void LogNotificationPresenter::present(const LocalNotification& notification, unsigned) {
  logInfo("notification: " + notification.alertBody());
}

}  // namespace platform
