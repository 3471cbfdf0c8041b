/*
 * Decides whether a rule holds, from the event rows and satisfaction records in the default
 * engine's store. evaluateForTriggerEvent only reads that store; setSatisfied writes the state of
 * the events at that moment, and the next evaluation of a hit or pattern rule is measured against
 * it. Containers keep no logic of their own for repeating: they ask their sub-rules, pass
 * setSatisfied on to them and chain their callbacks. Because records are found by rule name and
 * event id, a rule's name is part of its stored state.
 */
#include "src/rules/engine/vx_rules.h"

#include <algorithm>

#include "platform/foundation/clock.h"
#include "src/rules/engine/vx_rule_engine.h"

using namespace platform;

namespace {

// Rule values are 32-bit: arithmetic wraps as the stored rules expect instead of overflowing.
std::int32_t wrap32(std::int64_t v) {
  // Keeps the low 32 bits: 2147483647 + 1, computed in 64 bits, becomes -2147483648. The way
  // through unsigned types avoids signed overflow.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

}  // namespace

VXBaseRule::VXBaseRule(std::string name,
                       std::string description,
                       VXRuleConditionsBlock conditionsBlock,
                       VXRuleSatisfiedBlock satisfiedBlock)
    : satisfiedBlock_(std::move(satisfiedBlock)),
      name_(std::move(name)),
      ruleDescription_(std::move(description)),
      conditionsBlock_(std::move(conditionsBlock)) {}

// The base defaults accept every trigger, hold at once and record nothing, so a rule kind that
// must not hold again has to override setSatisfied as well as the evaluation.
bool VXBaseRule::shouldEvaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>&) const {
  return true;
}
void VXBaseRule::setSatisfied() {}
bool VXBaseRule::evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>&) const {
  return true;
}

std::string VXBaseRule::description() const {
  return "Name: " + name_ + "\nDescription: " + ruleDescription_;
}

// Fetched from the engine at each call, so rules keep no pointer to the store and all share the
// same one.
std::shared_ptr<VXRuleEventStore> VXBaseRule::eventStore() {
  return VXRuleEngine::defaultEngine()->eventStore();
}

// The first satisfaction needs only enough reports and has no upper bound; the repeat settings
// matter once a satisfied count exists.
bool VXHitModel::holds(std::int32_t n, const std::optional<std::int32_t>& satisfiedHitCount) const {
  if (!satisfiedHitCount)
    return n >= hitCount;
  if (repeatEvery == 0)
    return false;
  if (repeatEvery < 0)
    return false;
  std::int32_t s = *satisfiedHitCount;
  // Both sides are taken relative to hitCount, so a repeat is due repeatEvery reports after the
  // last satisfaction, not at fixed multiples. With hitCount 3, repeatEvery 5 and a satisfaction
  // at 3, count 7 fails (4 < 5) and 8 passes (5 < 5 is false); a satisfaction at 4 moves the next
  // one to 9.
  if (wrap32(std::int64_t{n} - hitCount) < wrap32(std::int64_t{wrap32(std::int64_t{s} - hitCount)} + repeatEvery))
    return false;
  // The limit is a highest count, not a tally of satisfactions. With hitCount 3, repeatEvery 5 and
  // repeatCount 2, last is 13: repeats at 8 and 13 pass, 14 fails. After a late repeat at 10 the
  // next would be due at 15, beyond the limit, so the second repeat is lost.
  if (repeatCount > 0) {
    std::int32_t last = wrap32(std::int64_t{hitCount} +
                               std::int64_t{wrap32(std::int64_t{repeatCount} * repeatEvery)});
    if (n > last)
      return false;
  }
  return true;
}

// Hit rule -------------------------------------------------------------------

std::shared_ptr<VXHitRule> VXHitRule::hitRuleWithName(std::string name,
                                                      std::string description,
                                                      std::string event,
                                                      std::int32_t hitCount,
                                                      VXRuleConditionsBlock conditionsBlock,
                                                      VXRuleSatisfiedBlock satisfiedBlock) {
  // This model has repeatEvery 0, so the rule stops holding once a satisfaction is recorded.
  return hitRuleWithName(std::move(name), std::move(description), std::move(event),
                         VXHitModel::hitModelWithHitCount(hitCount), std::move(conditionsBlock),
                         std::move(satisfiedBlock));
}

std::shared_ptr<VXHitRule> VXHitRule::hitRuleWithName(std::string name,
                                                      std::string description,
                                                      std::string event,
                                                      VXHitModel hitModel,
                                                      VXRuleConditionsBlock conditionsBlock,
                                                      VXRuleSatisfiedBlock satisfiedBlock) {
  return std::make_shared<VXHitRule>(std::move(name), std::move(description), std::move(event),
                                     hitModel, std::move(conditionsBlock),
                                     std::move(satisfiedBlock));
}

VXHitRule::VXHitRule(std::string name,
                     std::string description,
                     std::string event,
                     VXHitModel hitModel,
                     VXRuleConditionsBlock conditionsBlock,
                     VXRuleSatisfiedBlock satisfiedBlock)
    : VXBaseRule(std::move(name),
                 std::move(description),
                 std::move(conditionsBlock),
                 std::move(satisfiedBlock)),
      hitModel_(hitModel) {
  // Exactly one id: event() reads the front of this list and relies on it being there.
  eventIdentifiers_ = {std::move(event)};
}

bool VXHitRule::shouldEvaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const {
  return trigger && trigger->identifier() == event();
}

// Ignores the trigger and reads the stored row of its own event, so a container can ask this rule
// while a different event is being reported. An event without a row counts as 0 reports.
bool VXHitRule::evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>&) const {
  auto store = eventStore();
  auto row = store->eventForIdentifier(event());
  std::int32_t n = row ? row->hitCount() : 0;
  std::optional<std::int32_t> satisfied;
  // A missing record leaves satisfied empty, which holds() takes as never satisfied; a count of 0
  // would instead be treated as an earlier satisfaction.
  if (auto info = store->ruleEventInfoForRulename(name(), event()))
    satisfied = info->satisfiedHitCount();
  return hitModel_.holds(n, satisfied);
}

void VXHitRule::setSatisfied() {
  auto store = eventStore();
  auto info = store->createRuleEventInfoForRulename(name(), event());
  if (!info)
    return;
  // The count copied here is the base from which holds() measures the next repeat.
  if (auto row = store->eventForIdentifier(event())) {
    info->setSatisfiedDate(row->updatedAt());
    info->setSatisfiedHitCount(row->hitCount());
  }
  store->saveContext();
}

// Pattern rule ---------------------------------------------------------------

std::shared_ptr<VXPatternRule> VXPatternRule::patternRuleWithName(
    std::string name,
    std::string description,
    std::vector<std::string> eventPattern,
    VXRuleConditionsBlock conditionsBlock,
    VXRuleSatisfiedBlock satisfiedBlock) {
  return std::make_shared<VXPatternRule>(std::move(name), std::move(description),
                                         std::move(eventPattern), std::move(conditionsBlock),
                                         std::move(satisfiedBlock));
}

VXPatternRule::VXPatternRule(std::string name,
                             std::string description,
                             std::vector<std::string> eventPattern,
                             VXRuleConditionsBlock conditionsBlock,
                             VXRuleSatisfiedBlock satisfiedBlock)
    : VXBaseRule(std::move(name),
                 std::move(description),
                 std::move(conditionsBlock),
                 std::move(satisfiedBlock)) {
  eventIdentifiers_ = std::move(eventPattern);
}

// A report of any event in the pattern leads to a check, not just the last one; the order test in
// evaluateForTriggerEvent rejects the pattern while it is incomplete.
bool VXPatternRule::shouldEvaluateForTriggerEvent(
    const std::shared_ptr<VXRuleEvent>& trigger) const {
  if (!trigger)
    return false;
  auto id = trigger->identifier();
  return std::find(eventIdentifiers_.begin(), eventIdentifiers_.end(), id) !=
         eventIdentifiers_.end();
}

// Walks the pattern once, comparing the last report of each event with its own satisfaction and
// with the event before it. Only last reports are stored, so an id listed twice meets the same
// date again and the pattern does not hold.
bool VXPatternRule::evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>&) const {
  auto store = eventStore();
  std::optional<Date> previous;
  for (size_t i = 0; i < eventIdentifiers_.size(); ++i) {
    const auto& id = eventIdentifiers_[i];
    auto row = store->eventForIdentifier(id);
    // An event that was never reported has no report to be in order: the
    // pattern cannot have happened yet.
    if (!row || !row->updatedAt())
      return false;
    Date updated = *row->updatedAt();
    // Date(0) stands for never satisfied, so without a record a present-day report passes.
    Date reference(0);
    if (auto info = store->ruleEventInfoForRulename(name(), id))
      reference = info->satisfiedDate().value_or(Date(0));
    // Each event needs a fresh report after a satisfaction. If A at 10 and B at 20 satisfied the
    // rule, B at 30 alone fails, because A's 10 is not later than its recorded 10.
    if (!(reference < updated))
      return false;
    // Strictly later: two events with equal times do not count as in order.
    if (i > 0 && previous && !(*previous < updated))
      return false;
    previous = updated;
  }
  return true;
}

void VXPatternRule::setSatisfied() {
  auto store = eventStore();
  // Each event gets its own record with its own report date, since evaluation compares them one by
  // one. A single save after the loop covers them all.
  for (const auto& id : eventIdentifiers_) {
    auto info = store->createRuleEventInfoForRulename(name(), id);
    if (!info)
      continue;
    if (auto row = store->eventForIdentifier(id)) {
      info->setSatisfiedDate(row->updatedAt());
      info->setSatisfiedHitCount(row->hitCount());
    }
  }
  store->saveContext();
}

// Container rule -------------------------------------------------------------

std::shared_ptr<VXContainerRule> VXContainerRule::containerRuleWithName(
    std::string name,
    std::string description,
    std::vector<std::shared_ptr<VXBaseRule>> rules,
    VXRuleConditionsBlock conditionsBlock,
    VXRuleSatisfiedBlock satisfiedBlock) {
  return std::make_shared<VXContainerRule>(std::move(name), std::move(description),
                                           std::move(rules), std::move(conditionsBlock),
                                           std::move(satisfiedBlock));
}

VXContainerRule::VXContainerRule(std::string name,
                                 std::string description,
                                 std::vector<std::shared_ptr<VXBaseRule>> rules,
                                 VXRuleConditionsBlock conditionsBlock,
                                 VXRuleSatisfiedBlock satisfiedBlock)
    : VXBaseRule(std::move(name), std::move(description), std::move(conditionsBlock), {}),
      rules_(std::move(rules)) {
  // Ids shared by several sub-rules are kept as duplicates.
  for (const auto& rule : rules_)
    if (rule)
      eventIdentifiers_.insert(eventIdentifiers_.end(), rule->eventIdentifiers().begin(),
                               rule->eventIdentifiers().end());
  // Must come before the callback below copies rules_: that copy and the other methods call each
  // entry without a null check.
  rules_.erase(std::remove(rules_.begin(), rules_.end(), nullptr), rules_.end());
  // The sub-rules' callbacks first, then the container's own.
  satisfiedBlock_ = [subRules = rules_, own = std::move(satisfiedBlock)](
                        const std::shared_ptr<VXRuleEvent>& trigger, const Dictionary& objects) {
    // Works on the captured copy of the list rather than on the container, so the callback stays
    // usable by itself. It is always set, even when no sub-rule and no caller supplied a callback.
    for (const auto& rule : subRules)
      if (rule->satisfiedBlock())
        rule->satisfiedBlock()(trigger, objects);
    if (own)
      own(trigger, objects);
  };
}

bool VXContainerRule::shouldEvaluateForTriggerEvent(
    const std::shared_ptr<VXRuleEvent>& trigger) const {
  // An empty container is never evaluated on its own account, although evaluateForTriggerEvent
  // would return true for it.
  return std::any_of(rules_.begin(), rules_.end(),
                     [&](const auto& rule) { return rule->shouldEvaluateForTriggerEvent(trigger); });
}

bool VXContainerRule::evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) const {
  // Every sub-rule must hold, also those the trigger does not concern; they answer from stored
  // state. A sub-rule's condition is asked first and can spare its evaluation. The container's own
  // conditionsBlock is not consulted here.
  for (const auto& rule : rules_) {
    if (rule->conditionsBlock() && !rule->conditionsBlock()(trigger))
      return false;
    if (!rule->evaluateForTriggerEvent(trigger))
      return false;
  }
  return true;
}

void VXContainerRule::setSatisfied() {
  // The sub-rules' records are what stop the container from holding again right away; its own
  // record below is not read by the evaluation above.
  for (const auto& rule : rules_)
    rule->setSatisfied();
  auto store = eventStore();
  // A container has no single event, so the record carries no event id and takes the current time
  // instead of a report date.
  if (auto info = store->createRuleEventInfoForRulename(name(), std::nullopt))
    info->setSatisfiedDate(Date(Clock::current().now()));
  store->saveContext();
}

// Screen-and-event rule ------------------------------------------------------

std::shared_ptr<VXContainerRule> VXScreenEventHitRule::screenEventHitRuleWithName(
    const std::string& name,
    const std::string& description,
    const std::string& screen,
    VXHitModel screenHitModel,
    const std::string& event,
    VXHitModel eventHitModel,
    VXRuleConditionsBlock conditionsBlock,
    VXRuleSatisfiedBlock satisfiedBlock) {
  // The sub-rules carry no conditions or callbacks; the caller's go to the container, which is
  // what is returned.
  std::string subDescription = "Event Subrule of VXScreenEventHitRule: " + description;
  // The prefixes keep the two sub-rules' records apart from each other and from the container's.
  // Changing one would detach the sub-rule from the records already stored under the old name.
  auto screenRule = VXHitRule::hitRuleWithName("VXScreenEventHitRule.screensubrule." + name,
                                               subDescription,
                                               VXRuleEngine::eventIdentifierForScreen(screen),
                                               screenHitModel);
  auto eventRule = VXHitRule::hitRuleWithName("VXScreenEventHitRule.eventsubrule." + name,
                                              subDescription, event, eventHitModel);
  return VXContainerRule::containerRuleWithName(name, description, {screenRule, eventRule},
                                                std::move(conditionsBlock),
                                                std::move(satisfiedBlock));
}

std::shared_ptr<VXContainerRule> VXScreenEventHitRule::screenEventHitRuleWithName(
    const std::string& name,
    const std::string& description,
    const std::string& screen,
    const std::string& event,
    VXHitModel eventHitModel,
    VXRuleConditionsBlock conditionsBlock,
    VXRuleSatisfiedBlock satisfiedBlock) {
  // With (1, 1, 0) each new satisfaction needs at least one more appearance: satisfied at 4, count
  // 4 fails (3 < 4) and 5 holds (4 < 4 is false), with no upper limit.
  return screenEventHitRuleWithName(name, description, screen, VXHitModel{1, 1, 0}, event,
                                    eventHitModel, std::move(conditionsBlock),
                                    std::move(satisfiedBlock));
}
