// Tracker data export files in the test's app home.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/app_home.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/time_zone.h"
#include "src/tracker/export/vx_tarvo_helper.h"

namespace {

// The tests save through the static functions of VXTarvoHelper into the app's documents directory,
// then read the whole file back in binary and compare it character for character. Saves to one
// name add to the same file, so the order of calls within a test decides the expected text. The
// fixture sets a fixed time zone and removes the directory before each test, so no file carries
// over and dates come out the same on any machine.
std::string exportedText(const std::string& name) {
  std::ifstream in(std::filesystem::path(platform::documentsDirectory()) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TarvoHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TimeZone::setDefault(platform::TimeZone::named("Europe/Berlin"));
    std::filesystem::remove_all(platform::documentsDirectory());
  }
  void TearDown() override { platform::TimeZone::setDefault(std::nullopt); }

  // A moment in the phone's time zone.
  platform::Date at(const char* text) {
    // The result is dereferenced unchecked, so a literal passed here has to match the pattern
    // exactly.
    return *platform::DateFormatter("yyyy-MM-dd HH:mm:ss", platform::Locale("en"))
                .dateFromString(text);
  }
};

TEST_F(TarvoHelperTest, ValuesAppendWithTheirMomentsAndATitleEachTime) {
  // Value i is stamped start + i * 60 seconds: 5 gets 10:00:00 and 7 gets 10:01:00.
  VXTarvoHelper::saveValues({5, 7}, "steps.txt", "Steps", at("2015-06-01 10:00:00"), 60);
  VXTarvoHelper::saveValues({-3}, "steps.txt", "Again", at("2015-06-02 00:00:00"), 60);
  EXPECT_EQ(exportedText("steps.txt"),
            "Steps\n2015-06-01 10:00:00;5\n2015-06-01 10:01:00;7\n"
            "Again\n2015-06-02 00:00:00;-3\n");
}

TEST_F(TarvoHelperTest, EmptyTitleWritesNoTitleLineAndEmptyListOnlyTheTitle) {
  VXTarvoHelper::saveHappies({at("2016-02-29 23:59:59")}, "happy.txt", "");
  VXTarvoHelper::saveHappies({}, "happy.txt", "Nothing");
  EXPECT_EQ(exportedText("happy.txt"), "2016-02-29 23:59:59\nNothing\n");
}

TEST_F(TarvoHelperTest, RecordsBecomeTheirLines) {
  VXTarvoHelper::saveAccelerations({{1, -2, 3}, {-128, 0, 127}}, "acc.txt", "");
  EXPECT_EQ(exportedText("acc.txt"), "1;-2;3\n-128;0;127\n");

  // The separate day, month and year fields become local midnight of that date, with months
  // counted from 1: 3, 7, 2017 gives 2017-07-03 00:00:00.
  VXTarvoActivitySummaryDay day;
  day.day = 3;
  day.month = 7;
  day.year = 2017;
  day.stepCount = 8000;
  day.distance = 6100;
  day.calories = 320;
  day.activeMinutes = 45;
  VXTarvoHelper::saveActivities({day}, "activity.txt", "");
  EXPECT_EQ(exportedText("activity.txt"), "2017-07-03 00:00:00;8000;6100;320;45\n");

  // One date is set; the column without a date is written as (null) rather than left out.
  VXTarvoSleep sleep;
  sleep.sleepModeActivatedDate = at("2017-07-03 23:10:00");
  VXTarvoHelper::saveSleeps({sleep}, "sleep.txt", "");
  EXPECT_EQ(exportedText("sleep.txt"), "2017-07-03 23:10:00;(null)\n");

  VXTarvoUser user;
  user.height = 180;
  user.weight = 75;
  user.gender = 1;
  // The time of day must not reach the file: a birthday is exported as a date alone.
  user.birthday = at("1985-04-12 13:30:00");
  user.strideLength = 78;
  user.dailyGoalInSteps = 10000;
  VXTarvoHelper::saveUser(user, "user.txt", "User");
  user.gender = 0;
  VXTarvoHelper::saveUser(user, "user.txt", "");
  EXPECT_EQ(exportedText("user.txt"),
            "User\n180;75;female;1985-04-12;78;10000\n180;75;male;1985-04-12;78;10000\n");
}

TEST_F(TarvoHelperTest, FilePathCreatesAnEmptyFileAndKeepsAnExistingOne) {
  auto path = VXTarvoHelper::filePathForFileName("new.csv");
  ASSERT_TRUE(path);
  EXPECT_EQ(std::filesystem::path(*path).parent_path(),
            std::filesystem::path(platform::documentsDirectory()));
  EXPECT_TRUE(std::filesystem::exists(*path));
  EXPECT_EQ(std::filesystem::file_size(*path), 0u);

  { std::ofstream(*path) << "kept"; }
  // Asking again must return the same path without truncating what was written in between.
  EXPECT_EQ(VXTarvoHelper::filePathForFileName("new.csv"), path);
  EXPECT_EQ(exportedText("new.csv"), "kept");
}

TEST_F(TarvoHelperTest, NamesThatAreNoPlainFileNameAreRefused) {
  // The last name needs its explicit length, because a plain literal would end at the zero byte
  // and become the valid name "a".
  const std::string names[] = {
      "", "../escape.txt", "sub/file.txt", "/etc/passwd", ".hidden", "..", std::string("a\0b", 3)};
  for (const auto& name : names) {
    EXPECT_FALSE(VXTarvoHelper::filePathForFileName(name)) << name;
    VXTarvoHelper::saveHappies({platform::Date(0)}, name, "title");
  }
  // Nothing was written anywhere near Documents.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(platform::documentsDirectory()) /
                                       ".." / "escape.txt"));
  // is_empty throws for a missing path, so this also needs the directory to exist again after
  // SetUp removed it.
  EXPECT_TRUE(std::filesystem::is_empty(platform::documentsDirectory()));
}

}  // namespace
