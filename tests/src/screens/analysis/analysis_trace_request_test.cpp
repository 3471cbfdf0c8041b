#include "src/screens/analysis/vx_analysis_trace_request.h"

#include <gtest/gtest.h>

#include <vector>

#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "tests/src/screens/analysis/analysis_fixture.h"

namespace kv::test {
namespace {

using AnalysisTraceRequestTest = AnalysisPageTest;

// Two pages asking for one session's traces are each told once when the shared loader is done;
// without a session or a loader pool nothing starts and nobody is told.
TEST_F(AnalysisTraceRequestTest, EachRequesterIsToldOnceWhenTheTracesAreIn) {
  auto session = recordedRun(AnalysisTrack{});
  std::vector<bool> first, second;
  VXAnalysisTraceRequest graph, heartRate;
  ASSERT_TRUE(graph.start(session, [&](bool failed) { first.push_back(failed); }));
  ASSERT_TRUE(heartRate.start(session, [&](bool failed) { second.push_back(failed); }));
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return !first.empty() && !second.empty(); }, 30));
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_EQ(second, std::vector<bool>{false});

  bool told = false;
  VXAnalysisTraceRequest none;
  EXPECT_FALSE(none.start(nullptr, [&](bool) { told = true; }));
  VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
  EXPECT_FALSE(none.start(session, [&](bool) { told = true; }));
  EXPECT_FALSE(told);
}

}  // namespace
}  // namespace kv::test
