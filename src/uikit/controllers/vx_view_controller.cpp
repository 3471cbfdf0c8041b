/*
 * Turns the appear and disappear callbacks into screen notifications and gives pushed screens a
 * textless back item. Names and parameters are read through virtual getters at the moment of
 * posting, so a subclass can compute them late. The transition flag and the two send switches hold
 * back the appear and disappear posts.
 */
#include "src/uikit/controllers/vx_view_controller.h"

#include "platform/ui/bar_items.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "src/uikit/views/vx_accessibility.h"

void VXViewController::setBlankBackItem() {
  if (auto item = navigationItem()) {
    // With an empty title there is no text to read out, so the label supplies it.
    item->backBarButtonItem =
        std::make_shared<platform::ui::BarButtonItem>("", platform::ui::BarButtonItemStyle::Plain);
    item->backBarButtonItem->accessibilityLabel = VXAccessibilityText("Back");
  }
}

void VXViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  setBlankBackItem();
}

void VXViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!inTransition_ && sendAppear_)
    postViewDidAppearNotificationWithScreenName(*this, screenName(), localyticsScreenName(),
                                                googleAnalyticsScreenName(),
                                                additionalTrackingParameters());
}

// A screen inside a dismissed navigation or tab bar controller may not be flagged itself, so both
// containers are asked too.
bool VXViewController::isLeftForGood() const {
  if (isMovingFromParentViewController() || isBeingDismissed())
    return true;
  if (auto* nav = navigationController())
    if (nav->isBeingDismissed() || nav->isMovingFromParentViewController())
      return true;
  if (auto* tabs = tabBarController())
    if (tabs->isBeingDismissed() || tabs->isMovingFromParentViewController())
      return true;
  return false;
}

void VXViewController::viewDidDisappear(bool animated) {
  if (!inTransition_ && sendDisappear_)
    postViewDidDisappearNotificationWithScreenName(*this, screenName(), localyticsScreenName(),
                                                   googleAnalyticsScreenName(),
                                                   additionalTrackingParameters());
  // Posted after the disappear notification and regardless of the transition flag and the send
  // switches.
  if (isLeftForGood())
    postViewControllerFinishedNotificationWithScreenName(*this, screenName(),
                                                         localyticsScreenName(),
                                                         googleAnalyticsScreenName(),
                                                         additionalTrackingParameters());
  // Cleared only after the test above has used it, so a transition silences one disappearance at
  // most.
  inTransition_ = false;
  ViewController::viewDidDisappear(animated);
}
