#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/controls/button.h"
#include "src/rules/hints/vx_hint_bubble.h"

class VXPopTipView;

// The session setup's hints on its toggles: the rules that bring up the auto-pause and
// live-tracking bubbles, the bubbles while they show, and the note that auto pause does not
// work for the chosen sport.
class VXSessionSetupHints : public platform::Object, public VXHintBubbleDelegate {
 public:
  // The view the bubbles are placed in, looked up when one shows.
  using HostView = std::function<platform::ui::View*()>;

  VXSessionSetupHints(std::string screenName,
                      std::weak_ptr<platform::ui::Button> autoPauseButton,
                      std::weak_ptr<platform::ui::Button> liveTrackingButton,
                      HostView hostView);
  ~VXSessionSetupHints() override;
  std::string className() const override { return "VXSessionSetupHints"; }

  // Adds the screen's rules to the rule engine; they fire on the screen's event.
  void setupRulez();
  void showAutoPauseHint() { showHint(true); }
  void showLiveTrackingHint() { showHint(false); }
  void hideAutoPauseHint();
  void hideLiveTrackingHint();
  void hideHintBubbles();
  // Points the note at the button for a few seconds.
  void showAutoPauseNotAvailable(platform::ui::Button& button, platform::ui::View& in);

  const std::shared_ptr<VXHintBubble>& autoPauseHint() const { return autoPauseHint_; }
  const std::shared_ptr<VXHintBubble>& liveTrackingHint() const { return liveTrackingHint_; }
  const std::shared_ptr<VXPopTipView>& autoPauseNotAvailableInfo() const {
    return autoPauseNotAvailableInfo_;
  }

  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override;

 private:
  void showHint(bool autoPause);

  std::string screenName_;
  std::weak_ptr<platform::ui::Button> autoPauseButton_, liveTrackingButton_;
  HostView hostView_;
  std::shared_ptr<VXHintBubble> autoPauseHint_, liveTrackingHint_;
  std::shared_ptr<VXPopTipView> autoPauseNotAvailableInfo_;
};
