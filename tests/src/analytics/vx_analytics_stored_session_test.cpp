// Sessions posted by the session module are database sessions in a real store;
// the analytics read them with their records.
#include "platform/foundation/value.h"
#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "tests/src/database/database_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

class StoredSessionTest : public DatabaseTest {
 protected:
  void TearDown() override {
    // The shared sources belong to the whole process and not to the database fixture, so they are
    // emptied here for the tests that follow.
    VXAnalyticsSources::setShared({});
    DatabaseTest::TearDown();
  }
};

// Follows a stored session through two steps: analytics_sources::session turns the posted Value
// into the form the analytics read, and the session helper turns that into labelled attributes.
TEST_F(StoredSessionTest, ADatabaseSessionIsReadWithItsRecords) {
  auto stored = VXDatabaseSession::createObject();
  stored->setSportType(3);
  // Metres, reported in kilometres with one decimal: 12345 becomes "12.3".
  stored->setDistance(12345.0f);
  // Milliseconds: 45 * 60 * 1000 is 45 minutes, the upper edge of the bucket "31-45".
  stored->setDuration(45 * 60 * 1000);
  stored->setCalories(640);
  stored->setEndUnixTimestamp(5000);
  stored->additionInfo()->setWeather(4);
  stored->additionInfo()->setFeeling(2);
  stored->additionInfo()->setNote("windy");
  stored->additionInfo()->setWindSpeedInKph(Value(18));
  stored->heartRateInfo()->setAvgHeartRate(140.0f);
  stored->heartRateInfo()->setMaxHeartRate(181);
  stored->locationInfo()->setElevationGain(120.0f);
  stored->speedInfo()->setMaxSpeed(10.0f);
  stored->liveTrackingInfo()->setNumberOfCheers(Value(3));
  ASSERT_TRUE(stored->save());

  const auto session = analytics_sources::session(Value(stored));
  // Stops here if nothing came back, since every check below dereferences the session.
  ASSERT_TRUE(session);
  EXPECT_EQ(session->sportType, 3);
  EXPECT_FLOAT_EQ(session->distance, 12345.0f);
  EXPECT_EQ(session->endUnixTimestamp, 5000);
  EXPECT_EQ(session->note, "windy");
  EXPECT_EQ(session->maxHeartRate, 181);
  EXPECT_FLOAT_EQ(session->elevationGain, 120.0f);
  // The stored session was given neither a route nor a workout, and reading it must not invent
  // either.
  EXPECT_FALSE(session->hasRoute);
  EXPECT_FALSE(session->workoutType);

  Value dict = Value::dictionary({});
  // Both calls fill the same dictionary, and the checks below read the result of the two together.
  VXLocalyticsSessionHelper::fillDictionaryWithBasicSessionAttributes(dict, *session);
  VXLocalyticsSessionHelper::fillDictionaryWithRemainingAttributes(dict, *session);
  EXPECT_EQ(dict["Sport Type"].stringValue(), "Cycling");
  EXPECT_EQ(dict["Distance Raw"].stringValue(), "12.3");
  EXPECT_EQ(dict["Duration Bucketed"].stringValue(), "31-45");
  // Numbers end up as ranges: 640 calories fall into "601-800", an average of 140 into "133-151"
  // and a maximum of 181 into "176-200".
  EXPECT_EQ(dict["Calories"].stringValue(), "601-800");
  EXPECT_EQ(dict["Weather"].stringValue(), "Snowing");
  EXPECT_EQ(dict["Mood"].stringValue(), "SoSo");
  EXPECT_EQ(dict["Included Note"].stringValue(), "Yes");
  EXPECT_EQ(dict["Average Heart Rate (bpm)"].stringValue(), "133-151");
  EXPECT_EQ(dict["Max Heart Rate (bpm)"].stringValue(), "176-200");

  // Anything else posted is no session.
  EXPECT_FALSE(analytics_sources::session(Value("session")));
  EXPECT_FALSE(analytics_sources::session(Value()));
}

}  // namespace
}  // namespace kv::test
