#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/segmented_control.h"
#include "platform/ui/lists/page_view_controller.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/uikit/controllers/vx_kestravon_base_view_controller.h"

class VXStoryRunViewController;

// The stories' detail pages side by side: one page per story, swiped through without wrapping,
// a dot per story, and the share action for the story on screen. Pages are made on first need
// and kept.
class VXStoryRunPagingViewController : public VXKestravonBaseViewController,
                                       public platform::ui::PageViewControllerDataSource,
                                       public platform::ui::PageViewControllerDelegate {
 public:
  static constexpr const char* kStoryboardIdentifier = "VXStoryRunPagingViewController";

  std::string className() const override { return "VXStoryRunPagingViewController"; }

  void loadView() override;
  void viewDidLoad() override;

  std::shared_ptr<VXStoryRunViewController> viewControllerAtIndex(long index);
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

  std::shared_ptr<VXStoryRun> currentStoryRun() const;
  void onShareButtonPressed();

  // Set by the list before the view loads; follows the page on screen.
  std::size_t currentIndex = 0;
  std::shared_ptr<platform::ui::View> pageViewContainerView;
  std::shared_ptr<platform::ui::PageControl> pageControl;
  std::shared_ptr<platform::ui::PageViewController> pageViewController;
  const std::vector<std::shared_ptr<VXStoryRun>>& storyRuns() const { return storyRuns_; }

 private:
  std::vector<std::shared_ptr<VXStoryRun>> storyRuns_;
  std::map<long, std::shared_ptr<VXStoryRunViewController>> viewControllers_;
};
