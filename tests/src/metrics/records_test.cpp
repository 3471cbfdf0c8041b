/*
 * Tests how records such as the fastest kilometre or 5 km are derived from a session's track,
 * stored and exchanged with the server. Fixes from splitsOf() become a stored session, a
 * calculator is built on it, and recordsOf() reads the resulting rows back by type. Constructing
 * the calculator already fills records from the session totals, while calculateRecords() slides
 * windows over the splits. The last fixture drives the same calculation live, with locations added
 * to a running session and announced by notification.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/database/objects/vx_database_record.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/metrics/records/vx_records_calculator.h"
#include "src/metrics/records/vx_records_module.h"
#include "src/metrics/records/vx_records_trace_cleaner.h"
#include "src/network/objects/session.h"
#include "src/session/vx_gps_notifications.h"
#include "tests/src/metrics/split_fixture.h"
#include "tests/src/session/session_fixture.h"

namespace kv::test {
namespace {

// Fixes on every 100 m with the given split times in seconds.
std::vector<SplitFix> splitsOf(const std::vector<int>& seconds, float metres = 100) {
  // The leading fix at zero opens the first split, so n split times give n + 1 fixes. Times
  // accumulate in milliseconds: {30, 25} ends with 200 m at 55000.
  std::vector<SplitFix> fixes{{0, 0}};
  std::int32_t t = 0;
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    t += seconds[i] * 1000;
    fixes.push_back({metres * static_cast<float>(i + 1), t});
  }
  return fixes;
}

// Rows without a type are left out, and of two rows with the same type the later one wins.
// Indexing the result with an absent type gives a null pointer.
std::map<std::uint64_t, std::shared_ptr<VXDatabaseRecord>> recordsOf(
    const std::shared_ptr<VXDatabaseSession>& session) {
  std::map<std::uint64_t, std::shared_ptr<VXDatabaseRecord>> out;
  for (const auto& r : session->recordsInfo()->records())
    if (r->hasType())
      out[r->type()] = r;
  return out;
}

// The split count follows the split length of the type: a marathon of 42200 m has 422 splits of
// 100 m, three miles have 30 splits of 161 m, 4830 m in total.
TEST(RecordsTables, DistancesTypesAndSpeeds) {
  EXPECT_FLOAT_EQ(VXRecordsCalculator::distanceForRecordType(VXRecordTypeHalfMarathon), 21100);
  EXPECT_EQ(VXRecordsCalculator::numberOfSplitsForRecordType(VXRecordType3Mi), 30);
  EXPECT_EQ(VXRecordsCalculator::numberOfSplitsForRecordType(VXRecordTypeMarathon), 422);
  EXPECT_EQ(VXRecordsCalculator::numberOfSplitsForRecordType(10), 0);
  struct Case {
    std::int64_t sport;
    float split;
    std::vector<std::uint64_t> types;
  };
  // The order of the types is compared too. A split length of 100 selects the metric types, 161
  // the mile types 1 and 2, and 0 both, with the mile types last. Sport 6 has mile types alone, so
  // 100 gives it an empty list.
  for (const Case& c : std::vector<Case>{{1, 100, {0, 3, 4, 6, 7}},
                                         {1, 0, {0, 3, 4, 6, 7, 1, 2}},
                                         {36, 100, {0, 3, 4, 5, 8, 9}},
                                         {19, 0, {0, 3, 4, 1, 2}},
                                         {6, 100, {}},
                                         {6, 161, {1, 2}},
                                         {-3, 0, {}},
                                         {1, 50, {}}}) {
    EXPECT_EQ(VXRecordsCalculator::recordTypesForSportType(c.sport, c.split), c.types)
        << c.sport << " " << c.split;
  }
}

class RecordsTest : public SplitSessionTest {
 protected:
  bool validSpeed(std::int64_t sport, double kmh) {
    auto session = VXDatabaseSession::createObject();
    session->setSportType(sport);
    return VXRecordsCalculator::isValidRecordSpeed(kmh, session);
  }
};

// The limit for sport 1 lies between 24.6484 and 24.65 km/h. The window tests depend on it: a
// kilometre in 156 s is 23.1 km/h and passes, one in 140 s is 25.7 km/h and fails.
TEST_F(RecordsTest, PlausibleSpeedsBySport) {
  EXPECT_TRUE(validSpeed(1, 24.6484));
  EXPECT_FALSE(validSpeed(1, 24.65));
  EXPECT_FALSE(validSpeed(1, 0));
  // Strength training covers no distance by moving: no speed of it makes a record.
  EXPECT_FALSE(validSpeed(34, 0));
  EXPECT_FALSE(validSpeed(34, 10));
  EXPECT_FALSE(validSpeed(34, 579.6));
  EXPECT_FALSE(validSpeed(6, 10));
  EXPECT_TRUE(validSpeed(22, 89.0));
}

TEST_F(RecordsTest, FastestKilometreWindow) {
  // Twelve splits hold three windows of ten, and each contains both 25 s splits: 8 × 30 + 2 × 25 =
  // 290 s. The expected timestamp is the session start, so on a tie the earliest window is kept.
  auto session = storedSession(splitsOf({30, 30, 30, 30, 30, 25, 25, 30, 30, 30, 30, 30}));
  VXRecordsCalculator calculator(session);
  calculator.calculateRecords();
  auto records = recordsOf(session);
  ASSERT_TRUE(records.count(VXRecordTypeKm));
  EXPECT_EQ(records[VXRecordTypeKm]->duration(), 290000);
  EXPECT_EQ(records[VXRecordTypeKm]->timestamp()->millis(), kSplitSessionStart);
  EXPECT_EQ(calculator.currentDurations().at(VXRecordTypeKm), 290000);
  // Rows exist for every type of the sport from the start.
  EXPECT_EQ(records[VXRecordType5k]->duration(), 0);
}

TEST_F(RecordsTest, ImplausibleWindowsAreRejected) {
  // Ten splits of 30 s, then ten of 14 s: windows shrink by 16 s until 140 s, over the limit.
  std::vector<int> times(10, 30);
  // After k steps the window takes 300 − 16k seconds: k = 9 leaves one split of 30 s and nine of
  // 14 s, 156 s. The rejected window after it must leave that record in place.
  times.insert(times.end(), 10, 14);
  auto session = storedSession(splitsOf(times));
  VXRecordsCalculator calculator(session);
  calculator.calculateRecords();
  auto km = recordsOf(session)[VXRecordTypeKm];
  EXPECT_EQ(km->duration(), 156000);
  // The window of splits 9 … 18 starts where split 8 ended, at 900 m.
  EXPECT_EQ(km->timestamp()->millis(), kSplitSessionStart + 270000);
}

TEST_F(RecordsTest, RecordsFromTheSessionTotals) {
  struct Case {
    float distance;
    bool matches;
  };
  // The tolerance is lopsided: 20 m short of 5000 m still counts as a 5 km run, while 10 m over
  // does not, nor does 51 m short.
  for (const Case& c :
       std::vector<Case>{{4980, true}, {5000, true}, {5010, false}, {4949, false}}) {
    SCOPED_TRACE(c.distance);
    auto session = storedSession({{0, 0}, {c.distance, 1500000}});
    // The constructor alone compares the totals with the record distances and fills the row,
    // without calculateRecords(). The session therefore needs its totals, and a manual one its
    // flag, before the calculator is built.
    VXRecordsCalculator calculator(session);
    auto fiveK = recordsOf(session)[VXRecordType5k];
    EXPECT_EQ(fiveK->duration(), c.matches ? 1500000 : 0);
    EXPECT_EQ(fiveK->timestamp().has_value(), c.matches);
    if (c.matches) {
      EXPECT_EQ(fiveK->timestamp()->millis(), 0);
      EXPECT_EQ(calculator.finishedRecordTypes(), std::vector<std::uint64_t>{VXRecordType5k});
    }
  }
  // A manual run: the distances it covered, from its pace; none it did not cover.
  auto manual = storedSession({{0, 0}, {5000, 1500000}});
  manual->setManuallyEntered(true);
  VXRecordsCalculator calculator(manual);
  auto records = recordsOf(manual);
  struct Expected {
    std::uint64_t type;
    double duration;
  };
  // 1500 s over 5000 m is 0.3 s a metre: 1000 m take 300 s, a mile of 1610 m 483 s and three miles
  // of 4830 m 1449 s. Longer types keep their row with 0.
  for (const auto& e : std::vector<Expected>{{VXRecordTypeKm, 300000},
                                             {VXRecordTypeMi, 483000},
                                             {VXRecordType3Mi, 1449000},
                                             {VXRecordType5k, 1500000},
                                             {VXRecordType10k, 0},
                                             {VXRecordTypeHalfMarathon, 0},
                                             {VXRecordTypeMarathon, 0}}) {
    ASSERT_TRUE(records.count(e.type)) << e.type;
    EXPECT_DOUBLE_EQ(records[e.type]->duration().value_or(-1), e.duration) << e.type;
  }
  EXPECT_EQ(calculator.finishedRecordTypes().size(), 4u);
  calculator.calculateRecords();  // the windows leave finished types alone
  EXPECT_DOUBLE_EQ(*recordsOf(manual)[VXRecordTypeKm]->duration(), 300000);
  // A manual entry at a speed the sport does not allow gives none.
  auto implausible = storedSession({{0, 0}, {5000, 600000}});  // 30 km/h running
  implausible->setManuallyEntered(true);
  VXRecordsCalculator rejected(implausible);
  EXPECT_TRUE(rejected.finishedRecordTypes().empty());
}

TEST_F(RecordsTest, MileRecordsOfOtherSports) {
  // Inline skating: rows once a 161 m split is cut, never a time.
  auto skating = storedSession(splitsOf(std::vector<int>(20, 20), 161), false, 6);
  VXRecordsCalculator(skating).calculateRecords();
  auto skated = recordsOf(skating);
  ASSERT_EQ(skated.size(), 2u);
  EXPECT_EQ(skated[VXRecordTypeMi]->duration(), 0);
  EXPECT_EQ(skated[VXRecordType3Mi]->duration(), 0);
  // Strength training: a "mile" in 10 s (580 km/h) is no record, nor is any other speed.
  for (int seconds : {1, 60}) {
    auto strength = storedSession(splitsOf(std::vector<int>(40, seconds), 161), false, 34);
    VXRecordsCalculator(strength).calculateRecords();
    EXPECT_EQ(recordsOf(strength)[VXRecordTypeMi]->duration(), 0) << seconds;
    EXPECT_EQ(recordsOf(strength)[VXRecordType3Mi]->duration(), 0) << seconds;
  }
}

TEST_F(RecordsTest, TraceCleanerDropsFixesGoingBack) {
  // The fix at 40 m falls behind 50 m, the one at 60 m is earlier than 10000 ms, and −1 is below
  // the distance reached, so these three go. Equal distance and time are no step back, so both
  // fixes at 80 m stay.
  auto session = storedSession(
      {{0, 0}, {50, 10000}, {40, 12000}, {60, 9000}, {-1, 14000}, {80, 16000}, {80, 16000}});
  std::vector<float> kept;
  for (const auto& l : VXRecordsTraceCleaner::filteredLocationsFromSession(session))
    kept.push_back(l->sessionDistance());
  EXPECT_EQ(kept, (std::vector<float>{0, 50, 80, 80}));
  auto single = storedSession({{5, 1000}});
  ASSERT_EQ(VXRecordsTraceCleaner::filteredLocationsFromSession(single).size(), 1u);
  EXPECT_TRUE(VXRecordsTraceCleaner::filteredLocationsFromSession(nullptr).empty());
}

TEST_F(RecordsTest, RecordsTravelToAndFromTheServer) {
  auto session = storedSession(splitsOf(std::vector<int>(12, 30)));
  VXRecordsCalculator(session).calculateRecords();
  auto module = std::make_shared<VXRecordsModule>();
  VXNetworkSession network;
  module->writeDatabaseObject(session, network);
  // Only records with a time: rows of 0 mean none yet.
  ASSERT_TRUE(network.records.has_value());
  ASSERT_EQ(network.records->size(), 1u);
  EXPECT_EQ(network.records->at(0).name, "fastestKm");
  EXPECT_EQ(network.records->at(0).duration, 300000);

  VXNetworkSession server;
  server.records = std::vector<VXNetworkRecord>{
      {"fastest5k", 1500000, platform::Date::fromMillis(kSplitSessionStart)},
      {"fastestLap", 61000, std::nullopt},
      {"fastestMi", -5, std::nullopt}};
  // Incoming records replace the session's rows instead of merging with them, so the kilometre
  // computed above is gone. The negative duration is dropped, which leaves two rows of the three
  // sent.
  module->writeNetworkObject(server, session);
  auto stored = session->recordsInfo()->records();
  ASSERT_EQ(stored.size(), 2u);
  // Keyed by name because recordsOf() would skip fastestLap, which has no type.
  std::map<std::string, std::shared_ptr<VXDatabaseRecord>> byName;
  for (const auto& r : stored)
    byName[r->name()] = r;
  EXPECT_EQ(byName["fastest5k"]->type(), VXRecordType5k);
  EXPECT_EQ(byName["fastest5k"]->timestamp()->millis(), kSplitSessionStart);
  EXPECT_EQ(byName["fastestLap"]->duration(), 61000);
  EXPECT_FALSE(byName["fastestLap"]->hasType());  // kept without a type
  EXPECT_EQ(VXRecordsCalculator::databaseRecordOfType(VXRecordTypeKm, session), nullptr);
}

class RecordsModuleTest : public SessionModuleTest {
 protected:
  void TearDown() override {
    records.reset();
    SessionModuleTest::TearDown();
  }
  // Imitates the arrival of a GPS fix. The row joins the session's trace before the notification
  // goes out, so an observer finds it there, and runUntilIdle() lets work queued on the main loop
  // finish before results are read.
  void store(const SplitFix& fix) {
    auto row = VXDatabaseLocation::createObject();
    row->setSessionDistance(fix.distance);
    row->setSessionDuration(fix.duration);
    row->setUnixTimestamp(kSplitSessionStart + fix.duration);
    module->currentSession()->locationInfo()->addLocation(row);
    notifications::postNotificationName(kNotifyGpsDataValid, platform::Value(row));
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<VXRecordsModule> records = std::make_shared<VXRecordsModule>();
};

TEST_F(RecordsModuleTest, LiveLocationsFeedTheWindows) {
  records->frameworkDidFinishStartup();
  start();
  module->currentSession()->setSportType(1);
  ASSERT_NE(records->recordsCalculator(), nullptr);
  // Two fixes per split, one standing still at 600 m.
  std::vector<SplitFix> fixes = splitsOf({30, 30, 30, 30, 30, 25, 25, 30, 30, 30, 30, 30});
  for (const auto& fix : fixes) {
    // The extra fix at 600 m comes at 177 s instead of 175 s, while 700 m is still reached at 200
    // s. All three windows of ten splits span 600 m, so their 290 s do not change.
    store(fix);
    if (fix.distance == 600)
      store({600, fix.duration + 2000});
  }
  auto session = module->currentSession();
  auto km = recordsOf(session)[VXRecordTypeKm];
  ASSERT_NE(km, nullptr);
  EXPECT_EQ(km->duration(), 290000);  // the standstill moves time between splits, not into them
  EXPECT_EQ(records->recordsCalculator()->currentKmSplitItemIndex(), 10);  // one fix behind
  // The stop closes the splits; only the totals test counts then.
  session->setDistance(1200);
  session->setDuration(fixes.back().duration + 2000);
  records->sessionDidStopWillMoveLocationDataToDisk();
  EXPECT_EQ(records->recordsCalculator()->kmSplitCalculator()->model()->splitItems.size(), 12u);
}

}  // namespace
}  // namespace kv::test
