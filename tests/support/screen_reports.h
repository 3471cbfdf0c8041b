#pragma once

#include "src/rules/engine/vx_rule_engine.h"
#include "src/uikit/controllers/vx_rule_engine_reporting.h"

namespace kv::test {

// The screens report their first appearances to the rule engine for as long as this lives, as
// the app's start-up hands the engine down (a test that resets the engine reaches the new one).
struct ScreenReportsToRuleEngine {
  ScreenReportsToRuleEngine() {
    VXRuleEngineReporting::setSource([] { return VXRuleEngine::defaultEngine(); });
  }
  ~ScreenReportsToRuleEngine() { VXRuleEngineReporting::setSource({}); }
  ScreenReportsToRuleEngine(const ScreenReportsToRuleEngine&) = delete;
  ScreenReportsToRuleEngine& operator=(const ScreenReportsToRuleEngine&) = delete;
};

}  // namespace kv::test
