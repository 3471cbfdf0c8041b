#include "src/screens/analysis/vx_graph_value_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_bar.h"
#include "src/charts/vx_chart.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/screens/analysis/vx_graph_chart_source.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "tests/src/screens/analysis/analysis_fixture.h"
#include "tests/support/notification_names.h"

using platform::graphics::Rect;

namespace kv::test {
namespace {

// The value box on a bare page over a bare chart, reading a chart source whose values under the
// finger the test sets: no detail container, no splits, no traces loaded.
class GraphValueBoxTest : public AnalysisPageTest {
 protected:
  void SetUp() override {
    AnalysisPageTest::SetUp();
    VXRegisterPaceTableNibs();
    page = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
    box = std::make_shared<VXThreeValueView>(Rect(0, 10, 375, 109));
    box->loadContents();
    page->addSubview(box);
    chart = VXChart::chartWithFrame(Rect(0, 128, 375, 198));
    page->addSubview(chart);
    source.setFormatters({std::make_shared<VXPaceFormatter>(0, true),
                          std::make_shared<VXElevationFormatter>(0, true, true),
                          std::make_shared<VXHeartrateFormatter>(0, true, true)});
    chart->setModel(source.makeModel(0.3f));
    page->layoutIfNeeded();
    bar->setItems({std::make_shared<platform::ui::NavigationItem>("Run")});
    values.attach({box, chart, page, &source});
  }
  std::string title() const { return bar->topItem()->title; }

  std::shared_ptr<platform::ui::View> page;
  std::shared_ptr<VXThreeValueView> box;
  std::shared_ptr<VXChart> chart;
  VXGraphChartSource source;
  std::shared_ptr<platform::ui::NavigationBar> bar =
      std::make_shared<platform::ui::NavigationBar>();
  VXGraphValueBox values;
};

// A finger held on the chart: the box reads the values under it, a triangle hangs from the
// box's lower edge over the spot, and the bar's title names the spot; lifting the finger brings
// back the averages and the title.
TEST_F(GraphValueBoxTest, TheFingerReadsOutItsSpotUntilLifted) {
  AnalysisTrack track;
  track.points = 551;  // 5,500 m in 27:30
  values.setSession(recordedRun(track), true);
  values.showValues(false);
  EXPECT_EQ(box->firstValueInfoLabel->text(), "Avg. Pace");
  EXPECT_EQ(box->thirdValueLabel->text(), "--");
  std::vector<std::string> posted;
  auto tokens = recordNotificationNames(posted, {kNotifySessionDetailGraphScolledOver});

  source.setCurrentValue(kVXChartContentPace, 0.3);
  source.setCurrentValue(kVXChartContentElevation, 212.4);
  const float total = static_cast<float>(chart->totalWidth());
  ASSERT_GT(total, 0);
  values.fingerAt(total / 2, 0, VXGraphValueBox::kFingerDown, VXSplitBaseDistance, bar.get());
  ASSERT_NE(values.triangle(), nullptr);
  EXPECT_EQ(values.triangle()->frame(), Rect(total / 2 - 14, 10 + 109 - 1, 28, 18));
  EXPECT_EQ(values.triangle()->superlayer(), page->layer().get());
  EXPECT_EQ(box->firstValueInfoLabel->text(), "Pace");
  EXPECT_EQ(box->firstValueLabel->text(), "05:00");
  EXPECT_EQ(box->secondValueInfoLabel->text(), "Elevation (m)");
  EXPECT_EQ(box->secondValueLabel->text(), "212 m");
  EXPECT_EQ(title(), "2.8 km");
  EXPECT_EQ(posted.size(), 1u);

  // Past the visible chart nothing follows; inside it the triangle and the title do.
  const auto placed = values.triangle()->frame();
  values.fingerAt(376, 0, VXGraphValueBox::kFingerMoved, VXSplitBaseDistance, bar.get());
  EXPECT_EQ(values.triangle()->frame(), placed);
  EXPECT_EQ(title(), "2.8 km");
  // Scrolled by 100: the spot 200 into the content is 100 into the visible chart.
  values.fingerAt(200, 100, VXGraphValueBox::kFingerMoved, VXSplitBaseDistance, bar.get());
  EXPECT_EQ(values.triangle()->frame().minX(), 100 - 14);
  EXPECT_EQ(title(), "2.9 km");  // 200 of 375

  const auto triangle = values.triangle();
  values.fingerAt(10, 0, VXGraphValueBox::kFingerUp, VXSplitBaseDistance, bar.get());
  EXPECT_EQ(values.triangle(), nullptr);
  EXPECT_EQ(triangle->superlayer(), nullptr);
  EXPECT_EQ(box->firstValueInfoLabel->text(), "Avg. Pace");
  EXPECT_EQ(title(), "Run");
  EXPECT_EQ(posted.size(), 1u);
}

// The title names the spot by the split base: its distance or its time into the session.
TEST_F(GraphValueBoxTest, TheTitleNamesTheSpotByDistanceOrTime) {
  AnalysisTrack track;
  track.points = 551;
  values.setSession(recordedRun(track), true);
  const float total = static_cast<float>(chart->totalWidth());
  ASSERT_GT(total, 0);
  struct Case {
    unsigned base;
    float fraction;
    const char* title;
  };
  for (const auto& c :
       {Case{VXSplitBaseDistance, 0.5f, "2.8 km"}, Case{VXSplitBaseDistance, 1.0f, "5.5 km"},
        Case{VXSplitBaseDistance, 0.0f, "0 m"}, Case{VXSplitBaseDuration, 0.5f, "00:13:45"},
        Case{VXSplitBaseDuration, 1.0f, "00:27:30"}}) {
    SCOPED_TRACE(c.title);
    values.fingerAt(total * c.fraction, 0, VXGraphValueBox::kFingerDown, c.base, bar.get());
    EXPECT_EQ(title(), c.title);
    values.fingerAt(0, 0, VXGraphValueBox::kFingerUp, c.base, bar.get());
    EXPECT_EQ(title(), "Run");
  }
}

}  // namespace
}  // namespace kv::test
