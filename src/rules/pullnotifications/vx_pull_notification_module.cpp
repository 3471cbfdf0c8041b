/*
 * Connects profile answers to the rule engine and rule decisions to the screen. An answer's last
 * message is reported as an event; when a rule fires, the message is taken back out of the event
 * dictionary and given to a view controller. That controller is created on first use and reused
 * until shutdown.
 */
#include "src/rules/pullnotifications/vx_pull_notification_module.h"

#include "src/framework/common/vx_notification_helpers.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/user/vx_user_module.h"

using namespace platform;

VXPullNotificationModule::VXPullNotificationModule() {
  VXPullNotification::registerForArchiving();
}

std::shared_ptr<VXPullNotificationModule> VXPullNotificationModule::create() {
  // Observing starts after construction because it needs a weak pointer to the module, and no
  // shared pointer owns it while the constructor runs.
  auto module = std::make_shared<VXPullNotificationModule>();
  module->registerNotifications();
  return module;
}

VXPullNotificationModule::~VXPullNotificationModule() {
  NotificationCenter::defaultCenter().removeObserver(this);
}

void VXPullNotificationModule::registerNotifications() {
  // Removing first keeps a repeated call from leaving two observers, which would report each
  // answer twice.
  NotificationCenter::defaultCenter().removeObserver(this);
  std::weak_ptr<VXPullNotificationModule> weak = sharedAs<VXPullNotificationModule>();
  NotificationCenter::defaultCenter().addObserver(
      this, kNotifyVXUserModuleMeResponseReceived, nullptr,
      [weak](const Notification& notification) {
        if (auto self = weak.lock())
          self->meResponseReceived(notification);
      });
}

void VXPullNotificationModule::meResponseReceived(const Notification& notification) {
  auto box = notifications::userObject(notification).asObjectOf<VXUserModuleMeBox>();
  // back() needs a non-empty list, so an answer without messages ends here and reports no event.
  if (!box || !box->networkMe.notifications || box->networkMe.notifications->empty())
    return;
  auto message = VXPullNotification::initWithNetworkNotification(box->networkMe.notifications->back());
  VXRuleEngine::defaultEngine()->reportEvent(kVXPullNotificationModuleNotificationReceived,
                                             Value(message));
}

void VXPullNotificationModule::showPullNotificationFromEventDictionary(
    const Dictionary& eventDictionary,
    const std::weak_ptr<VXPullNotificationModuleDelegate>& delegate) {
  // Stays null when the event is missing or holds another type; the delegate's failure call then
  // receives null.
  std::shared_ptr<VXPullNotification> notification;
  if (auto it = eventDictionary.find(kVXPullNotificationModuleNotificationReceived);
      it != eventDictionary.end())
    notification = it->second.asObjectOf<VXPullNotification>();
  if (notification && !notification->notificationUrl.empty()) {
    if (!viewController_)
      viewController_ = std::make_shared<VXPullNotificationViewController>();
    viewController_->showNotification(notification, delegate);
    return;
  }
  if (auto d = delegate.lock())
    d->failedToLoadPullNotification(notification);
}

void VXPullNotificationModule::shutdownModule() {
  if (viewController_)
    viewController_->cancel();
  // The getter shares this controller, so dropping the pointer alone might not end a running load.
  viewController_.reset();
}
