#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/rules/engine/vx_rule_event_store.h"

// A further, screen-defined condition (may an overlay show now?).
using VXRuleConditionsBlock = std::function<bool(const std::shared_ptr<VXRuleEvent>& trigger)>;
// Called when the rule fires, with the objects of the last reports of the rule's
// events, keyed by event id.
using VXRuleSatisfiedBlock = std::function<void(const std::shared_ptr<VXRuleEvent>& trigger,
                                                const platform::Dictionary& objects)>;

class VXRuleEventStore;

// Base of every rule kind. Rules live in memory; what they need across launches
// is stored per rule name.
class VXBaseRule : public platform::Object {
 public:
  VXBaseRule(std::string name,
             std::string description,
             VXRuleConditionsBlock conditionsBlock,
             VXRuleSatisfiedBlock satisfiedBlock);

  const std::string& name() const { return name_; }
  const std::string& ruleDescription() const { return ruleDescription_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool markSatisfiedWhenOverruled() const { return markSatisfiedWhenOverruled_; }
  void setMarkSatisfiedWhenOverruled(bool mark) { markSatisfiedWhenOverruled_ = mark; }
  const VXRuleConditionsBlock& conditionsBlock() const { return conditionsBlock_; }
  const VXRuleSatisfiedBlock& satisfiedBlock() const { return satisfiedBlock_; }
  const std::vector<std::string>& eventIdentifiers() const { return eventIdentifiers_; }

  virtual bool shouldEvaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const;
  virtual void setSatisfied();
  virtual bool evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const;

  // "Name: %@\nDescription: %@"
  std::string description() const;

 protected:
  // The store of the default engine.
  static std::shared_ptr<VXRuleEventStore> eventStore();

  std::vector<std::string> eventIdentifiers_;
  VXRuleSatisfiedBlock satisfiedBlock_;

 private:
  std::string name_;
  std::string ruleDescription_;
  bool enabled_ = true;
  bool markSatisfiedWhenOverruled_ = false;
  VXRuleConditionsBlock conditionsBlock_;
};

// When a hit rule holds: from the hitCount-th report on, again every repeatEvery
// reports (0: never again), at most repeatCount times (0: no limit).
struct VXHitModel {
  std::int32_t hitCount = 1;
  std::int32_t repeatEvery = 0;
  std::int32_t repeatCount = 0;

  static VXHitModel hitModelWithHitCount(std::int32_t hitCount) { return {hitCount, 0, 0}; }
  static VXHitModel hitModelWithHitCount(std::int32_t hitCount,
                                         std::int32_t repeatEvery,
                                         std::int32_t repeatCount) {
    return {hitCount, repeatEvery, repeatCount};
  }
  // Whether the model holds at count n, given the count at the last
  // satisfaction (none: never satisfied). 32-bit arithmetic that wraps rather
  // than overflowing.
  bool holds(std::int32_t n, const std::optional<std::int32_t>& satisfiedHitCount) const;
};

class VXHitRule : public VXBaseRule {
 public:
  static std::shared_ptr<VXHitRule> hitRuleWithName(std::string name,
                                                    std::string description,
                                                    std::string event,
                                                    std::int32_t hitCount,
                                                    VXRuleConditionsBlock conditionsBlock = {},
                                                    VXRuleSatisfiedBlock satisfiedBlock = {});
  static std::shared_ptr<VXHitRule> hitRuleWithName(std::string name,
                                                    std::string description,
                                                    std::string event,
                                                    VXHitModel hitModel,
                                                    VXRuleConditionsBlock conditionsBlock = {},
                                                    VXRuleSatisfiedBlock satisfiedBlock = {});
  VXHitRule(std::string name,
            std::string description,
            std::string event,
            VXHitModel hitModel,
            VXRuleConditionsBlock conditionsBlock,
            VXRuleSatisfiedBlock satisfiedBlock);

  const VXHitModel& hitModel() const { return hitModel_; }
  const std::string& event() const { return eventIdentifiers_.front(); }

  bool shouldEvaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const override;
  void setSatisfied() override;
  bool evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const override;

 private:
  VXHitModel hitModel_;
};

// Holds when the last reports of its events came in pattern order, each after
// the rule's last satisfaction for that event.
class VXPatternRule : public VXBaseRule {
 public:
  static std::shared_ptr<VXPatternRule> patternRuleWithName(
      std::string name,
      std::string description,
      std::vector<std::string> eventPattern,
      VXRuleConditionsBlock conditionsBlock = {},
      VXRuleSatisfiedBlock satisfiedBlock = {});
  VXPatternRule(std::string name,
                std::string description,
                std::vector<std::string> eventPattern,
                VXRuleConditionsBlock conditionsBlock,
                VXRuleSatisfiedBlock satisfiedBlock);

  bool shouldEvaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const override;
  void setSatisfied() override;
  bool evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const override;
};

// Holds when every sub-rule holds (their conditions included) at a report of any
// of their events.
class VXContainerRule : public VXBaseRule {
 public:
  static std::shared_ptr<VXContainerRule> containerRuleWithName(
      std::string name,
      std::string description,
      std::vector<std::shared_ptr<VXBaseRule>> rules,
      VXRuleConditionsBlock conditionsBlock = {},
      VXRuleSatisfiedBlock satisfiedBlock = {});
  VXContainerRule(std::string name,
                  std::string description,
                  std::vector<std::shared_ptr<VXBaseRule>> rules,
                  VXRuleConditionsBlock conditionsBlock,
                  VXRuleSatisfiedBlock satisfiedBlock);

  const std::vector<std::shared_ptr<VXBaseRule>>& rules() const { return rules_; }

  bool shouldEvaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const override;
  void setSatisfied() override;
  bool evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const override;

 private:
  std::vector<std::shared_ptr<VXBaseRule>> rules_;
};

// A container of a hit rule on a screen's appearance and a hit rule on another
// event.
class VXScreenEventHitRule : public VXContainerRule {
 public:
  static std::shared_ptr<VXContainerRule> screenEventHitRuleWithName(
      const std::string& name,
      const std::string& description,
      const std::string& screen,
      VXHitModel screenHitModel,
      const std::string& event,
      VXHitModel eventHitModel,
      VXRuleConditionsBlock conditionsBlock = {},
      VXRuleSatisfiedBlock satisfiedBlock = {});
  // With the screen model (1, 1, 0): every appearance of the screen.
  static std::shared_ptr<VXContainerRule> screenEventHitRuleWithName(
      const std::string& name,
      const std::string& description,
      const std::string& screen,
      const std::string& event,
      VXHitModel eventHitModel,
      VXRuleConditionsBlock conditionsBlock = {},
      VXRuleSatisfiedBlock satisfiedBlock = {});
};
