/*
 * Turns reported events into stored counts and fires the rules that react to them. A report hops
 * to the main run loop, where handleReport() writes the event to the store, runs the ungrouped
 * rules and then the groups against the stored row, and ends with one save. The rule lists and the
 * logging flag share one recursive mutex, which lets methods that hold it call each other and lets
 * a rule's callback change the lists on the same thread. Counts and satisfaction records live in
 * the event store, not in the engine.
 */
#include "src/rules/engine/vx_rule_engine.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "src/rules/engine/vx_rule_logger.h"

using namespace platform;

namespace {

// The process-wide default engine.
struct EngineSlot {
  std::mutex mutex;
  std::shared_ptr<VXRuleEngine> engine;
};

// A function-local static is built at first use and its initialisation is thread-safe, so the slot
// is ready even for a call made during another file's static initialisation.
EngineSlot& engineSlot() {
  static EngineSlot slot;
  return slot;
}

}  // namespace

std::shared_ptr<VXRuleEngine> VXRuleEngine::defaultEngine() {
  auto& slot = engineSlot();
  std::lock_guard lock(slot.mutex);
  // Tested and filled under the lock, so two threads racing on the first call get the same engine.
  if (!slot.engine)
    slot.engine = std::make_shared<VXRuleEngine>();
  return slot.engine;
}

void VXRuleEngine::resetDefaultEngine() {
  // Declared before the lock so that it is destroyed after it: locals go in reverse order, and the
  // engine's destructor then runs with the slot's mutex already released.
  std::shared_ptr<VXRuleEngine> old;
  auto& slot = engineSlot();
  std::lock_guard lock(slot.mutex);
  old = std::move(slot.engine);
}

VXRuleEngine::VXRuleEngine() : eventStore_(VXRuleEventStore::create()) {}
VXRuleEngine::~VXRuleEngine() = default;

void VXRuleEngine::reportEvent(const std::string& identifier, const Value& object) {
  // The queued task does not keep the engine alive; if the engine goes first, the report is
  // dropped. The identifier and object are captured by copy, since the caller's own may be gone by
  // then.
  std::weak_ptr<VXRuleEngine> weak = sharedAs<VXRuleEngine>();
  RunLoop::main().post([weak, identifier, object] {
    if (auto self = weak.lock())
      self->handleReport(identifier, object);
  });
}

void VXRuleEngine::handleReport(const std::string& identifier, const Value& object) {
  auto trigger = storeEvent(identifier, object);
  // Saves asked for while the rules run are held back and become the single saveContext() below.
  // The deferral has to end before that call, or it would do nothing. A null trigger, when the
  // store cannot be opened, skips the rules, but the event is still logged.
  eventStore_->beginDeferringSaves();
  if (trigger)
    evaluateForTriggerEvent(trigger);
  eventStore_->endDeferringSaves();
  eventStore_->saveContext();
  if (loggingEnabled())
    VXRuleLogger::sharedInstance()->logEvent(identifier);
}

void VXRuleEngine::reportScreen(const std::string& screenName) {
  reportEvent(eventIdentifierForScreen(screenName));
}

// The screen "home" becomes the event "screen.home", so an event reported directly under that id
// counts on the same row.
std::string VXRuleEngine::eventIdentifierForScreen(const std::string& screenName) {
  return "screen." + screenName;
}

// This and the two queries below see handled reports only: a count read right after reportEvent()
// on the main thread does not include that report yet.
bool VXRuleEngine::didEventEverOccur(const std::string& identifier) {
  return eventStore_->eventForIdentifier(identifier) != nullptr;
}

std::optional<Date> VXRuleEngine::lastOccurrenceOfEvent(const std::string& identifier) {
  auto row = eventStore_->eventForIdentifier(identifier);
  return row ? row->updatedAt() : std::nullopt;
}

std::int32_t VXRuleEngine::hitCountOfEvent(const std::string& identifier) {
  auto row = eventStore_->eventForIdentifier(identifier);
  return row ? row->hitCount() : 0;
}

bool VXRuleEngine::loggingEnabled() const {
  std::lock_guard lock(lock_);
  return loggingEnabled_;
}

void VXRuleEngine::setLoggingEnabled(bool enabled) {
  std::lock_guard lock(lock_);
  loggingEnabled_ = enabled;
}

// Rules and groups -----------------------------------------------------------

void VXRuleEngine::addOrReplaceRule(const std::shared_ptr<VXBaseRule>& rule, RuleList& list) {
  std::lock_guard lock(lock_);
  // Rules are matched by name, and a replacement takes over the old position. That matters in a
  // group, where order decides who fires: with a, b, c registered, adding a new b leaves it ahead
  // of c.
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const auto& r) { return r->name() == rule->name(); });
  if (it != list.end())
    *it = rule;
  else
    list.push_back(rule);
}

void VXRuleEngine::addRule(const std::shared_ptr<VXBaseRule>& rule) {
  // A null rule must stop here, because the search for its name would dereference it.
  if (!rule)
    return;
  std::lock_guard lock(lock_);
  addOrReplaceRule(rule, rules_);
}

void VXRuleEngine::removeRule(const std::shared_ptr<VXBaseRule>& rule) {
  std::lock_guard lock(lock_);
  // Removal goes by object, not by name: another rule that merely has the same name stays
  // registered.
  rules_.erase(std::remove(rules_.begin(), rules_.end(), rule), rules_.end());
}

void VXRuleEngine::addRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules) {
  // The lock is taken anew for each rule, so an evaluation on the main thread can run with part of
  // the array added.
  for (const auto& rule : rules)
    addRule(rule);
}

void VXRuleEngine::removeRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules) {
  // Held across the loop, so an evaluation sees the list either before or after the whole removal.
  std::lock_guard lock(lock_);
  if (rules_.empty())
    return;
  for (const auto& rule : rules)
    removeRule(rule);
}

void VXRuleEngine::addRule(const std::shared_ptr<VXBaseRule>& rule, const std::string& ruleGroup) {
  if (!rule)
    return;
  std::lock_guard lock(lock_);
  // Indexing the map creates the group when its first rule arrives.
  addOrReplaceRule(rule, ruleGroups_[ruleGroup]);
}

void VXRuleEngine::removeRule(const std::shared_ptr<VXBaseRule>& rule,
                              const std::string& ruleGroup) {
  std::lock_guard lock(lock_);
  auto it = ruleGroups_.find(ruleGroup);
  if (it == ruleGroups_.end())
    return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), rule), list.end());
  // Erases the group itself, so removing rules leaves no empty group behind. The list reference
  // points into the erased entry and must not be used after this.
  if (list.empty())
    clearRuleGroup(ruleGroup);
}

void VXRuleEngine::addRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules,
                                     const std::string& ruleGroup) {
  for (const auto& rule : rules)
    addRule(rule, ruleGroup);
}

void VXRuleEngine::removeRulesFromArray(const std::vector<std::shared_ptr<VXBaseRule>>& rules,
                                        const std::string& ruleGroup) {
  for (const auto& rule : rules)
    removeRule(rule, ruleGroup);
}

void VXRuleEngine::clearRuleGroup(const std::string& ruleGroup) {
  std::lock_guard lock(lock_);
  ruleGroups_.erase(ruleGroup);
}

void VXRuleEngine::clearAllRules() {
  std::lock_guard lock(lock_);
  rules_.clear();
  ruleGroups_.clear();
}

// The flag sits on the rule object, so it takes effect in every list that holds the rule,
// registered here or not.
void VXRuleEngine::enableRules(const std::vector<std::shared_ptr<VXBaseRule>>& rules) {
  std::lock_guard lock(lock_);
  for (const auto& rule : rules)
    if (rule)
      rule->setEnabled(true);
}

void VXRuleEngine::disableRules(const std::vector<std::shared_ptr<VXBaseRule>>& rules) {
  std::lock_guard lock(lock_);
  for (const auto& rule : rules)
    if (rule)
      rule->setEnabled(false);
}

void VXRuleEngine::enableRulesInRuleGroup(const std::string& ruleGroup) {
  std::lock_guard lock(lock_);
  if (auto it = ruleGroups_.find(ruleGroup); it != ruleGroups_.end())
    enableRules(it->second);
}

void VXRuleEngine::disableRulesInRuleGroup(const std::string& ruleGroup) {
  std::lock_guard lock(lock_);
  if (auto it = ruleGroups_.find(ruleGroup); it != ruleGroups_.end())
    disableRules(it->second);
}

// The vector is a copy but the rules in it are the live objects.
std::vector<std::shared_ptr<VXBaseRule>> VXRuleEngine::rules() const {
  std::lock_guard lock(lock_);
  return rules_;
}

std::map<std::string, std::vector<std::shared_ptr<VXBaseRule>>> VXRuleEngine::ruleGroups() const {
  std::lock_guard lock(lock_);
  return ruleGroups_;
}

// No group means the ungrouped list. The comparison is by object, so a rule replaced under the
// same name during an evaluation counts as gone, and its replacement waits for the next report.
bool VXRuleEngine::isRegistered(const std::shared_ptr<VXBaseRule>& rule,
                                const std::optional<std::string>& group) const {
  std::lock_guard lock(lock_);
  const RuleList* list = &rules_;
  if (group) {
    auto it = ruleGroups_.find(*group);
    if (it == ruleGroups_.end())
      return false;
    list = &it->second;
  }
  return std::find(list->begin(), list->end(), rule) != list->end();
}

// Evaluation -----------------------------------------------------------------

std::shared_ptr<VXRuleEvent> VXRuleEngine::storeEvent(const std::string& identifier,
                                                      const Value& object) {
  return eventStore_->storeEventWithIdentifier(identifier, object);
}

void VXRuleEngine::evaluateForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) {
  std::lock_guard lock(lock_);
  evaluateRulesForTriggerEvent(trigger);
  evaluateRuleGroupsForTriggerEvent(trigger);
}

void VXRuleEngine::evaluateRulesForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger) {
  std::lock_guard lock(lock_);
  // The copy keeps the loop valid and the rules alive when a callback edits the real list.
  const RuleList snapshot = rules_;
  for (const auto& rule : snapshot) {
    if (!isRegistered(rule, std::nullopt))
      continue;
    if (!isRuleSatisfiedForTriggerEvent(rule, trigger))
      continue;
    // Recorded before the callback runs, so that the flush ahead of the callback has the
    // satisfaction to write.
    rule->setSatisfied();
    callSatisfiedBlockForTriggerEvent(trigger, rule);
  }
}

void VXRuleEngine::evaluateRuleGroupsForTriggerEvent(
    const std::shared_ptr<VXRuleEvent>& trigger) {
  std::lock_guard lock(lock_);
  // The map is ordered by group name, so groups are walked in that order, not in the order they
  // were added.
  const auto snapshot = ruleGroups_;
  for (const auto& [group, list] : snapshot) {
    bool fired = false;
    for (const auto& rule : list) {
      if (!isRegistered(rule, group))
        continue;
      if (!isRuleSatisfiedForTriggerEvent(rule, trigger))
        continue;
      // With a, b, c in a group and only b and c satisfied, b is recorded and called. The later c
      // never gets its callback and is recorded only if it asks for that with
      // markSatisfiedWhenOverruled().
      if (!fired) {
        fired = true;
        rule->setSatisfied();
        callSatisfiedBlockForTriggerEvent(trigger, rule);
      } else if (rule->markSatisfiedWhenOverruled()) {
        rule->setSatisfied();
      }
    }
  }
}

bool VXRuleEngine::isRuleSatisfiedForTriggerEvent(const std::shared_ptr<VXBaseRule>& rule,
                                                  const std::shared_ptr<VXRuleEvent>& trigger) {
  if (!rule->shouldEvaluateForTriggerEvent(trigger))
    return false;
  if (!rule->enabled())
    return false;
  // A rule without a conditions block passes this test. The rule's own evaluation comes last and
  // is reached only by enabled rules that want this trigger.
  if (rule->conditionsBlock() && !rule->conditionsBlock()(trigger))
    return false;
  return rule->evaluateForTriggerEvent(trigger);
}

void VXRuleEngine::callSatisfiedBlockForTriggerEvent(const std::shared_ptr<VXRuleEvent>& trigger,
                                                     const std::shared_ptr<VXBaseRule>& rule) {
  // The local copy stays callable even if the callback gives the rule another block. Without a
  // block there is nothing to protect, so the early flush is skipped and the report's final save
  // does the writing.
  auto block = rule->satisfiedBlock();
  if (!block)
    return;
  // The satisfaction is on disk before the callback shows anything, so a
  // callback that crashes the app does not fire again at the next launch.
  eventStore_->flush();
  Dictionary objects;
  // Gathers the last stored object of each event the rule listens to. An event never reported, or
  // one stored without a readable object, has no key at all, so callbacks must expect missing
  // entries.
  for (const auto& id : rule->eventIdentifiers()) {
    auto row = eventStore_->eventForIdentifier(id);
    if (!row)
      continue;
    auto object = row->object();
    if (!object.isNull())
      objects[id] = std::move(object);
  }
  block(trigger, objects);
}
