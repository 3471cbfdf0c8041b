#include "src/screens/analysis/vx_heart_rate_value_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/charts/vx_chart.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "tests/src/screens/analysis/analysis_fixture.h"

using platform::graphics::Rect;

namespace kv::test {
namespace {

// The box alone over a bare curve in a bare host, for a session of 50:00 whose rates the test
// sets: no detail container, no traces.
class HeartRateValueBoxTest : public AnalysisPageTest {
 protected:
  void SetUp() override {
    AnalysisPageTest::SetUp();
    host = std::make_shared<platform::ui::View>(Rect(0, 0, 375, 667));
    host->addSubview(box.make(Rect(0, 300, 375, 70)));
    chart = VXChart::chartWithFrame(Rect(0, 390, 375, 220));
    host->addSubview(chart);
    box.attach(chart, host);
    box.style();
    box.localize();
    session = storedSession(1400000000999);
    session->setDuration(50 * 60 * 1000);
    box.setSession(session);
  }
  void setRates(float average, std::int32_t maximum) {
    auto info = session->heartRateInfo();
    info->setAvgHeartRate(average);
    info->setMaxHeartRate(maximum);
  }
  std::string left() const { return box.left().value->text(); }
  std::string right() const { return box.right().value->text(); }

  std::shared_ptr<platform::ui::View> host;
  std::shared_ptr<VXChart> chart;
  std::shared_ptr<VXDatabaseSession> session;
  VXHeartRateValueBox box;
};

// At rest the box shows the session's average and maximum, a dash for a rate never measured.
TEST_F(HeartRateValueBoxTest, ShowsAverageAndMaximumAtRest) {
  EXPECT_EQ(box.left().title->text(), "AVG");
  EXPECT_EQ(box.right().title->text(), "MAX");
  struct Case {
    float average;
    std::int32_t maximum;
    const char *left, *right;
  };
  for (const auto& c : {Case{151.4f, 178, "151 bpm", "178 bpm"}, Case{140, 0, "140 bpm", "--"},
                        Case{0, 0, "--", "--"}}) {
    SCOPED_TRACE(c.left);
    setRates(c.average, c.maximum);
    box.showValues(false);
    EXPECT_EQ(left(), c.left);
    EXPECT_EQ(right(), c.right);
  }
}

// A finger on the curve: the triangle hangs from the box's lower edge, the values move over
// their titles and read the time and the rate under the finger; lifting it brings back the
// average and maximum.
TEST_F(HeartRateValueBoxTest, TheFingerReadsTimeAndRateUntilLifted) {
  setRates(151, 178);
  box.showValues(false);
  // Before the curve has a width no time can be read.
  box.fingerAt(100, VXChartSpotPointer::kFingerDown);
  EXPECT_EQ(left(), "00:00");
  EXPECT_EQ(box.currentDuration(), std::nullopt);
  box.fingerAt(100, VXChartSpotPointer::kFingerUp);

  chart->setModel(std::make_shared<VXChartModel>());
  host->layoutIfNeeded();
  const float total = static_cast<float>(chart->totalWidth());
  ASSERT_GT(total, 0);
  box.setCurrentRate(152.0);
  box.fingerAt(total / 2, VXChartSpotPointer::kFingerDown);
  ASSERT_NE(box.triangle(), nullptr);
  EXPECT_EQ(box.triangle()->frame(), Rect(total / 2 - 14, 370, 28, 18));
  EXPECT_EQ(box.triangle()->superlayer(), host->layer().get());
  EXPECT_EQ(box.triangle()->fillColor(), box.view()->backgroundColor());
  EXPECT_EQ(left(), "25:00");
  EXPECT_EQ(right(), "152 bpm");
  for (const auto* half : {&box.left(), &box.right()}) {
    EXPECT_EQ(half->title->alpha(), 0);
    EXPECT_EQ(half->valueSpace->constant(), -half->title->intrinsicContentSize().width);
  }

  box.setCurrentRate(std::nullopt);
  box.fingerAt(total * 3 / 4, VXChartSpotPointer::kFingerMoved);
  EXPECT_EQ(left(), "37:30");
  EXPECT_EQ(right(), "--");

  box.fingerAt(0, VXChartSpotPointer::kFingerUp);
  EXPECT_EQ(box.triangle(), nullptr);
  EXPECT_EQ(left(), "151 bpm");
  EXPECT_EQ(right(), "178 bpm");
  for (const auto* half : {&box.left(), &box.right()}) {
    EXPECT_EQ(half->title->alpha(), 1);
    EXPECT_EQ(half->valueSpace->constant(), 0);
  }
}

}  // namespace
}  // namespace kv::test
