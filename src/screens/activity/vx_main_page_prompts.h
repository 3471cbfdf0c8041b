#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/object.h"
#include "platform/ui/controls/image_view.h"
#include "src/rules/features/vx_feature_detail_view_controller.h"
#include "src/rules/hints/vx_cling.h"
#include "src/rules/hints/vx_hint_bubble.h"

class VXMainPageViewController;

// The Activity page's first-use prompts: the rules that bring them up, the feature
// presentation, the tracker alerts, the drawer and start-setup bubbles, the swipe cling and
// the arrow pointing at the setup page.
class VXMainPagePrompts : public platform::Object,
                          public VXHintBubbleDelegate,
                          public VXClingDelegate,
                          public VXFeatureDetailViewControllerDelegate {
 public:
  explicit VXMainPagePrompts(std::weak_ptr<VXMainPageViewController> page);
  std::string className() const override { return "VXMainPagePrompts"; }

  // Adds the page's rules to the rule engine's group of the main screen.
  void setupRulez();
  void hideHintBubbles();
  void showSessionSetupIndicator();
  void cancelSessionSetupIndicatorAnimation();
  void slideInSessionSetupIndicatorTimes(int passes,
                                         double delay,
                                         std::function<void(bool)> completion);
  void bounceSessionSetupIndicatorTimes(int bounces, std::function<void(bool)> completion);
  void showFeaturePresentation();
  void showStartSetupHint();
  void showNewMenuAndStartSetupHints();
  void showSessionSetupCling();
  void stopSessionSetupCling();

  void hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) override;
  void clingDidCompleteWithGestures(VXCling& cling, const VXClingRecognizers& gestures) override;
  void featureDetailViewControllerFinishedWithActionBlock(
      VXFeatureDetailViewController& controller,
      const std::function<void()>& action) override;
  void featureDetailViewControllerDidScrollToToItemAtIndex(
      VXFeatureDetailViewController& controller,
      int index) override;

  std::shared_ptr<VXHintBubble> sessionSetupHintBubble, drawerHintBubble;
  std::shared_ptr<VXCling> sessionSetupCling;
  std::shared_ptr<platform::ui::ImageView> sessionSetupIndicatorView;

 private:
  // The view the bubbles and the cling are placed in: the page's navigation.
  platform::ui::View* navigationView();
  double indicatorTravel();

  std::weak_ptr<VXMainPageViewController> page_;
  std::shared_ptr<VXFeatureDetailViewController> featurePresentation_;
};
