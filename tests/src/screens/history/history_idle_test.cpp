#include "src/screens/history/vx_statistics_view_controller.h"
#include "tests/src/screens/history/history_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using HistoryIdle = HistoryTest;

// A shown screen lets the run loop go idle, with an ad in its banner and the hint on screen.
TEST_F(HistoryIdle, HistoryAndStatisticsSettle) {
  adServer->fills = true;
  // The manual-entry hint pulses while it shows (the rules' bubble); it is tested on its own.
  VXRuleEngine::defaultEngine()->reportEvent(kHistoryManualSessionButtonEvent);
  for (int day = 1; day <= 20; ++day)
    session(utc(2023, 10, day));
  showHistory();
  expectSettles(clock, *window, 12);
  closeWindow();
  auto statistics = std::make_shared<VXStatisticsViewController>();
  showController(std::make_shared<platform::ui::NavigationController>(statistics));
  auto page = statistics->currentPage();
  ASSERT_TRUE(page);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !page->isLoading(); }, 30));
  expectSettles(clock, *window, 12);
}

// The hint comes with the first appearance, points at the add button and goes for good once
// the add button was used.
TEST_F(HistoryIdle, ManualEntryHintUntilTheAddButtonIsUsed) {
  showHistory();
  auto bubble = history->manualSessionBubble();
  ASSERT_TRUE(bubble) << "first appearance";
  EXPECT_TRUE(bubble->superview());
  history->viewWillDisappear(false);
  settle();
  EXPECT_FALSE(bubble->superview()) << "hidden when the screen goes";
  history->addSessionButtonTapped();
  settle();
  EXPECT_TRUE(VXRuleEngine::defaultEngine()->didEventEverOccur(kHistoryManualSessionButtonEvent));
  ASSERT_TRUE(history->manualActivityNavigationController());
  history->dismissManualActivity();
  settle();
  closeWindow();
  for (int i = 0; i < 6; ++i) {
    showHistory();
    EXPECT_FALSE(history->manualSessionBubble());
    closeWindow();
  }
}

TEST_F(HistoryIdle, BannerShowsWithItsFirstAd) {
  VXRuleEngine::defaultEngine()->reportEvent(kHistoryManualSessionButtonEvent);
  adServer->fills = true;
  showHistory();
  EXPECT_EQ(history->historyList()->contentInset().top, 157);
  EXPECT_EQ(history->historyList()->contentInset().bottom, -35);
  history->viewDidDisappear(false);
  settle();
  history->viewWillAppear(false);
  settle();
  EXPECT_FALSE(adServer->requests.empty());
}

}  // namespace
}  // namespace kv::test
