/*
 * Checks what the chart bands show for splits entered by hand, with no page to calculate them. The
 * fixture ties one bands object to a stored session and a bare chart and hands it two mark images;
 * the tests then pass a model, base, size and mark switch through setSplits and read the bands
 * back by index. The session's totals match those of the last split, 2500 m and 630000 ms, and the
 * expected counts and lengths depend on that.
 */
#include "src/screens/analysis/vx_graph_chart_bands.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "src/charts/vx_chart.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/metrics/splits/vx_split_item.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "tests/src/screens/analysis/analysis_fixture.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace kv::test {
namespace {

// Distance and time are running totals from the start of the run, not the length of one split:
// 1000 then 2000 metres, 240000 then 500000 ms.
struct BandSplit {
  float metres;
  std::int32_t ms;
  bool fastest = false;
  bool slowest = false;
};

// The flags are copied as given and nothing here compares the splits, so the caller decides which
// one counts as fastest or slowest.
std::shared_ptr<VXSplitCalculatorModel> splitModel(const std::vector<BandSplit>& splits) {
  auto model = std::make_shared<VXSplitCalculatorModel>(0, 1000);
  for (const auto& s : splits) {
    auto item = std::make_shared<VXSplitItem>();
    item->overallDistance = s.metres;
    item->overallDuration = s.ms;
    item->isFastestSplit = s.fastest;
    item->isSlowestSplit = s.slowest;
    model->addSplitItem(item);
  }
  return model;
}

// The bands alone over a bare chart, for a stored 2.5 km run of 10:30 and splits given by hand.
class GraphChartBandsTest : public AnalysisPageTest {
 protected:
  void SetUp() override {
    AnalysisPageTest::SetUp();
    auto session = storedSession(1400000000999);
    session->setDistance(2500);
    session->setDuration(630000);
    bands->attach(session, chart, true);
    bands->setMarks(fastest, slowest);
  }

  std::shared_ptr<VXChart> chart = VXChart::chartWithFrame(Rect(0, 0, 375, 198));
  std::shared_ptr<VXGraphChartBands> bands = std::make_shared<VXGraphChartBands>();
  VXImagePtr fastest = imageNamed("ic_rabbit", Color::redColor());
  VXImagePtr slowest = imageNamed("ic_turtle", Color::redColor());
};

// Each band names where its split ends; a last split shorter than the size stays unnamed. The
// fastest and slowest carry their marks unless the splits are too few to compare.
TEST_F(GraphChartBandsTest, BandsNameTheirEndAndMarkTheFastestAndSlowest) {
  const auto model =
      splitModel({{1000, 240000, true}, {2000, 500000, false, true}, {2500, 630000}});
  struct Case {
    unsigned base;
    unsigned size;
    bool hideMarks;
    float count;
    double length;
    std::vector<std::string> labels;
  };
  // The count is the total over the split size and keeps its fraction: 2500 / 1000 m is 2.5, and
  // 630000 / 300000 ms is 2.1. Duration labels are hours and minutes with the seconds dropped, so
  // a split ending at 500000 ms (8 min 20 s) reads 00:08.
  const Case cases[] = {
      {VXSplitBaseDistance, 1, false, 2.5f, 2500, {"1", "2", ""}},
      {VXSplitBaseDistance, 1, true, 2.5f, 2500, {"1", "2", ""}},
      {VXSplitBaseDuration, 5, false, 2.1f, 630000, {"00:04", "00:08", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.base * 10 + c.hideMarks);
    bands->setSplits({model, c.base, c.size, c.hideMarks});
    EXPECT_FLOAT_EQ(bands->numberOfSegments(), c.count);
    EXPECT_EQ(bands->maxPosition(), std::optional<std::optional<double>>(c.length));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(bands->segmentForIndex(i)->labelText(), c.labels[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(bands->segmentForIndex(0)->iconImage(), c.hideMarks ? nullptr : fastest);
    EXPECT_EQ(bands->segmentForIndex(1)->iconImage(), c.hideMarks ? nullptr : slowest);
    EXPECT_EQ(bands->segmentForIndex(2)->iconImage(), nullptr);
    if (c.base == VXSplitBaseDuration) {
      EXPECT_EQ(bands->segmentForIndex(0)->labelFontSize(), 9);
    }
  }
}

// Outside the splits, or before any came, a band is plain.
TEST_F(GraphChartBandsTest, NoSplitGivesAPlainBand) {
  for (const auto& model : {std::shared_ptr<VXSplitCalculatorModel>(), splitModel({{1000, 1}})}) {
    bands->setSplits({model, VXSplitBaseDistance, 1, false});
    // With a single split only index 0 exists, so 1 is the first index past the end.
    for (int index : {-1, 1, 99}) {
      auto band = bands->segmentForIndex(index);
      EXPECT_EQ(band->labelText(), "");
      EXPECT_EQ(band->iconImage(), nullptr);
    }
  }
}

}  // namespace
}  // namespace kv::test
