#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/object.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view.h"

// How the header content follows a pull of d points on a header of resting height H.
enum VXParallaxAdjustmentMode : unsigned long {
  // Keeps its size, centred in the container.
  VXParallaxAdjustmentModeCentered = 0,
  // Grows twice as fast as the pull, from the container's top left.
  VXParallaxAdjustmentModeStretch = 1,
  // Grows with the pull, centred in the container.
  VXParallaxAdjustmentModeStretchCentered = 2,
};

// A header above a scroll view's content (a map, a picture) that stretches when
// the page is pulled down past its top, can run an action when pulled far
// enough and another when tapped. Each scroll view owns at most one: it lives in
// the header's clipping container, a subview of the scroll view, and its
// offset observation ends with the scroll view. Main thread only.
class VXParallaxEffect : public platform::Object {
 public:
  std::string className() const override { return "VXParallaxEffect"; }

  // The scroll view's effect; nullptr when it has no parallax background.
  static std::shared_ptr<VXParallaxEffect> parallaxEffect(
      const platform::ui::ScrollView& scrollView);
  // Adds the header (resting height H, largest height M) to the scroll view,
  // or replaces the header of its effect.
  static std::shared_ptr<VXParallaxEffect> addParallaxBackgroundView(
      platform::ui::ScrollView& scrollView,
      std::shared_ptr<platform::ui::View> view,
      double initialHeight,
      double maxHeight,
      unsigned long adjustmentMode = VXParallaxAdjustmentModeStretch);

  // Lays the header out again for the scroll view's current width.
  void updateParallaxBackgroundFrames();
  // The action runs when a growing pull makes the header `height` points high.
  void setParallaxActionOnHeightReached(double height, std::function<void()> action);
  // A tap on the header runs the action; none removes the tap target.
  void setParallaxActionOnTap(std::function<void()> action);
  void parallaxViewButtonPressed();
  // The reaction to a change of the scroll view's offset.
  void contentOffsetUpdate(platform::ui::Point oldOffset, platform::ui::Point newOffset);
  // For a screen whose parallax scroll view scrolls along with another one:
  // the other keeps its vertical offset at 0 and this one rests at the top.
  void scrollViewDidScroll(platform::ui::ScrollView& other);

  std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  std::shared_ptr<platform::ui::View> parallaxView() const { return parallaxView_.lock(); }
  std::shared_ptr<platform::ui::View> backgroundContainerView() const { return container_.lock(); }
  std::shared_ptr<platform::ui::Button> parallaxViewButton() const { return button_.lock(); }
  double initialBackgroundViewHeight() const { return initialHeight_; }
  double maxHeight() const { return maxHeight_; }
  double actionHeight() const { return actionHeight_; }
  unsigned long adjustmentMode() const { return mode_; }
  platform::ui::Rect initialBackgroundContainerFrame() const { return restContainer_; }
  platform::ui::Rect initialBackgroundFrame() const { return restHeader_; }
  double previousScrollViewYOffset() const { return previous_; }
  bool isObserving() const { return observation_.active(); }

 private:
  void restHeader();
  void centreHeader();

  std::weak_ptr<platform::ui::ScrollView> scrollView_;
  std::weak_ptr<platform::ui::View> parallaxView_;
  std::weak_ptr<platform::ui::View> container_;
  std::weak_ptr<platform::ui::Button> button_;
  double initialHeight_ = 0;
  double maxHeight_ = 0;
  double actionHeight_ = 0;
  unsigned long mode_ = VXParallaxAdjustmentModeStretch;
  platform::ui::Rect restContainer_;
  platform::ui::Rect restHeader_;
  double previous_ = 0;
  bool resetting_ = false;
  // The pull action runs once per pull: again only after the page was back at rest.
  bool actionArmed_ = true;
  std::function<void()> action_;
  std::function<void()> tapAction_;
  platform::ui::ScrollViewObserverToken observation_;
};
