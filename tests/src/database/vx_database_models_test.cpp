#include "src/database/core/vx_database_models.h"

#include <gtest/gtest.h>

#include "platform/coredata/model.h"

namespace kv::test {
namespace {

using platform::coredata::AttributeType;

struct AttributeCase {
  const char* model;
  const char* entity;
  const char* attribute;
  AttributeType type;
};

// The stored names and kinds of the session's records and of its small infos; a renamed or
// retyped attribute would leave existing files unreadable.
TEST(VXDatabaseModels, SessionRecordsKeepTheirStoredNamesAndTypes) {
  constexpr auto I32 = AttributeType::Int32, I64 = AttributeType::Int64,
                 Int = AttributeType::Integer, F = AttributeType::Float, D = AttributeType::Double,
                 B = AttributeType::Bool, S = AttributeType::String;
  const AttributeCase cases[] = {
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "unixTimestamp", I64},
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "sourceType", I32},
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "elevationValue", F},
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "tileSetId", I32},
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "sessionDuration", I32},
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "sessionDistance", F},
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "sessionElevationGain", F},
      {"VXCoreDataLocationInfo", "VXCoreDataElevation", "sessionElevationLoss", F},
      // Record counts are unsigned and never cut to 32 bits.
      {"VXCoreDataLocationInfo", "VXCoreDataLocationInfo", "locationTraceCount", I64},
      {"VXCoreDataLocationInfo", "VXCoreDataLocationInfo", "elevationTraceCount", I64},
      {"VXCoreDataSpeedInfo", "VXCoreDataSpeedInfo", "speedTraceCount", I64},
      {"VXCoreDataHeartRateInfo", "VXCoreDataHeartRateInfo", "heartRateTraceCount", I64},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "sessionObjectId", S},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "temperatureInCelcius",
       D},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "humidityInPercent",
       D},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "windSpeedInKph", D},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo",
       "windDirectionInDegrees", D},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "note", S},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "feeling", Int},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "weather", Int},
      {"VXCoreDataAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo", "surface", Int},
      {"VXCoreDataLiveTrackingInfo", "VXCoreDataLiveTrackingInfo", "sessionObjectId", S},
      {"VXCoreDataLiveTrackingInfo", "VXCoreDataLiveTrackingInfo", "liveTrackingEnabled", B},
      {"VXCoreDataLiveTrackingInfo", "VXCoreDataLiveTrackingInfo", "numberOfFriends", I32},
      {"VXCoreDataLiveTrackingInfo", "VXCoreDataLiveTrackingInfo", "numberOfCheers", I32},
      {"VXCoreDataSession", "VXCoreDataSession", "startUnixTimestamp", I64},
      {"VXCoreDataSession", "VXCoreDataSession", "endUnixTimestamp", I64},
      {"VXCoreDataSession", "VXCoreDataSession", "updatedUnixTimestamp", I64},
      {"VXCoreDataSession", "VXCoreDataSession", "updatedOnServerUnixTimestamp", I64},
      {"VXCoreDataSession", "VXCoreDataSession", "deletedUnixTimestamp", I64},
      {"VXCoreDataSession", "VXCoreDataSession", "deletedOnServerUnixTimestamp", I64},
      {"VXCoreDataSession", "VXCoreDataSession", "sportType", Int},
      {"VXCoreDataSession", "VXCoreDataSession", "manuallyEntered", B},
      {"VXCoreDataSession", "VXCoreDataSession", "duration", I32},
      {"VXCoreDataSession", "VXCoreDataSession", "distance", F},
      {"VXCoreDataSession", "VXCoreDataSession", "globalId", I64},
      {"VXCoreDataSession", "VXCoreDataSession", "calories", I32},
      {"VXCoreDataSession", "VXCoreDataSession", "dehydration", D},
      {"VXCoreDataSession", "VXCoreDataSession", "invalid", B},
      {"VXCoreDataSession", "VXCoreDataSession", "shouldReUpload", B},
      {"VXCoreDataSession", "VXCoreDataSession", "childObjects", AttributeType::Transformable},
      {"VXCoreDataSession", "VXCoreDataSessionInfo", "userId", S},
      {"VXCoreDataSession", "VXCoreDataSessionInfo", "lastLocalSyncDate", AttributeType::Date},
      {"VXCoreDataSession", "VXCoreDataSessionInfo", "lastServerSyncDate", AttributeType::Date},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.entity) + "." + c.attribute);
    auto model = VXDatabaseModelNamed(c.model);
    ASSERT_NE(model, nullptr);
    const auto* entity = model->entityNamed(c.entity);
    ASSERT_NE(entity, nullptr);
    const auto* attribute = entity->attributeNamed(c.attribute);
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->type, c.type);
  }
}

TEST(VXDatabaseModels, ElevationRowsBelongToTheLocationInfo) {
  auto model = VXDatabaseModelNamed("VXCoreDataLocationInfo");
  ASSERT_NE(model, nullptr);
  const auto* elevation = model->entityNamed("VXCoreDataElevation");
  ASSERT_NE(elevation, nullptr);
  const auto* up = elevation->relationshipNamed("locationInfo");
  ASSERT_NE(up, nullptr);
  EXPECT_EQ(up->destination, "VXCoreDataLocationInfo");
  EXPECT_EQ(up->inverse, "elevations");
  EXPECT_FALSE(up->toMany);
  const auto* rows = model->entityNamed("VXCoreDataLocationInfo")->relationshipNamed("elevations");
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->toMany);
  EXPECT_TRUE(rows->ordered);
  EXPECT_EQ(rows->destination, "VXCoreDataElevation");

  auto session = VXDatabaseModelNamed("VXCoreDataSession");
  ASSERT_NE(session, nullptr);
  const auto* list = session->entityNamed("VXCoreDataSession")->relationshipNamed("sessionInfo");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->inverse, "sessions");
  EXPECT_FALSE(list->toMany);
  const auto* sessions =
      session->entityNamed("VXCoreDataSessionInfo")->relationshipNamed("sessions");
  ASSERT_NE(sessions, nullptr);
  EXPECT_TRUE(sessions->toMany);
  EXPECT_FALSE(sessions->ordered);
}

}  // namespace
}  // namespace kv::test
