#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/run_loop.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/shell/vx_parallax_scroll_view_controller.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

// The tour's first page (or the what's-new page): a large title over the app's name, a
// subtitle, and either a nudging swipe hint or a button.
class VXMainTourPageViewController : public VXKestravonBaseViewController,
                                     public VXParallaxPageViewControllerProtocol {
 public:
  static constexpr const char* kNibName = "VXMainTourPageViewController";
  VXMainTourPageViewController();
  ~VXMainTourPageViewController() override;
  std::string className() const override { return "VXMainTourPageViewController"; }

  // The content, set before the view loads; 0 for the sizes keeps the layout's own.
  std::string titleString;
  std::string subtitleString;
  std::string buttonTitle;
  // The button calls the action while the target lives; both are needed for a button.
  std::weak_ptr<platform::Object> buttonTarget;
  std::function<void()> buttonSelector;
  double titleHeight = 0;
  double titleWidth = 0;
  double titleFontSize = 0;

  bool hasButtonInteraction() const { return hasButtonInteraction_; }
  void setHasButtonInteraction(bool h) { hasButtonInteraction_ = h; }
  bool migrationIndicatorVisible() const { return migrationIndicatorVisible_; }
  void showMigrationIndicator();
  // One nudge of the swipe hint towards the next page and back.
  void animateSwipeContainer();
  const std::shared_ptr<platform::Timer>& animationTimer() const { return animationTimer_; }

  void viewDidLoad() override;
  void didAppear() override;
  void didDisappear() override;
  void didScrollToXPosition(double x) override;
  void willReturnToPageDueToBlockedNextPage() override { showMigrationIndicator(); }
  std::optional<bool> shouldShowPageControl() const override { return !hasButtonInteraction_; }
  std::optional<bool> shouldBeScrollable() const override { return !hasButtonInteraction_; }

  // Outlets.
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::Label> subtitleLabel;
  std::weak_ptr<platform::ui::Label> swipeLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> titleHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> titleWidthConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> swipeContainerConstraint;
  std::weak_ptr<platform::ui::ImageView> swipeIconImageView;
  std::weak_ptr<platform::ui::View> swipeContainer;
  std::weak_ptr<platform::ui::Button> button;

 private:
  void buttonTapped();

  bool hasButtonInteraction_ = false;
  bool migrationIndicatorVisible_ = false;
  std::shared_ptr<platform::Timer> animationTimer_;
};
