#include "src/screens/analysis/vx_graph_chart_hint.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "tests/src/screens/analysis/analysis_fixture.h"

namespace kv::test {
namespace {

// A hint of its own over the graph page's chart in the detail container: the page and the tabs
// are real, the hint counts the visits of a screen nobody else reports.
class GraphChartHintTest : public AnalysisPageTest {
 protected:
  static constexpr const char* kScreen = "graph_hint_test";

  void SetUp() override {
    AnalysisPageTest::SetUp();
    AnalysisTrack track;
    track.points = 301;
    showDetail(recordedRun(track));
    page = graphPage();
    ASSERT_NE(page, nullptr);
    settleGraph(page);
    hint->attach({page, detail->slidingTabViewController(), page->views().chartContainerView,
                  page->views().chart});
    engine()->eventStore()->resetEvent(screenEvent());
  }
  void TearDown() override {
    engine()->clearRuleGroup(kScreen);
    AnalysisPageTest::TearDown();
  }
  static std::shared_ptr<VXRuleEngine> engine() { return VXRuleEngine::defaultEngine(); }
  static std::string screenEvent() { return VXRuleEngine::eventIdentifierForScreen(kScreen); }
  bool slidingEnabled() const {
    const auto& pages = detail->slidingTabViewController()->pageViewController();
    const auto& recognizers = pages->gestureRecognizers();
    return !recognizers.empty() && recognizers.front()->isEnabled();
  }

  std::shared_ptr<VXSessionDetailGraphViewController> page;
  std::shared_ptr<VXGraphChartHint> hint = std::make_shared<VXGraphChartHint>(kScreen);
};

// The second visit shows the hint on the chart and holds the tabs still until it has gone.
TEST_F(GraphChartHintTest, TheSecondVisitShowsItAndTheTabsWaitForIt) {
  hint->addRule();
  const size_t gestures = page->views().chart->gestureRecognizers().size();
  engine()->reportScreen(kScreen);
  settle();
  EXPECT_EQ(hint->cling(), nullptr);
  engine()->reportScreen(kScreen);
  settle();
  ASSERT_NE(hint->cling(), nullptr);
  EXPECT_GT(page->views().chart->gestureRecognizers().size(), gestures);
  EXPECT_FALSE(slidingEnabled());
  hint->cling()->stopCling();
  settle();
  EXPECT_EQ(hint->cling(), nullptr);
  EXPECT_EQ(page->views().chart->gestureRecognizers().size(), gestures);
  EXPECT_TRUE(slidingEnabled());
}

// Another tab showing when the hint is due: no hint, and the visits are counted from zero.
TEST_F(GraphChartHintTest, AnotherTabShowingStartsTheCountAgain) {
  engine()->reportScreen(kScreen);
  settle();
  ASSERT_NE(engine()->eventStore()->eventForIdentifier(screenEvent()), nullptr);
  detail->slidingTabViewController()->setCurrentIndex(1);
  settle();
  hint->show();
  settle();
  EXPECT_EQ(hint->cling(), nullptr);
  EXPECT_TRUE(slidingEnabled());
  auto event = engine()->eventStore()->eventForIdentifier(screenEvent());
  EXPECT_TRUE(!event || event->hitCount() == 0);
}

}  // namespace
}  // namespace kv::test
