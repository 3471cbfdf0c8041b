#pragma once

#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/rules/pullnotifications/vx_pull_notification_view_controller.h"

// Turns every users/me answer into the rule event
// kVXPullNotificationModuleNotificationReceived (with the answer's last
// message) and shows a message when a rule asks for it.
class VXPullNotificationModule : public VXFrameworkModule {
  VX_MODULE(VXPullNotificationModule)

 public:
  VXPullNotificationModule();
  // A module that already observes the profile answers (outside the framework).
  static std::shared_ptr<VXPullNotificationModule> create();
  ~VXPullNotificationModule() override;

  // The framework calls this once the module is created.
  void initializeAfterDelegateHaveBeenSet() override { registerNotifications(); }
  void registerNotifications();
  void meResponseReceived(const platform::Notification& notification);
  // The event dictionary of the rule's satisfied callback.
  void showPullNotificationFromEventDictionary(
      const platform::Dictionary& eventDictionary,
      const std::weak_ptr<VXPullNotificationModuleDelegate>& delegate);
  void shutdownModule() override;

  std::shared_ptr<VXPullNotificationViewController> viewController() const { return viewController_; }

 private:
  std::shared_ptr<VXPullNotificationViewController> viewController_;
};
