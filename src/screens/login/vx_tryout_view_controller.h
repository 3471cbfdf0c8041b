/*
 * Declares a screen that shows a row of content pages in a scroll view and reports to a delegate.
 * The pages arrive through one of two constructors, either as plain views or as view controllers.
 * The class is itself a scroll view delegate, so the end of a swipe reaches it through
 * scrollViewDidEndDecelerating.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "src/shell/tryout_content_view_controller.h"

class VXTryoutViewController;

class VXTryoutViewControllerDelegate {
 public:
  virtual ~VXTryoutViewControllerDelegate() = default;
  virtual void tryoutViewDidScrollToLastView(VXTryoutViewController& pager, bool last) = 0;
  virtual void showTermsOfServiceOnTryoutViewController(VXTryoutViewController& pager) = 0;
};

// The advantage pages side by side in a paging scroll view with a page control, the terms line
// under the last page.
class VXTryoutViewController : public platform::ui::ViewController,
                               public platform::ui::ScrollViewDelegate {
 public:
  static constexpr const char* kNibName = "VXTryoutViewController";
  explicit VXTryoutViewController(std::vector<std::shared_ptr<platform::ui::View>> contentViews);
  explicit VXTryoutViewController(
      std::vector<std::shared_ptr<platform::ui::ViewController>> contentViewControllers);
  ~VXTryoutViewController() override;
  std::string className() const override { return "VXTryoutViewController"; }

  // The delegate is held weakly, so this returns null once its owner has let go of it. Test the
  // result, and keep the returned pointer for the whole call so the delegate cannot be destroyed
  // midway.
  std::shared_ptr<VXTryoutViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXTryoutViewControllerDelegate> d) { delegate_ = std::move(d); }
  // This is a reference into the controller, so copy the vector if it has to outlive the
  // controller.
  const std::vector<std::shared_ptr<platform::ui::View>>& subviews() const { return subviews_; }

  void showNextPage();
  // The page controller on screen when it carries an analytics label; nullptr otherwise.
  VXLoginTrackingProtocol* lastVisibleTryout() const;
  void onPageControlValueChanged();
  void onTermsOfServiceButtonTapped();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void updateOrientation();
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  int currentPage() const;

  // Outlets.
  std::weak_ptr<platform::ui::ScrollView> scrollView;
  // The weak outlets need another owner and must be locked before each use. termsOfServiceView is
  // the strong one, so it stays alive even while it is in no view tree.
  std::weak_ptr<platform::ui::PageControl> pageControl;
  std::shared_ptr<platform::ui::View> termsOfServiceView;
  std::weak_ptr<platform::ui::Button> termsOfServiceButton;

 private:
  void tellDelegate();

  std::weak_ptr<VXTryoutViewControllerDelegate> delegate_;
  std::vector<std::shared_ptr<platform::ui::View>> subviews_;
  std::vector<std::shared_ptr<platform::ui::ViewController>> subviewViewControllers_;
};
