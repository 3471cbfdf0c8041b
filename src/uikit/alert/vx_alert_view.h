#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

class VXAlertView;
class VXDynamicBlurView;
class VXHairlineView;

// Button types the delegate hears: 0 approve, 1 cancel, 2 close.
enum VXAlertViewButtonType : unsigned {
  VXAlertViewButtonTypeApprove = 0,
  VXAlertViewButtonTypeCancel = 1,
  VXAlertViewButtonTypeClose = 2,
  VXAlertViewButtonTypeNone = 3,
};
// How the alert comes in and goes out: 0 from below, 1 from above, 2 in place,
// 3 presented plainly.
enum VXAlertViewAnimationType : unsigned {
  VXAlertViewAnimationSlideFromBottom = 0,
  VXAlertViewAnimationSlideFromTop = 1,
  VXAlertViewAnimationInPlace = 2,
  VXAlertViewAnimationPlain = 3,
};

class VXAlertViewDelegate {
 public:
  virtual ~VXAlertViewDelegate() = default;
  virtual void alertViewDidCloseWithButtonType(VXAlertView& alert, unsigned buttonType) = 0;
};

// The app's own modal alert: a box with a header view, optional headline and
// subtitle, one or two buttons (or custom views) and an optional close icon, over
// a blurred snapshot of the screen beneath and a darkening layer. It presents
// itself on the top-most controller and tells its delegate which button closed
// it. Only the first close counts: a tap that reaches a button while the box
// slides out changes nothing. Main thread.
class VXAlertView : public platform::ui::ViewController {
 public:
  // Every argument but the header view may be empty. Make it with
  // VXAlertView::make, so that it can hold itself while it closes.
  static std::shared_ptr<VXAlertView> make(std::shared_ptr<platform::ui::View> headerView,
                                           std::weak_ptr<VXAlertViewDelegate> delegate,
                                           std::optional<std::string> headlineText,
                                           std::optional<std::string> subtitleText,
                                           std::optional<std::string> approveButtonText,
                                           std::optional<std::string> cancelButtonText,
                                           std::shared_ptr<const platform::graphics::Image>
                                               closeIcon = nullptr);
  std::string className() const override { return "VXAlertView"; }

  void showWithAnimation(unsigned animationType);
  void hideWithButtonType(unsigned buttonType);
  void setApproveButtonView(const std::shared_ptr<platform::ui::View>& view);
  void setCancelButtonView(const std::shared_ptr<platform::ui::View>& view);
  bool prefersStatusBarHidden() const override { return true; }
  void loadView() override;

  // Properties; change them between creation and showing.
  std::weak_ptr<VXAlertViewDelegate> delegate;
  std::optional<std::string> identifier;
  std::optional<std::string> headlineText, subtitleText, approveButtonText, cancelButtonText;
  std::optional<VXStyleSheetFont> headlineFont, subtitleFont, cancelButtonFont, approveButtonFont;
  std::optional<platform::graphics::Color> separatorColor, alertViewBackgroundColor;
  platform::graphics::Color alertViewBorderColor = platform::graphics::Color::clearColor();
  double alertViewBorderWidth = 0;
  double alertViewCornerRadius = 4;
  double paddingBetweenHeadlineAndCustomView = 0;
  double paddingBetweenSubtitleAndHeadline = 0;
  double paddingBetweenSubtitleAndButton = 0;
  std::shared_ptr<const platform::graphics::Image> closeIcon;
  platform::graphics::Size defaultCloseIconSize{15, 15};
  platform::graphics::Size closeIconSize{15, 15};
  platform::graphics::EdgeInsets closeIconEdgeInsets{15, 0, 0, 15};
  bool blurEnabled = true;
  bool darkenBackgroundEnabled = true;
  double darkenBackgroundAlpha = 0.3;
  unsigned animationType = VXAlertViewAnimationInPlace;
  bool reverseAnimation = false;
  std::function<void()> animationBlock;

  // Outlets, set by the interface.
  std::weak_ptr<VXDynamicBlurView> blurView;
  std::weak_ptr<platform::ui::View> backgroundView, alertView, headerView;
  std::weak_ptr<platform::ui::Label> headlineLabel, subtitleLabel;
  std::weak_ptr<VXHairlineView> topSeparator, buttonSeparator;
  std::weak_ptr<platform::ui::View> customCancelButtonView, customApproveButtonView;
  std::weak_ptr<platform::ui::Button> cancelButton, approveButton, closeButton;
  std::weak_ptr<platform::ui::ImageView> closeIconImageView;
  std::weak_ptr<platform::ui::LayoutConstraint> alertViewCenterXConstraint,
      alertViewCenterYConstraint, alertViewHeightConstraint, headerViewWidthConstraint,
      headerViewHeightConstraint, verticalCustomViewHeadlineConstraint,
      verticalHeadlineSubtitleConstraint, verticalSubtitleButtonConstraint,
      approveButtonLeadingConstraint, approveButtonHeightConstraint, closeIconWidthConstraint,
      closeIconHeightConstraint, closeIconTopConstraint, closeIconTrailingConstraint,
      closeAreaWidthConstraint, closeAreaHeightConstraint;
  // The label heights (0 for a missing text), so empty labels take no room.
  std::weak_ptr<platform::ui::LayoutConstraint> headlineHeightConstraint,
      subtitleHeightConstraint;

  // The box height the last layout computed.
  double alertHeight() const;
  // True from the first hide on.
  bool isClosing() const { return closing_; }

  VXAlertView();

 private:
  void setupUI();
  void styleUI();
  void updateUI();
  void buildAnimation(unsigned type, unsigned buttonType);
  void runSpring();
  void sendDismissDelegateNotificationWithButtonType(unsigned buttonType);
  void startTransitionWithCompletion(std::function<void()> completion);
  void setButtonView(const std::shared_ptr<platform::ui::View>& view, bool approve);
  double fittedHeight(const std::shared_ptr<platform::ui::Label>& label,
                      const std::optional<std::string>& text) const;

  bool closing_ = false;
  unsigned pendingButtonType_ = VXAlertViewButtonTypeNone;
};

// The one standard "Network unavailable" alert, shown in place.
class VXAlertHelper {
 public:
  // The standard alert, made but not shown.
  static std::shared_ptr<VXAlertView> networkUnavailableAlertWithDelegate(
      std::weak_ptr<VXAlertViewDelegate> delegate);
  static std::shared_ptr<VXAlertView> showNetworkUnavailableAlertWithDelegate(
      std::weak_ptr<VXAlertViewDelegate> delegate);
};
