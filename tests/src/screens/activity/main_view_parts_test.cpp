/*
 * Tests the map part and the tab part each on a plain host view controller, calling them directly
 * where the main page would. The host is shown first, then one part is built into a container 200
 * points down the screen. The map test reads its results from the layout object it shares with the
 * map; the tab test writes choices into the start parameters and asks for the default tab. No
 * choice is sent by notification here.
 */
#include <gtest/gtest.h>

#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/maps/controller/vx_map_view_controller.h"
#include "src/screens/activity/vx_main_view_map.h"
#include "src/screens/activity/vx_main_view_tabs.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/stories/catalogue/vx_story_run.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/views/vx_small_views.h"
#include "src/workouts/vx_workout_constants.h"
#include "tests/src/screens/activity/activity_ui_fixture.h"

namespace kv::test {
namespace {

using platform::graphics::Rect;
using PartKeys = std::vector<std::string>;

// The map and the tab area, each on a bare screen without the main page around them.
class MainViewPartsTest : public ActivityScreenTest {
 protected:
  void SetUp() override {
    ActivityScreenTest::SetUp();
    host = std::make_shared<platform::ui::ViewController>();
    show(host);
    container = std::make_shared<platform::ui::View>(Rect(0, 200, 375, 400));
    host->view()->addSubview(container);
  }
  // The parts go before the host they were attached to, and the base tears down last.
  void TearDown() override {
    map.reset();
    tabs.reset();
    host.reset();
    ActivityScreenTest::TearDown();
  }
  // The small map in the container, with a status strip and values above it.
  void makeMap() {
    // The map works on the fixture's own layout object, so a test sets its starting heights before
    // this call and reads the changed ones afterwards. The map page's view is sized and placed in
    // the container before attach() receives that container.
    map = std::make_shared<VXMainViewMap>(layout);
    auto mapPage = map->makeMapViewController();
    mapPage->view()->setFrame(container->bounds());
    container->addSubview(mapPage->view());
    statusBar = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 20));
    host->view()->addSubview(statusBar);
    map->attach({host, {}, statusBar, container, VXVisibleSessionStatsView::loadFromNib(), {}});
    settle(1);
  }
  // The last argument is a bare view controller, so the tabs are tested without building a real
  // map.
  void makeTabs() {
    tabs = std::make_shared<VXMainViewTabs>();
    tabs->setup(host, container, {}, std::make_shared<platform::ui::ViewController>());
    settle(1);
  }

  std::shared_ptr<platform::ui::ViewController> host;
  std::shared_ptr<platform::ui::View> container, statusBar;
  std::shared_ptr<VXMainViewLayout> layout = std::make_shared<VXMainViewLayout>();
  std::shared_ptr<VXMainViewMap> map;
  std::shared_ptr<VXMainViewTabs> tabs;
};

TEST_F(MainViewPartsTest, MapGrowsUnderCompactValuesAndGivesThePageItsOwnValuesBack) {
  // Two different starting heights, because they come back differently: the status strip returns
  // to this 20, while the values do not return to 180 but take the height computed for the screen.
  layout->statusBarHeightConstraint = 20;
  layout->visibleValuesViewHeightConstraint = 180;
  makeMap();
  ASSERT_EQ(map->enlargeMapViewButton->superview(), map->mapViewController->view().get());

  map->handleMapViewEnlargeTap();
  settle(2);
  EXPECT_TRUE(layout->showsMaximizedMap);
  EXPECT_EQ(layout->statusBarHeightConstraint, 0);
  EXPECT_EQ(layout->visibleValuesViewHeightConstraint, VXMainViewLayout::kMaximizedValuesHeight);
  // The strip's top moves up by exactly the height of the compact values, so the map runs on
  // beneath them.
  EXPECT_EQ(layout->slidingTabTopConstraint, -VXMainViewLayout::kMaximizedValuesHeight);
  EXPECT_FALSE(map->enlargeMapViewButton->superview());
  EXPECT_FALSE(map->mapViewController->mapLocked());
  EXPECT_EQ(map->mapBlurView->alpha(), 1);
  EXPECT_EQ(statusBar->alpha(), 0);
  // The band reaches from the top over the compact values down to the close arrow.
  map->layoutFullscreenViews(320);
  // The width of 320 differs from the host's 375, which shows that the frames follow the argument.
  // The arrow starts at 95 and is 30 high, so the band behind it ends at 125.
  EXPECT_EQ(map->mapBlurView->frame(), Rect(0, 0, 320, 95 + 30));
  EXPECT_EQ(map->mapCloseImageView->frame(), Rect(0, 95, 320, 30));
  // A second tap while enlarged changes nothing.
  map->handleMapViewEnlargeTap();
  settle(2);
  // Were the second tap counted, the offset could have been applied twice or undone.
  EXPECT_EQ(layout->slidingTabTopConstraint, -VXMainViewLayout::kMaximizedValuesHeight);

  // The close arrow shrinks it: the strip keeps its own height, the values take the screen's.
  auto& arrow = *map->mapCloseImageView;
  // The tap goes through the window at the arrow's centre, converted to window coordinates, so the
  // arrow's own touch handling is tested along with the shrinking.
  platform::ui::TouchSynthesizer(*window).tap(arrow.convertPointToView(
      platform::graphics::Point(arrow.bounds().midX(), arrow.bounds().midY()), nullptr));
  settle(2);
  EXPECT_FALSE(layout->showsMaximizedMap);
  EXPECT_EQ(layout->statusBarHeightConstraint, 20);
  EXPECT_EQ(layout->visibleValuesViewHeightConstraint,
            VXMainViewLayout::visibleValuesHeightForScreenHeight(
                platform::ui::Screen::mainScreen().bounds().size.height));
  EXPECT_EQ(layout->slidingTabTopConstraint, 0);
  EXPECT_EQ(map->enlargeMapViewButton->superview(), map->mapViewController->view().get());
  EXPECT_TRUE(map->mapViewController->mapLocked());
  EXPECT_FALSE(map->mapViewController->fullscreen());
  EXPECT_EQ(map->mapBlurView->alpha(), 0);
  EXPECT_EQ(statusBar->alpha(), 1);
}

TEST_F(MainViewPartsTest, TabsShowThePageTheNextSessionsChoiceAsksFor) {
  makeTabs();
  // With nothing chosen the strip holds music and map, with the map selected; the last row below
  // must come back to exactly this.
  ASSERT_EQ(tabs->slidingTabKeys(), (PartKeys{"musicTab", "mapTab"}));
  EXPECT_EQ(tabs->selectedSlidingTabKey(), "mapTab");
  auto workout = VXDatabaseWorkout::createWorkoutForType(100);
  ASSERT_TRUE(workout->save());
  auto story = std::make_shared<VXStoryRun>();
  story->storyRunKey = "storyrun_parts";
  // The rows run in order on the same tabs: goalsTab is added and then goes, storyRunningTab
  // replaces musicTab and then gives the place back.
  struct Case {
    bool workout;
    bool story;
    PartKeys strip;
    std::string selected;
  } cases[] = {
      {true, false, {"musicTab", "mapTab", "goalsTab"}, "goalsTab"},
      {false, true, {"storyRunningTab", "mapTab"}, "storyRunningTab"},
      {false, false, {"musicTab", "mapTab"}, "mapTab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "workout " << c.workout << " story " << c.story);
    auto params = handler->startParameters();
    // Both keys are written in every row, null included, so a choice from the row before cannot
    // linger.
    params->setValue(kStartKeySelectedWorkout, c.workout ? workout : nullptr);
    params->setValue(kStartKeySelectedStoryRun, c.story ? story : nullptr);
    // Writing the parameters is only half of it; the strip is read after the tabs have been asked
    // to choose their default page from them.
    tabs->switchToDefaultSlidingTab();
    settle(1);
    EXPECT_EQ(tabs->slidingTabKeys(), c.strip);
    EXPECT_EQ(tabs->selectedSlidingTabKey(), c.selected);
    EXPECT_EQ(tabs->storyRunTabActive, c.story);
  }
}

}  // namespace
}  // namespace kv::test
