/*
 * Checks the row arithmetic and the value texts behind the manual activity entry. The first test
 * runs a table of cases through the row count and through the mapping between rows and tags in
 * both directions; the second formats one fixed entry, first in metric units and then with the
 * metric setting switched off.
 */
#include "src/screens/history/vx_manual_activity_values.h"

#include <gtest/gtest.h>

#include "tests/src/screens/history/history_fixture.h"

namespace kv::test {
namespace {

using Values = VXManualActivityValues;

// The rows of the entry alone: which value a row shows with and without the distance row and
// with a picker open under a row.
TEST(ManualActivityRows, RowsAndTagsFollowTheOpenPicker) {
  const struct Case {
    const char* name;
    bool distanceIrrelevant;
    std::optional<int> pickerRow;
    std::vector<long> tags;  // by row
  } cases[] = {
      {"all four",
       false,
       std::nullopt,
       {Values::kTagDuration, Values::kTagDistance, Values::kTagCalories, Values::kTagStart}},
      {"no distance",
       true,
       std::nullopt,
       {Values::kTagDuration, Values::kTagCalories, Values::kTagStart}},
      {"picker under duration",
       false,
       1,
       {Values::kTagDuration, Values::kTagNone, Values::kTagDistance, Values::kTagCalories,
        Values::kTagStart}},
      {"picker under calories, no distance",
       true,
       2,
       {Values::kTagDuration, Values::kTagCalories, Values::kTagNone, Values::kTagStart}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Four value rows, one fewer without distance, one more for an open picker: the last case is 4
    // - 1 + 1 = 4.
    ASSERT_EQ(Values::numberOfRows(c.distanceIrrelevant, c.pickerRow.has_value()),
              static_cast<int>(c.tags.size()));
    for (int row = 0; row < static_cast<int>(c.tags.size()); ++row) {
      EXPECT_EQ(Values::tagForRow(row, c.distanceIrrelevant, c.pickerRow), c.tags[row]);
      // The picker's own row carries kTagNone, which stands for no value, so the way back from tag
      // to row is asked only for value rows.
      if (c.tags[row] != Values::kTagNone) {
        EXPECT_EQ(Values::rowForTag(c.tags[row], c.distanceIrrelevant, c.pickerRow), row);
      }
    }
  }
}

using ManualActivityValueTexts = HistoryTest;

TEST_F(ManualActivityValueTexts, ValuesReadInTheUsersUnits) {
  // The odd 500 ms and 999 ms are there to be dropped: 5400500 ms must read as 01:30:00.
  const Values::Entry entry{5400500, 10000, 612, utc(2015, 3, 20, 7, 30) + 999};
  {
    Values metric;
    EXPECT_EQ(metric.textForTag(Values::kTagDuration, entry), "01:30:00");
    EXPECT_EQ(metric.textForTag(Values::kTagDistance, entry), "10.0 km");
    EXPECT_EQ(metric.textForTag(Values::kTagCalories, entry), "612 cal");
    EXPECT_EQ(metric.textForTag(Values::kTagNone, entry), "");
  }
  // Set before the second Values is made; 10000 m is about 6.21 miles, shown as 6.2.
  VXSettings::settings()->set(settings::isMetric, false);
  Values imperial;
  EXPECT_EQ(imperial.textForTag(Values::kTagDistance, entry), "6.2 mi");
  EXPECT_EQ(imperial.textForTag(Values::kTagStart, entry),
            Values().textForTag(Values::kTagStart, {0, 0, 0, utc(2015, 3, 20, 7, 30)}))
      << "the start shows whole seconds";
}

}  // namespace
}  // namespace kv::test
