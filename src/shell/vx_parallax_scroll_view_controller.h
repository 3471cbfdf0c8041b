#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view_controller.h"
#include "src/user/login/vx_login_screens.h"

// What a page of the parallax container may answer. Every method is optional: the
// defaults behave as a page that does not implement it.
class VXParallaxPageViewControllerProtocol {
 public:
  virtual ~VXParallaxPageViewControllerProtocol() = default;
  // The container appeared with this page current, or the page has just become current.
  virtual void didAppear() {}
  // x: the page's left edge in the container's screen (0 when it fills the screen).
  virtual void didScrollToXPosition(double x) {}
  virtual void didDisappear() {}
  // nullopt: not implemented (counts as true).
  virtual std::optional<bool> shouldShowPageControl() const { return std::nullopt; }
  virtual std::optional<bool> shouldBeScrollable() const { return std::nullopt; }
  virtual void willReturnToPageDueToBlockedNextPage() {}
  // The vertical offset of every background image as a fraction of the scroll view's
  // height; nullopt: not implemented (the background stays where it is).
  virtual std::optional<double> backgroundOffsetForXPosition(double x) { return std::nullopt; }
};

// Pages side by side over background layers that slide more slowly than the pages; the
// pages and the dots drift with the tilt of the device. A delegate may refuse a page: the
// content then ends just before it. Main thread only.
class VXParallaxScrollViewController : public platform::ui::ViewController,
                                       public platform::ui::ScrollViewDelegate,
                                       public VXLoginTourContainer {
 public:
  static constexpr const char* kNibName = "VXParallaxScrollViewController";
  using PagePtr = std::shared_ptr<platform::ui::ViewController>;

  VXParallaxScrollViewController(std::vector<PagePtr> pageViewControllers,
                                 std::vector<std::shared_ptr<platform::graphics::Image>> images,
                                 std::vector<double> backgroundImageYOffsets,
                                 double maximumBounceWidth,
                                 platform::graphics::EdgeInsets parallaxMotionInsets);
  ~VXParallaxScrollViewController() override;
  std::string className() const override { return "VXParallaxScrollViewController"; }
  // Registers the layout file under kNibName (done by the constructor too).
  static void registerNib();

  std::shared_ptr<VXParallaxScrollViewControllerDelegate> delegate() const {
    return delegate_.lock();
  }
  std::shared_ptr<platform::ui::ScrollView> pageScrollView() const {
    return pageScrollView_.lock();
  }
  std::shared_ptr<platform::ui::PageControl> pageControl() const { return pageControl_.lock(); }
  platform::ui::LayoutConstraintPtr pageControlBottomSpaceConstraint() const {
    return pageControlBottomSpaceConstraint_.lock();
  }
  double pageControlBottomSpace() const { return pageControlBottomSpace_; }
  void setPageControlBottomSpace(double space);
  double pageControlAlpha() const { return pageControlAlpha_; }
  platform::ui::StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  const std::vector<std::shared_ptr<platform::ui::View>>& backgroundViews() const {
    return backgroundViews_;
  }
  const std::vector<std::shared_ptr<platform::ui::ImageView>>& backgroundImageViews() const {
    return backgroundImageViews_;
  }
  const std::vector<double>& backgroundImageYOffsets() const { return yOffsets_; }
  const std::vector<PagePtr>& pageViewControllers() const { return pages_; }
  const std::vector<PagePtr>& visiblePageViewControllers() const { return visiblePages_; }
  double maximumBounceWidth() const { return maximumBounceWidth_; }
  platform::graphics::Size pageScrollViewTotalContentSize() const { return totalContentSize_; }
  size_t minimumPageControlIndex() const { return minimumPageControlIndex_; }
  size_t maximumPageControlIndex() const { return maximumPageControlIndex_; }
  void setMinimumPageControlIndex(size_t minimum, size_t maximum);
  double previousInterpolatedPageNumber() const { return previousInterpolatedPageNumber_; }
  platform::graphics::EdgeInsets parallaxMotionInsets() const { return motionInsets_; }
  const PagePtr& currentPage() const { return currentPage_; }

  size_t numberOfPages() const { return pages_.size(); }
  // kVXPageNotFound when the screen is not a page.
  static constexpr size_t kVXPageNotFound = static_cast<size_t>(-1);
  size_t indexOfPage(const platform::ui::ViewController* page) const;
  void scrollToPage(const PagePtr& page, bool animated);
  // An index outside the pages is ignored.
  void scrollToPageIndex(size_t index, bool animated);
  void showPageControlAnimated(bool animated);
  void hidePageControlAnimated(bool animated);
  void pageControlPageChanged();

  // The login coordinator's view of the container.
  std::shared_ptr<platform::ui::ViewController> viewController() override;
  void setDelegate(std::weak_ptr<VXParallaxScrollViewControllerDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }
  void setStatusBarStyle(platform::ui::StatusBarStyle style) override { statusBarStyle_ = style; }
  void setStatusBarHidden(bool hidden) override { statusBarHidden_ = hidden; }
  bool statusBarHidden() const override { return statusBarHidden_; }
  void setPageControlAlpha(double alpha) override { pageControlAlpha_ = alpha; }
  void setBackgroundContentXOffsetLeading(double leading, double trailing) override;
  void scrollToPage(size_t page, bool animated) override { scrollToPageIndex(page, animated); }
  void removeMotionEffectsFromPageScrollView() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return statusBarHidden_; }
  platform::ui::StatusBarStyle preferredStatusBarStyle() const override { return statusBarStyle_; }

  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(platform::ui::ScrollView& scrollView) override;
  void scrollViewDidEndScrollingAnimation(platform::ui::ScrollView& scrollView) override;

  // Outlets, set by the layout file.
  std::weak_ptr<platform::ui::ScrollView> pageScrollView_;
  std::weak_ptr<platform::ui::PageControl> pageControl_;
  std::weak_ptr<platform::ui::LayoutConstraint> pageControlBottomSpaceConstraint_;

 private:
  static VXParallaxPageViewControllerProtocol* protocolOf(const PagePtr& page);
  const PagePtr* pageAt(double index) const;
  void placeBackgroundViews();
  void setUpPages();
  // Each page at its index, the scroll view's size (the layout file's page constraints).
  void framePagesSideBySide();
  void updatePageControlAlpha(double p);
  void setScrollingByPage(const PagePtr& page);
  void checkPageRegion(double p);
  void pageChanged();
  void addMotionEffect(platform::ui::View& view, double percentage);
  void restoreFullContentSize(bool forced);
  void stopContentBeforePage(const PagePtr& page);
  void moveBackgroundSideways(double x);
  void reportToPage(double index);
  void checkBlockedPage(const PagePtr& page);
  void moveBackgroundVertically(double offset);
  void updateCurrentDot(double p);
  double backgroundBaseY(size_t index) const;
  void attachScrollDelegate(bool attach);

  std::weak_ptr<VXParallaxScrollViewControllerDelegate> delegate_;
  double pageControlBottomSpace_ = 0;
  double pageControlAlpha_ = 1.0;
  platform::ui::StatusBarStyle statusBarStyle_ = platform::ui::StatusBarStyle::Default;
  bool statusBarHidden_ = false;
  std::vector<std::shared_ptr<platform::ui::View>> backgroundViews_;
  std::vector<std::shared_ptr<platform::ui::ImageView>> backgroundImageViews_;
  std::vector<double> yOffsets_;
  std::vector<PagePtr> pages_;
  std::vector<PagePtr> visiblePages_;
  double maximumBounceWidth_ = 0;
  platform::graphics::Size totalContentSize_;
  size_t minimumPageControlIndex_ = 0;
  size_t maximumPageControlIndex_ = 0;
  double previousInterpolatedPageNumber_ = 0;
  platform::graphics::EdgeInsets motionInsets_;
  PagePtr currentPage_;
};
