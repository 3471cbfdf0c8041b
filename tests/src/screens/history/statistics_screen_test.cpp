/*
 * Shows the statistics screen over stored sessions and checks its tabs, its tables and what it
 * hands to sharing. The fixture swaps in its own share handler and a factory that catches the
 * share screen as a fake, whose controller then gives up the parameter and image. Pages load in
 * the background, so waitForPage has to follow opening the screen, switching tabs and announcing
 * new values before rows are read.
 */
#include "src/screens/history/vx_statistic_table_view_cell.h"
#include "src/screens/history/vx_statistics_view_controller.h"
#include "src/sharing/controllers/vx_share_controllers.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "tests/src/screens/history/history_fixture.h"
#include "tests/src/sharing/fake_share_screen.h"

namespace kv::test {
namespace {

class StatisticsScreen : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    VXShareHandler::setSharedInstance(std::make_shared<VXShareHandler>());
    VXShareHandler::setShareScreenFactory(
        [this](const std::shared_ptr<VXShareControllerBase>& controller,
               const std::vector<std::shared_ptr<VXExternalSocialMediaChannel>>& channels) {
          // Kept in the fixture so a test can look into it after the share button was pressed; it
          // stays null until then.
          shareScreen = std::make_shared<FakeShareScreen>(controller, channels);
          return shareScreen;
        });
  }
  void TearDown() override {
    // The screen leaves the window before the references to it are dropped and before the share
    // handler is reset.
    closeWindow();
    screen.reset();
    shareScreen.reset();
    // The factory captures this fixture, so it must not outlive it.
    VXShareHandler::setShareScreenFactory(nullptr);
    VXShareHandler::setSharedInstance(nullptr);
    HistoryTest::TearDown();
  }
  void showStatistics() {
    screen = std::make_shared<VXStatisticsViewController>();
    showController(std::make_shared<platform::ui::NavigationController>(screen));
    waitForPage();
  }
  void waitForPage() {
    // Asked for anew on each call, since switching tabs changes the current page.
    auto page = screen->currentPage();
    ASSERT_TRUE(page);
    // Runs the main loop until loading ends, for 30 seconds at most, as a blocked main thread
    // would never see the page finish.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !page->isLoading(); }, 30));
    settle();
  }
  std::shared_ptr<VXStatisticsViewController> screen;
  std::shared_ptr<FakeShareScreen> shareScreen;
};

TEST_F(StatisticsScreen, OpensOnMonthAndSharesThePageWithItsType) {
  session(utc(2023, 11, 3), 3600000, 8000);
  showStatistics();
  ASSERT_EQ(screen->slidingTabs().size(), 4u);
  EXPECT_EQ(screen->slidingTabViewController()->currentIndex(), 1);
  auto page = screen->currentPage();
  EXPECT_EQ(page->statisticPeriod(), 1u);
  auto& table = *page->tableView();
  // The helper gives seven rows, but the table shows six: the count of activities goes into the
  // header.
  ASSERT_EQ(table.numberOfRowsInSection(0), 6);
  // Every row but the last is inset past the icon column.
  EXPECT_EQ(
      table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0))->separatorInset().left,
      85);
  EXPECT_EQ(
      table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(5, 0))->separatorInset().left, 0);
  // Moving off the opening tab shows that sharing takes the type of the page on screen, 2, and not
  // the first one's 1.
  screen->slidingTabViewController()->switchToSlidingTabWithIndex(2, false);
  settle();
  waitForPage();
  screen->shareButton()->sendAction();
  settle();
  ASSERT_TRUE(shareScreen);
  auto parameter = shareScreen->controller->shareParameter();
  ASSERT_TRUE(parameter);
  EXPECT_EQ(parameter->get(share_parameter::statisticType), 2u);
  ASSERT_EQ(parameter->images.size(), 1u);
  EXPECT_EQ(parameter->images[0]->size().width, 375);
  EXPECT_EQ(parameter->images[0]->size().height, 52 * 7) << "cut to the table's content";
  // A period without a type of its own falls back to 0.
  EXPECT_EQ(VXStatisticsViewController::statisticTypeForPeriod(9), 0u);
}

TEST_F(StatisticsScreen, AllIsOneColumnAndNewValuesReloadThePage) {
  session(utc(2023, 11, 3), 3600000, 8000);
  showStatistics();
  screen->slidingTabViewController()->switchToSlidingTabWithIndex(3, false);
  settle();
  waitForPage();
  auto page = screen->currentPage();
  auto& table = *page->tableView();
  // The page is asked directly for the header, as the table would ask it.
  auto header = std::dynamic_pointer_cast<VXStatisticTableHeaderView>(
      page->tableViewViewForHeaderInSection(table, 0));
  ASSERT_TRUE(header);
  // Everything has no earlier period to compare with, so the header uses one column and the cells
  // leave their second value empty.
  EXPECT_TRUE(header->oneColumnOnly());
  EXPECT_EQ(header->firstColumnPeriodLabel.lock()->text(), "All");
  EXPECT_EQ(header->firstColumnActivitiesLabel.lock()->text(), "1 Activity");
  EXPECT_EQ(header->firstColumnActivitiesLabelWidth(), 198);
  auto cell = std::dynamic_pointer_cast<VXStatisticTableViewCell>(
      table.cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->firstColumnValueLabel.lock()->text(), "8.0 km");
  EXPECT_EQ(cell->secondColumnValueLabel.lock()->text(), "");
  // Stored before the post, because the reload that the post starts has to find it.
  session(utc(2023, 11, 4), 3600000, 2000);
  platform::NotificationCenter::defaultCenter().post(kNotifyStatisticsHelperNewValuesAvailable);
  // Checked without running the loop: the page must be loading as soon as the post returns, or
  // waitForPage would end at once on the old rows.
  EXPECT_TRUE(page->isLoading());
  waitForPage();
  // The last item is the count, which goes from 1 to 2.
  EXPECT_EQ(page->statisticItems().back()->currentValue.value_or(""), "2");
}

}  // namespace
}  // namespace kv::test
