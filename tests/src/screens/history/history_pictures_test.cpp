/*
 * Compares rendered screens with stored pictures, with the whole set run once in English and once
 * in German. A test seeds sessions where it needs them, shows a screen, brings it into the state
 * wanted, and then matches it against a picture whose name carries the language's suffix. The
 * seeded dates and values are part of the pictures, so changing a session changes what they have
 * to show.
 */
#include "src/screens/history/vx_history_pull_to_refresh_view.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/screens/history/vx_manual_activity_view_controller.h"
#include "src/screens/history/vx_statistics_view_controller.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

// Pictures at scale 2 in English and German (tests/data/history/).
class HistoryPictures : public HistoryTest, public ::testing::WithParamInterface<HistoryLanguage> {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    useLanguage(GetParam());
    // The user has found manual entry before: no hint over the pictures.
    VXRuleEngine::defaultEngine()->reportEvent(kHistoryManualSessionButtonEvent);
  }
  // Runs, rides and a manual entry over two years; the clock stands at 14 November 2023.
  void seedSessions() {
    auto a = session(utc(2023, 11, 14, 18, 30), 2712000, 8240);
    a->additionInfo()->setWeather(1);
    ASSERT_TRUE(a->save());
    // 12 November 2023 is a Sunday. Where weeks start on Monday it shares a week with the 6th,
    // where they start on Sunday with the 14th, so the week list can group differently by
    // language.
    session(utc(2023, 11, 12, 9), 5430000, 42195);
    auto manual = session(utc(2023, 11, 6, 7), 3600000, 0, 23);
    manual->setManuallyEntered(true);
    manual->setCalories(540);
    ASSERT_TRUE(manual->save());
    session(utc(2023, 10, 28, 16), 1800000, 5010, 3);
    session(utc(2023, 10, 3, 6), 3905000, 10020);
    session(utc(2023, 2, 12, 10), 7260000, 61300, 3);
    session(utc(2022, 12, 30, 11), 1500000, 4020);
  }
  std::string name(const std::string& base) const { return base + suffix(GetParam()); }
};

TEST_P(HistoryPictures, ListPerFilter) {
  seedSessions();
  struct Filter {
    std::int64_t type;
    const char* name;
  };
  for (const auto& f : {Filter{4, "list_week"}, Filter{3, "list_month"}, Filter{2, "list_year"},
                        Filter{1, "list_all"}}) {
    SCOPED_TRACE(f.name);
    // The screen is opened anew for each filter, after the setting is stored, so no picture
    // depends on the one before.
    VXSettings::settings()->set(settings::currentHistoryViewFilterType, f.type);
    showHistory();
    EXPECT_TRUE(matches(name(f.name)));
    closeWindow();
  }
}

TEST_P(HistoryPictures, FilterSegmentAndSumsPage) {
  seedSessions();
  showHistory();
  history->filterToolBar();
  settle();
  auto& sums = *history->sectionStatisticsView();
  // A page is 375 wide, so this offset turns to the fifth page of the sums.
  sums.scrollView()->setContentOffset({375 * 4, 0});
  settle();
  EXPECT_TRUE(matches(name("list_filter_sums")));
}

TEST_P(HistoryPictures, Empty) {
  showHistory();
  EXPECT_TRUE(matches(name("empty")));
}

TEST_P(HistoryPictures, PullToRefresh) {
  seedSessions();
  showHistory();
  auto& table = *history->historyList();
  // The first 157 points match the list's top inset, where it rests; the further 75 are the pull.
  table.setContentOffset({0, -157 - 75});
  settle();
  EXPECT_TRUE(matches(name("pull_to_refresh")));
}

TEST_P(HistoryPictures, ManualEntryWithPickerAndChooser) {
  auto entry = VXManualActivityViewController::create();
  auto nav = std::make_shared<platform::ui::NavigationController>(entry);
  auto cancel =
      platform::ui::barButtonItemWithSystemItem(platform::ui::BarButtonSystemItem::Cancel);
  cancel->title = GetParam() == HistoryLanguage::German ? "Abbrechen" : "Cancel";
  entry->navigationItem()->setLeftBarButtonItem(cancel);
  showController(nav);
  EXPECT_TRUE(matches(name("manual_entry")));
  entry->sportTypeViewClicked();
  settle();
  EXPECT_TRUE(matches(name("manual_entry_chooser")));
}

TEST_P(HistoryPictures, StatisticsTabs) {
  seedSessions();
  auto screen = std::make_shared<VXStatisticsViewController>();
  showController(std::make_shared<platform::ui::NavigationController>(screen));
  // Asks for the current page on each call, because it changes with the tab, and waits until that
  // page has loaded before a picture is taken.
  auto waitForPage = [&] {
    auto page = screen->currentPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !page->isLoading(); }, 30));
    settle();
  };
  waitForPage();
  EXPECT_EQ(screen->slidingTabViewController()->currentIndex(), 1) << "opens on Month";
  EXPECT_TRUE(matches(name("statistics_month")));
  // Switches without animation and settles first, so that waitForPage finds the new tab's page and
  // not the month's.
  screen->slidingTabViewController()->switchToSlidingTabWithIndex(3, false);
  settle();
  waitForPage();
  EXPECT_TRUE(matches(name("statistics_all")));
}

INSTANTIATE_TEST_SUITE_P(Languages,
                         HistoryPictures,
                         ::testing::Values(HistoryLanguage::English, HistoryLanguage::German),
                         [](const auto& info) {
                           // Names the runs by language, so a failure reads German or English and
                           // not an index.
                           return info.param == HistoryLanguage::German ? "German" : "English";
                         });

}  // namespace
}  // namespace kv::test
