#include "src/screens/analysis/vx_chart_spot_pointer.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/view.h"
#include "src/charts/vx_chart.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace kv::test {
namespace {

// A box at y 10, 109 high, over a chart in a bare host view: the graph page hangs the triangle
// over the box's bottom line, the heart-rate page from the box's edge and beside a card's margin.
class ChartSpotPointerTest : public ::testing::Test {
 protected:
  void build(double chartLeft) {
    host = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
    box = std::make_shared<platform::ui::View>(Rect(0, 10, 375, 109));
    host->addSubview(box);
    line = std::make_shared<VXHairlineView>(Rect(0, 108, 375, 1));
    line->setHairlineColor(Color::redColor());
    box->addSubview(line);
    chart = VXChart::chartWithFrame(Rect(chartLeft, 128, 300, 198));
    host->addSubview(chart);
    pointer.attach({box, chart, host, line});
  }

  std::shared_ptr<platform::ui::View> host, box;
  std::shared_ptr<VXHairlineView> line;
  std::shared_ptr<VXChart> chart;
  VXChartSpotPointer pointer;
};

// The triangle's tip stands over the spot on screen, its top on the box's lower edge less what
// it covers of the box's line; it takes the box's colour and the line's.
TEST_F(ChartSpotPointerTest, HangsFromTheBoxOverTheSpot) {
  struct Case {
    const char* what;
    double chartLeft;
    float x, offset;
    double overlap;
    Rect frame;
  };
  for (const auto& c : {
           Case{"over the box's line", 0, 150, 0, 1, Rect(136, 118, 28, 18)},
           Case{"from the box's edge", 0, 150, 0, 0, Rect(136, 119, 28, 18)},
           Case{"chart inset in its card", 16, 150, 0, 0, Rect(152, 119, 28, 18)},
           Case{"scrolled content", 0, 250, 100, 1, Rect(136, 118, 28, 18)},
       }) {
    SCOPED_TRACE(c.what);
    build(c.chartLeft);
    pointer.fingerDown(c.x, c.offset, Color::whiteColor(), c.overlap);
    const auto triangle = pointer.triangle();
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->frame(), c.frame);
    EXPECT_EQ(triangle->superlayer(), host->layer().get());
    EXPECT_EQ(triangle->fillColor(), Color::whiteColor());
    EXPECT_EQ(triangle->strokeColor(), Color::redColor());
    EXPECT_DOUBLE_EQ(triangle->strokeStart(), 0.3803985);
    pointer.fingerUp();
    EXPECT_EQ(pointer.triangle(), nullptr);
    EXPECT_EQ(triangle->superlayer(), nullptr);
  }
}

// The triangle follows the finger over the visible chart only, and only while the finger is down.
TEST_F(ChartSpotPointerTest, FollowsTheFingerOverTheVisibleChart) {
  build(16);
  EXPECT_FALSE(pointer.fingerMoved(100, 0));
  pointer.fingerDown(100, 0, Color::whiteColor(), 0);
  struct Case {
    float x, offset;
    bool moves;
    double left;  // where the triangle stands afterwards
  };
  for (const auto& c : {Case{200, 0, true, 202}, Case{-1, 0, false, 202}, Case{301, 0, false, 202},
                        Case{300, 0, true, 302}, Case{400, 100, true, 302},
                        Case{401, 100, false, 302}, Case{0, 0, true, 2}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(pointer.fingerMoved(c.x, c.offset), c.moves);
    EXPECT_EQ(pointer.triangle()->frame(), Rect(c.left, 119, 28, 18));
  }
  pointer.fingerUp();
  EXPECT_FALSE(pointer.fingerMoved(100, 0));
}

// The spot's share of the whole chart needs a chart with a width.
TEST_F(ChartSpotPointerTest, ReadsTheSpotsShareOfTheWholeChart) {
  build(0);
  EXPECT_EQ(pointer.share(100), std::nullopt);
  chart->setModel(std::make_shared<VXChartModel>());
  host->layoutIfNeeded();
  const int total = chart->totalWidth();
  ASSERT_GT(total, 0);
  EXPECT_DOUBLE_EQ(*pointer.share(0), 0);
  EXPECT_DOUBLE_EQ(*pointer.share(static_cast<float>(total) / 4), 0.25);
  EXPECT_DOUBLE_EQ(*pointer.share(static_cast<float>(total)), 1);
}

}  // namespace
}  // namespace kv::test
