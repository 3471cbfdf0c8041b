/*
 * Makes the log presenter the default, for builds that leave out libnotify.
 */
#include "platform/notifications/notification_presenter.h"

namespace platform {

std::shared_ptr<NotificationPresenter> NotificationPresenter::createDefault() {
  return std::make_shared<LogNotificationPresenter>();
}

}  // namespace platform
