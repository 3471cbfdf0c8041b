#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/run_loop.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "tests/support/temp_dir.h"

namespace {

// One report with 40 rules in 10 groups over a store of 500 events: the work a
// screen appearance costs on the main thread (store, evaluate, save).
// state.range(0): 1 when the rules may fire (each fired rule writes its
// satisfaction to disk before its callback), 0 when their conditions say no, which
// leaves the evaluation and the one save of the count.
void BM_ReportWith40RulesOver500Events(benchmark::State& state) {
  const bool mayFire = state.range(0) != 0;
  kv::test::TempDir home("kv-bench-home");
  setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  VXRuleEngine::resetDefaultEngine();
  auto engine = VXRuleEngine::defaultEngine();
  for (int i = 0; i < 500; ++i)
    engine->reportEvent("event." + std::to_string(i));
  platform::RunLoop::main().runUntilIdle();

  int fired = 0;
  auto count = [&](const auto&, const auto&) { ++fired; };
  VXRuleConditionsBlock conditions = [mayFire](const auto&) { return mayFire; };
  for (int g = 0; g < 10; ++g) {
    std::string group = "screen" + std::to_string(g);
    std::string own = "event." + std::to_string(g * 7);
    engine->addRule(VXHitRule::hitRuleWithName(group + ".hit", "", "screen.main",
                                               VXHitModel{1, 3, 0}, conditions, count),
                    group);
    engine->addRule(VXHitRule::hitRuleWithName(group + ".once", "", own, VXHitModel{5, 0, 0}, conditions,
                                               count),
                    group);
    engine->addRule(VXPatternRule::patternRuleWithName(group + ".pattern", "",
                                                       {"master.appStarted", "screen.main"},
                                                       conditions, count),
                    group);
    engine->addRule(VXScreenEventHitRule::screenEventHitRuleWithName(
                        group + ".screenEvent", "", "main", own, VXHitModel{2, 2, 0}, conditions, count),
                    group);
  }
  for (auto _ : state) {
    engine->reportEvent("screen.main");
    platform::RunLoop::main().runUntilIdle();
  }
  benchmark::DoNotOptimize(fired);
  state.counters["fired"] = fired;
  engine.reset();
  VXRuleEngine::resetDefaultEngine();
}
BENCHMARK(BM_ReportWith40RulesOver500Events)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
