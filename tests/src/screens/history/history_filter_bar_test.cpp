/*
 * Checks the filter bar on its own, without a history screen: first the selected segment and its
 * titles, then its position and visibility as it is toggled inside a root view. The fixture
 * supplies the English language and the clock that runs the animation.
 */
#include "src/screens/history/vx_history_filter_bar.h"

#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using HistoryFilterBarTest = HistoryTest;

TEST_F(HistoryFilterBarTest, TheStoredPeriodIsSelectedAndTitledInTheUsersLanguage) {
  VXHistoryFilterBar bar(375);
  bar.style(kHistoryFilterYear, {});
  bar.localize();
  EXPECT_EQ(bar.view()->selectedIndex(), 3) << "the segments count from 1: Week to All";
  const char* titles[] = {"Week", "Month", "Year", "All"};
  // Tags start at 1 and the array at 0, so tag 3 is compared with "Year".
  for (int tag = 1; tag <= 4; ++tag) {
    auto button = bar.view()->buttonWithTag(tag);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(platform::ui::kControlStateNormal).value_or(""),
              titles[tag - 1]);
  }
}

// The bar rises above the bottom edge and goes down again; hidden once it is down.
TEST_F(HistoryFilterBarTest, ItRisesFromTheBottomEdgeAndGoesDownAgain) {
  VXHistoryFilterBar bar(375);
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 375, 600));
  root->addSubview(bar.view());
  EXPECT_TRUE(bar.view()->isHidden());
  EXPECT_EQ(bar.frameIn(root->bounds()), platform::graphics::Rect(0, 600, 375, 44));
  bar.toggle(root);
  settle();
  EXPECT_FALSE(bar.view()->isHidden());
  // The constant is an offset from the bottom edge: 600 - 44 puts the bar's top at 556.
  EXPECT_EQ(bar.bottomConstant(), -44);
  EXPECT_EQ(bar.frameIn(root->bounds()), platform::graphics::Rect(0, 556, 375, 44));
  bar.toggle(root);
  settle();
  EXPECT_TRUE(bar.view()->isHidden());
  EXPECT_EQ(bar.frameIn(root->bounds()), platform::graphics::Rect(0, 600, 375, 44));
}

}  // namespace
}  // namespace kv::test
