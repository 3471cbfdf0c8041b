#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "src/uikit/alert/vx_alert_view.h"

// The "Story Run Completed" alert after a session with a story: "Share" opens the share screen
// for the story, "Done" closes; either way the completion runs once afterwards. When the
// story's audio turned out damaged in the session it says so instead, with "OK" alone. The
// Activity screen keeps the handler while the alert may call back.
class VXStoryRunFinishedAlertHandler : public platform::Object, public VXAlertViewDelegate {
 public:
  std::string className() const override { return "VXStoryRunFinishedAlertHandler"; }

  // Shows the alert for the story of the session that just stopped; without one nothing shows
  // and the completion runs at once.
  void showStoryRunFinishedAlertView(std::function<void()> completion);
  void alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) override;

  const std::string& storyRunKey() const { return storyRunKey_; }
  // The story's audio turned out damaged: the alert said so instead of the completion.
  bool audioWasDamaged() const { return audioWasDamaged_; }
  const std::shared_ptr<VXAlertView>& alertView() const { return alert_; }

 private:
  void complete();

  std::string storyRunKey_;
  bool audioWasDamaged_ = false;
  std::function<void()> storyRunAlertHandlerCompletionBlock_;
  std::shared_ptr<VXAlertView> alert_;
};
