/*
 * Declares the entities of each data model in code and hands out finished models by name. A
 * request first looks for a model already registered; failing that, it picks the builder function
 * for the name, lets it fill an empty model, and registers the result. The builders chain calls on
 * a small helper that writes each attribute and relationship straight into the entity. Records in
 * different models refer to each other by identifier strings, while relationships join entities
 * within one model and state what a deletion does to the other end.
 */
#include "src/database/core/vx_database_models.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/database/core/vx_managed_object.h"

namespace {

using namespace platform::coredata;

// Short declaration helpers so the models read like their entity tables.
struct E {
  // Every chained call changes this entity at once and returns the same helper. The helper is a
  // temporary, so a chain has to stay within one statement, as the builders below do.
  EntityDescription& e;
  E& attr(const char* name, AttributeType type, bool indexed = false, Value initial = {}) {
    e.addAttribute(
        {.name = name, .type = type, .defaultValue = std::move(initial), .indexed = indexed});
    return *this;
  }
  // Gives one type to a whole list of names. None of them is indexed or gets an initial value, so
  // an attribute that needs either has to go through attr.
  E& attrs(std::initializer_list<const char*> names, AttributeType type) {
    for (const char* n : names)
      attr(n, type);
    return *this;
  }
  // The default rule only clears the link at the far end, which suits a child pointing back at its
  // parent. An owning to-one link has to ask for Cascade itself.
  E& one(const char* name,
         const char* dest,
         const char* inverse,
         DeleteRule rule = DeleteRule::Nullify) {
    e.addRelationship({.name = name, .destination = dest, .inverse = inverse, .deleteRule = rule});
    return *this;
  }
  // Here the default is Cascade, the opposite of one(): deleting the holder deletes the listed
  // objects too. Lists whose members should survive pass Nullify explicitly. The ordered flag has
  // no default, so each list has to decide it.
  E& many(const char* name,
          const char* dest,
          const char* inverse,
          bool ordered,
          DeleteRule rule = DeleteRule::Cascade) {
    e.addRelationship({.name = name,
                       .destination = dest,
                       .inverse = inverse,
                       .toMany = true,
                       .ordered = ordered,
                       .deleteRule = rule});
    return *this;
  }
  // The child list of records that own other records by identifier.
  E& childObjects() { return attr("childObjects", AttributeType::Transformable); }
  // Indexed because records are tied to their session by this string instead of a relationship;
  // the session entity lives in a different model.
  E& sessionObjectId() { return attr("sessionObjectId", AttributeType::String, true); }
};

// Entities named after their class are managed-object classes used without a wrapper; their
// objects are made by the class registered for the name, or for the entity it extends.
EntityDescription& add(ManagedObjectModel& m, const char* name, const char* parent = "") {
  auto& e = m.addEntity(name, parent);
  if (std::string_view(name).starts_with("VXDatabase")) {
    // The entity's own name comes first and the parent's second, which gives the order of
    // preference. For VXDatabaseUserTrainingPlan the list is that name followed by
    // VXDatabaseTrainingPlan.
    std::vector<std::string> names = {name};
    if (*parent)
      names.emplace_back(parent);
    // The names are captured by value, and VXManagedObjectFactory is asked at each creation, not
    // while the model is being built. Classes can therefore be registered after the model exists.
    e.setInstanceFactory([names] { return VXManagedObjectFactory(names)(); });
  }
  return e;
}

// These short names all share the type AttributeType, so the compiler does not notice a mix-up
// such as D (Double) for Dt (Date).
constexpr auto I32 = AttributeType::Int32;
constexpr auto I64 = AttributeType::Int64;
constexpr auto Int = AttributeType::Integer;
constexpr auto F = AttributeType::Float;
constexpr auto D = AttributeType::Double;
constexpr auto B = AttributeType::Bool;
constexpr auto S = AttributeType::String;
constexpr auto Dt = AttributeType::Date;
constexpr auto T = AttributeType::Transformable;

void userModel(ManagedObjectModel& m) {
  // Deleting a user takes the additional info, the heart rate info and the sport devices along,
  // since all three links cascade. Attributes ending in Enum are reached through shorter property
  // names in the class table, for example liquidUnit for liquidUnitEnum, so renaming one means
  // changing both places.
  E{add(m, "VXCoreDataUser")}
      .attr("globalId", I64, true)
      .attrs({"activityLevel", "liquidUnitEnum", "loginTypeEnum", "temperatureUnitEnum",
              "weightUnit", "rudovoContractStatus"},
             Int)
      .attrs({"birthday", "firstLogin", "registeredAt"}, Dt)
      // No password or token: those are kept in the secret store.
      .attrs(
          {"rudovoId", "email", "firstName", "imageURLString", "lastName", "localyticsAccountType"},
          S)
      .attrs({"genderIsMale", "myFitnessPalConnected", "usesMetricSystem"}, B)
      // A profile edit the server has not taken yet.
      .attr("profileUploadPending", B)
      .attrs({"heightInCm", "weight"}, F)
      .one("additionalInfo", "VXCoreDataUserAdditionalInfo", "user", DeleteRule::Cascade)
      .one("heartRateInfo", "VXCoreDataUserHeartRateInfo", "user", DeleteRule::Cascade)
      .many("sportDevices", "VXDatabaseSportDevice", "user", false);
  // The link back to the user keeps the default Nullify, so deleting this record leaves the user
  // in place.
  E{add(m, "VXCoreDataUserAdditionalInfo")}
      .attr("stepLength", F)
      .one("user", "VXCoreDataUser", "additionalInfo");
  E{add(m, "VXCoreDataUserHeartRateInfo")}
      .attrs({"heartRateZoneBegin", "heartRateZone12", "heartRateZone23", "heartRateZone34",
              "heartRateZone45", "heartRateZoneEnd", "maxHeartRate", "restingHeartRate"},
             I32)
      .one("user", "VXCoreDataUser", "heartRateInfo");
  E{add(m, "VXDatabaseSportDevice")}
      .attrs({"udid", "name", "vendor", "model", "version", "hardwareRevision", "softwareRevision",
              "firmwareRevision"},
             S)
      .attr("familyEnum", Int)
      .attr("masterToken", I64)
      .attrs({"updatedAt", "deletedAt"}, Dt)
      // A change the server has not taken yet.
      .attr("uploadPending", B)
      .one("user", "VXCoreDataUser", "sportDevices");
}

void sessionModel(ManagedObjectModel& m) {
  // An Int32 duration would end at 2,147,483,647 ms, about 24.86 days, hence the wider type. The
  // link to the session info only nullifies, so deleting one session does not touch the record
  // that groups it with others.
  E{add(m, "VXCoreDataSession")}
      .attr("startUnixTimestamp", I64, true)
      .attrs({"endUnixTimestamp", "updatedUnixTimestamp", "updatedOnServerUnixTimestamp",
              "deletedUnixTimestamp", "deletedOnServerUnixTimestamp"},
             I64)
      .attr("globalId", I64, true)
      .attr("sportType", Int)
      .attrs({"manuallyEntered", "invalid", "shouldReUpload"}, B)
      // Milliseconds: 64 bits, so sessions longer than 24 days keep their time (the column is
      // the same SQLite integer as before).
      .attr("duration", I64)
      .attr("calories", I32)
      .attr("distance", F)
      .attr("dehydration", D)
      .childObjects()
      .one("sessionInfo", "VXCoreDataSessionInfo", "sessions");
  // Nullify replaces the cascading default of many(): deleting this record leaves its sessions
  // stored, with their sessionInfo link cleared.
  E{add(m, "VXCoreDataSessionInfo")}
      .attr("userId", S, true)
      .attrs({"lastLocalSyncDate", "lastServerSyncDate"}, Dt)
      .many("sessions", "VXCoreDataSession", "sessionInfo", false, DeleteRule::Nullify);
}

void additionalInfoModel(ManagedObjectModel& m) {
  // This entity has no relationships, so sessionObjectId is its only tie to a session, and
  // deleting the session does not reach it through a cascade.
  E{add(m, "VXCoreDataAdditionalSessionInfo")}
      .sessionObjectId()
      .attrs(
          {"temperatureInCelcius", "humidityInPercent", "windSpeedInKph", "windDirectionInDegrees"},
          D)
      .attr("note", S)
      .attrs({"feeling", "weather", "surface"}, Int);
}

void locationModel(ManagedObjectModel& m) {
  // A point can be reached from here in three ways: through the ordered locations list, as
  // startLocation or as lastLocation. Each needs its own inverse on VXCoreDataLocation, because an
  // inverse pairs exactly two relationships. All of them cascade, so deleting this record removes
  // the points and elevations it still holds.
  E{add(m, "VXCoreDataLocationInfo")}
      .sessionObjectId()
      .attrs({"locationTraceFilePath", "elevationTraceFilePath", "locationEncodedTrace"}, S)
      .attrs({"locationTraceCount", "elevationTraceCount"}, I64)
      .attrs({"locationTraceAlreadyDecoded", "elevationTraceAlreadyDecoded"}, Int)
      .attrs({"locationTraceAvailableOnServer", "elevationTraceAvailableOnServer"}, B)
      .attrs({"elevationGain", "elevationLoss"}, F)
      .many("locations", "VXCoreDataLocation", "locationInfo", true)
      .many("elevations", "VXCoreDataElevation", "locationInfo", true)
      // The two ends outlive the rows once the series is in its file.
      .one("startLocation", "VXCoreDataLocation", "locationInfoStartLocation", DeleteRule::Cascade)
      .one("lastLocation", "VXCoreDataLocation", "locationInfoLastLocation", DeleteRule::Cascade);
  // The three links back to the info record all nullify, so a single point can be deleted without
  // taking the series with it.
  E{add(m, "VXCoreDataLocation")}
      .attrs({"unixTimestamp", "gpsUnixTimestamp"}, I64)
      .attrs({"gpsVerticalAccuracy", "gpsHorizontalAccuracy", "latitude", "longitude", "elevation",
              "speed", "sessionDistance", "sessionElevationGain", "sessionElevationLoss"},
             F)
      .attr("speedType", Int)
      .attr("sessionDuration", I32)
      .one("locationInfo", "VXCoreDataLocationInfo", "locations")
      .one("locationInfoStartLocation", "VXCoreDataLocationInfo", "startLocation")
      .one("locationInfoLastLocation", "VXCoreDataLocationInfo", "lastLocation");
  E{add(m, "VXCoreDataElevation")}
      .attr("unixTimestamp", I64)
      .attr("sourceType", I32)
      .attrs({"elevationValue", "sessionDistance", "sessionElevationGain", "sessionElevationLoss"},
             F)
      .attrs({"tileSetId", "sessionDuration"}, I32)
      .one("locationInfo", "VXCoreDataLocationInfo", "elevations");
}

void speedModel(ManagedObjectModel& m) {
  // The series can be held as ordered rows in speeds, while the trace attributes describe it as a
  // file, with a path and a count. The sensor is named by a string because its entity is declared
  // in another model.
  E{add(m, "VXCoreDataSpeedInfo")}
      .sessionObjectId()
      .attr("sensorHardwareInfoId", S)
      .attr("maxSpeed", F)
      .attr("speedTraceFilePath", S)
      .attr("speedTraceCount", I64)
      .attr("speedTraceAlreadyDecoded", Int)
      .attr("speedTraceAvailableOnServer", B)
      .childObjects()
      .many("speeds", "VXCoreDataSpeed", "speedInfo", true);
  E{add(m, "VXCoreDataSpeed")}
      .attr("unixTimestamp", I64)
      .attrs({"speedValue", "signalStrength", "sessionDistance"}, F)
      .attrs({"speedSourceType", "sessionDuration"}, I32)
      .one("speedInfo", "VXCoreDataSpeedInfo", "speeds");
}

void heartRateModel(ManagedObjectModel& m) {
  // Follows the same layout as VXCoreDataSpeedInfo, with the zone limits stored beside the series.
  // The average is a Float while the maximum and the limits are whole numbers.
  E{add(m, "VXCoreDataHeartRateInfo")}
      .sessionObjectId()
      .attr("sensorHardwareInfoId", S)
      .attr("avgHeartRate", F)
      .attrs({"maxHeartRate", "heartRateZoneBegin", "heartRateZone12", "heartRateZone23",
              "heartRateZone34", "heartRateZone45", "heartRateZoneEnd"},
             I32)
      .attr("heartRateTraceFilePath", S)
      .attr("heartRateTraceCount", I64)
      .attr("heartRateTraceAlreadyDecoded", Int)
      .attr("heartRateTraceAvailableOnServer", B)
      .childObjects()
      .many("heartRates", "VXCoreDataHeartRate", "heartRateInfo", true);
  E{add(m, "VXCoreDataHeartRate")}
      .attr("unixTimestamp", I64)
      .attrs({"heartRateValue", "sessionDuration"}, I32)
      .attrs({"signalStrength", "sessionDistance"}, F)
      .one("heartRateInfo", "VXCoreDataHeartRateInfo", "heartRates");
}

void geoImageModel(ManagedObjectModel& m) {
  // Holds just the session's identifier and the ordered images. The default rule of many()
  // applies, so deleting this record deletes its images as well.
  E{add(m, "VXCoreDataGeoImageInfo")}.sessionObjectId().many("geoImages", "VXCoreDataGeoImage",
                                                             "geoImageInfo", true);
  // The class table reaches imageSizeInBytes as fileSize and the stored fileName as filePath. The
  // size is an Int32, which limits it to 2,147,483,647 bytes. The location is Transformable
  // because it holds an object, not a plain number or string.
  E{add(m, "VXCoreDataGeoImage")}
      .attr("globalGeoImageId", I64)
      .attrs({"imageWidth", "imageHeight", "imageSizeInBytes", "sessionDuration"}, I32)
      .attr("unixTimestamp", I64)
      .attrs({"note", "fileName", "remoteUrl"}, S)
      .attr("location", T)
      .attr("sessionDistance", F)
      .one("geoImageInfo", "VXCoreDataGeoImageInfo", "geoImages");
}

void liveTrackingModel(ManagedObjectModel& m) {
  // The class table does not map liveTrackingEnabled, yet it can still be used for sorting,
  // because resolveProperty accepts any property the entity itself has.
  E{add(m, "VXCoreDataLiveTrackingInfo")}
      .sessionObjectId()
      .attr("liveTrackingEnabled", B)
      .attrs({"numberOfFriends", "numberOfCheers"}, I32);
}

void workoutModel(ManagedObjectModel& m) {
  // An explicit initial value makes a new workout hold false in isDefault instead of an empty
  // Value. The link to trainingPlanWorkout only nullifies, so deleting a workout leaves the plan
  // entry that used it.
  E{add(m, "VXDatabaseWorkout")}
      .sessionObjectId()
      .attrs({"workoutTypeEnum", "measurementSystemEnum"}, Int)
      .attr("isDefault", B, false, platform::Value(false))
      .attr("name", S)
      .attr("sortOrder", I32)
      .attrs({"titleLocalizationKey", "descriptionLocalizationKey", "customTitle",
              "customDescription"},
             S)
      .childObjects()
      .many("workoutItems", "VXDatabaseWorkoutItem", "workout", true)
      .one("trainingPlanWorkout", "VXDatabaseTrainingPlanWorkout", "workout");
  // The position is stored in sortOrder as well as in the parent's ordered list, so code that
  // reorders items has two places to keep in step. Constraints are unordered and go when their
  // item is deleted.
  E{add(m, "VXDatabaseWorkoutItem")}
      .attrs({"itemTypeEnum", "intensityEnum"}, Int)
      .attr("value", D)
      .attrs({"sortOrder", "groupNumber", "groupRepeatCount"}, I32)
      .one("workout", "VXDatabaseWorkout", "workoutItems")
      .many("constraints", "VXDatabaseWorkoutItemConstraint", "workoutItem", false);
  E{add(m, "VXDatabaseWorkoutItemConstraint")}
      .attr("constraintTypeEnum", Int)
      .attrs({"minValue", "maxValue"}, D)
      .one("workoutItem", "VXDatabaseWorkoutItem", "constraints");
  // Plans outlive their category: deleting it only clears their category link, because Nullify
  // overrides the default of many().
  E{add(m, "VXDatabaseTrainingPlanCategory")}
      .attr("categoryGlobalId", I64)
      .attrs({"name", "imageRemoteUrl"}, S)
      .attr("sortOrder", I32)
      .many("plans", "VXDatabaseTrainingPlan", "category", false, DeleteRule::Nullify);
  E{add(m, "VXDatabaseTrainingPlan")}
      .attr("globalId", I64)
      .attr("name", S)
      .attr("productId", I64)
      .attrs({"authorName", "descriptionText", "descriptionUrl"}, S)
      .attrs({"sortOrder", "sportTypeId", "sumTrainingDays", "sumTrainingWeeks"}, I32)
      .one("category", "VXDatabaseTrainingPlanCategory", "plans");
  // Inherits the attributes and the category link of VXDatabaseTrainingPlan and adds the user's
  // own dates. Deleting such a plan cascades through its days, their workouts, the
  // VXDatabaseWorkout behind each, its items and finally their constraints, so it can remove a
  // large tree of objects.
  E{add(m, "VXDatabaseUserTrainingPlan", "VXDatabaseTrainingPlan")}
      .attr("userObjectId", S, true)
      .attrs({"beginDate", "accomplishedAt", "endDate", "validTo"}, Dt)
      .attr("referenceId", I64)
      .attrs({"startedAtString", "validToString"}, S)
      .many("trainingDays", "VXDatabaseTrainingPlanDay", "trainingPlan", false)
      .many("constraints", "VXDatabaseTrainingPlanWorkoutItemConstraint", "trainingPlan", false);
  E{add(m, "VXDatabaseTrainingPlanDay")}
      .attrs({"scheduledAt", "accomplishedAt"}, Dt)
      .attr("scheduledAtString", S)
      .attrs({"dayNumber", "trainingDayNumber", "weekNumber"}, I32)
      .attr("isLastTrainingDay", B)
      .attr("referenceId", I64)
      .one("trainingPlan", "VXDatabaseUserTrainingPlan", "trainingDays")
      .many("workouts", "VXDatabaseTrainingPlanWorkout", "trainingDay", true);
  // Cascade is given explicitly because one() would only nullify. The plan entry owns its workout,
  // and the opposite direction does not delete.
  E{add(m, "VXDatabaseTrainingPlanWorkout")}
      .attr("name", S)
      .attr("sportTypeId", Int)
      .attrs({"workoutGlobalId", "workoutReferenceId", "globalSessionId"}, I64)
      .attr("accomplishedAt", Dt)
      .one("trainingDay", "VXDatabaseTrainingPlanDay", "workouts")
      .one("workout", "VXDatabaseWorkout", "trainingPlanWorkout", DeleteRule::Cascade);
  // Separate from VXDatabaseWorkoutItemConstraint: these limits belong to a user's whole plan, the
  // others to a single workout item.
  E{add(m, "VXDatabaseTrainingPlanWorkoutItemConstraint")}
      .attr("constraintTypeEnum", Int)
      .attrs({"minValue", "maxValue"}, D)
      .attr("globalId", I64)
      .one("trainingPlan", "VXDatabaseUserTrainingPlan", "constraints");
}

void routeModel(ManagedObjectModel& m) {
  // Deleting a route leaves the records in routeInfos stored, since the list nullifies. Both
  // globalRouteId and userObjectId are indexed for lookups.
  E{add(m, "VXCoreDataRoute")}
      .attr("globalRouteId", S, true)
      .attr("userObjectId", S, true)
      .attrs({"name", "notes", "encodedTrace", "routeLocationTraceFilePath"}, S)
      .attr("createrUserId", I64)
      .attrs({"updatedAt", "traceChangedAt", "createdAt", "bookmarkedAt", "ownedAt", "usedAt"}, Dt)
      .attrs({"routePrivate", "searchResult"}, B)
      .attrs({"minElevation", "maxElevation", "distance", "elevationGain", "elevationLoss",
              "sportType"},
             I32)
      .attrs({"startLocationLatitude", "startLocationLongitude", "endLocationLatitude",
              "endLocationLongitude"},
             D)
      .attrs({"communityRating", "ownRating"}, F)
      .attr("ratingsCount", Int)
      .attr("tagKeys", T)
      .attr("routeLocationTraceCount", I64)
      .attr("routeLocationTraceAlreadyDecoded", Int)
      .many("routeInfos", "VXCoreDataSessionRouteInfo", "route", false, DeleteRule::Nullify);
  // Keeps the route's identifier as a string beside the relationship, so the record still names
  // its route after the link has been cleared by a deletion.
  E{add(m, "VXCoreDataSessionRouteInfo")}
      .sessionObjectId()
      .attr("globalRouteId", S)
      .one("route", "VXCoreDataRoute", "routeInfos");
  E{add(m, "VXCoreDataUserRouteInfo")}
      .attr("userObjectId", S, true)
      .attr("lastRouteSyncCompletedAt", Dt);
}

void storyRunModel(ManagedObjectModel& m) {
  // The entity is VXDatabaseStoryRunInfo but its model is requested as VXCoreDataStoryRun, so the
  // two names are not interchangeable.
  E{add(m, "VXDatabaseStoryRunInfo")}.sessionObjectId().attr("storyRunKey", S);
}

void sensorModel(ManagedObjectModel& m) {
  E{add(m, "VXCoreDataSensorHardwareInfo")}.attrs(
      {"vendor", "name", "connectionType", "firmwareVersion"}, S);
}

void recordsModel(ManagedObjectModel& m) {
  // Records are unordered, so a caller that needs a sequence has to sort them. They cascade with
  // this holder.
  E{add(m, "VXDatabaseRecordsInfo")}.sessionObjectId().many("records", "VXDatabaseRecord",
                                                            "recordsInfo", false);
  E{add(m, "VXDatabaseRecord")}
      .attr("typeEnum", Int)
      .attr("name", S)
      .attr("duration", D)
      .attr("timestamp", Dt)
      .one("recordsInfo", "VXDatabaseRecordsInfo", "records");
}

const std::map<std::string, std::function<void(ManagedObjectModel&)>, std::less<>>& builders() {
  // The keys must equal the modelName values in the class table. A model name without an entry
  // here makes VXDatabaseModelNamed return nullptr.
  static const std::map<std::string, std::function<void(ManagedObjectModel&)>, std::less<>> b = {
      {"VXCoreDataUser", userModel},
      {"VXCoreDataSession", sessionModel},
      {"VXCoreDataAdditionalSessionInfo", additionalInfoModel},
      {"VXCoreDataLocationInfo", locationModel},
      {"VXCoreDataSpeedInfo", speedModel},
      {"VXCoreDataHeartRateInfo", heartRateModel},
      {"VXCoreDataGeoImageInfo", geoImageModel},
      {"VXCoreDataLiveTrackingInfo", liveTrackingModel},
      {"VXCoreDataWorkout", workoutModel},
      {"VXCoreDataRouteInfo", routeModel},
      {"VXCoreDataStoryRun", storyRunModel},
      {"VXCoreDataSensorHardwareInfo", sensorModel},
      {"VXCoreDataRecordsInfo", recordsModel},
  };
  return b;
}

}  // namespace

std::shared_ptr<ManagedObjectModel> VXDatabaseModelNamed(std::string_view modelName) {
  // Held over the lookup, the build and the registration, so two threads asking at once cannot
  // both build the same model. The mutex is not recursive: a builder that called this function
  // would deadlock.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (auto existing = ManagedObjectModel::modelNamed(modelName))
    return existing;
  auto it = builders().find(modelName);
  if (it == builders().end())
    return nullptr;
  auto model = ManagedObjectModel::create(std::string(modelName));
  // The model is filled before it is registered, so a lookup by name never meets one that is half
  // built.
  it->second(*model);
  // A refused registration drops the new model and returns nullptr. The next request starts again
  // from an empty one.
  if (!ManagedObjectModel::registerModel(model))
    return nullptr;
  return model;
}
