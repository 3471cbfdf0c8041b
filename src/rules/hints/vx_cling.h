#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"
#include "src/rules/hints/vx_cling_gesture.h"

class VXDynamicBlurView;
namespace platform::ui {
class LayoutConstraint;
}
class VXCling;
class VXUserInteractionView;

using VXClingRecognizers = std::vector<std::shared_ptr<platform::ui::GestureRecognizer>>;

class VXClingDelegate {
 public:
  virtual ~VXClingDelegate() = default;
  // The cling has faded out and left the window; the recognizers the gesture
  // setter returned (none once the demonstration was reset).
  virtual void clingDidCompleteWithGestures(VXCling& cling, const VXClingRecognizers& gestures) = 0;
  // The user closed it without the gesture; reported at once, before the fade ends.
  virtual void clingDismissedWithoutCompletingGestures(VXCling& cling,
                                                       const VXClingRecognizers& gestures) {}
};

class VXUserInteractionViewDelegate {
 public:
  virtual ~VXUserInteractionViewDelegate() = default;
  virtual void userInteractionViewDidPassThroughInteraction(VXUserInteractionView& view,
                                                            bool passedThrough) {}
};

// Covers the window above or below a coach mark's band: type 0 lets touches
// through to the screen, type 1 blocks them (its subviews, the close button,
// still take theirs).
class VXUserInteractionView : public platform::ui::View {
 public:
  using platform::ui::View::View;
  unsigned type = 0;
  std::weak_ptr<VXUserInteractionViewDelegate> delegate;
  platform::ui::View* hitTest(platform::ui::Point p, const platform::ui::Event* event) override;
  // The blocking kind is clear yet keeps every touch from the screen beneath.
  bool takesTouches() const override { return type == 1 || View::takesTouches(); }
};

// A coach mark over the whole window that leaves the full-width band of the
// enclosing rectangle open and demonstrates one gesture in it. Dark type: dims
// and blurs the rest and blocks it; light type: a blurred strip at the bottom,
// and the first touch outside the band passes through and dismisses it.
class VXCling : public platform::ui::View,
                public VXClingGestureDelegate,
                public VXUserInteractionViewDelegate {
 public:
  static std::shared_ptr<VXCling> initWithEnclosingRect(
      const platform::ui::Rect& rect,
      std::string headlineText,
      std::string messageText,
      std::shared_ptr<platform::graphics::Image> icon,
      double darkenBackgroundAlpha);
  static std::shared_ptr<VXCling> initLightClingWithEnclosingRect(const platform::ui::Rect& rect,
                                                                  std::string text);

  VXClingRecognizers setSwipeGestureAtStartPosition(platform::ui::Point start,
                                                    platform::ui::Point direction,
                                                    double swipeLength,
                                                    double swipeDuration,
                                                    bool tailVisible,
                                                    platform::ui::Color color);
  VXClingRecognizers setTapGestureAtPosition(platform::ui::Point position,
                                             double tapDuration,
                                             unsigned tapGestureType,
                                             platform::ui::Color color,
                                             platform::ui::Size circleSize);
  void startCling();
  void stopCling();
  void stopClingWithoutCompletion();
  void resetCurrentGesture();
  void userDidCompleteGesture() override;
  void userInteractionViewDidPassThroughInteraction(VXUserInteractionView& view,
                                                    bool passedThrough) override;
  bool useDynamicBlur() const;
  void setUseDynamicBlur(bool dynamic);
  // The desktop's Escape does what the Close button does (a cling without one keeps it).
  bool accessibilityPerformEscape() override;

  std::weak_ptr<VXClingDelegate> clingDelegate;
  unsigned type() const { return type_; }
  const platform::ui::Rect& enclosingRect() const { return enclosingRect_; }
  std::shared_ptr<VXClingGestureBase> currentGesture() const { return currentGesture_; }
  std::shared_ptr<VXUserInteractionView> userInteractionSubviewTop() const { return top_; }
  std::shared_ptr<VXUserInteractionView> userInteractionSubviewBottom() const { return bottom_; }
  std::shared_ptr<platform::ui::Button> closeButton() const { return closeButton_; }
  std::shared_ptr<platform::ui::ImageView> closeMark() const { return closeMark_; }
  std::shared_ptr<platform::ui::Label> headlineLabel() const { return headlineLabel_; }
  std::shared_ptr<platform::ui::Label> messageLabel() const { return messageLabel_; }
  std::shared_ptr<VXDynamicBlurView> blurView() const { return blurView_; }
  // Light type: the strip's bottom edge against the cling's.
  std::shared_ptr<platform::ui::LayoutConstraint> blurViewBottomConstraint() const {
    return blurViewBottomConstraint_;
  }

 private:
  static std::shared_ptr<VXCling> make(const platform::ui::Rect& rect, unsigned type);
  void setupInteractionViews();
  void setupDarkLayout();
  void setupLightLayout();
  void finishSetup();

  unsigned type_ = 0;
  std::shared_ptr<platform::graphics::Image> icon_;
  std::string message_;
  std::string headline_;
  double darkenBackgroundAlpha_ = 0;
  platform::ui::Rect enclosingRect_;
  // Fading out after stopCling: closing again does nothing.
  bool stopping_ = false;
  std::shared_ptr<VXClingGestureBase> currentGesture_;
  std::shared_ptr<platform::ui::GestureRecognizer> gesture_;
  // Dark type: the blur above the band (blurView_) and below it.
  std::shared_ptr<VXDynamicBlurView> blurView_;
  std::shared_ptr<VXDynamicBlurView> lowerBlurView_;
  std::shared_ptr<platform::ui::LayoutConstraint> blurViewBottomConstraint_;
  std::shared_ptr<VXUserInteractionView> top_;
  std::shared_ptr<VXUserInteractionView> bottom_;
  std::shared_ptr<platform::ui::Label> headlineLabel_;
  std::shared_ptr<platform::ui::Label> messageLabel_;
  std::shared_ptr<platform::ui::ImageView> iconView_;
  std::shared_ptr<platform::ui::ImageView> closeMark_;
  std::shared_ptr<platform::ui::Button> closeButton_;
};
