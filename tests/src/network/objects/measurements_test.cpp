/*
 * Feeds small JSON bodies to the heart rate and weight responses and compares the fields they
 * fill. Sync bodies sit in tables that pair each text with a lambda, and a loop at the end parses
 * the text and hands the response to that lambda. Upload answers for heart rate are tested apart,
 * because they keep a slot for entries that are not objects while sync drops them. JSON dates are
 * milliseconds and Date takes seconds, so an expected date is the JSON number divided by 1000.
 */
#include "src/network/objects/measurements.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/src/network/objects/json_fixture.h"

namespace {

using kv::test::json;
using platform::Date;

TEST(MeasurementsTest, HeartRateSync) {
  struct Case {
    const char* name;
    const char* json;
    std::function<void(const VXNSyncHeartRateMeasurementsSuccessResponse&)> check;
  };
  const Case cases[] = {
      {"dates from double milliseconds, no measures",
       R"({"now": 1500.5, "measureGroups": [{"id": 9, "date": 1500, "updatedAt": 2500}]})",
       [](const auto& r) {
         // 1500.5 ms divided by 1000 is 1.5005 s; going through an integer would lose the half
         // millisecond and give 1.5.
         EXPECT_EQ(r.serverSyncDate, Date(1.5005));
         ASSERT_EQ(r.updatedHeartRateMeasurements.size(), 1u);
         const auto& m = r.updatedHeartRateMeasurements[0];
         EXPECT_EQ(m.serverId, 9);
         EXPECT_EQ(m.date, Date(1.5));
         EXPECT_EQ(m.updatedAt, Date(2.5));
         // The operands are tested for presence, not value, so a heart rate wrongly filled with 0
         // would fail here too.
         EXPECT_FALSE(m.heartRateValue || m.notes || m.deletedAt || m.clientLocalId);
       }},
      {"values and a deleted one", R"({"measureGroups": [
           {"id": "3", "date": 1000, "deletedAt": 4000, "measures": {"heartRate": 61.9,
            "measurementType": 2, "feelingId": "-1", "notes": "calm", "temperature": 36.6,
            "measurementDuration": 30}},
           {"measures": {}}]})",
       [](const auto& r) {
         // Without "now" the sync date falls back to the epoch; it is not an optional that stays
         // unset.
         EXPECT_EQ(r.serverSyncDate, Date(0));
         ASSERT_EQ(r.updatedHeartRateMeasurements.size(), 2u);
         const auto& m = r.updatedHeartRateMeasurements[0];
         EXPECT_EQ(m.serverId, 3);
         EXPECT_EQ(m.deletedAt, Date(4.0));
         EXPECT_FALSE(m.updatedAt.has_value());
         // 61.9 is cut to 61, not rounded to 62.
         EXPECT_EQ(m.heartRateValue, 61);
         EXPECT_EQ(m.measurementType, 2);
         EXPECT_EQ(m.feelingId, -1);
         EXPECT_EQ(m.notes, "calm");
         EXPECT_EQ(m.temperature, 36.6f);
         EXPECT_EQ(m.measurementDuration, 30);
         // A group with neither id nor values still yields an entry, with server id 0.
         EXPECT_EQ(r.updatedHeartRateMeasurements[1].serverId, 0);
       }},
      {"bad kinds", R"({"now": "x", "measureGroups": [null, 1, {"id": 18446744073709551615,
           "measures": "m"}]})",
       [](const auto& r) {
         EXPECT_EQ(r.serverSyncDate, Date(0));
         // null and 1 are dropped, so the one object moves from position 2 to index 0.
         ASSERT_EQ(r.updatedHeartRateMeasurements.size(), 1u);
         // The id is 2^64 - 1, too large for a signed 64-bit integer; it is clamped to the maximum
         // instead of wrapping to -1.
         EXPECT_EQ(r.updatedHeartRateMeasurements[0].serverId, INT64_MAX);
       }},
  };
  for (const auto& c : cases) {
    // The checks run inside lambdas, so the trace is what names the failing case. A failed ASSERT
    // leaves just its lambda, and the loop goes on with the next case.
    SCOPED_TRACE(c.name);
    c.check(VXNSyncHeartRateMeasurementsSuccessResponse(200, json(c.json)));
  }
  EXPECT_TRUE(VXNSyncHeartRateMeasurementsSuccessResponse(200, json("{}"))
                  .updatedHeartRateMeasurements.empty());
}

TEST(MeasurementsTest, HeartRateUploadSummariesKeepTheirPositions) {
  VXNUploadHeartRateMeasurementsSuccessResponse r(200, json(R"({"measureGroups": [
      {"date": 1000, "id": 4294967296, "updatedAt": 2000}, null, {"id": 5}]})"));
  // The null entry keeps its place as a blank summary, so an index here equals the position in the
  // body: id 5 stays at index 2.
  ASSERT_EQ(r.measureSummaries.size(), 3u);
  EXPECT_EQ(r.measureSummaries[0].date, Date(1.0));
  // 4294967296 is 2^32; an id squeezed through 32 bits would come out as 0.
  EXPECT_EQ(r.measureSummaries[0].serverId, 4294967296);
  EXPECT_EQ(r.measureSummaries[0].updatedAt, Date(2.0));
  EXPECT_EQ(r.measureSummaries[1].serverId, 0);
  EXPECT_EQ(r.measureSummaries[2].serverId, 5);
  EXPECT_EQ(r.measureSummaries[2].date, Date(0));
}

TEST(MeasurementsTest, WeightSyncAndUpload) {
  struct Case {
    const char* name;
    const char* json;
    std::function<void(const VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse&)> check;
  };
  const Case cases[] = {
      {"every value", R"({"now": 5000, "measureGroups": [{"id": 8, "measuredAt": 1000,
           "updatedAt": 2000, "measures": {"weight": 72.4, "impedance": 500, "bmi": 22.1,
           "fatRatio": 0.2, "waterRatio": 0.55, "muscleRatio": 0.4, "boneRatio": 0.05,
           "bmr": 1650.7, "amr": 2100, "notes": "morning", "originType": 2}}]})",
       [](const auto& r) {
         EXPECT_EQ(r.serverSyncDate, Date(5.0));
         const auto& m = r.measurements.at(0);
         EXPECT_EQ(m.serverId, 8);
         EXPECT_EQ(m.measuredAt, Date(1.0));
         EXPECT_EQ(m.updatedAt, Date(2.0));
         // Deletion is optional and stays unset when missing, unlike measuredAt and updatedAt,
         // which become the epoch.
         EXPECT_FALSE(m.deletedAt.has_value());
         EXPECT_EQ(m.weight, 72.4f);
         EXPECT_EQ(m.impedance, 500);
         EXPECT_EQ(m.bmi, 22.1f);
         EXPECT_EQ(m.fatRatio, 0.2f);
         EXPECT_EQ(m.boneRatio, 0.05f);
         EXPECT_EQ(m.bmr, 1650);
         EXPECT_EQ(m.amr, 2100);
         EXPECT_EQ(m.notes, "morning");
         EXPECT_EQ(m.originType, 2);
       }},
      {"missing dates are the epoch, a deleted group keeps its date", R"({"measureGroups": [
           {"deletedAt": 3000}]})",
       [](const auto& r) {
         const auto& m = r.measurements.at(0);
         EXPECT_EQ(m.measuredAt, Date(0));
         EXPECT_EQ(m.updatedAt, Date(0));
         EXPECT_EQ(m.serverId, 0);
         EXPECT_EQ(m.deletedAt, Date(3.0));
         EXPECT_FALSE(m.weight || m.notes);
       }},
      {"saturated numbers", R"({"measureGroups": [{"measures": {"bmr": 1e20, "weight": "x"}}]})",
       [](const auto& r) {
         // 1e20 does not fit 32 bits and is clamped, whereas 1650.7 above is simply cut to 1650.
         EXPECT_EQ(r.measurements.at(0).bmr, INT32_MAX);
         // A weight that is present but unreadable becomes 0, while a missing weight stays unset.
         EXPECT_EQ(r.measurements.at(0).weight, 0.0f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse(200, json(c.json)));
  }
}

}  // namespace
