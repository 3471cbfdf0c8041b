/*
 * Checks the helpers that turn raw values into the labels sent to analytics: whole months between
 * dates, training plan states, English story titles and the attributes of a sport session. Most
 * cases sit on both sides of a border, such as a rounding step or the edge of a bucket. The
 * helpers are called directly, without the hub. The story test swaps the main bundle, which is
 * global, and has to put it back.
 */
#include <fstream>
#include <limits>

#include "platform/foundation/bundle.h"
#include "src/analytics/buckets/vx_localytics_helper.h"
#include "tests/src/analytics/analytics_fixture.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::Date;
using platform::Value;

// Builds a local time from calendar numbers: std::tm counts years from 1900 and months from 0, so
// January 2024 becomes 124 and 0. A tm_isdst of -1 lets mktime work out daylight saving, and the
// default hour of noon keeps the date away from midnight.
Date localDate(int year, int month, int day, int hour = 12) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_isdst = -1;
  return Date(static_cast<double>(std::mktime(&t)));
}

TEST(LocalyticsLabels, WholeMonthsBetweenDates) {
  struct Case {
    Date from, to;
    std::int64_t months;
  };
  // A month counts once its day is reached: 15 January to 14 February gives 0, to 15 February 1.
  // From 31 January to 1 March it is 1, as the second month is incomplete. A start after the end
  // gives 0, not a negative number.
  const Case cases[] = {
      {localDate(2024, 1, 15), localDate(2024, 1, 31), 0},
      {localDate(2024, 1, 15), localDate(2024, 2, 14), 0},
      {localDate(2024, 1, 15), localDate(2024, 2, 15), 1},
      {localDate(2024, 1, 31), localDate(2024, 3, 1), 1},
      {localDate(2023, 3, 10), localDate(2024, 3, 10), 12},
      {localDate(2023, 3, 10), localDate(2024, 3, 9), 11},
      {localDate(2024, 3, 10), localDate(2023, 3, 10), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXLocalyticsHelper::numberOfMonthBetweenStartDate(c.from, c.to), c.months);
}

TEST(LocalyticsLabels, TrainingPlanStatus) {
  // A minute back is enough to put the end date clearly behind the clock that the helper reads.
  const auto past = Date(Date::now().timeIntervalSince1970() - 60);
  // The end date has passed here too, so the true flag must win over expiry.
  EXPECT_EQ(VXLocalyticsHelper::statusStringForTrainingPlan({1, 17, true, past}), "Accomplished");
  EXPECT_EQ(VXLocalyticsHelper::statusStringForTrainingPlan({1, 17, false, past}), "Expired");
  EXPECT_EQ(VXLocalyticsHelper::statusStringForTrainingPlan({1, 17, false, Date::distantFuture()}),
            "Active");
}

TEST(LocalyticsLabels, StoryTitlesFromTheEnglishTable) {
  const auto previous = platform::Bundle::mainBundle();
  TempDir bundle;
  platform::Bundle::setMainBundle(std::make_shared<platform::Bundle>(bundle.path().string()));
  // No English table exists yet, so the result is empty; with a table that lacks the key, as
  // further down, the key itself comes back.
  EXPECT_EQ(VXLocalyticsHelper::storyRunNameForStoryRunTitleKey("story.zombie"), std::nullopt);
  std::filesystem::create_directories(bundle / "en.lproj");
  // The German table holds the same key with another title, so a lookup in the wrong language
  // would show.
  std::filesystem::create_directories(bundle / "de.lproj");
  std::ofstream(bundle / "en.lproj" / "Localizable.strings")
      << "\"story.zombie\" = \"Zombie Run\";\n";
  std::ofstream(bundle / "de.lproj" / "Localizable.strings")
      << "\"story.zombie\" = \"Zombielauf\";\n";
  // A new bundle object is installed once the files exist, so the result does not depend on what
  // the first one may have kept from its failed lookup.
  platform::Bundle::setMainBundle(std::make_shared<platform::Bundle>(bundle.path().string()));
  EXPECT_EQ(VXLocalyticsHelper::storyRunNameForStoryRunTitleKey("story.zombie"), "Zombie Run");
  EXPECT_EQ(VXLocalyticsHelper::storyRunNameForStoryRunTitleKey("story.other"), "story.other");
  // Later tests need the real bundle, not one on a temporary folder.
  platform::Bundle::setMainBundle(previous);
}

TEST(LocalyticsSessionHelper, BasicAndRemainingAttributes) {
  struct Case {
    const char* name;
    float metres;
    std::int32_t milliseconds;
    float avgHeartRate;
    std::int32_t maxHeartRate;
    std::vector<std::int64_t> images;
    std::int64_t weather;
    std::vector<std::pair<const char*, const char*>> expected;
  };
  // Duration turns into rounded minutes: 89000 ms is 1.48 and gives "1", 90000 ms is 1.5 and gives
  // "2". Distances round to kilometres before the bucket is chosen, so 100500 m lands in "101+"
  // and 5500 m in "6-10". A heart rate of 0 means none, while 0.4 rounds to "0". Images are
  // compared with the end time of 1000: 500 lies during, 1500 after, and 1000 itself counts as
  // after.
  const Case cases[] = {
      {"no distance",
       0,
       89000,
       0,
       0,
       {},
       6,
       {{"Distance Bucketed", "no distance"},
        {"Duration Raw", "1"},
        {"Average Heart Rate (bpm)", "No heart rate"},
        {"Max Heart Rate (bpm)", "No heart rate"},
        {"Activity Images", "None"},
        {"Temperature", "(null)"},
        {"Included Note", "No"}}},
      {"one metre",
       1,
       90000,
       0.4f,
       1,
       {500, 1500},
       1,
       {{"Distance Bucketed", "<1"},
        {"Distance Raw", "0.0"},
        {"Duration Raw", "2"},
        {"Average Heart Rate (bpm)", "0"},
        {"Max Heart Rate (bpm)", "1-50"},
        {"Activity Images", "Both"},
        {"Weather", "Sunny"}}},
      {"after",
       100500,
       0,
       150,
       180,
       {1000, 2000},
       0,
       {{"Distance Bucketed", "101+"},
        {"Activity Images", "After Activity"},
        {"Average Heart Rate (bpm)", "133-151"},
        {"Max Heart Rate (bpm)", "176-200"}}},
      {"during",
       5500,
       0,
       0,
       0,
       {1},
       0,
       {{"Distance Bucketed", "6-10"}, {"Activity Images", "During Activity"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXAnalyticsSession session;
    session.sportType = 1;
    session.distance = c.metres;
    session.duration = c.milliseconds;
    session.avgHeartRate = c.avgHeartRate;
    session.maxHeartRate = c.maxHeartRate;
    session.geoImageTimestamps = c.images;
    session.endUnixTimestamp = 1000;
    session.weather = c.weather;
    session.feeling = 5;
    Value dict = Value::dictionary({});
    // Both calls fill the same dictionary, so the expectations can mix attributes from either of
    // them.
    VXLocalyticsSessionHelper::fillDictionaryWithBasicSessionAttributes(dict, session);
    VXLocalyticsSessionHelper::fillDictionaryWithRemainingAttributes(dict, session);
    for (const auto& [key, value] : c.expected)
      EXPECT_EQ(dict[key].stringValue(), value) << key;
    // Weather code 6 must leave the key out altogether, rather than store an empty text.
    EXPECT_EQ(dict.contains("Weather"), c.weather <= 5);
    EXPECT_EQ(dict["Mood"].stringValue(), "Good");
    EXPECT_EQ(dict["Sport Type"].stringValue(), "Running");
  }
}

}  // namespace
}  // namespace kv::test
