#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

namespace platform::ui {
class View;
class ViewController;
}  // namespace platform::ui
class VXMainPageViewController;
class VXStoryRun;

// The keys of the tab area's pages.
inline constexpr const char* kMainTabMusic = "musicTab";
inline constexpr const char* kMainTabMap = "mapTab";
inline constexpr const char* kMainTabPace = "paceTab";
inline constexpr const char* kMainTabGoals = "goalsTab";
inline constexpr const char* kMainTabQuickSettings = "quickSettingsTab";
inline constexpr const char* kMainTabStoryRunning = "storyRunningTab";

// The main page's tab area below the values: six pages made once, the strip following the
// session and the next session's choices, and which page is current.
class VXMainViewTabs : public VXSlidingTabViewControllerDelegate,
                       public std::enable_shared_from_this<VXMainViewTabs> {
 public:
  VXMainViewTabs();
  ~VXMainViewTabs() override;

  // Makes the pages, the map's among them, and puts the strip into the container.
  void setup(const std::shared_ptr<platform::ui::ViewController>& parent,
             const std::shared_ptr<platform::ui::View>& container,
             std::weak_ptr<VXMainPageViewController> page,
             std::shared_ptr<platform::ui::ViewController> mapPage);
  void updateSlidingTab();
  void switchToDefaultSlidingTab();
  std::shared_ptr<VXSlidingTab> updatedGoalsSlidingTab();
  void updateSlidingTabForStoryRunning(const std::shared_ptr<VXStoryRun>& story);
  void replaceStoryRunTabWithMusic();
  void resetStoryRunPage();
  void slidingTabViewControllerDidMoveToSlidingTab(VXSlidingTabViewController&,
                                                   VXSlidingTab& tab) override;
  // The keys of the strip's tabs, left to right, and the current one.
  std::vector<std::string> slidingTabKeys() const;
  std::string selectedSlidingTabKey() const;

  std::shared_ptr<VXSlidingTabViewController> slidingTabViewController;
  std::map<std::string, std::shared_ptr<VXSlidingTab>> slidingTabs;
  bool storyRunTabActive = false;
  // The name of the goals tab's icon.
  std::string goalsTabIconName;

 private:
  std::weak_ptr<VXMainPageViewController> page_;
};
