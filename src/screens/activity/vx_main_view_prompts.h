#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/ui/controls/alert_view.h"
#include "src/rules/hints/vx_cling.h"
#include "src/rules/hints/vx_hint_bubble.h"
#include "src/rules/pullnotifications/vx_pull_notification_view_controller.h"

class VXMainViewController;

// The Activity main screen's first-use hints: the coach marks on the tabs and the values, the
// heart-rate bubble, the microphone alert and pull notifications, each shown by a rule of the
// screen's group and one overlay at a time.
class VXMainViewPrompts : public platform::Object,
                          public VXClingDelegate,
                          public VXHintBubbleDelegate,
                          public platform::ui::AlertViewDelegate,
                          public VXPullNotificationModuleDelegate {
 public:
  explicit VXMainViewPrompts(std::weak_ptr<VXMainViewController> screen)
      : screen_(std::move(screen)) {}
  std::string className() const override { return "VXMainViewPrompts"; }

  void setupRulez();
  void showMusicTabCling();
  void showMainscreenValueChangeCling();
  void showHeartrateBubble();
  void hideCurrentCling();
  void hideHintBubbles();
  void checkMicrophonePermissionIfNeeded();
  void showMicrophonePermissionWarning();
  void showPullNotification(const platform::Dictionary& objects);
  void clingDidCompleteWithGestures(VXCling& cling, const VXClingRecognizers& gestures) override;
  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override;
  void alertViewClickedButtonAtIndex(platform::ui::AlertView& alert, int buttonIndex) override;
  void didClosePullNotification(const std::shared_ptr<VXPullNotification>& notification) override;
  void failedToLoadPullNotification(
      const std::shared_ptr<VXPullNotification>& notification) override;

  std::shared_ptr<VXCling> currentCling() const { return currentCling_.lock(); }
  const std::vector<std::shared_ptr<VXHintBubble>>& hintBubbles() const { return hintBubbles_; }
  const std::shared_ptr<platform::ui::AlertView>& microphoneAlert() const {
    return microphoneAlert_;
  }
  bool shouldShowMicrophonePermissionAlert = false;

 private:
  // Registers and starts a coach mark of this screen, held until it completes.
  void presentCling(const std::shared_ptr<VXCling>& cling, int tag);
  bool hintConditionsHold(bool checkPresented) const;
  void releasePullNotification(const std::shared_ptr<VXPullNotification>& notification);

  std::weak_ptr<VXMainViewController> screen_;
  std::weak_ptr<VXCling> currentCling_;
  // The cling lies in the window; the screen keeps it until it reports its end.
  std::shared_ptr<VXCling> clingHolder_;
  std::vector<std::shared_ptr<VXHintBubble>> hintBubbles_;
  std::shared_ptr<platform::ui::AlertView> microphoneAlert_;
};
