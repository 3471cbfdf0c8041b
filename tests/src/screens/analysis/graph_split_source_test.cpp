#include "src/screens/analysis/vx_graph_split_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/screens/analysis/vx_analysis_rules.h"

namespace kv::test {
namespace {

// The split source alone, with no page and no store: requests made one after another are all
// answered on the main queue, only the last as the latest, and the marks are left out where
// fewer than three splits would carry them.
TEST(GraphSplitSource, OnlyTheLatestRequestCountsAndShortSessionsHideTheMarks) {
  auto source = std::make_shared<VXGraphSplitSource>();
  source->setSession("", true);
  struct Answer {
    bool latest;
    bool hideIcons;
    bool hasModel;
  };
  std::vector<Answer> answers;
  auto record = [&](const VXGraphSplitSource::Result& result, bool latest) {
    answers.push_back({latest, result.hideIcons, result.model != nullptr});
  };
  source->request(VXSplitBaseDistance, 1, false, 10000, record);
  source->request(VXSplitBaseDistance, 1, false, 1500, record);
  EXPECT_TRUE(source->isCalculating());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return answers.size() == 2; }, 30));
  EXPECT_FALSE(source->isCalculating());
  EXPECT_FALSE(answers[0].latest);
  EXPECT_FALSE(answers[0].hideIcons) << "ten splits of a kilometre";
  EXPECT_TRUE(answers[1].latest);
  EXPECT_TRUE(answers[1].hideIcons) << "two splits";
  EXPECT_FALSE(answers[0].hasModel || answers[1].hasModel) << "no traces read, no splits";
}

}  // namespace
}  // namespace kv::test
