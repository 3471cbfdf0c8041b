/*
 * Drives the rule engine with reported events and checks when rules fire, in which order callbacks
 * run and what the store keeps. A typical test adds rules whose callbacks write into locals, sends
 * events through the fixture's report(), which drains the main run loop, and compares those locals
 * or the stored rows with the expectation. Reports and resets are queued, so a test that calls the
 * engine or the store directly has to run the loop before it looks. Persistence tests use
 * relaunch() to put a new engine on the same file, and add their rules again where they still need
 * them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "platform/coredata/fetch_request.h"
#include "platform/coredata/managed_object_context.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "tests/src/rules/rule_engine_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

// The report numbers (1-based) at which a rule fired.
struct FireLog {
  std::vector<int> fired;
  // Counted by the test, not by the engine, so it must be set before the report it stands for.
  int reports = 0;
  // The block keeps a pointer to this log and reads the counter when it runs, so the log must stay
  // at its address for as long as the rule can fire.
  VXRuleSatisfiedBlock block() {
    return [this](const auto&, const auto&) { fired.push_back(reports); };
  }
};

TEST_F(RuleEngineTest, HitModelsFireAtTheirReportNumbers) {
  struct Case {
    // The three numbers act as first hit, interval and number of repeats. {2, 5, 3} fires at 2,
    // then at 7, 12 and 17; the third repeat is the last, so 22 stays silent although 25 reports
    // are sent. With interval 0 the rule fires once, and with 0 repeats it goes on firing.
    VXHitModel model;
    int reports;
    std::vector<int> expected;
  };
  // The last two rows sit at the integer limit: 1 + INT32_MAX does not fit in 32 bits, so a
  // wrapped sum could show up as an early second firing.
  const std::vector<Case> cases = {
      {{3, 0, 0}, 8, {3}},
      {{1, 1, 0}, 4, {1, 2, 3, 4}},
      {{2, 5, 3}, 25, {2, 7, 12, 17}},
      {{INT32_MAX, 1, 0}, 3, {}},
      {{1, INT32_MAX, INT32_MAX}, 3, {1}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index);
    // Rules of earlier rows stay in the engine while their logs are gone. A separate event for
    // each row keeps those rules from firing and starts each count at zero.
    std::string event = "hit.event" + std::to_string(index++);
    FireLog log;
    engine->addRule(
        VXHitRule::hitRuleWithName("rule." + event, "", event, c.model, {}, log.block()));
    for (log.reports = 1; log.reports <= c.reports; ++log.reports)
      report(event);
    EXPECT_EQ(log.fired, c.expected);
  }
}

TEST_F(RuleEngineTest, ConditionsThatSayNoAtTheHitCountDelayTheFirstSatisfaction) {
  FireLog log;
  // Captured by reference, so the condition sees the value set just before each report.
  bool allowed = true;
  engine->addRule(VXHitRule::hitRuleWithName(
      "delayed", "", "e", VXHitModel{2, 2, 0}, [&](const auto&) { return allowed; }, log.block()));
  for (log.reports = 1; log.reports <= 7; ++log.reports) {
    allowed = log.reports != 2;
    report("e");
  }
  // Held back at 2, fires at 3; the repeats count from there.
  EXPECT_EQ(log.fired, (std::vector<int>{3, 5, 7}));
}

TEST_F(RuleEngineTest, CountsAndSatisfactionSurviveARelaunch) {
  FireLog log;
  // Rules are not restored from the store, so the same rule has to be built again for the new
  // engine. The name "once" and the event "e" tie it to the satisfaction saved before.
  auto makeRule = [&] {
    return VXHitRule::hitRuleWithName("once", "", "e", VXHitModel{3, 0, 0}, {}, log.block());
  };
  engine->addRule(makeRule());
  for (log.reports = 1; log.reports <= 3; ++log.reports)
    report("e");
  ASSERT_EQ(log.fired, std::vector<int>{3});

  relaunch();
  EXPECT_EQ(engine->hitCountOfEvent("e"), 3);
  EXPECT_TRUE(engine->didEventEverOccur("e"));
  engine->addRule(makeRule());
  // The first loop left the counter at 4, so five more reports follow and the count goes from 3 to
  // 8. A forgotten satisfaction would show as another firing here.
  for (; log.reports <= 8; ++log.reports)
    report("e");
  EXPECT_EQ(log.fired, std::vector<int>{3});
  EXPECT_EQ(engine->hitCountOfEvent("e"), 8);
}

TEST_F(RuleEngineTest, AResetEventStartsItsCountAndItsRulesAnew) {
  FireLog log;
  engine->addRule(
      VXHitRule::hitRuleWithName("once", "", "e", VXHitModel{2, 0, 0}, {}, log.block()));
  for (log.reports = 1; log.reports <= 3; ++log.reports)
    report("e");
  engine->eventStore()->resetEvent("e");
  EXPECT_TRUE(engine->didEventEverOccur("e"));  // queued, not yet applied
  // The reset is applied by this run of the loop; until then the lookups still see the old row.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(engine->didEventEverOccur("e"));
  EXPECT_EQ(engine->hitCountOfEvent("e"), 0);
  EXPECT_FALSE(engine->lastOccurrenceOfEvent("e"));
  // The satisfaction record went with the row.
  EXPECT_FALSE(engine->eventStore()->ruleEventInfoForRulename("once", std::string("e")));
  // Reports 4, 5 and 6 give the new counts 1, 2 and 3, so the rule, due at 2, fires a second time
  // at report 5.
  for (; log.reports <= 6; ++log.reports)
    report("e");
  EXPECT_EQ(log.fired, (std::vector<int>{2, 5}));
}

TEST_F(RuleEngineTest, PatternsHoldOnlyForReportsInOrder) {
  struct Case {
    std::vector<std::string> reports;
    std::vector<int> expected;  // report numbers at which it fired
  };
  // A completed pattern needs a new A before it can fire again: A B B fires at 2 only, while A B A
  // B fires at 2 and 4.
  const std::vector<Case> cases = {
      {{"A", "B"}, {2}},      {{"B", "A"}, {}},
      {{"A", "B", "A"}, {2}}, {{"A", "B", "A", "B"}, {2, 4}},
      {{"A", "B", "B"}, {2}}, {{"B"}, {}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(index);
    // The index gives each row its own two events, so reports from an earlier row can't complete a
    // later pattern.
    std::string a = "A" + std::to_string(index), b = "B" + std::to_string(index);
    ++index;
    FireLog log;
    engine->addRule(VXPatternRule::patternRuleWithName("pattern" + a, "", {a, b}, {}, log.block()));
    for (const auto& r : c.reports) {
      ++log.reports;
      report(r == "A" ? a : b);
    }
    EXPECT_EQ(log.fired, c.expected);
  }
}

TEST_F(RuleEngineTest, APatternWithAnUnreportedEventDoesNotHold) {
  FireLog log;
  // "B" completes the order only if "never" has a report before it, and it has none, so a missing
  // row must not pass for an early one.
  engine->addRule(VXPatternRule::patternRuleWithName("p", "", {"never", "B"}, {}, log.block()));
  log.reports = 1;
  report("B");
  EXPECT_TRUE(log.fired.empty());
}

TEST_F(RuleEngineTest, ContainersNeedEverySubRuleAtTheSameReport) {
  FireLog log;
  std::vector<std::string> calls;
  auto e1 = VXHitRule::hitRuleWithName("sub1", "", "E1", VXHitModel{1, 1, 0}, {},
                                       [&](const auto&, const auto&) { calls.push_back("sub1"); });
  // Holds once, at the second E2. E1's rule holds from its first report on, so E2 decides when the
  // container fires.
  auto e2 = VXHitRule::hitRuleWithName("sub2", "", "E2", VXHitModel{2, 0, 0});
  engine->addRule(VXContainerRule::containerRuleWithName("both", "", {e1, e2}, {},
                                                         [&](const auto&, const auto&) {
                                                           calls.push_back("own");
                                                           log.fired.push_back(log.reports);
                                                         }));
  // Reports 1 and 3 satisfy sub1 alone and report 5 comes after E2's single hit, which leaves
  // report 4 as the one where both hold.
  for (const char* id : {"E1", "E2", "E1", "E2", "E1"}) {
    ++log.reports;
    report(id);
  }
  // E2 reaches 2 at report 4, when E1 holds too.
  EXPECT_EQ(log.fired, std::vector<int>{4});
  // A sub-rule's callback waits for the container: sub1 is absent for reports 1 and 3, then runs
  // once, ahead of the container's own callback.
  EXPECT_EQ(calls, (std::vector<std::string>{"sub1", "own"}));
  // The container's record belongs to no single event, hence the empty event identifier.
  EXPECT_TRUE(engine->eventStore()->ruleEventInfoForRulename("both", std::nullopt));
}

TEST_F(RuleEngineTest, ScreenEventRulesFireWhenTheScreenHasAppeared) {
  FireLog log;
  engine->addRule(VXScreenEventHitRule::screenEventHitRuleWithName(
      "main.pull", "", "main", "message", VXHitModel{1, 1, 0}, {}, log.block()));
  log.reports = 1;
  report("message");  // the screen has not appeared yet
  log.reports = 2;
  // The appearance itself is an event, counted as "screen.main", and it sets off the check that
  // finds "message" already reported. This call bypasses report(), so the loop is run by hand.
  engine->reportScreen("main");
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(log.fired, std::vector<int>{2});
  EXPECT_EQ(engine->hitCountOfEvent("screen.main"), 1);
}

TEST_F(RuleEngineTest, AGroupFiresItsFirstSatisfiedRuleAndMarksOthersOnlyWhenAsked) {
  for (bool mark : {false, true}) {
    SCOPED_TRACE(mark);
    std::string group = mark ? "marking" : "plain";
    // The rules of the first pass are still in the engine in the second, with callbacks pointing
    // to a vector that is gone; another event keeps them quiet.
    std::string event = "g." + group;
    std::vector<std::string> calls;
    auto first =
        VXHitRule::hitRuleWithName(group + ".first", "", event, VXHitModel{1, 0, 0}, {},
                                   [&](const auto&, const auto&) { calls.push_back("first"); });
    auto second =
        VXHitRule::hitRuleWithName(group + ".second", "", event, VXHitModel{1, 0, 0}, {},
                                   [&](const auto&, const auto&) { calls.push_back("second"); });
    // Decides what happens to second when first wins the group: with true it gets a satisfaction
    // record without its callback running, with false it stays open.
    second->setMarkSatisfiedWhenOverruled(mark);
    engine->addRulesFromArray({first, second}, group);
    report(event);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    EXPECT_EQ(engine->eventStore()->ruleEventInfoForRulename(second->name(), event) != nullptr,
              mark);
    report(event);
    // An unmarked overruled rule fires on the next report; a marked one is done.
    EXPECT_EQ(calls, (mark ? std::vector<std::string>{"first"}
                           : std::vector<std::string>{"first", "second"}));
  }
}

TEST_F(RuleEngineTest, UngroupedRulesAllFireAndDisabledOnesNever) {
  std::vector<std::string> calls;
  // A plain 1 as hit model fires once, so "a" does not come back at the second report.
  auto a = VXHitRule::hitRuleWithName("a", "", "e", 1, {},
                                      [&](const auto&, const auto&) { calls.push_back("a"); });
  auto b = VXHitRule::hitRuleWithName("b", "", "e", VXHitModel{1, 1, 0}, {},
                                      [&](const auto&, const auto&) { calls.push_back("b"); });
  engine->addRulesFromArray({a, b});
  engine->disableRules({b});
  report("e");
  EXPECT_EQ(calls, std::vector<std::string>{"a"});
  // The hit missed while disabled is not made up for: "b" fires once at the second report, not
  // twice.
  engine->enableRules({b});
  report("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(RuleEngineTest, ARuleOfTheSameNameReplacesInPlace) {
  auto a = VXHitRule::hitRuleWithName("a", "", "e", 1);
  auto b = VXHitRule::hitRuleWithName("b", "", "e", 1);
  auto a2 = VXHitRule::hitRuleWithName("a", "", "f", 1);
  engine->addRulesFromArray({a, b});
  engine->addRule(a2);
  // The new rule takes the old one's position instead of going to the end, so the order in which
  // rules are walked is kept.
  EXPECT_EQ(engine->rules(), (std::vector<std::shared_ptr<VXBaseRule>>{a2, b}));
  engine->addRule(a, "group");
  // Removal compares objects, not names: a2 is also called "a", but the group holds the other
  // object.
  engine->removeRule(a2, "group");  // another object: stays
  EXPECT_EQ(engine->ruleGroups().count("group"), 1u);
  // With its last rule the group itself disappears from the map.
  engine->removeRule(a, "group");
  EXPECT_EQ(engine->ruleGroups().count("group"), 0u);
}

TEST_F(RuleEngineTest, CallbacksMayChangeTheRulesWhileTheyAreWalked) {
  std::vector<std::string> calls;
  // Declared ahead of the callback that removes it and captured by reference, since it gets its
  // value only after that callback is built.
  std::shared_ptr<VXBaseRule> later;
  bool added = false;
  auto clearing = VXHitRule::hitRuleWithName(
      "clearing", "", "e", VXHitModel{1, 1, 0}, {}, [&](const auto&, const auto&) {
        calls.push_back("clearing");
        engine->clearRuleGroup("screen");
        engine->removeRule(later);
        // Yields false on the first run and true afterwards, so the extra rule is added once
        // although this callback runs at both reports.
        if (std::exchange(added, true))
          return;
        engine->addRule(VXHitRule::hitRuleWithName(
            "added", "", "e", VXHitModel{1, 1, 0}, {},
            [&](const auto&, const auto&) { calls.push_back("added"); }));
      });
  later = VXHitRule::hitRuleWithName("later", "", "e", VXHitModel{1, 1, 0}, {},
                                     [&](const auto&, const auto&) { calls.push_back("later"); });
  auto grouped = VXHitRule::hitRuleWithName(
      "grouped", "", "e", VXHitModel{1, 1, 0}, {}, [&](const auto&, const auto&) {
        calls.push_back("grouped");
        engine->clearRuleGroup("screen");  // its own group, while it runs
      });
  engine->addRule(clearing);
  engine->addRule(later);
  engine->addRule(grouped, "own");
  engine->addRule(
      VXHitRule::hitRuleWithName("screen.rule", "", "e", VXHitModel{1, 1, 0}, {},
                                 [&](const auto&, const auto&) { calls.push_back("screen"); }),
      "screen");
  // Only the rules to drop keep pointers to themselves in the callbacks above.
  clearing.reset();
  grouped.reset();
  report("e");
  // The removed and cleared rules are skipped; the added one waits.
  EXPECT_EQ(calls, (std::vector<std::string>{"clearing", "grouped"}));
  calls.clear();
  // The grouped rule repeats at each report and would otherwise appear in the second list too.
  engine->clearRuleGroup("own");
  report("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"clearing", "added"}));
}

TEST_F(RuleEngineTest, ReportsAreCountedOnTheMainQueueInOrderAfterTheCallerReturns) {
  std::vector<int> counts;
  engine->addRule(VXHitRule::hitRuleWithName(
      "every", "", "e", VXHitModel{1, 1, 0}, {},
      [&](const auto& trigger, const auto&) { counts.push_back(trigger->hitCount()); }));
  engine->reportEvent("e");
  engine->reportEvent("e");
  // Nothing has run yet: reporting from the main thread also just queues, so a caller never sees
  // callbacks inside its own call.
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(engine->hitCountOfEvent("e"), 0);
  platform::RunLoop::main().runUntilIdle();
  // Two reports queued together are still handled one by one, each with its own count.
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));

  std::thread other([&] {
    for (int i = 0; i < 5; ++i)
      engine->reportEvent("e");
  });
  // All five reports are queued once the thread has ended, so a single drain brings the count from
  // 2 to 7.
  other.join();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(engine->hitCountOfEvent("e"), 7);
}

TEST_F(RuleEngineTest, TheSatisfiedCallbackGetsTheStoredObjects) {
  platform::Dictionary seen;
  engine->addRule(VXPatternRule::patternRuleWithName(
      "objects", "", {"first", "second"}, {},
      [&](const auto&, const auto& objects) { seen = objects; }));
  report("first", Value::dictionary({{"n", 1}}));
  report("second");
  // The second event came without an object and therefore has no entry; the size is checked before
  // the subscripts below.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen["first"]["n"], Value(1));
  // A report without object clears the earlier one.
  report("first");
  EXPECT_TRUE(engine->eventStore()->eventForIdentifier("first")->object().isNull());
}

TEST_F(RuleEngineTest, StoredRowsKeepTheirCreationDate) {
  report("e");
  auto first = engine->eventStore()->eventForIdentifier("e");
  // Both dates are copied before the next report, because the row object held here may be the one
  // that report updates.
  auto created = first->createdAt();
  auto updated = first->updatedAt();
  report("e");
  auto row = engine->eventStore()->eventForIdentifier("e");
  EXPECT_EQ(row->hitCount(), 2);
  EXPECT_EQ(row->createdAt(), created);
  // Strictly later because report() moves the virtual clock on by a second.
  EXPECT_GT(*row->updatedAt(), *updated);
  EXPECT_EQ(engine->lastOccurrenceOfEvent("e"), row->updatedAt());
}

TEST_F(RuleEngineTest, SatisfactionRecordsAreFoundOrCreatedOnce) {
  auto store = engine->eventStore();
  // An event without a row does not prevent the record: it is created with no event link.
  auto orphan = store->createRuleEventInfoForRulename("r", std::string("never"));
  ASSERT_TRUE(orphan);
  EXPECT_FALSE(orphan->event());
  report("e");
  auto a = store->createRuleEventInfoForRulename("r", std::string("e"));
  auto b = store->createRuleEventInfoForRulename("r", std::string("e"));
  // The second call finds the unsaved record of the first, so the lookup must cover pending rows
  // too.
  EXPECT_EQ(a, b);
  store->createRuleEventInfoForRulename("other", std::string("e"));
  store->saveContext();
  // Has to remove both the linked record and the orphan of "r", and leave "other" alone.
  store->resetEventInfosForRuleName("r");
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(store->ruleEventInfosForRuleName("r").empty());
  EXPECT_EQ(store->ruleEventInfosForRuleName("other").size(), 1u);
}

// Every satisfaction row in the store's context, saved or not, by rule name.
std::map<std::string, int> satisfactionRows(VXRuleEventStore& store) {
  std::map<std::string, int> rows;
  // The fetch has no filter, so rows without an event link are counted as well. If it fails, the
  // map stays empty.
  auto all = store.managedObjectContext()->executeFetchRequest(
      platform::coredata::FetchRequest::withEntityName("VXRuleEventInfo"));
  if (all)
    for (const auto& row : *all)
      ++rows[row->valueForKey("ruleName").stringValue()];
  return rows;
}

TEST_F(RuleEngineTest, ASubRuleOnANeverReportedEventKeepsOneRowThatTheResetRemoves) {
  FireLog log;
  auto ticks = VXHitRule::hitRuleWithName("ticks", "", "tick", VXHitModel{1, 1, 0});
  // A first hit of 0 holds with no report at all, so the container fires at each tick although
  // this event has no row to link the record to.
  auto never = VXHitRule::hitRuleWithName("never", "", "never.reported", VXHitModel{0, 1, 0});
  engine->addRule(
      VXContainerRule::containerRuleWithName("both", "", {ticks, never}, {}, log.block()));
  for (int i = 0; i < 3; ++i) {
    ++log.reports;
    report("tick");
  }
  ASSERT_EQ(log.fired, (std::vector<int>{1, 2, 3}));
  auto store = engine->eventStore();
  // Three firings must reuse the unlinked record; creating one per firing would give "never" a
  // count of 3.
  EXPECT_EQ(satisfactionRows(*store),
            (std::map<std::string, int>{{"both", 1}, {"never", 1}, {"ticks", 1}}));
  EXPECT_EQ(store->ruleEventInfosForRuleName("never").size(), 1u);
  store->resetEventInfosForRuleName("never");
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(satisfactionRows(*store).count("never"), 0u);
  // Reading the file again shows that the removal was saved and not just made in memory.
  relaunch();
  EXPECT_EQ(satisfactionRows(*engine->eventStore()).count("never"), 0u);
}

TEST_F(RuleEngineTest, DuplicateRowsOfEarlierVersionsGoAtTheNextLaunch) {
  report("e");
  auto store = engine->eventStore();
  auto context = store->managedObjectContext();
  for (int i = 0; i < 3; ++i) {
    // Inserted directly into the context, because the store's own method would return the existing
    // record instead of adding a duplicate.
    auto row = context->insertNewObject("VXRuleEventInfo");
    ASSERT_TRUE(row);
    (void)row->setValue("ruleName", Value("old"));
  }
  auto linked = store->createRuleEventInfoForRulename("linked", std::string("e"));
  // Same name and same event as the record above, so duplicates are covered both with and without
  // an event link.
  auto twin = context->insertNewObject("VXRuleEventInfo");
  (void)twin->setValue("ruleName", Value("linked"));
  (void)twin->setObject("event", store->eventForIdentifier("e"));
  // The next engine reads the file, so the duplicates must be in it.
  store->saveContext();
  ASSERT_EQ(satisfactionRows(*store)["old"], 3);
  relaunch();
  auto rows = satisfactionRows(*engine->eventStore());
  EXPECT_EQ(rows["old"], 1);
  EXPECT_EQ(rows["linked"], 1);
  engine->eventStore()->resetEventInfosForRuleName("old");
  platform::RunLoop::main().runUntilIdle();
  relaunch();
  EXPECT_EQ(satisfactionRows(*engine->eventStore()).count("old"), 0u);
}

TEST_F(RuleEngineTest, ADamagedStoreIsSetAsideAndReportsStillCount) {
  // The engine has to let go of the store before the file is overwritten; the store created next
  // serves to find the path.
  engine.reset();
  VXRuleEngine::resetDefaultEngine();
  auto path = VXRuleEventStore::create()->storePath();
  {
    // The inner scope closes the stream, so the bytes are on file before the engine opens it.
    std::ofstream out(path, std::ios::binary);
    out << "this is not a database, just some bytes that stand where one should be";
  }
  engine = VXRuleEngine::defaultEngine();
  report("e");
  report("e");
  EXPECT_EQ(engine->hitCountOfEvent("e"), 2);
  EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
  // Finding the count again shows that the replacement store is a real file, not one kept in
  // memory.
  relaunch();
  EXPECT_EQ(engine->hitCountOfEvent("e"), 2);
}

}  // namespace
}  // namespace kv::test
