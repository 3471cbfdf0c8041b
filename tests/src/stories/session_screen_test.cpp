/*
 * Drives the story page and the alert after a session against the module, with a fake player that
 * records its seeks. Taps, holds and the slider go from the page through the module to that list
 * of seeks, while posted notifications travel the other way into the time label, slider and check
 * mark. The alert takes its story from what the module kept when the session stopped. A story must
 * therefore be selected before sessionDidStop, and the selection may be cleared only after it.
 */
#include <gtest/gtest.h>

#include "src/framework/common/vx_notification_helpers.h"
#include "src/stories/screens/vx_story_run_finished_alert_handler.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/screens/vx_story_run_session_view_controller.h"
#include "tests/src/stories/fake_story_player.h"
#include "tests/src/stories/story_screen_fixture.h"

namespace kv::test {
namespace {

using platform::ui::GestureRecognizerState;

class StorySessionScreenTest : public StoryScreenTest {
 protected:
  void SetUp() override {
    StoryScreenTest::SetUp();
    // Selecting a story makes a player through this factory, so the tests find it as the last
    // entry. Its 2280 s match the story's catalogue length, which the expected values below
    // assume.
    module->setAudioPlayerFactory([this](const std::string& path) {
      players.push_back(std::make_shared<FakeStoryPlayer>(path));
      players.back()->length = 2280;
      return players.back();
    });
    adventure = module->storyRunForKey("story_run_adventure_1");
    placeAudio(adventure);
  }

  std::shared_ptr<VXStoryRunSessionViewController> showPage(float played) {
    // The position is set first because the page takes its label and slider from the saved value
    // when it is shown.
    adventure->selectedLanguageItem()->lastDuration = played;
    auto page = std::make_shared<VXStoryRunSessionViewController>();
    page->setStoryRun(adventure);
    show(page);
    settle(1);
    return page;
  }
  // Selects the story in the module, with its player ready.
  void select() {
    // Becoming ready can seek to the saved position, so the list is cleared afterwards and holds
    // only what the test itself causes.
    module->selectStoryRun(adventure);
    ASSERT_FALSE(players.empty());
    players.back()->becomeReady();
    platform::RunLoop::main().runUntilIdle();
    players.back()->seeks.clear();
  }
  // The added 0.5 rounds to the nearest tenth before the cast cuts the fraction, so 0.2 gives 2
  // steps. The run loop is drained after each tenth, so a timer tick is handled at its own time.
  void advance(double seconds) {
    // In tenths, as the seek timer ticks.
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
      clock.advance(0.1);
      platform::RunLoop::main().runUntilIdle();
    }
  }

  std::shared_ptr<VXStoryRun> adventure;
  std::vector<std::shared_ptr<FakeStoryPlayer>> players;
};

TEST_F(StorySessionScreenTest, ShowsTheTimeLeftAndLooksAsDrawn) {
  auto page = showPage(600);
  EXPECT_EQ(page->titleLabel->text(), "The Lost Lighthouse");
  EXPECT_EQ(page->durationLabel->text(), "28:00");
  EXPECT_NEAR(page->durationSlider->value(), 600.0 / 2280, 1e-6);
  EXPECT_TRUE(page->storyRunFinishedImageView->isHidden());
  EXPECT_TRUE(matchesReference(picture(), "stories", "story_session.png", 6));

  // The time left is cut to whole seconds, not rounded: 754.6 s shows as 12:34. Hours appear when
  // needed, as 4000 - 275 = 3725 s gives 1:02:05. Having played 3000 s of 2280 would leave -720 s,
  // which is held at zero.
  struct Case {
    std::int32_t duration;
    float played;
    const char* text;
    double slider;
  } cases[] = {
      {2280, 2280 - 754.6f, "12:34", (2280 - 754.6) / 2280},
      {4000, 275, "1:02:05", 275.0 / 4000},
      {2280, 1140, "19:00", 0.5},
      {2280, 3000, "00:00", 1},  // past the end
      {0, 10, "00:00", 0},       // no length: the slider stays at its start
  };
  for (const auto& c : cases) {
    adventure->duration = c.duration;
    notifications::postNotificationName(kNotifyStoryRunAudioDurationDidUpdate,
                                        platform::Value(c.played));
    EXPECT_EQ(page->durationLabel->text(), c.text) << c.played;
    EXPECT_NEAR(page->durationSlider->value(), c.slider, 1e-4) << c.played;
  }
}

TEST_F(StorySessionScreenTest, FinishedShowsTheCheckMarkUntilTheReset) {
  auto page = showPage(0);
  notifications::postNotificationName(kNotifyStoryRunDidFinish);
  EXPECT_FALSE(page->storyRunFinishedImageView->isHidden());
  EXPECT_TRUE(page->durationLabel->isHidden());
  // A late position update must not bring the time back next to the check mark; the reset does
  // that.
  notifications::postNotificationName(kNotifyStoryRunAudioDurationDidUpdate, platform::Value(12.f));
  EXPECT_TRUE(page->durationLabel->isHidden());
  page->resetStoryRunUI();
  EXPECT_TRUE(page->storyRunFinishedImageView->isHidden());
  EXPECT_FALSE(page->durationLabel->isHidden());
}

TEST_F(StorySessionScreenTest, TapsHoldsAndTheSliderSeek) {
  auto page = showPage(0);
  // Nothing selected: the buttons do nothing.
  page->seekForewardButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  select();
  auto& seeks = players.back()->seeks;

  page->seekForewardButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(seeks, (std::vector<double>{15}));
  page->seekBackwardButton->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(seeks, (std::vector<double>{15, 0}));

  // Holding: nothing before the first tick, ten steps of a second, then 15 s each.
  seeks.clear();
  // The position is 0 after the tap back, so the ten ticks of one second lead to 1 through 10.
  page->seekForwardLongPressed(GestureRecognizerState::Began);
  EXPECT_TRUE(seeks.empty());
  advance(1.0);
  EXPECT_EQ(seeks, (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  page->seekForwardLongPressed(GestureRecognizerState::Began);  // no second timer
  advance(0.2);
  // Two ticks of 15 s lead from 10 to 25 and 40. A second timer would have added four seeks and
  // made 14.
  EXPECT_EQ(seeks.size(), 12u);
  EXPECT_EQ(seeks.back(), 40);
  page->seekForwardLongPressed(GestureRecognizerState::Changed);  // moving the finger stops it
  EXPECT_FALSE(page->isSeeking());
  advance(0.5);
  EXPECT_EQ(seeks.size(), 12u);

  // A new hold starts over with a second; leaving the page stops it.
  seeks.clear();
  page->seekBackwardLongPressed(GestureRecognizerState::Began);
  advance(0.1);
  // 40 minus a single second: the step has fallen back from 15.
  EXPECT_EQ(seeks, (std::vector<double>{39}));
  page->viewDidDisappear(false);
  advance(0.5);
  EXPECT_EQ(seeks.size(), 1u);

  seeks.clear();
  // Setting the value alone does not seek. The page reacts to the event, and 0.5 of 2280 s is
  // 1140.
  page->durationSlider->setValue(0.5);
  page->durationSlider->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  EXPECT_EQ(seeks, (std::vector<double>{1140}));
}

// Takes the place of the share screen: it notes the story key and whether the story was completed,
// and keeps the dismissal block so that the test decides when the screen closes.
class RecordingShareHandler : public VXStoryRunShareHandler {
 public:
  void showShareViewControllerWithParameter(const std::string& key,
                                            bool completed,
                                            std::function<void()> didDismiss) override {
    shared.push_back(key + (completed ? " completed" : " not completed"));
    dismiss = std::move(didDismiss);
  }
  std::vector<std::string> shared;
  std::function<void()> dismiss;
};

TEST_F(StorySessionScreenTest, FinishedAlertSharesTheStoppedSessionsStory) {
  show(std::make_shared<platform::ui::ViewController>());
  auto share = std::make_shared<RecordingShareHandler>();
  // The handler is registered globally, so the test removes it at the end to keep it out of later
  // tests.
  VXStoryRunServices::setShareHandler(share);
  // The session stops with the story; its reset clears the selection before the alert.
  module->selectStoryRun(adventure);
  module->sessionDidStop(platform::Notification{});
  module->selectStoryRun(nullptr);

  // Both cases use the same stopped session, so showing the alert must not use up the story it
  // kept.
  struct Case {
    unsigned button;
    std::vector<std::string> shared;
  } cases[] = {{VXAlertViewButtonTypeCancel, {}},
               {VXAlertViewButtonTypeApprove, {"story_run_adventure_1 completed"}}};
  for (const auto& c : cases) {
    share->shared.clear();
    // Stays null when the alert closes without sharing; the completion has then already run by the
    // check below.
    share->dismiss = nullptr;
    int completions = 0;
    auto handler = std::make_shared<VXStoryRunFinishedAlertHandler>();
    handler->showStoryRunFinishedAlertView([&] { ++completions; });
    settle(1);
    EXPECT_EQ(handler->storyRunKey(), "story_run_adventure_1");
    auto alert = handler->alertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->headlineText, "Story Run Completed");
    EXPECT_EQ(alert->subtitleText, adventure->shareTitle());
    EXPECT_EQ(alert->approveButtonText, "Share");
    EXPECT_EQ(alert->cancelButtonText, "Done");
    alert->hideWithButtonType(c.button);
    settle(1);
    EXPECT_EQ(share->shared, c.shared);
    if (share->dismiss) {
      // The share screen closes: only then the completion, on the main queue.
      EXPECT_EQ(completions, 0);
      share->dismiss();
      EXPECT_EQ(completions, 0);
      settle(1);
    }
    EXPECT_EQ(completions, 1);
  }
  VXStoryRunServices::setShareHandler({});
}

// A story whose audio turned out damaged in the session was not completed: the alert says why
// it stopped, offers no sharing, and completes with its one button.
TEST_F(StorySessionScreenTest, AfterDamagedAudioTheAlertSaysSoInsteadOfCompleted) {
  show(std::make_shared<platform::ui::ViewController>());
  auto share = std::make_shared<RecordingShareHandler>();
  VXStoryRunServices::setShareHandler(share);
  std::shared_ptr<FakeStoryPlayer> player;
  // Replaces the fixture's factory so the test holds the player itself. This player never becomes
  // ready: the failure comes first.
  module->setAudioPlayerFactory([&](const std::string& path) {
    player = std::make_shared<FakeStoryPlayer>(path);
    return player;
  });
  placeAudio(adventure);
  module->selectStoryRun(adventure);
  ASSERT_TRUE(player);
  player->fail();  // the decoder breaks off
  ASSERT_EQ(module->storyRunWithDamagedAudio(), adventure);
  // The damage is recorded by now and must survive both the stop and the cleared selection.
  module->sessionDidStop(platform::Notification{});
  module->selectStoryRun(nullptr);

  int completions = 0;
  auto handler = std::make_shared<VXStoryRunFinishedAlertHandler>();
  handler->showStoryRunFinishedAlertView([&] { ++completions; });
  settle(1);
  EXPECT_TRUE(handler->audioWasDamaged());
  auto alert = handler->alertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->headlineText, "Story Audio Damaged");
  EXPECT_NE(alert->subtitleText.value_or("").find("Download it again"), std::string::npos);
  EXPECT_FALSE(alert->approveButtonText);
  EXPECT_EQ(alert->cancelButtonText, "OK");
  alert->hideWithButtonType(VXAlertViewButtonTypeCancel);
  settle(1);
  EXPECT_TRUE(share->shared.empty());
  EXPECT_EQ(completions, 1);
  VXStoryRunServices::setShareHandler({});
}

TEST_F(StorySessionScreenTest, FinishedAlertWithoutAStoryOrShareScreenStillCompletes) {
  show(std::make_shared<platform::ui::ViewController>());
  int completions = 0;
  auto handler = std::make_shared<VXStoryRunFinishedAlertHandler>();
  handler->showStoryRunFinishedAlertView([&] { ++completions; });
  // No session has stopped with a story, so there is nothing to show, and the completion runs
  // inside the call without settling.
  EXPECT_FALSE(handler->alertView());
  EXPECT_EQ(completions, 1);

  // "Share" with no share screen in the build ends the alert too; a missing block is skipped.
  module->selectStoryRun(adventure);
  module->sessionDidStop(platform::Notification{});
  handler = std::make_shared<VXStoryRunFinishedAlertHandler>();
  handler->showStoryRunFinishedAlertView([&] { ++completions; });
  settle(1);
  ASSERT_TRUE(handler->alertView());
  handler->alertView()->hideWithButtonType(VXAlertViewButtonTypeApprove);
  settle(1);
  EXPECT_EQ(completions, 2);
  auto bare = std::make_shared<VXStoryRunFinishedAlertHandler>();
  // With no block there is nothing to count; the alert must still appear and close without a
  // crash.
  bare->showStoryRunFinishedAlertView(nullptr);
  settle(1);
  ASSERT_TRUE(bare->alertView());
  bare->alertView()->hideWithButtonType(VXAlertViewButtonTypeCancel);
  settle(1);
}

}  // namespace
}  // namespace kv::test
