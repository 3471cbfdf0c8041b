/*
 * Exercises the steps that bring an old SQLite file, with its defaults and settings, from a stored
 * version up to 36. Tests load a SQL fixture, store a starting version, run the upgrade worker and
 * then compare tables, defaults keys and settings. Loop rounds share the database file and both
 * key stores, so a round must put the file back and reset the keys it depends on before it runs.
 * The kill tests call the worker directly, stop it part-way, start again and compare a text dump
 * with that of an undisturbed run.
 */
#include <gtest/gtest.h>

#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/framework/units/vx_unit_settings.h"
#include "tests/src/database/classic/classic_fixture.h"

namespace kv::test {
namespace {

class ClassicLadderTest : public ClassicImportTest {
 protected:
  // Runs only the ladder over the file.
  void runLadder() {
    // The handler gets this single worker, so nothing is imported and the upgraded old file can be
    // queried afterwards.
    auto handler = VXClassicMigrationHandler::createWithWorkers(
        {VXClassicMigrationWorker<VXClassicMigrationWorkerDBUpdateOldSqliteVersion>()});
    runToEnd(handler);
    EXPECT_TRUE(delegate->errors.empty());
    // The version ends at 36 whatever it was before: the entry table also sends 40 and -1 through
    // here, which run none of the marked steps.
    EXPECT_EQ(defaults()->integerForKey("version"), 36);
  }
};

// Which steps a stored version runs, seen through one mark of each of seven steps.
struct Entry {
  // No value means the version key is not written at all, which is a different case from a stored
  // 0.
  std::optional<std::int64_t> version;
  bool sportIds, voiceId, music, shuffle, japanese, tiles, storyRunKey;
};

class ClassicLadderEntryTest : public ClassicLadderTest,
                               public ::testing::WithParamInterface<Entry> {};

// Each flag is compared with a trace its step leaves behind: a key that now exists, two added
// voice rows, a setting turned on or a column that can be selected. A wrong first step shows as a
// trace too many or too few.
TEST_P(ClassicLadderEntryTest, StoredVersionSelectsTheFirstStep) {
  const Entry e = GetParam();
  loadFixture("classic_v16.sql");
  // The music step converts this key and leaves vfbPauseMusic alone when it is missing, so without
  // it the music mark could not appear.
  defaults()->setBool(true, "vfbMixWithMusic");
  if (e.version)
    defaults()->setInteger(*e.version, "version");
  runLadder();
  EXPECT_EQ(!defaults()->objectForKey("lastSportType").isNull(), e.sportIds);
  EXPECT_EQ(!defaults()->objectForKey("vfbVoiceId").isNull(), e.voiceId);
  EXPECT_EQ(!VXSettings::settings()->objectForKey("vfbPauseMusic").isNull(), e.music);
  EXPECT_EQ(!defaults()->objectForKey("musicPlayerShuffleModeOn").isNull(), e.shuffle);
  // The step adds both voices or, when skipped, neither; a count of 1 would fail for either value
  // of the flag.
  EXPECT_EQ(query("SELECT count(*) FROM voice WHERE voiceId IN (350, 600)")[0],
            e.japanese ? "2" : "0");
  EXPECT_EQ(VXSettings::settings()->get(settings::shouldDeleteAllInvalidElevationTiles), e.tiles);
  // Preparing the statement is enough, since SQLite rejects an unknown column at that point; no
  // row has to exist.
  EXPECT_EQ(prepares("SELECT storyRunKey FROM session_data"), e.storyRunKey);
}

// A step runs when the stored version is below the one it leads to. Neighbouring entries pin the
// limit: 11 still sets the voice id and 12 does not, 23 and 24 do the same for shuffle, 30 and 31
// for the two voices, 35 and 36 for storyRunKey. A missing version counts as 0 and runs
// everything, while -1 runs none of the marked steps.
INSTANTIATE_TEST_SUITE_P(
    Versions,
    ClassicLadderEntryTest,
    ::testing::Values(Entry{std::nullopt, true, true, true, true, true, true, true},
                      Entry{0, true, true, true, true, true, true, true},
                      Entry{7, false, true, true, true, true, true, true},
                      Entry{8, false, true, true, true, true, true, true},
                      Entry{11, false, true, true, true, true, true, true},
                      Entry{12, false, false, true, true, true, true, true},
                      Entry{16, false, false, false, true, true, true, true},
                      Entry{23, false, false, false, true, true, true, true},
                      Entry{24, false, false, false, false, true, true, true},
                      Entry{26, false, false, false, false, true, true, true},
                      Entry{30, false, false, false, false, true, true, true},
                      Entry{31, false, false, false, false, false, true, true},
                      Entry{34, false, false, false, false, false, false, true},
                      Entry{35, false, false, false, false, false, false, true},
                      Entry{36, false, false, false, false, false, false, false},
                      Entry{40, false, false, false, false, false, false, false},
                      Entry{-1, false, false, false, false, false, false, false}));

TEST_F(ClassicLadderTest, Version16FileReachesTheFinalSchema) {
  loadFixture("classic_v16.sql");
  // Starting from 0 runs the whole ladder, so the checks below see the combined result of its
  // steps and not that of a single one.
  defaults()->setInteger(0, "version");
  defaults()->setInteger(1, "lastSportType");
  VXSettings::settings()->set(settings::isMetric, true);
  runLadder();
  // Every column the import's queries name now exists.
  EXPECT_TRUE(prepares(
      "SELECT start_timestamp, end_timestamp, fk_sporttype_id, workout_id, global_session_id, "
      "distance, duration, max_speed, upward_in_meter, downward_in_meter, kCal, manually_entered, "
      "temperature, avg_heart_rate, max_heart_rate, description, feeling, surface, weather, "
      "isLiveTracking, heartRateZoneBegin, heartRateZone12, heartRateZone23, heartRateZone34, "
      "heartRateZone45, heartRateZoneEnd, heartRateSensorVendor, heartRateSensorConnectionType, "
      "heartRateSensorName, heartRateSensorFirmwareVersion, globalRouteId, storyRunKey, "
      "fk_runner_id, session_id, is_active FROM session_data"));
  EXPECT_TRUE(prepares(
      "SELECT user_id, isLocal, std_user, name, email, passwd, weight, height, gender, firstname, "
      "lastname, birthday_unixtime, facebook_uid, global_id, is_facebook_user, "
      "lastRouteSyncCompletedAt, isConnectedToMyFitnessPal FROM user_data"));
  EXPECT_TRUE(prepares(
      "SELECT workout_type, distance, time, kCal, description, withWarmUp, withCoolDown, "
      "repeatCount, workoutGlobalId, workoutReferenceId, sportTypeId, warmupLengthInSeconds, "
      "cooldownLengthInSeconds, overallDurationInSeconds, name, accomplishedAt, globalSessionId, "
      "trainingDayReferenceId, trainingPlanReferenceId, measurementSystem, workout_id FROM "
      "workout"));
  EXPECT_TRUE(
      prepares("SELECT intensity, base, value, secondaryValue, workoutIntervalGlobalId, sortOrder, "
               "groupNumber, groupRepeatCount, trainingPlanReferenceId FROM workout_interval"));
  // Sport types 0 and 1 become 1 and 2; the last sport type 1 becomes 19.
  EXPECT_EQ(query("SELECT fk_sporttype_id FROM session_data ORDER BY session_id"),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(defaults()->integerForKey("lastSportType"), 19);
  // Default workouts go; the metric pace workout is metric; "10K" is 10 km.
  EXPECT_EQ(query("SELECT workout_id || ':' || measurementSystem || ':' || distance FROM workout "
                  "ORDER BY workout_id"),
            (std::vector<std::string>{"1:1:0", "3:0:10000"}));
  EXPECT_EQ(query("SELECT filename FROM geoimagedata"), (std::vector<std::string>{"b.jpg"}));
  EXPECT_EQ(query("SELECT altitude FROM elevation_data"), (std::vector<std::string>{"12"}));
  EXPECT_EQ(query("SELECT count(*) FROM voice"), (std::vector<std::string>{"4"}));
}

TEST_F(ClassicLadderTest, ImperialPaceWorkoutsGetTheImperialSystem) {
  loadFixture("classic_v16.sql");
  // The measurement system is filled in by a step after 19, so this start still reaches it. The
  // same workout got 1 in the metric test above and gets 2 here, so the value follows isMetric and
  // not the file.
  defaults()->setInteger(19, "version");
  VXSettings::settings()->set(settings::isMetric, false);
  runLadder();
  EXPECT_EQ(query("SELECT measurementSystem FROM workout WHERE workout_id = 1")[0], "2");
}

// Missing and 0 both give 1, 1 jumps to 19, and 2 to 4 move up by one. Everything else tried,
// above the range or negative, falls back to 1234.
TEST_F(ClassicLadderTest, LastSportTypeTable) {
  struct Case {
    std::optional<std::int64_t> before;
    std::int64_t after;
  };
  for (const Case c : {Case{std::nullopt, 1}, Case{0, 1}, Case{1, 19}, Case{2, 3}, Case{3, 4},
                       Case{4, 5}, Case{5, 1234}, Case{9, 1234}, Case{-3, 1234}}) {
    // The previous round left an upgraded file here; the script has to build its tables in a new
    // one.
    std::filesystem::remove(oldDatabasePath());
    loadFixture("classic_v16.sql");
    // Without a stored version the ladder starts at its first step, which includes the sport type
    // conversion.
    defaults()->removeObjectForKey("version");
    defaults()->removeObjectForKey("lastSportType");
    if (c.before)
      defaults()->setInteger(*c.before, "lastSportType");
    // A new recorder keeps errors of an earlier round out of the check in runLadder.
    delegate = std::make_shared<RecordingMigrationDelegate>();
    // Clearing the import's own version makes the round start like an installation that has not
    // been migrated yet.
    VXSettings::settings()->set(settings::kestravonClassicMigrationVersion, platform::Value());
    runLadder();
    // The trace prints -99 for the case with no stored sport type, a value that none of the cases
    // uses.
    EXPECT_EQ(defaults()->integerForKey("lastSportType"), c.after) << c.before.value_or(-99);
  }
}

// A swap undoes itself when it runs twice: 2 becomes 3 and then 2 again. The values 0 and 1 have
// to pass through unchanged.
TEST_F(ClassicLadderTest, MapSourcesTwoAndThreeSwap) {
  for (const auto& [before, after] : {std::pair{0, 0}, {1, 1}, {2, 3}, {3, 2}}) {
    std::filesystem::remove(oldDatabasePath());
    loadFixture("classic_v36.sql");
    // From 30 the swap still lies ahead, while the file already has the final schema.
    defaults()->setInteger(30, "version");
    defaults()->setInteger(before, "mapSourceType");
    delegate = std::make_shared<RecordingMigrationDelegate>();
    VXSettings::settings()->set(settings::kestravonClassicMigrationVersion, platform::Value());
    runLadder();
    EXPECT_EQ(defaults()->integerForKey("mapSourceType"), after) << before;
  }
}

// The two keys are handled separately, and the first is inverted on its way: mixing with music set
// to true means pauseMusic false. The zone key is carried over as it is. In the last case a stored
// false gives pauseMusic true, and the missing zone key leaves its setting at true.
TEST_F(ClassicLadderTest, VoiceCoachKeysTheOldAppNeverWroteLeaveTheSettings) {
  struct Case {
    const char* name;
    std::optional<bool> mixWithMusic, sayZoneEvents;
    bool pauseMusic, sayZones;  // the settings afterwards; both start true
  };
  for (const Case& c : {Case{"both missing", std::nullopt, std::nullopt, true, true},
                        Case{"both written", true, false, false, false},
                        Case{"one written", false, std::nullopt, true, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(oldDatabasePath());
    loadFixture("classic_v16.sql");
    // Version 13 lies before the step that converts these keys, so that step runs in every round.
    defaults()->setInteger(13, "version");
    // Both keys are removed first because the round before may have written them, and a leftover
    // value would turn a "missing" case into a "written" one.
    for (const char* key : {"vfbMixWithMusic", "vfbsayHeartrateZoneEvents"})
      defaults()->removeObjectForKey(key);
    if (c.mixWithMusic)
      defaults()->setBool(*c.mixWithMusic, "vfbMixWithMusic");
    if (c.sayZoneEvents)
      defaults()->setBool(*c.sayZoneEvents, "vfbsayHeartrateZoneEvents");
    auto s = VXSettings::settings();
    // Starting from true makes a conversion to false visible, and a setting that was left alone
    // stays true.
    s->set(settings::vfbPauseMusic, true);
    s->set(settings::vfbSayHeartrateZoneEvents, true);
    delegate = std::make_shared<RecordingMigrationDelegate>();
    s->set(settings::kestravonClassicMigrationVersion, platform::Value());
    runLadder();
    EXPECT_EQ(s->get(settings::vfbPauseMusic), c.pauseMusic);
    EXPECT_EQ(s->get(settings::vfbSayHeartrateZoneEvents), c.sayZones);
  }
}

// The old file's tables and rows, and every defaults key and setting the ladder writes.
class ClassicLadderKillTest : public ClassicLadderTest {
 protected:
  void TearDown() override {
    // The hook is static and would stay set for later tests if a round ended early, so it is
    // cleared here as well as in the loop.
    VXClassicMigrationWorkerDBUpdateOldSqliteVersion::setInterruptionForTesting(nullptr);
    std::filesystem::remove(std::filesystem::path(platform::libraryDirectory()) /
                            "classic_v16.copy");
    ClassicLadderTest::TearDown();
  }
  // A kill loses what the disk cache holds only with the power: no need to wait for the disk.
  static constexpr const char* kNoSync = "PRAGMA synchronous = OFF";

  // A version-0 installation whose keys each step would change again when run twice.
  void oldInstallation() {
    // Copied from one load of the script: the kill loop starts over sixty times.
    const auto copy = std::filesystem::path(platform::libraryDirectory()) / "classic_v16.copy";
    // The script runs only on the first call of a test; TearDown deletes the copy, so the next
    // test builds its own.
    if (!std::filesystem::exists(copy)) {
      std::filesystem::remove(oldDatabasePath());
      loadFixture("classic_v16.sql");
      std::filesystem::copy_file(oldDatabasePath(), copy);
    }
    // Without overwrite_existing the copy would fail, because the file of the previous round is
    // still in place.
    std::filesystem::copy_file(copy, oldDatabasePath(),
                               std::filesystem::copy_options::overwrite_existing);
    // These values betray a step that runs twice. A lastSportType of 1 becomes 19, and a second
    // pass would make that 1234; a mapSourceType of 2 becomes 3, and a second pass would bring
    // back 2.
    for (const auto& [key, value] :
         {std::pair{"version", 0}, {"lastSportType", 1}, {"mapSourceType", 2}, {"vfbVoiceType", 2}})
      defaults()->setInteger(value, key);
    for (const char* key : {"vfbMixWithMusic", "vfbsayHeartrateZoneEvents", "iPodShuffelModeOn"})
      defaults()->setBool(true, key);
    // The ladder creates these two keys, so they must be absent or the dump could show values from
    // the round before.
    for (const char* key : {"vfbVoiceId", "musicPlayerShuffleModeOn"})
      defaults()->removeObjectForKey(key);
    auto s = VXSettings::settings();
    s->set(settings::isMetric, true);
    for (const char* key :
         {"vfbPauseMusic", "vfbSayHeartrateZoneEvents", "shouldDeleteAllInvalidElevationTiles"})
      s->setObject(platform::Value(), key);
    ASSERT_TRUE(defaults()->synchronize());
  }

  // One start of the app's import as far as the ladder goes; the handler closes the file at
  // its end, as a kill does (an open transaction rolls back).
  std::vector<platform::Error> startLadder(const char* pragma = nullptr) {
    // The handler has no workers of its own and only supplies the connection. The upgrade worker
    // is built and called by hand below, so no completed import is recorded and a later call can
    // start again.
    auto handler = VXClassicMigrationHandler::createWithWorkers({});
    auto recorder = std::make_shared<RecordingMigrationDelegate>();
    handler->setDelegate(recorder);
    EXPECT_TRUE(handler->shouldDoMigration());
    if (pragma) {
      EXPECT_EQ(sqlite3_exec(handler->databaseConnection(), pragma, nullptr, nullptr, nullptr),
                SQLITE_OK);
    }
    auto worker = std::make_shared<VXClassicMigrationWorkerDBUpdateOldSqliteVersion>(handler);
    worker->migrateDatabase(handler->databaseConnection());
    // Lets anything the worker posted to the main run loop arrive at the recorder before its
    // errors are read.
    platform::RunLoop::main().runUntilIdle();
    handler.reset();
    return recorder->errors;
  }

  // Builds a text picture of the old file and of the keys the ladder writes, in a fixed order:
  // tables by name, rows by rowid. Two states can then be compared with a plain vector comparison,
  // and a difference names the table, column or key.
  static std::vector<std::string> dump() {
    std::vector<std::string> out;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(oldDatabasePath().c_str(), &db), SQLITE_OK);
    for (const auto& table : query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY "
                                   "name")) {
      out.push_back("table " + table);
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1,
                             &stmt, nullptr) != SQLITE_OK) {
        // An unreadable table still leaves a line, so the comparison notices it. A failed prepare
        // sets the statement to null, so skipping the finalize leaks nothing.
        out.push_back("unreadable");
        continue;
      }
      while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          const auto* text = sqlite3_column_text(stmt, i);
          // SQLite returns a null pointer for NULL, which is written out as a word so that it
          // differs from an empty text.
          row += std::string(sqlite3_column_name(stmt, i)) + "=" +
                 (text ? reinterpret_cast<const char*>(text) : "NULL") + " ";
        }
        out.push_back(row);
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    for (const char* key :
         {"version", "lastSportType", "mapSourceType", "vfbVoiceId", "musicPlayerShuffleModeOn"})
      out.push_back(std::string(key) + "=" + defaults()->objectForKey(key).debugDescription());
    for (const char* key :
         {"vfbPauseMusic", "vfbSayHeartrateZoneEvents", "shouldDeleteAllInvalidElevationTiles"})
      out.push_back(std::string(key) + "=" +
                    VXSettings::settings()->objectForKey(key).debugDescription());
    return out;
  }
};

TEST_F(ClassicLadderKillTest, AKillAtAnyStepEndsAsAnUninterruptedLadder) {
  oldInstallation();
  EXPECT_TRUE(startLadder(kNoSync).empty());
  // Taken from a run without interruption, this is the state every killed and restarted run has to
  // reach.
  const auto uninterrupted = dump();
  // The steps that would change the data again show it.
  EXPECT_EQ(query("SELECT fk_sporttype_id FROM session_data ORDER BY session_id"),
            (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(defaults()->integerForKey("lastSportType"), 19);
  EXPECT_EQ(defaults()->integerForKey("mapSourceType"), 3);
  // The step count goes with the ladder.
  EXPECT_FALSE(
      prepares("SELECT * FROM " +
               std::string(VXClassicMigrationWorkerDBUpdateOldSqliteVersion::kProgressTable)));

  for (std::size_t step = 0; step < 30; ++step) {
    // The two sides of a commit fail differently: before it the step's work is rolled back and
    // must be done again, after it the work is in the file and must not be repeated.
    for (const bool committed : {false, true}) {
      SCOPED_TRACE("killed in step " + std::to_string(step + 1) +
                   (committed ? " after its commit" : " before its commit"));
      oldInstallation();
      // The lambda refers to the loop variables, so it must be taken out again before this round
      // ends.
      VXClassicMigrationWorkerDBUpdateOldSqliteVersion::setInterruptionForTesting(
          [&](std::size_t at, bool done) { return at == step && done == committed; });
      EXPECT_TRUE(startLadder(kNoSync).empty());
      // The version stays at 0 even when many steps have been committed, so it cannot tell the
      // next start where to go on. That is what the progress table in the file is for.
      EXPECT_EQ(defaults()->integerForKey("version"), 0);
      VXClassicMigrationWorkerDBUpdateOldSqliteVersion::setInterruptionForTesting(nullptr);
      EXPECT_TRUE(startLadder(kNoSync).empty());
      EXPECT_EQ(dump(), uninterrupted);
    }
  }
}

// A full disk: the step that cannot be written stops the ladder with an error, the version
// stays, and the next start finishes as if nothing had happened.
TEST_F(ClassicLadderKillTest, AStepThatCannotBeWrittenStopsTheLadderUntilTheNextStart) {
  oldInstallation();
  EXPECT_TRUE(startLadder().empty());
  const auto uninterrupted = dump();

  oldInstallation();
  // The file may grow by a single page, so the ladder gets under way and then runs out of room in
  // one of its steps.
  const auto pages = std::stoi(query("PRAGMA page_count")[0]);
  const std::string limit = "PRAGMA max_page_count = " + std::to_string(pages + 1);
  const auto errors = startLadder(limit.c_str());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 12);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the step number open.
  EXPECT_EQ(errors[0].localizedDescription().rfind("Error upgrading the old database: step ", 0),
            0u)
      << errors[0].localizedDescription();
  EXPECT_EQ(defaults()->integerForKey("version"), 0);
  EXPECT_NE(dump(), uninterrupted);

  // The page limit belonged to the closed connection and is not stored in the file, so this start
  // can write freely.
  EXPECT_TRUE(startLadder().empty());
  EXPECT_EQ(dump(), uninterrupted);
}

TEST_F(ClassicLadderTest, FinalSchemaFileIsLeftAsItWasByRepeatedSteps) {
  loadFixture("classic_v36.sql");
  const auto schema = query("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
  // The file already has the final schema but claims version 16, so steps that add columns meet
  // columns that exist. Their ALTERs fail, and the ladder must go on without reporting an error.
  defaults()->setInteger(16, "version");
  runLadder();
  EXPECT_EQ(query("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name"), schema);
  // The steps after the failing ALTERs still ran.
  EXPECT_EQ(query("SELECT count(*) FROM voice WHERE voiceId IN (350, 600)")[0], "2");
}

}  // namespace
}  // namespace kv::test
