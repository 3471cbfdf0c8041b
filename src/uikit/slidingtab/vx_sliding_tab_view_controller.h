#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/page_view_controller.h"
#include "platform/ui/view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab.h"

class VXBlurView;
class VXHairlineView;
class VXSlidingTabPageViewController;

class VXSlidingTabPageViewControllerDelegate : public platform::ui::PageViewControllerDelegate {
 public:
  // A page change made by code has taken effect.
  virtual void slidingTabPageViewControllerDidSetViewControllers(
      VXSlidingTabPageViewController& controller) = 0;
};

// The pages of a sliding-tab controller. Changes made by code are reported to
// its delegate once they have taken effect; call setViewControllers through this
// class (the platform's is not virtual).
class VXSlidingTabPageViewController : public platform::ui::PageViewController {
 public:
  VXSlidingTabPageViewController();
  std::string className() const override { return "VXSlidingTabPageViewController"; }

  std::shared_ptr<VXSlidingTabPageViewControllerDelegate> delegate() const {
    return slidingDelegate_.lock();
  }
  void setDelegate(std::weak_ptr<VXSlidingTabPageViewControllerDelegate> d);

  // Not animated: the caller's completion runs first, then (when finished) the
  // delegate hears of the change. Animated: once the slide has finished, the
  // same pages are set again without animation on the main queue.
  void setViewControllers(std::vector<std::shared_ptr<platform::ui::ViewController>> controllers,
                          platform::ui::PageViewControllerNavigationDirection direction,
                          bool animated,
                          std::function<void(bool finished)> completion = {});

 private:
  std::weak_ptr<VXSlidingTabPageViewControllerDelegate> slidingDelegate_;
};

class VXSlidingTabViewController;

// Hears page moves of a sliding-tab controller. Both optional.
class VXSlidingTabViewControllerDelegate {
 public:
  virtual ~VXSlidingTabViewControllerDelegate() = default;
  virtual void slidingTabViewControllerDidMoveToSlidingTab(VXSlidingTabViewController&,
                                                           VXSlidingTab&) {}
  virtual void slidingTabViewControllerDidMoveToSlidingTabIndex(VXSlidingTabViewController&,
                                                                size_t) {}
};

// Pages of several screens under a strip of equal-width tabs: a tap on a tab or
// a swipe changes the page; the delegate hears of each move. Built from the
// nib "VXSlidingTabViewController". Main thread only.
//
// The strip is rebuilt by the operations that change tabs or its look, and on a
// layout pass only when the tabs or the strip's size changed since the last build.
class VXSlidingTabViewController : public platform::ui::ViewController,
                                   public VXSlidingTabPageViewControllerDelegate,
                                   public platform::ui::PageViewControllerDataSource {
 public:
  VXSlidingTabViewController();
  std::string className() const override { return "VXSlidingTabViewController"; }

  // Outlets of the nib.
  std::weak_ptr<platform::ui::View> pageViewControllerContainerView;
  std::weak_ptr<platform::ui::LayoutConstraint> pageViewControllerContainerViewTopConstraint;
  std::weak_ptr<platform::ui::View> tabContainerView;
  std::weak_ptr<platform::ui::LayoutConstraint> tabContainerViewHeightConstraint;
  std::weak_ptr<platform::ui::LayoutConstraint> tabContainerViewTopConstraint;
  std::weak_ptr<VXBlurView> tabBlurView;
  std::weak_ptr<VXHairlineView> tabSeparatorView;

  const std::vector<std::shared_ptr<VXSlidingTab>>& datasource() const { return datasource_; }
  long currentIndex() const { return currentIndex_; }
  void setCurrentIndex(long index);
  std::shared_ptr<VXSlidingTabViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXSlidingTabViewControllerDelegate> d) {
    delegate_ = std::move(d);
  }
  const std::shared_ptr<VXSlidingTabPageViewController>& pageViewController() const {
    return pageViewController_;
  }
  const std::vector<std::shared_ptr<VXSlidingTabImageTabView>>& tabViews() const {
    return tabViews_;
  }
  const std::vector<std::shared_ptr<platform::ui::Button>>& tabButtons() const {
    return tabButtons_;
  }
  std::optional<platform::graphics::Color> separatorColor() const { return separatorColor_; }
  void setSeparatorColor(std::optional<platform::graphics::Color> c);
  bool blurTabView() const { return blurTabView_; }
  void setBlurTabView(bool blur);
  std::optional<platform::graphics::Color> blurColor() const { return blurColor_; }
  void setBlurColor(std::optional<platform::graphics::Color> c);
  // The strip's height; the nib's while none was set.
  double tabViewHeight() const;
  void setTabViewHeight(double height);
  bool tabViewHidden() const { return tabViewHidden_; }
  void setTabViewHidden(bool hidden);
  bool blockUpdateInProgress() const { return blockUpdateInProgress_; }
  // While set, switch requests are ignored (the controller never sets it).
  bool animationRunning() const { return animationRunning_; }
  void setAnimationRunning(bool running) { animationRunning_ = running; }

  // The flags are accepted and not used: pages always change without animation.
  void addSlidingTab(std::shared_ptr<VXSlidingTab> tab, bool animated);
  // An index outside 0...count is ignored.
  void addSlidingTab(std::shared_ptr<VXSlidingTab> tab, std::int32_t index, bool animated);
  void removeSlidingTab(const std::shared_ptr<VXSlidingTab>& tab, bool animated);
  void removeSlidingTabAtIndex(std::int32_t index, bool animated);
  void switchToSlidingTab(const std::shared_ptr<VXSlidingTab>& tab, bool animated);
  void switchToSlidingTabWithIndex(long index, bool animated);
  bool containsSlidingTab(const std::shared_ptr<VXSlidingTab>& tab) const;
  // Runs the block with the strip's rebuild held back, then rebuilds it once.
  void updateUsingBlock(std::function<void(VXSlidingTabViewController&)> block);
  void updateUsingBlock(std::function<void(VXSlidingTabViewController&)> block,
                        std::function<void()> completion);
  // Swiping between pages on or off.
  void enableSliding(bool enabled);
  void showTabViewAnimated(bool animated);
  void hideTabViewAnimated(bool animated);

  // How often the strip has been built (tests and benchmarks watch it).
  size_t stripBuildCount() const { return stripBuilds_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // Pages.
  std::shared_ptr<platform::ui::ViewController>
  pageViewControllerViewControllerBeforeViewController(
      platform::ui::PageViewController&,
      platform::ui::ViewController& current) override;
  std::shared_ptr<platform::ui::ViewController> pageViewControllerViewControllerAfterViewController(
      platform::ui::PageViewController&,
      platform::ui::ViewController& current) override;
  void pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
      platform::ui::PageViewController&,
      bool finished,
      const std::vector<std::shared_ptr<platform::ui::ViewController>>& previous,
      bool completed) override;
  void slidingTabPageViewControllerDidSetViewControllers(
      VXSlidingTabPageViewController& controller) override;

 private:
  // Rebuilds the strip; unforced, only when the tabs or the strip's size changed.
  void updateTabView(bool force = true);
  void updateTabViewSelection();
  void tabSelected(long index);
  void updateCurrentIndexCache();
  std::shared_ptr<platform::ui::ViewController> viewControllerForIndex(long index) const;
  long indexOfSlidingTab(const platform::ui::ViewController* controller) const;
  long indexOfTab(const std::shared_ptr<VXSlidingTab>& tab) const;
  void showPage(const std::shared_ptr<VXSlidingTab>& tab,
                platform::ui::PageViewControllerNavigationDirection direction,
                std::function<void(bool)> completion = {});
  void currentIndexFromShownPage();
  void layoutNow();

  std::vector<std::shared_ptr<VXSlidingTab>> datasource_;
  long currentIndex_ = 0;
  std::weak_ptr<VXSlidingTabViewControllerDelegate> delegate_;
  std::shared_ptr<VXSlidingTabPageViewController> pageViewController_;
  std::vector<std::shared_ptr<VXSlidingTabImageTabView>> tabViews_;
  std::vector<std::shared_ptr<platform::ui::Button>> tabButtons_;
  std::optional<platform::graphics::Color> separatorColor_;
  bool blurTabView_ = true;
  std::optional<platform::graphics::Color> blurColor_;
  double tabViewHeight_ = 0;
  bool tabViewHidden_ = false;
  bool blockUpdateInProgress_ = false;
  bool animationRunning_ = false;
  // What the strip was last built from.
  std::vector<const VXSlidingTab*> builtTabs_;
  platform::graphics::Size builtSize_{-1, -1};
  size_t stripBuilds_ = 0;
};
