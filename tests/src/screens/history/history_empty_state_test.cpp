#include "src/screens/history/vx_history_empty_state.h"

#include <gtest/gtest.h>

#include "src/uikit/controllers/vx_placeholder_screens.h"
#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using HistoryEmptyState = HistoryTest;

// The placeholder alone, in a plain screen: shown once however often it is asked for, under the
// view kept in front, and gone with its child screen when hidden.
TEST_F(HistoryEmptyState, ShowsOnePlaceholderAndTakesItAwayWithItsChild) {
  auto parent = std::make_shared<platform::ui::ViewController>();
  parent->view()->setFrame(platform::graphics::Rect(0, 0, 375, 603));
  auto filter = std::make_shared<platform::ui::View>();
  VXHistoryEmptyState empty(platform::graphics::Rect(0, 157, 375, 446));
  parent->view()->addSubview(empty.containerView());
  parent->view()->addSubview(filter);
  EXPECT_TRUE(empty.containerView()->isHidden());

  empty.show(*parent, filter.get());
  empty.show(*parent, filter.get());
  ASSERT_TRUE(empty.controller());
  EXPECT_EQ(parent->childViewControllers().size(), 1u);
  EXPECT_EQ(empty.controller()->titleText().value_or(""), "Make it happen");
  EXPECT_FALSE(empty.containerView()->isHidden());
  const auto& order = parent->view()->subviews();
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order.back(), filter) << "the filter stays in front of the placeholder";

  empty.hide(*parent);
  EXPECT_FALSE(empty.controller());
  EXPECT_TRUE(parent->childViewControllers().empty());
  EXPECT_TRUE(empty.containerView()->isHidden());
  EXPECT_TRUE(empty.containerView()->subviews().empty());
  empty.hide(*parent);
  EXPECT_TRUE(parent->childViewControllers().empty());
}

}  // namespace
}  // namespace kv::test
