/*
 * Builds the tab strip of the main page and keeps it in step with the running session and the
 * choices made for the next one. setup makes the tabs once and holds them in slidingTabs; after
 * that, updates only put tabs on the strip or take them off. updateSlidingTab is the central step:
 * it settles the story tab, the goals tab and the two tabs tied to an active session.
 * switchToDefaultSlidingTab runs it and then picks the page to open. storyRunTabActive records
 * whether the story tab holds the first place instead of music. setup must come first, since the
 * update methods dereference the strip controller.
 */
#include "src/screens/activity/vx_main_view_tabs.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/activity/vx_live_pace_table_view_controller.h"
#include "src/screens/activity/vx_main_page_power_song.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_quick_setup_view_controller.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/training/vx_workout_visualization_view_controller.h"
#include "src/session/vx_session_module.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/screens/vx_story_run_session_view_controller.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_accessibility.h"
#include "src/voice/screens/vx_music_player_view_controller.h"
#include "src/workouts/vx_workout_constants.h"

using platform::graphics::Color;
using platform::graphics::Size;

namespace {

// Used both as the strip's height and as the top inset of the music and goals pages. The two must
// stay equal, or those pages start under the strip or leave a gap below it.
constexpr double kMainTabStripHeight = 44;
constexpr double kStoryToMusicDelay = 5.0;

// Null when there is no shared start handler, so callers test the result before reading a choice
// from it.
std::shared_ptr<VXSessionStartParameters> mainTabStartParameters() {
  auto handler = VXSessionStartHandler::sharedInstance();
  return handler ? handler->startParameters() : nullptr;
}

// Gives null both for a missing session and for a session without a workout, so callers need only
// one test.
std::shared_ptr<VXDatabaseWorkout> mainTabSessionWorkout(
    const std::shared_ptr<VXDatabaseSession>& s) {
  if (!s)
    return nullptr;
  auto workout = s->workout();
  return workout ? *workout : nullptr;
}

}  // namespace

VXMainViewTabs::VXMainViewTabs() = default;

VXMainViewTabs::~VXMainViewTabs() = default;

// A later call returns at once and ignores its arguments, so the first page and map page stay in
// use.
void VXMainViewTabs::setup(const std::shared_ptr<platform::ui::ViewController>& parent,
                           const std::shared_ptr<platform::ui::View>& container,
                           std::weak_ptr<VXMainPageViewController> page,
                           std::shared_ptr<platform::ui::ViewController> mapPage) {
  if (slidingTabViewController)
    return;
  page_ = std::move(page);
  // shared_from_this needs an object already owned by a shared_ptr, so setup can't be moved into
  // the constructor.
  auto self = shared_from_this();
  slidingTabViewController = std::make_shared<VXSlidingTabViewController>();
  slidingTabViewController->setDelegate(
      std::static_pointer_cast<VXSlidingTabViewControllerDelegate>(self));
  auto tabs = slidingTabViewController->view();
  tabs->setFrame(container->bounds());
  tabs->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  tabs->setBackgroundColor(Color::clearColor());
  parent->addChildViewController(slidingTabViewController);
  container->addSubview(tabs);
  slidingTabViewController->didMoveToParentViewController(parent.get());
  slidingTabViewController->setTabViewHeight(kMainTabStripHeight);
  slidingTabViewController->setBlurTabView(true);

  auto sheet = activitySheet();
  auto app = activityAppSheet();
  const Color active = activityColor(sheet->slidingTabActiveElementColor());
  const Color inactive = activityColor(sheet->slidingTabInactiveElementColor(), Color::grayColor());
  // Without an app style sheet the icons fall back to 21 by 21.
  const Size iconSize = app ? app->iconSizeSlidingTab() : Size(21, 21);
  // The selected icon is loaded in the active colour and resized, and the normal icon is a
  // recoloured copy of it, so both have the same size. If the image can't be loaded, both stay
  // null and the tab is still made.
  auto makeTab = [&](const char* key, const std::string& icon, const char* label,
                     std::shared_ptr<platform::ui::ViewController> page) {
    auto image = imageNamed(icon, active);
    auto selected = image ? resizedImageWithSize(*image, iconSize) : nullptr;
    auto normal = selected ? colorWith(*selected, inactive) : nullptr;
    // The map owns the tab whether or not it is on the strip, so a tab that is removed and added
    // again comes back with the same page and its state.
    slidingTabs[key] = VXSlidingTab::tabWithViewController(std::move(page), normal, selected);
    slidingTabs[key]->accessibilityLabel = VXAccessibilityText(label);
  };
  auto music = std::make_shared<VXMusicPlayerViewController>();
  // The strip is drawn over the pages' tops (blurred).
  music->setContentTopInset(kMainTabStripHeight);
  makeTab(kMainTabMusic, "ic_music", "Music", music);
  makeTab(kMainTabMap, "ic_map", "Map", std::move(mapPage));
  makeTab(kMainTabPace, "ic_pace_table", "Pace", std::make_shared<VXLivePaceTableViewController>());
  auto goals = std::make_shared<VXWorkoutVisualizationViewController>();
  goals->setContentTopInset(kMainTabStripHeight);
  makeTab(kMainTabGoals, "ic_workout_goal", "Goal", goals);
  // The tab area ends above the start control (see layoutPage): no room to leave for it.
  auto quickSetup = std::make_shared<VXQuickSetupViewController>();
  quickSetup->startControlOverlap = 0;
  makeTab(kMainTabQuickSettings, "ic_toggle", "Quick Settings", quickSetup);
  makeTab(kMainTabStoryRunning, "ic_storyrunning", "Story Running",
          std::make_shared<VXStoryRunSessionViewController>());
  // Matches the icon just given to the goals tab; updatedGoalsSlidingTab changes the name and the
  // images together.
  goalsTabIconName = "ic_workout_goal";

  // A weak reference keeps the block from owning this object, which itself owns the controller
  // that receives the block.
  std::weak_ptr<VXMainViewTabs> weak = self;
  slidingTabViewController->updateUsingBlock([weak](VXSlidingTabViewController& c) {
    auto s = weak.lock();
    if (!s)
      return;
    c.setSeparatorColor(activitySheet()->tableCellSeparatorColor());
    c.addSlidingTab(s->slidingTabs[kMainTabMusic], false);
    c.addSlidingTab(s->slidingTabs[kMainTabMap], false);
    // Music and map go on first because updateSlidingTab builds on them: it inserts the pace tab
    // at index 2 and swaps music for the story tab at index 0.
    c.switchToSlidingTab(s->slidingTabs[kMainTabMap], false);
    s->updateSlidingTab();
  });
}

std::vector<std::string> VXMainViewTabs::slidingTabKeys() const {
  std::vector<std::string> keys;
  if (!slidingTabViewController)
    return keys;
  // Tabs are matched by pointer. The outer loop follows the strip, so the keys come out in strip
  // order and not in the map's alphabetical order.
  for (const auto& tab : slidingTabViewController->datasource())
    for (const auto& [key, candidate] : slidingTabs)
      if (candidate == tab)
        keys.push_back(key);
  return keys;
}

// Returns an empty string before setup and whenever the current index lies outside the strip.
std::string VXMainViewTabs::selectedSlidingTabKey() const {
  auto keys = slidingTabKeys();
  const long index = slidingTabViewController ? slidingTabViewController->currentIndex() : -1;
  return index >= 0 && static_cast<std::size_t>(index) < keys.size() ? keys[index] : "";
}

// Can be called repeatedly: each tab is tested for presence before it is added or removed, so an
// unchanged state leaves the strip as it is.
void VXMainViewTabs::updateSlidingTab() {
  auto& c = *slidingTabViewController;
  auto module = VXSessionModule::sharedModule();
  auto session = module ? module->currentSession() : nullptr;
  auto params = mainTabStartParameters();

  // Story run.
  auto info = session ? session->storyRunInfo() : nullptr;
  const std::string key = info ? info->storyRunKey() : "";
  auto selectedStory = params ? params->value(kStartKeySelectedStoryRun) : nullptr;
  // A story chosen for the next start wins over the session's own key. The key is looked up only
  // when nothing is chosen, and a lookup that yields null brings the music tab back.
  if (key.empty() && !selectedStory) {
    updateSlidingTabForStoryRunning(nullptr);
  } else if (selectedStory) {
    updateSlidingTabForStoryRunning(selectedStory);
  } else {
    auto stories = VXStoryRunningModule::sharedModule();
    updateSlidingTabForStoryRunning(stories ? stories->storyRunForKey(key) : nullptr);
  }

  // Here the order is reversed: the session's workout comes first, and the selected one only fills
  // in when the session has none.
  auto workout = mainTabSessionWorkout(session);
  if (!workout && params)
    workout = params->value(kStartKeySelectedWorkout);
  // Refreshes the goals tab even when it is already on the strip, because its icon and page depend
  // on which workout is set.
  auto updateGoals = [&] {
    if (workout) {
      auto goals = updatedGoalsSlidingTab();
      if (!c.containsSlidingTab(goals))
        c.addSlidingTab(goals, false);
    } else if (c.containsSlidingTab(slidingTabs[kMainTabGoals])) {
      c.removeSlidingTab(slidingTabs[kMainTabGoals], false);
    }
  };
  // Example: with a workout chosen and no active session the strip is music, map, goals. Once the
  // session is active, pace goes in at index 2 and quick settings at the end: music, map, pace,
  // goals, quick settings.
  if (module && module->sessionIsActive()) {
    if (!c.containsSlidingTab(slidingTabs[kMainTabPace]))
      c.addSlidingTab(slidingTabs[kMainTabPace], 2, false);
    updateGoals();
    if (!c.containsSlidingTab(slidingTabs[kMainTabQuickSettings]))
      c.addSlidingTab(slidingTabs[kMainTabQuickSettings], false);
  } else {
    if (c.containsSlidingTab(slidingTabs[kMainTabQuickSettings]))
      c.removeSlidingTab(slidingTabs[kMainTabQuickSettings], false);
    updateGoals();
    if (c.containsSlidingTab(slidingTabs[kMainTabPace]))
      c.removeSlidingTab(slidingTabs[kMainTabPace], false);
  }
}

// Changes the one goals tab in place and returns it without adding it to the strip; that is left
// to the caller. With a session, only the session's workout decides the icon.
std::shared_ptr<VXSlidingTab> VXMainViewTabs::updatedGoalsSlidingTab() {
  auto tab = slidingTabs[kMainTabGoals];
  auto module = VXSessionModule::sharedModule();
  auto session = module ? module->currentSession() : nullptr;
  auto params = mainTabStartParameters();
  auto workout = session ? mainTabSessionWorkout(session)
                         : (params ? params->value(kStartKeySelectedWorkout) : nullptr);
  std::string icon = "ic_workout_goal";
  std::optional<Size> size;
  if (workout) {
    // The training plan is tested first, so a plan workout of type 200 gets the plan icon and no
    // special size. Types other than 200 and 100 keep the default icon.
    if (workout->trainingPlanWorkout()) {
      icon = "ic_workout_training_plan";
    } else if (workout->workoutType() == 200) {
      icon = "ic_muscle";
      size = Size(25, 25);
    } else if (workout->workoutType() == 100) {
      icon = "ic_workout_interval_training";
    }
  }
  goalsTabIconName = icon;
  auto sheet = activitySheet();
  auto tinted = [&](const Color& color) -> VXTabImage {
    auto image = imageNamed(icon, color);
    // Resizes only when a size was set above, and passes a null image through.
    return image && size ? resizedImageWithSize(*image, *size) : image;
  };
  tab->selectedImage = tinted(activityColor(sheet->slidingTabActiveElementColor()));
  tab->image = tinted(activityColor(sheet->slidingTabInactiveElementColor(), Color::grayColor()));
  // The page is redrawn only if its view is already loaded, so refreshing the icon doesn't touch a
  // page that hasn't been opened.
  if (auto goals =
          std::dynamic_pointer_cast<VXWorkoutVisualizationViewController>(tab->viewController);
      goals && goals->isViewLoaded())
    goals->updateView();
  return tab;
}

// Null means no story. The flag limits the tab swap to real changes, while the button's visibility
// and the page's story are set on each call, so a switch from one story to another still reaches
// the page.
void VXMainViewTabs::updateSlidingTabForStoryRunning(const std::shared_ptr<VXStoryRun>& story) {
  auto& c = *slidingTabViewController;
  auto page = page_.lock();
  if (story) {
    if (page)
      page->powerSong()->setPowersongButtonItemVisible(false);
    if (!storyRunTabActive) {
      c.addSlidingTab(slidingTabs[kMainTabStoryRunning], 0, false);
      c.removeSlidingTab(slidingTabs[kMainTabMusic], false);
      storyRunTabActive = true;
    }
    if (auto storyPage = std::dynamic_pointer_cast<VXStoryRunSessionViewController>(
            slidingTabs[kMainTabStoryRunning]->viewController))
      storyPage->setStoryRun(story);
  } else {
    if (page)
      page->powerSong()->setPowersongButtonItemVisible(true);
    if (storyRunTabActive) {
      c.removeSlidingTab(slidingTabs[kMainTabStoryRunning], false);
      c.addSlidingTab(slidingTabs[kMainTabMusic], 0, false);
      storyRunTabActive = false;
    }
  }
}

void VXMainViewTabs::replaceStoryRunTabWithMusic() {
  auto& c = *slidingTabViewController;
  if (c.containsSlidingTab(slidingTabs[kMainTabMusic]))
    return;
  // Read before the swap. Story and music both sit at index 0 and the tab count stays the same, so
  // the index still fits: on story, map, pace, index 1 is the map before and after, and index 0
  // goes from story to music.
  const long index = c.currentIndex();
  updateSlidingTabForStoryRunning(nullptr);
  c.switchToSlidingTabWithIndex(index, false);
}

void VXMainViewTabs::switchToDefaultSlidingTab() {
  std::weak_ptr<VXMainViewTabs> weak = weak_from_this();
  slidingTabViewController->updateUsingBlock(
      [weak](VXSlidingTabViewController&) {
        if (auto s = weak.lock())
          s->updateSlidingTab();
      },
      [weak] {
        auto s = weak.lock();
        if (!s)
          return;
        auto& c = *s->slidingTabViewController;
        auto module = VXSessionModule::sharedModule();
        auto session = module ? module->currentSession() : nullptr;
        auto params = mainTabStartParameters();
        bool route = false, story = false;
        std::shared_ptr<VXDatabaseWorkout> workout;
        // A session decides alone; the start choices count only when there is none.
        if (session) {
          // A session always has its info records; what counts is what they link.
          auto routeInfo = session->routeInfo();
          route = routeInfo && routeInfo->route();
          workout = mainTabSessionWorkout(session);
          auto storyInfo = session->storyRunInfo();
          story = storyInfo && !storyInfo->storyRunKey().empty();
        } else if (params) {
          route = params->value(kStartKeySelectedRoute) != nullptr;
          workout = params->value(kStartKeySelectedWorkout);
          story = params->value(kStartKeySelectedStoryRun) != nullptr;
        }
        // The first match wins: route, workout, story, then the map as fallback. A session with
        // both a workout and a story therefore opens on goals, and one with a route opens on the
        // map whatever else it has.
        if (route) {
          c.switchToSlidingTab(s->slidingTabs[kMainTabMap], false);
        } else if (workout) {
          auto goals = s->updatedGoalsSlidingTab();
          // The tab has to be on the strip before the switch to it.
          if (!c.containsSlidingTab(goals))
            c.addSlidingTab(goals, false);
          c.switchToSlidingTab(goals, false);
        } else if (story) {
          c.switchToSlidingTab(s->slidingTabs[kMainTabStoryRunning], false);
        } else {
          c.switchToSlidingTab(s->slidingTabs[kMainTabMap], false);
        }
      });
}

void VXMainViewTabs::slidingTabViewControllerDidMoveToSlidingTab(VXSlidingTabViewController&,
                                                                 VXSlidingTab& tab) {
  // Uses find because operator[] would insert an empty tab under a missing key. Only a move to the
  // music page reports the event to the rule engine.
  auto music = slidingTabs.find(kMainTabMusic);
  if (music != slidingTabs.end() && tab.viewController == music->second->viewController)
    VXRuleEngine::defaultEngine()->reportEvent(kSlidingTabSwipeEvent);
}

// Does nothing before setup, when the map has no story tab yet. The page is reset even while its
// tab is off the strip.
void VXMainViewTabs::resetStoryRunPage() {
  auto tab = slidingTabs.find(kMainTabStoryRunning);
  if (tab == slidingTabs.end() || !tab->second)
    return;
  if (auto page =
          std::dynamic_pointer_cast<VXStoryRunSessionViewController>(tab->second->viewController))
    page->resetStoryRunUI();
}
