/*
 * Pins the stored schema of the database layer. The table in expectedEntities() lists entities
 * with their model, attributes and relationships, and two tests walk it: one compares each listed
 * entity with the loaded model field by field, the other compares the entity names of each model.
 * The third test has a table of its own, which ties class names to entity and model. A Kind says
 * what a field may be stored as, and matches() decides whether a concrete attribute type fits.
 * Adding an entity, or a field to a fully listed entity, therefore needs a change to the table as
 * well.
 */
#include "src/database/core/vx_database_models.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/coredata/model.h"
#include "src/database/core/vx_database_class.h"

namespace kv::test {
namespace {

using platform::coredata::AttributeType;
using platform::coredata::EntityDescription;

// How the documentation of the records words a stored type; several wordings allow more than one
// concrete kind.
enum class Kind {
  // Text, Date and Boolean each accept exactly one stored type.
  Text,
  Date,
  Boolean,
  Int32,       // "32-bit integer", also NSInteger values stored and read back as 32 bits
  Int64,       // "64-bit integer"
  Integer,     // "integer (NSInteger)", the platform integer
  Unsigned,    // "number, unsigned integer": a 64-bit count or enumeration
  AnyInteger,  // "number (integer)"
  Float,       // "32-bit float"
  Number,      // "number" or "number object": any scalar number
  Object,      // "object", "array", a location object: kept archived
};

// Tells whether a stored type satisfies the wording behind a kind. Some kinds accept one type and
// others a group: Text takes String alone, while Number takes Int16, Int32, Int64, Integer, Float
// and Double.
bool matches(Kind kind, AttributeType type) {
  switch (kind) {
    case Kind::Text:
      return type == AttributeType::String;
    case Kind::Date:
      return type == AttributeType::Date;
    case Kind::Boolean:
      return type == AttributeType::Bool;
    // The width is exact: an Int64 column fails here, even though it could hold each 32-bit value.
    case Kind::Int32:
      return type == AttributeType::Int32;
    case Kind::Int64:
      return type == AttributeType::Int64;
    // The platform integer is an attribute type of its own, so Int32 and Int64 both fail, whatever
    // width the platform gives it.
    case Kind::Integer:
      return type == AttributeType::Integer;
    // A 32-bit column is refused: locationTraceCount, for one, may be Int64 or Integer and nothing
    // smaller.
    case Kind::Unsigned:
      return type == AttributeType::Int64 || type == AttributeType::Integer;
    // Bool is not in the group, so a flag does not pass as an integer.
    case Kind::AnyInteger:
      return type == AttributeType::Int16 || type == AttributeType::Int32 ||
             type == AttributeType::Int64 || type == AttributeType::Integer;
    // Double fails here, so latitude and longitude of VXCoreDataLocation have to be stored as
    // Float.
    case Kind::Float:
      return type == AttributeType::Float;
    // Builds on AnyInteger, so a type added to that group counts as a number too. Bool, Date and
    // String stay outside: a weight stored as text fails.
    case Kind::Number:
      return matches(Kind::AnyInteger, type) || type == AttributeType::Float ||
             type == AttributeType::Double;
    // Either type can carry an archived value, such as location of VXCoreDataGeoImage or tagKeys
    // of VXCoreDataRoute.
    case Kind::Object:
      return type == AttributeType::Transformable || type == AttributeType::Binary;
  }
  // Reached only by a value outside the enumeration. As the switch has no default, a compiler can
  // warn when a new kind has no case.
  return false;
}

// One stored field. The name is looked up in the model exactly as written, so an odd spelling such
// as temperatureInCelcius has to stay as it is stored.
struct Attribute {
  const char* name;
  Kind kind;
};

// One end of a link, seen from the entity that lists it. The link back is not part of the row; the
// test reaches it through the model.
struct Relationship {
  const char* name;
  // Name of the entity at the other end. In the table it is always an entity of the same model.
  const char* destination;
  // False for a link to a single object, true for a collection.
  bool toMany;
  // Has a meaning for collections only: the table sets it just where toMany is set, as for
  // locations and geoImages. Collections such as sessions or sportDevices are unordered.
  bool ordered;
};

// What one entity of one model has to hold. A row that leaves out the last value gets complete =
// true through the default; five workout rows set it to false.
struct Entity {
  // The model is shared by all its entities, so the same name stands in several rows:
  // VXCoreDataUser has four.
  const char* model;
  const char* name;
  // An empty list can still belong to an entity with attributes: VXDatabaseTrainingPlan lists none
  // and is marked as incomplete.
  std::vector<Attribute> attributes;
  std::vector<Relationship> relationships;
  // The list is the whole entity; the workout entities keep further fields of the
  // workout engine.
  bool complete = true;
};

// Short names keep the rows of the table readable. Int is the platform integer and differs from
// I32 and I64; AnyInt accepts all three and Int16 as well.
constexpr auto S = Kind::Text, Dt = Kind::Date, B = Kind::Boolean, I32 = Kind::Int32,
               I64 = Kind::Int64, Int = Kind::Integer, U = Kind::Unsigned,
               AnyInt = Kind::AnyInteger, F = Kind::Float, N = Kind::Number, Obj = Kind::Object;

// Every stored entity with the attributes and relationships its record holds.
const std::vector<Entity>& expectedEntities() {
  // Built on the first call and shared from then on, so callers can keep references into it. A row
  // reads model, entity, attributes, relationships and, for an incomplete list, false.
  // Relationships stay within one model; entities of other models that belong to a session carry
  // sessionObjectId as text instead. Equal names can have different kinds: globalId of the session
  // has to be Int64, while globalId of the user may also be Integer. The order of the rows has no
  // effect, because the tests look everything up by name.
  static const std::vector<Entity> entities = {
      {"VXCoreDataUser",
       "VXCoreDataUser",
       {{"globalId", U},
        {"email", S},
        {"weight", N},
        {"heightInCm", N},
        {"genderIsMale", B},
        {"firstName", S},
        {"lastName", S},
        {"birthday", Dt},
        {"firstLogin", Dt},
        {"registeredAt", Dt},
        {"rudovoId", S},
        {"rudovoContractStatus", N},
        {"imageURLString", S},
        {"usesMetricSystem", B},
        {"weightUnit", N},
        {"temperatureUnitEnum", N},
        {"liquidUnitEnum", N},
        {"activityLevel", AnyInt},
        {"myFitnessPalConnected", B},
        {"loginTypeEnum", N},
        {"localyticsAccountType", S},
        {"profileUploadPending", B}},
       {{"additionalInfo", "VXCoreDataUserAdditionalInfo", false, false},
        {"heartRateInfo", "VXCoreDataUserHeartRateInfo", false, false},
        {"sportDevices", "VXDatabaseSportDevice", true, false}}},
      {"VXCoreDataUser",
       "VXCoreDataUserAdditionalInfo",
       {{"stepLength", N}},
       {{"user", "VXCoreDataUser", false, false}}},
      {"VXCoreDataUser",
       "VXCoreDataUserHeartRateInfo",
       {{"heartRateZoneBegin", AnyInt},
        {"heartRateZone12", AnyInt},
        {"heartRateZone23", AnyInt},
        {"heartRateZone34", AnyInt},
        {"heartRateZone45", AnyInt},
        {"heartRateZoneEnd", AnyInt},
        {"maxHeartRate", N},
        {"restingHeartRate", N}},
       {{"user", "VXCoreDataUser", false, false}}},
      {"VXCoreDataUser",
       "VXDatabaseSportDevice",
       {{"udid", S},
        {"familyEnum", U},
        {"name", S},
        {"vendor", S},
        {"model", S},
        {"version", S},
        {"hardwareRevision", S},
        {"softwareRevision", S},
        {"firmwareRevision", S},
        {"masterToken", N},
        {"updatedAt", Dt},
        {"deletedAt", Dt},
        {"uploadPending", B}},
       {{"user", "VXCoreDataUser", false, false}}},
      {"VXCoreDataSession",
       "VXCoreDataSession",
       {{"startUnixTimestamp", I64},
        {"endUnixTimestamp", I64},
        {"updatedUnixTimestamp", I64},
        {"updatedOnServerUnixTimestamp", I64},
        {"deletedUnixTimestamp", I64},
        {"deletedOnServerUnixTimestamp", I64},
        {"sportType", Int},
        {"manuallyEntered", B},
        // Milliseconds beyond 24 days need 64 bits (the same SQLite integer column as before).
        {"duration", I64},
        {"distance", F},
        {"globalId", I64},
        {"calories", I32},
        {"dehydration", N},
        {"invalid", B},
        {"shouldReUpload", B},
        {"childObjects", Obj}},
       {{"sessionInfo", "VXCoreDataSessionInfo", false, false}}},
      {"VXCoreDataSession",
       "VXCoreDataSessionInfo",
       {{"userId", S}, {"lastLocalSyncDate", Dt}, {"lastServerSyncDate", Dt}},
       {{"sessions", "VXCoreDataSession", true, false}}},
      {"VXCoreDataAdditionalSessionInfo",
       "VXCoreDataAdditionalSessionInfo",
       {{"sessionObjectId", S},
        {"temperatureInCelcius", N},
        {"humidityInPercent", N},
        {"windSpeedInKph", N},
        {"windDirectionInDegrees", N},
        {"note", S},
        {"feeling", Int},
        {"weather", Int},
        {"surface", Int}},
       {}},
      {"VXCoreDataLocationInfo",
       "VXCoreDataLocationInfo",
       {{"sessionObjectId", S},
        {"elevationGain", F},
        {"elevationLoss", F},
        {"locationEncodedTrace", S},
        {"locationTraceFilePath", S},
        {"elevationTraceFilePath", S},
        {"locationTraceCount", U},
        {"elevationTraceCount", U},
        {"locationTraceAlreadyDecoded", N},
        {"elevationTraceAlreadyDecoded", N},
        {"locationTraceAvailableOnServer", B},
        {"elevationTraceAvailableOnServer", B}},
       {{"locations", "VXCoreDataLocation", true, true},
        {"elevations", "VXCoreDataElevation", true, true},
        {"startLocation", "VXCoreDataLocation", false, false},
        {"lastLocation", "VXCoreDataLocation", false, false}}},
      {"VXCoreDataLocationInfo",
       "VXCoreDataLocation",
       {{"unixTimestamp", I64},
        {"gpsUnixTimestamp", I64},
        {"latitude", F},
        {"longitude", F},
        {"elevation", F},
        {"gpsHorizontalAccuracy", F},
        {"gpsVerticalAccuracy", F},
        {"speed", F},
        {"speedType", Int},
        {"sessionDuration", I32},
        {"sessionDistance", F},
        {"sessionElevationGain", F},
        {"sessionElevationLoss", F}},
       {{"locationInfo", "VXCoreDataLocationInfo", false, false},
        {"locationInfoStartLocation", "VXCoreDataLocationInfo", false, false},
        {"locationInfoLastLocation", "VXCoreDataLocationInfo", false, false}}},
      {"VXCoreDataLocationInfo",
       "VXCoreDataElevation",
       {{"unixTimestamp", I64},
        {"sourceType", I32},
        {"elevationValue", F},
        {"tileSetId", I32},
        {"sessionDuration", I32},
        {"sessionDistance", F},
        {"sessionElevationGain", F},
        {"sessionElevationLoss", F}},
       {{"locationInfo", "VXCoreDataLocationInfo", false, false}}},
      {"VXCoreDataSpeedInfo",
       "VXCoreDataSpeedInfo",
       {{"sessionObjectId", S},
        {"maxSpeed", F},
        {"speedTraceFilePath", S},
        {"speedTraceCount", U},
        {"speedTraceAlreadyDecoded", N},
        {"speedTraceAvailableOnServer", B},
        {"sensorHardwareInfoId", S},
        {"childObjects", Obj}},
       {{"speeds", "VXCoreDataSpeed", true, true}}},
      {"VXCoreDataSpeedInfo",
       "VXCoreDataSpeed",
       {{"unixTimestamp", I64},
        {"speedValue", F},
        {"speedSourceType", I32},
        {"signalStrength", F},
        {"sessionDuration", I32},
        {"sessionDistance", F}},
       {{"speedInfo", "VXCoreDataSpeedInfo", false, false}}},
      {"VXCoreDataHeartRateInfo",
       "VXCoreDataHeartRateInfo",
       {{"sessionObjectId", S},
        {"avgHeartRate", F},
        {"maxHeartRate", I32},
        {"heartRateZoneBegin", I32},
        {"heartRateZone12", I32},
        {"heartRateZone23", I32},
        {"heartRateZone34", I32},
        {"heartRateZone45", I32},
        {"heartRateZoneEnd", I32},
        {"heartRateTraceFilePath", S},
        {"heartRateTraceCount", U},
        {"heartRateTraceAlreadyDecoded", N},
        {"heartRateTraceAvailableOnServer", B},
        {"sensorHardwareInfoId", S},
        {"childObjects", Obj}},
       {{"heartRates", "VXCoreDataHeartRate", true, true}}},
      {"VXCoreDataHeartRateInfo",
       "VXCoreDataHeartRate",
       {{"unixTimestamp", I64},
        {"heartRateValue", I32},
        {"signalStrength", F},
        {"sessionDuration", I32},
        {"sessionDistance", F}},
       {{"heartRateInfo", "VXCoreDataHeartRateInfo", false, false}}},
      {"VXCoreDataGeoImageInfo",
       "VXCoreDataGeoImageInfo",
       {{"sessionObjectId", S}},
       {{"geoImages", "VXCoreDataGeoImage", true, true}}},
      {"VXCoreDataGeoImageInfo",
       "VXCoreDataGeoImage",
       {{"globalGeoImageId", I64},
        {"imageWidth", I32},
        {"imageHeight", I32},
        {"imageSizeInBytes", I32},
        {"note", S},
        {"unixTimestamp", I64},
        {"fileName", S},
        {"remoteUrl", S},
        {"location", Obj},
        {"sessionDuration", I32},
        {"sessionDistance", F}},
       {{"geoImageInfo", "VXCoreDataGeoImageInfo", false, false}}},
      {"VXCoreDataLiveTrackingInfo",
       "VXCoreDataLiveTrackingInfo",
       {{"sessionObjectId", S},
        {"liveTrackingEnabled", B},
        {"numberOfFriends", N},
        {"numberOfCheers", N}},
       {}},
      {"VXCoreDataWorkout",
       "VXDatabaseWorkout",
       {{"sessionObjectId", S}, {"workoutTypeEnum", AnyInt}, {"measurementSystemEnum", AnyInt}},
       {{"workoutItems", "VXDatabaseWorkoutItem", true, true},
        {"trainingPlanWorkout", "VXDatabaseTrainingPlanWorkout", false, false}},
       false},
      {"VXCoreDataWorkout",
       "VXDatabaseWorkoutItem",
       {{"itemTypeEnum", AnyInt}, {"intensityEnum", AnyInt}, {"value", N}},
       {{"constraints", "VXDatabaseWorkoutItemConstraint", true, false}},
       false},
      {"VXCoreDataWorkout",
       "VXDatabaseWorkoutItemConstraint",
       {{"constraintTypeEnum", AnyInt}, {"minValue", N}, {"maxValue", N}},
       {},
       false},
      {"VXCoreDataWorkout",
       "VXDatabaseTrainingPlan",
       {},
       {{"category", "VXDatabaseTrainingPlanCategory", false, false}},
       false},
      {"VXCoreDataWorkout",
       "VXDatabaseUserTrainingPlan",
       {{"userObjectId", S}, {"beginDate", Dt}, {"accomplishedAt", Dt}},
       {{"category", "VXDatabaseTrainingPlanCategory", false, false},
        {"trainingDays", "VXDatabaseTrainingPlanDay", true, false},
        {"constraints", "VXDatabaseTrainingPlanWorkoutItemConstraint", true, false}},
       false},
      {"VXCoreDataWorkout",
       "VXDatabaseTrainingPlanCategory",
       {{"categoryGlobalId", N}, {"name", S}, {"imageRemoteUrl", S}, {"sortOrder", N}},
       {{"plans", "VXDatabaseTrainingPlan", true, false}}},
      {"VXCoreDataWorkout",
       "VXDatabaseTrainingPlanDay",
       {{"scheduledAt", Dt},
        {"scheduledAtString", S},
        {"accomplishedAt", Dt},
        {"dayNumber", N},
        {"trainingDayNumber", N},
        {"weekNumber", N},
        {"isLastTrainingDay", B},
        {"referenceId", N}},
       {{"trainingPlan", "VXDatabaseUserTrainingPlan", false, false},
        {"workouts", "VXDatabaseTrainingPlanWorkout", true, true}}},
      {"VXCoreDataWorkout",
       "VXDatabaseTrainingPlanWorkout",
       {{"name", S},
        {"sportTypeId", N},
        {"workoutGlobalId", I64},
        {"workoutReferenceId", I64},
        {"globalSessionId", N},
        {"accomplishedAt", Dt}},
       {{"trainingDay", "VXDatabaseTrainingPlanDay", false, false},
        {"workout", "VXDatabaseWorkout", false, false}}},
      {"VXCoreDataWorkout",
       "VXDatabaseTrainingPlanWorkoutItemConstraint",
       {{"constraintTypeEnum", AnyInt}, {"minValue", N}, {"maxValue", N}, {"globalId", N}},
       {{"trainingPlan", "VXDatabaseUserTrainingPlan", false, false}}},
      {"VXCoreDataRouteInfo",
       "VXCoreDataRoute",
       {{"globalRouteId", S},
        {"updatedAt", Dt},
        {"traceChangedAt", Dt},
        {"createrUserId", I64},
        {"routePrivate", B},
        {"minElevation", I32},
        {"maxElevation", I32},
        {"createdAt", Dt},
        {"sportType", I32},
        {"distance", I32},
        {"elevationGain", I32},
        {"elevationLoss", I32},
        {"startLocationLatitude", N},
        {"startLocationLongitude", N},
        {"endLocationLatitude", N},
        {"endLocationLongitude", N},
        {"communityRating", N},
        {"ownRating", N},
        {"ratingsCount", N},
        {"name", S},
        {"notes", S},
        {"encodedTrace", S},
        {"searchResult", B},
        {"bookmarkedAt", Dt},
        {"ownedAt", Dt},
        {"usedAt", Dt},
        {"tagKeys", Obj},
        {"userObjectId", S},
        {"routeLocationTraceFilePath", S},
        {"routeLocationTraceCount", U},
        {"routeLocationTraceAlreadyDecoded", N}},
       {{"routeInfos", "VXCoreDataSessionRouteInfo", true, false}}},
      {"VXCoreDataRouteInfo",
       "VXCoreDataSessionRouteInfo",
       {{"sessionObjectId", S}, {"globalRouteId", S}},
       {{"route", "VXCoreDataRoute", false, false}}},
      {"VXCoreDataRouteInfo",
       "VXCoreDataUserRouteInfo",
       {{"userObjectId", S}, {"lastRouteSyncCompletedAt", Dt}},
       {}},
      {"VXCoreDataStoryRun",
       "VXDatabaseStoryRunInfo",
       {{"sessionObjectId", S}, {"storyRunKey", S}},
       {}},
      {"VXCoreDataSensorHardwareInfo",
       "VXCoreDataSensorHardwareInfo",
       {{"vendor", S}, {"name", S}, {"connectionType", S}, {"firmwareVersion", S}},
       {}},
      {"VXCoreDataRecordsInfo",
       "VXDatabaseRecordsInfo",
       {{"sessionObjectId", S}},
       {{"records", "VXDatabaseRecord", true, false}}},
      {"VXCoreDataRecordsInfo",
       "VXDatabaseRecord",
       {{"typeEnum", U}, {"name", S}, {"duration", N}, {"timestamp", Dt}},
       {{"recordsInfo", "VXDatabaseRecordsInfo", false, false}}},
  };
  return entities;
}

// Stored names and kinds cannot change once files exist: the light migration only adds
// columns, so a renamed attribute would strand what was stored under the old name.
TEST(VXDatabaseModels, EveryEntityStoresTheDocumentedAttributesAndRelationships) {
  // Each row is checked in both directions. The first two inner loops go from the table to the
  // model and find what is missing or differs; the last two go from the model to the table and
  // find what is stored without being listed.
  for (const auto& doc : expectedEntities()) {
    // Adds model and entity to each failure in this pass, for example "VXCoreDataUser
    // VXDatabaseSportDevice". Without it a message such as "missing attribute name" would fit many
    // rows.
    SCOPED_TRACE(std::string(doc.model) + " " + doc.name);
    auto model = VXDatabaseModelNamed(doc.model);
    // A model that cannot be loaded ends the whole test, because the next step reads through the
    // pointer.
    ASSERT_NE(model, nullptr);
    const EntityDescription* entity = model->entityNamed(doc.name);
    if (!entity) {
      // Reported without ending the test, so one run shows the gaps of all rows; the continue
      // keeps the null entity from being used.
      ADD_FAILURE() << "missing entity";
      continue;
    }

    // Names of attributes and relationships together, kept for the two reverse loops at the end.
    std::set<std::string> expected;
    for (const auto& a : doc.attributes) {
      // Entered whatever the checks below find, so a field of the wrong type is reported for its
      // type and not as unexpected too.
      expected.insert(a.name);
      const auto* stored = entity->attributeNamed(a.name);
      if (!stored) {
        ADD_FAILURE() << "missing attribute " << a.name;
        continue;
      }
      // The kind decides, not equality of types: distance of VXCoreDataRoute has to be Int32,
      // while dehydration of the session passes with any integer, Float or Double. The message
      // names the type that was found.
      EXPECT_TRUE(matches(a.kind, stored->type))
          << a.name << " is stored as " << platform::coredata::attributeTypeName(stored->type);
    }
    for (const auto& r : doc.relationships) {
      expected.insert(r.name);
      const auto* stored = entity->relationshipNamed(r.name);
      if (!stored) {
        ADD_FAILURE() << "missing relationship " << r.name;
        continue;
      }
      // All three properties have to agree. For sessions of VXCoreDataSessionInfo that means
      // destination VXCoreDataSession, to-many and unordered.
      EXPECT_EQ(stored->destination, r.destination) << r.name;
      EXPECT_EQ(stored->toMany, r.toMany) << r.name;
      EXPECT_EQ(stored->ordered, r.ordered) << r.name;
      // Both ends are one link: the way back leads to this entity (or the one it extends).
      const auto* back = stored->inverseRelationship;
      // Equality would be too strict for an inherited link. The inverse of category in
      // VXDatabaseUserTrainingPlan is plans, which leads to VXDatabaseTrainingPlan, so the check
      // holds only if the user plan extends that entity. An inverse has to exist even where the
      // table lists none, as for workoutItems.
      EXPECT_TRUE(back && entity->isKindOfEntity(*back->destinationEntity)) << r.name;
    }
    // Incomplete rows stop here: their listed fields have been checked, and further fields in the
    // entity are no error.
    if (!doc.complete)
      continue;
    for (const auto& a : entity->attributes())
      EXPECT_TRUE(expected.count(a.name)) << "unexpected attribute " << a.name;
    // With the loop before it, this makes a newly stored field of a complete entity fail until its
    // row lists it.
    for (const auto& r : entity->relationships())
      EXPECT_TRUE(expected.count(r.name)) << "unexpected relationship " << r.name;
  }
}

// Every entity of a model is in the list, so nothing is stored under a name of our own.
TEST(VXDatabaseModels, ModelsHoldOnlyDocumentedEntities) {
  // Groups the rows by model, since a model can have several. VXCoreDataGeoImageInfo, for example,
  // collects the names VXCoreDataGeoImageInfo and VXCoreDataGeoImage.
  std::map<std::string, std::set<std::string>> expected;
  for (const auto& doc : expectedEntities())
    expected[doc.model].insert(doc.name);
  for (const auto& [modelName, names] : expected) {
    auto model = VXDatabaseModelNamed(modelName);
    ASSERT_NE(model, nullptr) << modelName;
    std::set<std::string> stored;
    // Entities that extend another one have to appear here as well, or VXDatabaseUserTrainingPlan
    // would be missing from the comparison.
    for (const auto& e : model->entities())
      stored.insert(e->name());
    // The sets have to be equal, so a missing entity fails as much as an extra one. Rows marked
    // incomplete count in full, because that mark concerns fields and not entity names.
    EXPECT_EQ(stored, names) << modelName;
  }
}

// A class's model and entity come from its record: every class of the database layer.
TEST(VXDatabaseModels, ClassesNameTheirEntityAndModel) {
  // The expected answers of one class, which is looked up by its name at run time.
  struct Case {
    const char* className;
    const char* entity;
    // Base file name of the model. It often equals the name of the main entity, but not for
    // VXDatabaseStoryRunInfo, whose model is VXCoreDataStoryRun.
    const char* model;
  };
  // No single rule leads from class to entity, so each pair is spelled out: VXDatabaseSpeed has
  // VXCoreDataSpeed, VXDatabaseSportDevice keeps its name, and VXDatabaseRouteInfo has
  // VXCoreDataSessionRouteInfo. Each entity and model pair also has to agree with
  // expectedEntities(). Two entities from there, VXCoreDataUserAdditionalInfo and
  // VXCoreDataUserHeartRateInfo, have no row here.
  const Case cases[] = {
      {"VXDatabaseUser", "VXCoreDataUser", "VXCoreDataUser"},
      {"VXDatabaseSportDevice", "VXDatabaseSportDevice", "VXCoreDataUser"},
      {"VXDatabaseSession", "VXCoreDataSession", "VXCoreDataSession"},
      {"VXDatabaseSessionInfo", "VXCoreDataSessionInfo", "VXCoreDataSession"},
      {"VXDatabaseAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo",
       "VXCoreDataAdditionalSessionInfo"},
      {"VXDatabaseLocationInfo", "VXCoreDataLocationInfo", "VXCoreDataLocationInfo"},
      {"VXDatabaseLocation", "VXCoreDataLocation", "VXCoreDataLocationInfo"},
      {"VXDatabaseElevation", "VXCoreDataElevation", "VXCoreDataLocationInfo"},
      {"VXDatabaseSpeedInfo", "VXCoreDataSpeedInfo", "VXCoreDataSpeedInfo"},
      {"VXDatabaseSpeed", "VXCoreDataSpeed", "VXCoreDataSpeedInfo"},
      {"VXDatabaseHeartRateInfo", "VXCoreDataHeartRateInfo", "VXCoreDataHeartRateInfo"},
      {"VXDatabaseHeartRate", "VXCoreDataHeartRate", "VXCoreDataHeartRateInfo"},
      {"VXDatabaseGeoImageInfo", "VXCoreDataGeoImageInfo", "VXCoreDataGeoImageInfo"},
      {"VXDatabaseGeoImage", "VXCoreDataGeoImage", "VXCoreDataGeoImageInfo"},
      {"VXDatabaseLiveTrackingInfo", "VXCoreDataLiveTrackingInfo", "VXCoreDataLiveTrackingInfo"},
      {"VXDatabaseSensorHardwareInfo", "VXCoreDataSensorHardwareInfo",
       "VXCoreDataSensorHardwareInfo"},
      {"VXDatabaseRoute", "VXCoreDataRoute", "VXCoreDataRouteInfo"},
      {"VXDatabaseRouteInfo", "VXCoreDataSessionRouteInfo", "VXCoreDataRouteInfo"},
      {"VXDatabaseUserRouteInfo", "VXCoreDataUserRouteInfo", "VXCoreDataRouteInfo"},
      {"VXDatabaseWorkout", "VXDatabaseWorkout", "VXCoreDataWorkout"},
      {"VXDatabaseWorkoutItem", "VXDatabaseWorkoutItem", "VXCoreDataWorkout"},
      {"VXDatabaseWorkoutItemConstraint", "VXDatabaseWorkoutItemConstraint", "VXCoreDataWorkout"},
      {"VXDatabaseTrainingPlanCategory", "VXDatabaseTrainingPlanCategory", "VXCoreDataWorkout"},
      {"VXDatabaseTrainingPlan", "VXDatabaseTrainingPlan", "VXCoreDataWorkout"},
      {"VXDatabaseUserTrainingPlan", "VXDatabaseUserTrainingPlan", "VXCoreDataWorkout"},
      {"VXDatabaseTrainingPlanDay", "VXDatabaseTrainingPlanDay", "VXCoreDataWorkout"},
      {"VXDatabaseTrainingPlanWorkout", "VXDatabaseTrainingPlanWorkout", "VXCoreDataWorkout"},
      {"VXDatabaseTrainingPlanWorkoutItemConstraint", "VXDatabaseTrainingPlanWorkoutItemConstraint",
       "VXCoreDataWorkout"},
      {"VXDatabaseStoryRunInfo", "VXDatabaseStoryRunInfo", "VXCoreDataStoryRun"},
      {"VXDatabaseRecordsInfo", "VXDatabaseRecordsInfo", "VXCoreDataRecordsInfo"},
      {"VXDatabaseRecord", "VXDatabaseRecord", "VXCoreDataRecordsInfo"},
  };
  for (const auto& c : cases) {
    // A class that cannot be found ends the test with its name in the message, before the pointer
    // is used.
    const VXDatabaseClass* cls = VXDatabaseClassNamed(c.className);
    ASSERT_NE(cls, nullptr) << c.className;
    // Entity and model are checked separately and without stopping, so a wrong entity name hides
    // neither a wrong model nor the rows that follow.
    EXPECT_EQ(cls->coreDataClassForPersistentObject(), c.entity) << c.className;
    EXPECT_EQ(cls->managedObjectModelBaseFileName(), c.model) << c.className;
  }
}

}  // namespace
}  // namespace kv::test
