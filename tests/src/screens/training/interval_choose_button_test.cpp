/*
 * Checks where the choose button sits above the bottom bars, how it leaves the screen while
 * editing, and that a tap reaches the callback given to install(). The button is installed on a
 * plain root view, and place() moves it and adjusts the table's insets together.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/button.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/lists/table_view.h"
#include "src/screens/training/vx_interval_choose_button.h"
#include "tests/src/screens/training/training_fixture.h"

namespace kv::test {
namespace {

// The button on a bare root with a table, without the editor screen.
class IntervalChooseButtonTest : public TrainingScreenTest {
 protected:
  // The callback only counts, so a test can tell one tap from none or several.
  void SetUp() override {
    TrainingScreenTest::SetUp();
    root->addSubview(table);
    choose.install(*root, [this] { ++taps; });
    choose.style();
    choose.localize();
  }

  std::shared_ptr<platform::ui::View> root =
      std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 375, 667));
  std::shared_ptr<platform::ui::TableView> table =
      std::make_shared<platform::ui::TableView>(platform::graphics::Rect(0, 0, 375, 667));
  VXIntervalChooseButton choose;
  int taps = 0;
};

TEST_F(IntervalChooseButtonTest, SitsOnTheBarsAndGoesBelowTheScreenWhileEditing) {
  // The constant is the distance from the root's bottom edge up to the button. While editing it is
  // -50, the button's own height, so the button lies just below the edge whatever the bars
  // measure.
  struct Case {
    bool editing;
    double bars;
    double bottom;
    double tableBottomInset;
  } cases[] = {
      {false, 49, 49, 50},
      {true, 49, -50, -25},
      {false, 0, 0, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.editing);
    choose.place(*table, c.editing, c.bars);
    EXPECT_EQ(choose.bottomConstraint()->constant(), c.bottom);
    EXPECT_EQ(table->contentInset().top, -21);
    EXPECT_EQ(table->contentInset().bottom, c.tableBottomInset);
  }
  choose.followBottomBars(83);
  // A changed constraint reaches the frame only through layout, so this has to run before the
  // frame is read.
  root->layoutIfNeeded();
  EXPECT_EQ(choose.button()->frame(), platform::graphics::Rect(0, 667 - 83 - 50, 375, 50));
}

TEST_F(IntervalChooseButtonTest, ATapSelectsAndTheTitleIsTheUsersLanguage) {
  EXPECT_EQ(choose.button()->titleForState(platform::ui::kControlStateNormal),
            "Select this training");
  choose.button()->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace kv::test
