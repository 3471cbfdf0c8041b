#include "src/screens/analysis/vx_session_detail_graph_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "src/uikit/views/vx_layout_helpers.h"

using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace kv::test {
namespace {

// The page's moving parts alone: a 667 high page with the tab bar's place, the value box, the
// chart card and the table container pinned to the bottom.
class GraphLayoutTest : public ::testing::Test {
 protected:
  using Layout = VXSessionDetailGraphLayout;

  void SetUp() override {
    page = std::make_shared<View>(Rect(0, 0, 375, 667));
    auto placeholder = add();
    auto box = add();
    auto card = add();
    auto container = add();
    auto header = std::make_shared<View>();
    header->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(header);
    auto chart = std::make_shared<View>(Rect(0, 1, 375, Layout::kChartCardHeight - 2));
    card->addSubview(chart);
    Layout::Parts parts{page,
                        card,
                        chart,
                        vxFixed(placeholder.get(), LayoutAttribute::Height, 0),
                        vxPin(box.get(), LayoutAttribute::Top, placeholder.get(),
                              LayoutAttribute::Bottom, Layout::kThreeValuesTop),
                        vxPin(card.get(), LayoutAttribute::Top, placeholder.get(),
                              LayoutAttribute::Bottom, Layout::kChartCardTop),
                        vxFixed(header.get(), LayoutAttribute::Height, Layout::kTableHeaderHeight),
                        vxFixed(container.get(), LayoutAttribute::Height, 300)};
    std::vector<platform::ui::LayoutConstraintPtr> c{
        parts.tabBarPlaceholderHeight,
        parts.threeValuesTop,
        parts.chartCardTop,
        parts.tableHeaderHeight,
        parts.tableContainerHeight,
        vxPin(placeholder.get(), LayoutAttribute::Top, page.get(), LayoutAttribute::Top),
        vxFixed(box.get(), LayoutAttribute::Height, 109),
        vxFixed(card.get(), LayoutAttribute::Height, Layout::kChartCardHeight),
        vxPin(container.get(), LayoutAttribute::Bottom, page.get(), LayoutAttribute::Bottom)};
    platform::ui::addConstraints(*page, c);
    layout->attach(parts);
    page->layoutIfNeeded();
  }
  void TearDown() override { platform::ui::Screen::mainScreen().setSize({375, 667}); }

  std::shared_ptr<View> add() {
    auto view = std::make_shared<View>();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    page->addSubview(view);
    return view;
  }
  double boxTop() const { return layout->parts().threeValuesTop->constant(); }
  double cardTop() const { return layout->parts().chartCardTop->constant(); }
  // Runs what falls due, the clock moved on to each deadline, until the page rests.
  void settle() {
    auto& loop = platform::RunLoop::main();
    const double limit = clock->monotonic() + 10;
    loop.runUntilIdle();
    for (double next = loop.nextDeadline(); std::isfinite(next) && next <= limit;
         next = loop.nextDeadline()) {
      clock.advance(std::max(0.0, next - clock->monotonic()));
      loop.runUntilIdle();
    }
  }
  // The header's pan moves `up` points upwards (negative: downwards) and lets go.
  void drag(double up, std::function<void(unsigned)> moved) {
    platform::ui::PanGestureRecognizer pan;
    for (auto state : {platform::ui::GestureRecognizerState::Began,
                       platform::ui::GestureRecognizerState::Changed,
                       platform::ui::GestureRecognizerState::Ended}) {
      pan.setState(state);
      pan.setTranslation({0, state == platform::ui::GestureRecognizerState::Began ? 0 : -up},
                         page.get());
      layout->drag(pan, *page, moved);
    }
  }

  platform::ScopedVirtualClock clock;
  std::shared_ptr<View> page;
  std::shared_ptr<Layout> layout = std::make_shared<Layout>();
};

// The container's height for each state, measured below a 44 high tab bar.
TEST_F(GraphLayoutTest, TheTableTakesItsStatesHeight) {
  layout->setTabBarHeight(44);
  page->layoutIfNeeded();
  struct Case {
    unsigned state;
    double height;
  };
  for (const auto& c :
       {Case{VXPaceTableStateNormal, 667 - 44 - 127 - 200 - 8},
        Case{VXPaceTableStateFullSize, 667 - 44 - 127}, Case{VXPaceTableStateOptions, 40}}) {
    SCOPED_TRACE(c.state);
    layout->setTableState(c.state);
    EXPECT_EQ(layout->tableState(), c.state);
    EXPECT_EQ(layout->tableHeight(), c.height);
    EXPECT_EQ(layout->heightForState(c.state), c.height);
  }
  // A layout pass puts back a height that strayed from the state's.
  layout->parts().tableContainerHeight->setConstant(123);
  layout->keepTableHeight();
  EXPECT_EQ(layout->tableHeight(), 40);
}

// Before the table was ever moved it starts over the split choice; a short screen raises the
// value box and the chart to make room, and closing puts everything back.
TEST_F(GraphLayoutTest, AShortScreenRaisesTheChartWhileTheSplitChoiceShows) {
  struct Case {
    double screenHeight;
    double raised;
  };
  for (const auto& c : {Case{667, 0}, Case{480, Layout::kShortScreenShift}}) {
    SCOPED_TRACE(c.screenHeight);
    platform::ui::Screen::mainScreen().setSize({320, c.screenHeight});
    layout->prepare(true);
    EXPECT_EQ(layout->tableState(), VXPaceTableStateOptions);
    EXPECT_EQ(layout->tableHeight(), 40);
    EXPECT_EQ(boxTop(), Layout::kThreeValuesTop - c.raised);
    EXPECT_EQ(cardTop(), Layout::kChartCardTop - c.raised);
    bool closed = false;
    layout->close([&](bool) { closed = true; });
    settle();
    EXPECT_TRUE(closed);
    EXPECT_EQ(layout->tableState(), VXPaceTableStateNormal);
    EXPECT_EQ(boxTop(), Layout::kThreeValuesTop);
    EXPECT_EQ(cardTop(), Layout::kChartCardTop);
  }
}

TEST_F(GraphLayoutTest, ClosingATableInPlaceIsDoneAtOnce) {
  layout->prepare(false);
  bool closed = false;
  layout->close([&](bool) { closed = true; });
  EXPECT_TRUE(closed);
  EXPECT_EQ(layout->tableState(), VXPaceTableStateNormal);
}

// On a short screen a drag down to the split choice raises the chart once the table rests, and
// a drag back up lowers it; a drag ending where it began moves nothing and tells nobody.
TEST_F(GraphLayoutTest, DragsSnapAndMoveTheChartOnAShortScreen) {
  platform::ui::Screen::mainScreen().setSize({320, 480});
  layout->prepare(false);
  std::vector<unsigned> moves;
  auto moved = [&](unsigned state) { moves.push_back(state); };
  const double normal = layout->tableHeight();
  // Nothing moved: nobody is told.
  drag(0, moved);
  settle();
  EXPECT_EQ(layout->tableState(), VXPaceTableStateNormal);
  EXPECT_TRUE(moves.empty());
  drag(-(normal - 100), moved);
  EXPECT_EQ(layout->tableState(), VXPaceTableStateOptions);
  EXPECT_EQ(layout->tableHeight(), 40);
  settle();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(boxTop(), Layout::kThreeValuesTop - Layout::kShortScreenShift);
  EXPECT_EQ(cardTop(), Layout::kChartCardTop - Layout::kShortScreenShift);
  drag(150, moved);
  EXPECT_EQ(layout->tableState(), VXPaceTableStateNormal);
  settle();
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(boxTop(), Layout::kThreeValuesTop);
  EXPECT_EQ(cardTop(), Layout::kChartCardTop);
  EXPECT_EQ(layout->tableHeight(), layout->heightForState(VXPaceTableStateNormal));
  EXPECT_EQ(moves, (std::vector<unsigned>{VXPaceTableStateOptions, VXPaceTableStateNormal}));
}

}  // namespace
}  // namespace kv::test
