/*
 * Holds the fixed table that ties each database class name to its stored entity, its model and the
 * renaming of its properties. The table is built on the first lookup and stays unchanged
 * afterwards, and callers get plain pointers into it. Wrapper classes name a separate entity and
 * may rename properties, while managed-object classes are their own entity and carry no mapping.
 * The strings have to agree with the entities and attributes that the models declare, because
 * building the table compares them with nothing.
 */
#include "src/database/core/vx_database_class.h"

#include <map>

namespace {

using Mapping = std::vector<std::pair<std::string, std::string>>;

Mapping same(std::initializer_list<const char*> names) {
  Mapping m;
  for (const char* n : names)
    m.emplace_back(n, n);
  return m;
}

// The first list comes by value, so the caller's copy is untouched, and the second is appended
// behind it. Order counts because mappedAttribute stops at the first match.
Mapping concat(Mapping a, const Mapping& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::map<std::string, VXDatabaseClass, std::less<>>& allClasses() {
  // The map is created once, under the language's guard for local statics, and is not deleted, so
  // pointers to its entries stay good even while other statics are destroyed at exit.
  static const auto* classes = [] {
    auto* m = new std::map<std::string, VXDatabaseClass, std::less<>>();
    // Assigning through the index means that a second entry with the same name would silently
    // replace the first.
    auto wrapper = [&](const char* name, const char* entity, const char* model, Mapping mapping) {
      (*m)[name] = VXDatabaseClass{name, entity, model, false, std::move(mapping)};
    };
    // The one name serves as class and entity, and the mapping stays empty, so properties go by
    // the names the entity declares.
    auto managed = [&](const char* name, const char* model) {
      (*m)[name] = VXDatabaseClass{name, name, model, true, {}};
    };
    // The password and tokens are kept in the secret store, so no query can name them.
    wrapper("VXDatabaseUser", "VXCoreDataUser", "VXCoreDataUser",
            concat(same({"activityLevel", "birthday", "rudovoId", "email", "firstLogin",
                         "registeredAt", "firstName", "genderIsMale", "globalId", "heightInCm",
                         "imageURLString", "lastName"}),
                   concat({{"liquidUnit", "liquidUnitEnum"}, {"loginType", "loginTypeEnum"}},
                          concat(same({"myFitnessPalConnected"}),
                                 concat({{"temperatureUnit", "temperatureUnitEnum"}},
                                        concat(same({"usesMetricSystem"}),
                                               concat({{"weightInKg", "weight"}},
                                                      same({"weightUnit"}))))))));
    wrapper("VXDatabaseSession", "VXCoreDataSession", "VXCoreDataSession",
            same({"startUnixTimestamp", "endUnixTimestamp", "updatedUnixTimestamp",
                  "updatedOnServerUnixTimestamp", "duration", "distance", "globalId",
                  "shouldReUpload", "dehydration"}));
    // Entity and model differ here: VXCoreDataSessionInfo is declared inside the VXCoreDataSession
    // model, beside the sessions it links to. With the entity name in the model's place,
    // VXDatabaseModelNamed would find no builder and return nullptr.
    wrapper("VXDatabaseSessionInfo", "VXCoreDataSessionInfo", "VXCoreDataSession",
            same({"userId"}));
    // The spelling temperatureInCelcius must match the model letter for letter, or a query by
    // temperature would name an attribute the entity lacks.
    wrapper("VXDatabaseAdditionalSessionInfo", "VXCoreDataAdditionalSessionInfo",
            "VXCoreDataAdditionalSessionInfo",
            concat({{"temperature", "temperatureInCelcius"}}, same({"sessionObjectId"})));
    wrapper("VXDatabaseLocationInfo", "VXCoreDataLocationInfo", "VXCoreDataLocationInfo",
            same({"sessionObjectId"}));
    wrapper(
        "VXDatabaseLocation", "VXCoreDataLocation", "VXCoreDataLocationInfo",
        same({"unixTimestamp", "gpsUnixTimestamp", "gpsVerticalAccuracy", "gpsHorizontalAccuracy",
              "latitude", "longitude", "elevation", "speed", "speedType", "sessionDuration",
              "sessionDistance", "sessionElevationGain", "sessionElevationLoss"}));
    // With an empty mapping no name is translated, so queries on elevations use the attribute
    // names themselves, such as elevationValue.
    wrapper("VXDatabaseElevation", "VXCoreDataElevation", "VXCoreDataLocationInfo", {});
    wrapper("VXDatabaseSpeedInfo", "VXCoreDataSpeedInfo", "VXCoreDataSpeedInfo",
            same({"sessionObjectId"}));
    wrapper("VXDatabaseSpeed", "VXCoreDataSpeed", "VXCoreDataSpeedInfo", {});
    wrapper("VXDatabaseHeartRateInfo", "VXCoreDataHeartRateInfo", "VXCoreDataHeartRateInfo",
            same({"sessionObjectId"}));
    wrapper("VXDatabaseHeartRate", "VXCoreDataHeartRate", "VXCoreDataHeartRateInfo", {});
    wrapper("VXDatabaseGeoImageInfo", "VXCoreDataGeoImageInfo", "VXCoreDataGeoImageInfo",
            same({"sessionObjectId"}));
    wrapper("VXDatabaseGeoImage", "VXCoreDataGeoImage", "VXCoreDataGeoImageInfo",
            concat(same({"globalGeoImageId", "imageWidth", "imageHeight"}),
                   concat({{"fileSize", "imageSizeInBytes"}},
                          concat(same({"note", "unixTimestamp"}),
                                 concat({{"filePath", "fileName"}},
                                        same({"remoteUrl", "location", "sessionDuration",
                                              "sessionDistance"}))))));
    wrapper("VXDatabaseLiveTrackingInfo", "VXCoreDataLiveTrackingInfo",
            "VXCoreDataLiveTrackingInfo",
            same({"sessionObjectId", "numberOfFriends", "numberOfCheers"}));
    wrapper("VXDatabaseSensorHardwareInfo", "VXCoreDataSensorHardwareInfo",
            "VXCoreDataSensorHardwareInfo", {});
    wrapper(
        "VXDatabaseRoute", "VXCoreDataRoute", "VXCoreDataRouteInfo",
        same({"globalRouteId", "userObjectId",  "updatedAt",     "traceChangedAt",  "createrUserId",
              "routePrivate",  "minElevation",  "maxElevation",  "createdAt",       "sportType",
              "distance",      "elevationGain", "elevationLoss", "communityRating", "ownRating",
              "ratingsCount",  "name",          "notes",         "encodedTrace",    "searchResult",
              "bookmarkedAt",  "ownedAt",       "usedAt",        "tagKeys"}));
    wrapper("VXDatabaseRouteInfo", "VXCoreDataSessionRouteInfo", "VXCoreDataRouteInfo",
            same({"sessionObjectId", "globalRouteId"}));
    wrapper("VXDatabaseUserRouteInfo", "VXCoreDataUserRouteInfo", "VXCoreDataRouteInfo",
            same({"lastRouteSyncCompletedAt", "userObjectId"}));
    managed("VXDatabaseSportDevice", "VXCoreDataUser");
    for (const char* n :
         {"VXDatabaseWorkout", "VXDatabaseWorkoutItem", "VXDatabaseWorkoutItemConstraint",
          "VXDatabaseTrainingPlanCategory", "VXDatabaseTrainingPlan", "VXDatabaseUserTrainingPlan",
          "VXDatabaseTrainingPlanDay", "VXDatabaseTrainingPlanWorkout",
          "VXDatabaseTrainingPlanWorkoutItemConstraint"})
      managed(n, "VXCoreDataWorkout");
    managed("VXDatabaseStoryRunInfo", "VXCoreDataStoryRun");
    managed("VXDatabaseRecordsInfo", "VXCoreDataRecordsInfo");
    managed("VXDatabaseRecord", "VXCoreDataRecordsInfo");
    return m;
  }();
  return *classes;
}

}  // namespace

// Scans in declaration order and compares exactly, case included. The result points into this
// record's own mapping, so it must not outlive the record.
const std::string* VXDatabaseClass::mappedAttribute(std::string_view property) const {
  for (const auto& [p, a] : propertyMapping)
    if (p == property)
      return &a;
  return nullptr;
}

const VXDatabaseClass* VXDatabaseClassNamed(std::string_view className) {
  const auto& all = allClasses();
  auto it = all.find(className);
  return it == all.end() ? nullptr : &it->second;
}

std::vector<const VXDatabaseClass*> VXDatabaseClassesUsed() {
  std::vector<const VXDatabaseClass*> out;
  // Several names share a model, as the three workout classes do, so these 17 names lead to 13
  // distinct models. Each name must exist in the table, since a misspelt one would put a null
  // pointer into the list.
  for (const char* n :
       {"VXDatabaseUser", "VXDatabaseSession", "VXDatabaseAdditionalSessionInfo",
        "VXDatabaseLocationInfo", "VXDatabaseSpeedInfo", "VXDatabaseHeartRateInfo",
        "VXDatabaseGeoImageInfo", "VXDatabaseLiveTrackingInfo", "VXDatabaseWorkout",
        "VXDatabaseWorkoutItem", "VXDatabaseWorkoutItemConstraint", "VXDatabaseRoute",
        "VXDatabaseLocation", "VXDatabaseStoryRunInfo", "VXDatabaseSensorHardwareInfo",
        "VXDatabaseRouteInfo", "VXDatabaseRecordsInfo"})
    out.push_back(VXDatabaseClassNamed(n));
  return out;
}
