/*
 * Drives the story list as a user would: it loads the screen from its storyboard, taps the buttons
 * in the rows and checks labels, notifications, dialogs and stored preferences. The tests prepare
 * stories in the module, show the list through a shared helper and then work on single cells. Some
 * effects of a tap arrive later, so the checks that depend on them let the screen settle first.
 */
#include "platform/foundation/bundle.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/nib_registry.h"
#include "src/stories/screens/vx_story_run_list_cell.h"
#include "src/stories/screens/vx_story_run_list_view_controller.h"
#include "src/stories/vx_story_running_module.h"
#include "src/voice/vx_voice_notifications.h"
#include "tests/src/stories/story_screen_fixture.h"

namespace kv::test {
namespace {

TEST(StoryRunTexts, PositionsAndDurations) {
  struct Case {
    double seconds;
    std::string position;
  } positions[] = {
      {0, "00:00"}, {1450, "24:10"}, {3599.9, "59:59"}, {3725, "1:02:05"}, {-3, "00:00"}};
  // Fractions are cut, not rounded: 3599.9 stays 59:59 instead of turning into a full hour. 3725
  // is 1 h, 2 min and 5 s, and a negative time reads as zero.
  for (const auto& c : positions)
    EXPECT_EQ(storyRunPositionText(c.seconds), c.position) << c.seconds;
  EXPECT_EQ(storyRunDurationText(2280), "38 min");
  EXPECT_EQ(storyRunDurationText(3725), "62 min");  // whole minutes, an hour included
}

class StoryListScreenTest : public StoryScreenTest {
 protected:
  std::shared_ptr<VXStoryRunListViewController> showList() {
    auto storyboard = platform::ui::Storyboard::storyboardWithName("VXStoryRunStoryboard");
    // EXPECT rather than ASSERT, here and below: a failing ASSERT returns without a value, which a
    // helper with a result cannot do.
    EXPECT_TRUE(storyboard);
    auto list = std::dynamic_pointer_cast<VXStoryRunListViewController>(
        storyboard->instantiateInitialViewController());
    EXPECT_TRUE(list);
    show(std::make_shared<platform::ui::NavigationController>(list));
    settle(1);
    return list;
  }
  std::shared_ptr<VXStoryRunListCell> cell(
      const std::shared_ptr<VXStoryRunListViewController>& list,
      int row) {
    return std::dynamic_pointer_cast<VXStoryRunListCell>(
        list->tableView()->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(row, 0)));
  }
};

TEST_F(StoryListScreenTest, RowsShowTheirStatesAndLookAsDrawn) {
  // Both states are set before the list exists, so the rows must take their look from the stories
  // and not from a notification.
  placeAudio(module->storyRunForKey("story_run_fantasy_1"));
  module->storyRunForKey("story_run_motivation_1")->isDownloading = true;
  auto list = showList();
  EXPECT_EQ(list->screenName(), "story_running_overview");
  EXPECT_EQ(list->localyticsScreenName(), "Story Running - Main");
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 4);
  auto adventure = cell(list, 0);
  auto fantasy = cell(list, 1);
  auto motivation = cell(list, 2);
  auto travel = cell(list, 3);
  ASSERT_TRUE(adventure && fantasy && motivation && travel);
  EXPECT_EQ(adventure->startButton->currentTitle(), "Download");
  EXPECT_EQ(fantasy->startButton->currentTitle(), "START");
  // The button and the progress view take turns in the row: while a story downloads, the first is
  // at alpha 0 and the second at 1.
  EXPECT_EQ(motivation->startButton->alpha(), 0);
  EXPECT_EQ(motivation->progressContainerView->alpha(), 1);
  EXPECT_EQ(adventure->durationLabel->text(), "38 min");
  EXPECT_TRUE(adventure->storyRunNewLabel->isHidden());
  EXPECT_FALSE(travel->storyRunNewLabel->isHidden());  // no "isNew" in the catalogue: new
  EXPECT_TRUE(matchesReference(picture(), "stories", "story_list.png", 6));
}

TEST_F(StoryListScreenTest, DownloadFromARowFollowsTheModule) {
  auto story = module->storyRunForKey("story_run_adventure_1");
  auto audio = std::make_shared<const std::string>(20000, 'a');
  serveAudio(story->selectedLanguageItem()->downloadUrl(), audio);
  auto list = showList();
  auto row = cell(list, 0);
  row->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(row->progressContainerView->alpha(), 1);
  EXPECT_TRUE(story->isDownloading);
  // The end of the download is awaited by turning the main loop; the settle that follows gives the
  // row time to swap its progress view for the button.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return story->isDownloaded(); }, 20));
  settle(1);
  EXPECT_EQ(row->progressContainerView->alpha(), 0);
  EXPECT_EQ(row->startButton->alpha(), 1);
  EXPECT_EQ(row->startButton->currentTitle(), "START");
  // Another story's notifications do not reach this row.
  row->progressView->setProgress(0.25f);
  notifications::postNotificationName(
      platform::NotificationCenter::defaultCenter(), kNotifyStoryRunDownloadDidProgress,
      module->storyRunForKey("story_run_travel_1"), platform::Value(0.9f));
  EXPECT_FLOAT_EQ(row->progressView->progress(), 0.25f);
}

TEST_F(StoryListScreenTest, PickingAStoryAsksToResumeBeyondThirtySeconds) {
  auto story = module->storyRunForKey("story_run_fantasy_1");
  placeAudio(story);
  std::vector<platform::Value> picked;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterStoryRunSelected, nullptr,
      [&](const platform::Notification& n) { picked.push_back(notifications::userObject(n)); });
  auto list = showList();
  auto row = cell(list, 1);

  // Exactly 30 s: picked at once, and the button stays disabled.
  story->selectedLanguageItem()->lastDuration = 30;
  row->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  ASSERT_EQ(picked.size(), 1u);
  // The notification carries the story object itself, not a copy or its key.
  EXPECT_EQ(picked[0].asObjectOf<VXStoryRun>(), story);
  EXPECT_FALSE(row->startButton->isEnabled());
  EXPECT_TRUE(platform::ui::Dialog::visibleDialogs().empty());

  struct Case {
    int button;
    float expectedPosition;
  } cases[] = {{1, 3725}, {0, 0}};  // "Resume" keeps the position, "Restart" clears it
  for (const auto& c : cases) {
    // The pick above left the button disabled, so the row is cleared and given its story again
    // before the next tap.
    row->prepareForReuse();
    row->setStoryRun(story);
    // In the first pass the row got its story while the position was still 30, so the 1:02:05 in
    // the dialog has to come from the position at the time of the tap.
    story->selectedLanguageItem()->lastDuration = 3725;
    row->startButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
    auto dialogs = platform::ui::Dialog::visibleDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertView>(dialogs[0]);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Resume this Story Run?");
    EXPECT_NE(alert->message().find("1:02:05"), std::string::npos) << alert->message();
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Restart");
    alert->tapButtonAtIndex(c.button);
    settle(1);
    EXPECT_FLOAT_EQ(story->selectedLanguageItem()->lastDuration, c.expectedPosition);
    EXPECT_TRUE(row->startButton->isEnabled());
  }
  // One pick without a dialog and one for each dialog button: restarting picks the story just as
  // resuming does.
  EXPECT_EQ(picked.size(), 3u);
}

TEST_F(StoryListScreenTest, TheTourShowsOnceWhileNoValueIsStored) {
  auto first = showList();
  // Appearing has already stored the key, so even the controller that was just shown answers
  // false.
  EXPECT_FALSE(first->shouldShowTour());
  EXPECT_TRUE(platform::UserDefaults::standardUserDefaults()
                  ->objectForKey(VXStoryRunListViewController::kTourShownKey)
                  .boolValue());
  // Any stored value counts as shown, NO included.
  platform::UserDefaults::standardUserDefaults()->setObject(
      platform::Value(false), VXStoryRunListViewController::kTourShownKey);
  auto second = std::make_shared<VXStoryRunListViewController>();
  second->loadViewIfNeeded();
  EXPECT_FALSE(second->shouldShowTour());
}

}  // namespace
}  // namespace kv::test
