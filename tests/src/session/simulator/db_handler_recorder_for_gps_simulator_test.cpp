/*
 * Checks what the simulator recorder writes to its SQLite file and how it behaves when that file
 * is unusable. The recorder is driven through its public calls, then a separate read-only
 * connection queries the tables, so the results do not depend on the recorder's own reading. The
 * tests share one fixed file path, which the fixture clears before and after each of them. A
 * virtual clock makes the stored timestamps predictable.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "src/session/simulator/db_handler_recorder_for_gps_simulator.h"

namespace kv::test {
namespace {

// Reads the recorder's file with a connection of its own.
class RecordingFile {
 public:
  // EXPECT is used because a constructor cannot contain the ASSERT macros, which return a
  // value-less result. Read-only mode also means that a missing file is reported instead of being
  // created.
  RecordingFile() {
    EXPECT_EQ(sqlite3_open_v2(DBHandlerRecorderForGPSSimulator::getDatabaseFilePath().c_str(), &db_,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
  }
  ~RecordingFile() { sqlite3_close_v2(db_); }
  // Every row of the query as text, columns joined by "|".
  std::vector<std::string> rows(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    // A query that could not be prepared leaves the statement null; the loop is then skipped, and
    // finalizing null does nothing.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i)
          row += "|";
        // SQLite returns a null pointer for an SQL NULL, which must not be appended to a string.
        // Numbers come back in SQLite's own text form, so 52.5 reads "52.5".
        const auto* text = sqlite3_column_text(statement, i);
        row += text ? reinterpret_cast<const char*>(text) : "NULL";
      }
      out.push_back(row);
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

class GpsSimulatorRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // remove_all instead of remove, because one test puts a folder at this path; it also accepts a
    // path that does not exist.
    std::filesystem::remove_all(DBHandlerRecorderForGPSSimulator::getDatabaseFilePath());
  }
  void TearDown() override {
    std::filesystem::remove_all(DBHandlerRecorderForGPSSimulator::getDatabaseFilePath());
  }
  // The quarter second has an exact binary form, so the stored value reads back as 1700000000.25
  // without rounding digits.
  platform::ScopedVirtualClock clock{1700000000.25};
};

TEST_F(GpsSimulatorRecorderTest, RecordsLocationsAndHeadingsPerRecording) {
  // Held by pointer so that the test can destroy the recorder, and with it its use of the file,
  // before reading the rows.
  auto recorder = std::make_shared<DBHandlerRecorderForGPSSimulator>();
  ASSERT_TRUE(recorder->hasConnection());
  EXPECT_EQ(
      std::filesystem::path(DBHandlerRecorderForGPSSimulator::getDatabaseFilePath()).filename(),
      "GPS_Simulator_recording.sqlite3");
  EXPECT_EQ(recorder->getNewSessionID(), 1);
  EXPECT_EQ(recorder->getNewSessionID(), 2);

  // Each number is different, so a swapped column shows up in the expected row: 5 is the
  // horizontal accuracy and 8 the vertical one.
  VXSimulatedCLLocation location({52.5, 13.25}, 40.5, 5, 8, platform::Date(1700000001.5));
  location.course = 271.5;  // settable, unlike the phone's own class
  location.speed = 3.75;
  ASSERT_TRUE(recorder->storeCLLocationData(location, 2, 1700000000.25));
  platform::Heading heading;
  heading.magneticHeading = 90.5;
  heading.trueHeading = 92;
  heading.headingAccuracy = 4;
  heading.x = 1.5;
  heading.y = -2;
  heading.z = 30;
  heading.timestamp = platform::Date(1700000002);
  ASSERT_TRUE(recorder->storeCLHeadingData(heading, 2, 1700000000.25));
  // A location with only coordinates shows the defaults: course, speed and vertical accuracy -1,
  // altitude and horizontal accuracy 0, and the clock's time as timestamp. Session -7 was never
  // handed out, yet the row is accepted.
  ASSERT_TRUE(recorder->storeCLLocationData(platform::Location(-1, 1), -7, 0));
  recorder.reset();

  RecordingFile file;
  EXPECT_EQ(file.rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                      "'sqlite_%' ORDER BY name"),
            (std::vector<std::string>{"Heading_Data", "Location_Data", "Session_Data"}));
  EXPECT_EQ(file.rows("SELECT pk_session_data_id, timestamp FROM Session_Data"),
            (std::vector<std::string>{"1|1700000000.25", "2|1700000000.25"}));
  // The insert names horizontal_accuracy; the column is spelled horizontal_Accuracy.
  EXPECT_EQ(file.rows("SELECT longitude, latitude, altitude, course, vertical_accuracy, "
                      "horizontal_Accuracy, speed, timestamp, session_timestamp, session_id "
                      "FROM Location_Data ORDER BY pk_location_data_id"),
            (std::vector<std::string>{"13.25|52.5|40.5|271.5|8|5|3.75|1700000001.5|1700000000.25|2",
                                      "1|-1|0|-1|-1|0|-1|1700000000.25|0|-7"}));
  EXPECT_EQ(file.rows("SELECT heading_accuracy, magnetic_heading, true_heading, timestamp, x, y, "
                      "z, session_timestamp, session_id FROM Heading_Data"),
            (std::vector<std::string>{"4|90.5|92|1700000002|1.5|-2|30|1700000000.25|2"}));

  // A new recorder on the same file goes on counting.
  DBHandlerRecorderForGPSSimulator again;
  // Two ids were given out before, so the count comes from the file and not from the recorder
  // object.
  EXPECT_EQ(again.getNewSessionID(), 3);
}

TEST_F(GpsSimulatorRecorderTest, AFileThatCannotBeOpenedFailsEveryCall) {
  // A folder where the file should be: nothing can open it.
  std::filesystem::create_directories(DBHandlerRecorderForGPSSimulator::getDatabaseFilePath());
  DBHandlerRecorderForGPSSimulator recorder;
  EXPECT_FALSE(recorder.hasConnection());
  // Asking again does not help while the folder is in the way.
  EXPECT_FALSE(recorder.createDB());
  EXPECT_EQ(recorder.getNewSessionID(), 0);
  EXPECT_FALSE(recorder.storeCLLocationData(platform::Location(1, 2), 1, 0));
  EXPECT_FALSE(recorder.storeCLHeadingData(platform::Heading(), 1, 0));
}

// SQLite opens a file without reading it, so content that is no database shows up only when the
// file is first used. The recorder must already report no connection after its construction.
TEST_F(GpsSimulatorRecorderTest, AFileThatIsNoDatabaseFailsEveryCall) {
  {
    std::FILE* f =
        std::fopen(DBHandlerRecorderForGPSSimulator::getDatabaseFilePath().c_str(), "wb");
    ASSERT_TRUE(f);
    const std::string junk(8192, 'j');
    std::fwrite(junk.data(), 1, junk.size(), f);
    // Closing flushes the bytes to disk before the recorder looks at the file.
    std::fclose(f);
  }
  DBHandlerRecorderForGPSSimulator recorder;
  EXPECT_FALSE(recorder.hasConnection());
  // 0 stands for failure; ids that were really handed out start at 1.
  EXPECT_EQ(recorder.getNewSessionID(), 0);
  EXPECT_FALSE(recorder.storeCLLocationData(platform::Location(1, 2), 1, 0));
  EXPECT_FALSE(recorder.storeCLHeadingData(platform::Heading(), 1, 0));
}

}  // namespace
}  // namespace kv::test
