#pragma once

#include <string>

// What the shared screens tell the rule engine: a screen was shown for the first
// time (the engine counts the event "screen." followed by the name). The engine
// itself is VXRuleEngine (src/rules/engine/vx_rule_engine.h).
class VXRuleEngineReporting {
 public:
  virtual ~VXRuleEngineReporting() = default;
  virtual void reportScreen(const std::string& screenName) = 0;
};

#include "src/rules/engine/vx_rule_engine.h"
