// Every route, place, post-content, measurement, training-plan, gamification,
// leaderboard, sport-device and photo request as it reaches the server.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/network/client/requests/vx_server_request_social_media.h"
#include "src/network/client/requests/vx_server_request_training_plans.h"
#include "tests/src/network/client/endpoint_test_support.h"

namespace kv::test {
namespace {

using E = VXNetworkEngine;
using O = std::shared_ptr<Outcome>;
using platform::Date;

struct CatalogueCase {
  const char* name;
  const char* method;
  const char* path;  // after the base, decoded
  std::function<void(E&, const O&)> run;
  std::string body;  // JSON, "" for none
  std::type_index response;
};

template <typename R>
std::type_index is() {
  return std::type_index(typeid(R));
}

std::string catalogueIds() {
  std::string ids;
  for (int id = -1; id <= 78; ++id)
    ids += (ids.empty() ? "\"" : ",\"") + std::to_string(id) + "\"";
  return R"({"sportTypeIds":[)" + ids + "]}";
}

class EndpointCatalogueTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    engine->setUser(emailUser(true));
  }
};

TEST_F(EndpointCatalogueTest, EveryRequestAsTheServerSeesIt) {
  VXNetworkRoute route;
  route.globalRouteId = "4711";
  VXNetworkUser user;
  user.globalId = 42;

  VXNetworkRoutesSearchParameter narrow;
  narrow.nwLocation = {48.2, 16};
  narrow.seLocation = {-48.125, 16.5};
  narrow.page = 0;
  narrow.resultsPerPage = 0;
  narrow.minDistance = 100;
  narrow.maxDistance = 0;
  narrow.minElevationGain = 5;
  narrow.maxElevationGain = 900;
  narrow.sportType = 3;
  narrow.throughPoint = true;
  narrow.junction = std::nullopt;

  VXNetworkHeartRateMeasurement pulse;
  pulse.date = Date(1.9);
  pulse.heartRateValue = 61;
  pulse.measurementType = 2;
  pulse.feelingId = 0;
  pulse.temperature = 36.6f;
  pulse.measurementDuration = 30;
  pulse.notes = "";
  VXNetworkHeartRateMeasurement calm = pulse;
  calm.feelingId = -1;
  calm.temperature = std::nullopt;
  calm.measurementDuration = std::nullopt;
  calm.notes = "calm";

  VXNetworkWeightMeasurement gone;
  gone.serverId = 7;
  gone.deletedAt = Date(3.5);
  gone.weight = 80;
  VXNetworkWeightMeasurement scale;
  scale.measuredAt = Date(1.0);
  scale.weight = 72.4f;
  scale.fatRatio = 0;
  scale.waterRatio = -0.1f;
  scale.muscleRatio = 0.5f;
  scale.bmr = 1650;
  scale.originType = 2;
  scale.notes = "n";

  VXNActiveTrainingPlansRequestParameters plans;
  plans.localTrainingPlanReferenceIds = {5, 6};

  VXNLeaderboardRequest board("fit app", "push/ups", 7, 2, 2014, 0, 0, false);
  VXNLeaderboardLandingPageRequest landing("fit app", 7);
  VXNUploadLeaderboardEntryRequest entry("fit app", {120, 3}, platform::Value());

  VXNetworkSportDevice tracker;
  tracker.udid = "U1";
  tracker.name = "Tarvo One";
  tracker.vendor = "Kestravon";
  tracker.version = "1.0";
  tracker.family = VXNetworkSportDevice::kFamilyTarvo;
  VXNetworkSportDevice unknownFamily = tracker;
  unknownFamily.family = 3;

  VXNetworkGeoImage photo;
  photo.globalSessionId = 77;
  photo.asset = platform::Data{1, 2, 3};

  auto described = std::make_shared<VXNetworkSession>();
  described->startUnixTimestamp = 1000;
  described->endUnixTimestamp = 9000;
  described->duration = 7000;
  described->pause = 1000;
  described->distance = 5000;
  described->sportType = 1;
  described->gpsElevationGain = 12;
  described->calories = 300;
  described->speedTraceData.emplace();
  described->speedTraceData->max = 4.5f;
  described->workout.emplace();
  described->workout->trainingActivityReferenceId = 12;
  auto known = std::make_shared<VXNetworkSession>(*described);
  known->globalSessionId = 77;

  VXNetworkLevelInfo level;
  level.trainingsDay = 2;
  level.trainingsDaysTotal = 30;
  level.level = 3;
  level.goal = 50;
  VXNetworkSessionCompleted completed;
  completed.sportTypeId = 31;
  completed.repetitions = 20;
  completed.duration = 60;
  VXNetworkRecordSet record;
  record.record = 40;
  VXNetworkBadgeAward badge;
  badge.badgeName = "Gold";
  badge.pictureBaseUrl = "http://p/";
  badge.contentName = "gold";
  VXNetworkFitnessStatistic byLevel;
  byLevel.fitnessType = VXNetworkFitnessStatistic::kFitnessTypeLevel;
  byLevel.level = 4;
  byLevel.month = 9;
  VXNetworkFitnessStatistic overall;
  overall.fitnessType = VXNetworkFitnessStatistic::kFitnessTypeOverall;
  overall.repetitionsPerDay = 8;
  overall.year = 2014;

  VXNHeartRateMeasurementSocialMedia summary;
  summary.heartRate = 58;
  summary.measurementType = 1;
  summary.numberOfMeasurements = 3;
  VXNHeartRateMeasurementSocialMedia summaryOfSession = summary;
  summaryOfSession.averageRestingHeartRate = 55;
  summaryOfSession.sportSessionId = 1ull << 40;

  VXNetworkNubrevo quiz{8, 2, 10, 80};
  VXNZentakWorkoutTrainingPlan planWorkout;
  planWorkout.level = 2;
  planWorkout.sportSessionId = "s-1";
  planWorkout.exercises = 12;
  planWorkout.duration = 1LL << 40;
  VXNZentakWorkoutCustom custom;
  custom.customWorkoutName = "Core";
  custom.duration = 300;
  VXNZentakTipOfTheDay tip;
  tip.tipNumber = 4;
  tip.tipHeadline = "Breathe";

  const std::vector<CatalogueCase> cases = {
      // Routes and places.
      {"route sync", "POST", "/routes/sync",
       [](E& e, const O& o) {
         e.routeSyncWithLastSyncCompletedAt(Date(1.5), successInto<VXNRouteSyncSuccessResponse>(o),
                                            errorInto(o));
       },
       R"({"routesUpdatedAt":"1500"})", is<VXNRouteSyncSuccessResponse>()},
      {"first route sync", "POST", "/routes/sync",
       [](E& e, const O& o) {
         e.routeSyncWithLastSyncCompletedAt(
             std::nullopt, successInto<VXNRouteSyncSuccessResponse>(o), errorInto(o));
       },
       R"({"routesUpdatedAt":"0"})", is<VXNRouteSyncSuccessResponse>()},
      {"route trace, low priority", "GET", "/routes/4711/trace",
       [&](E& e, const O& o) {
         e.routeTraceWithQueuePriorityLow(route, successInto<VXNRouteTraceSuccessResponse>(o),
                                          errorInto(o));
       },
       "", is<VXNRouteTraceSuccessResponse>()},
      {"route trace, normal priority", "GET", "/routes/4711/trace",
       [&](E& e, const O& o) {
         e.routeTraceWithQueuePriorityNormal(route, successInto<VXNRouteTraceSuccessResponse>(o),
                                             errorInto(o));
       },
       "", is<VXNRouteTraceSuccessResponse>()},
      {"rate route", "POST", "/routes/4711/ratings",
       [&](E& e, const O& o) {
         e.rateRoute(route, 4, user, successInto<VXNRouteRatingSuccessResponse>(o), errorInto(o));
       },
       R"({"userId":"42","rating":"4"})", is<VXNRouteRatingSuccessResponse>()},
      {"search with the defaults", "POST", "/routes/search",
       [](E& e, const O& o) {
         e.searchRoutes(VXNetworkRoutesSearchParameter(),
                        successInto<VXNRouteSearchSuccessResponse>(o), errorInto(o));
       },
       R"({"nwLatitude":"0.000000","nwLongitude":"0.000000","seLatitude":"0.000000",
           "seLongitude":"0.000000","startPoint":"true","throughPoint":"false","endPoint":"true",
           "junction":"AND","page":"1","perPage":"10"})",
       is<VXNRouteSearchSuccessResponse>()},
      {"search with bounds and a sport type", "POST", "/routes/search",
       [&](E& e, const O& o) {
         e.searchRoutes(narrow, successInto<VXNRouteSearchSuccessResponse>(o), errorInto(o));
       },
       R"({"nwLatitude":"48.200000","nwLongitude":"16.000000","seLatitude":"-48.125000",
           "seLongitude":"16.500000","startPoint":"true","throughPoint":"true","endPoint":"true",
           "distanceMin":100,"distanceMax":0,"elevationGainMin":5,"elevationGainMax":900,
           "sportTypeId":"3"})",
       is<VXNRouteSearchSuccessResponse>()},
      {"flag route", "POST", "/routes/4711/flag",
       [](E& e, const O& o) {
         e.flagRoute("4711", successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       "", is<VXNSuccessResponse>()},
      {"unflag route", "POST", "/routes/4711/unflag",
       [](E& e, const O& o) {
         e.unflagRoute("4711", successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       "", is<VXNSuccessResponse>()},
      {"place names", "POST", "/geolocation/search",
       [](E& e, const O& o) {
         e.requestGeolocationNamesWithSearchText(
             "Graz", "de", successInto<VXNGeolocationNamesSuccessResponse>(o), errorInto(o));
       },
       R"({"name":"Graz","language":"de"})", is<VXNGeolocationNamesSuccessResponse>()},
      {"IP location", "GET", "/locations/approximate",
       [](E& e, const O& o) {
         e.requestIPLocationWithSuccess(successInto<VXNIPLocationSuccessResponse>(o), errorInto(o));
       },
       "", is<VXNIPLocationSuccessResponse>()},

      // Measurements.
      {"heart-rate sync", "POST", "/users/heartrate/sync",
       [](E& e, const O& o) {
         e.syncHeartRateMeasurementsWithLastUpdatedAt(
             Date(1.9), {2147483648LL, 1LL << 40},
             successInto<VXNSyncHeartRateMeasurementsSuccessResponse>(o), errorInto(o));
       },
       R"({"lastUpdatedAt":"1000","measurementsToBeDeleted":["2147483648","1099511627776"]})",
       is<VXNSyncHeartRateMeasurementsSuccessResponse>()},
      {"first heart-rate sync", "POST", "/users/heartrate/sync",
       [](E& e, const O& o) {
         e.syncHeartRateMeasurementsWithLastUpdatedAt(
             std::nullopt, {}, successInto<VXNSyncHeartRateMeasurementsSuccessResponse>(o),
             errorInto(o));
       },
       "{}", is<VXNSyncHeartRateMeasurementsSuccessResponse>()},
      {"heart-rate upload", "POST", "/users/42/heartrate",
       [&](E& e, const O& o) {
         e.uploadHeartRateMeasurements(
             {pulse, calm}, 42, successInto<VXNUploadHeartRateMeasurementsSuccessResponse>(o),
             errorInto(o));
       },
       R"({"measureGroups":[
           {"date":"1000","measures":{"heartRate":"61","measurementType":"2","feelingId":"0",
            "temperature":"36.599998","measurementDuration":"30"}},
           {"date":"1000","measures":{"heartRate":"61","measurementType":"2","notes":"calm"}}]})",
       is<VXNUploadHeartRateMeasurementsSuccessResponse>()},
      {"heart-rate upload of nothing", "POST", "/users/42/heartrate",
       [](E& e, const O& o) {
         e.uploadHeartRateMeasurements(
             {}, 42, successInto<VXNUploadHeartRateMeasurementsSuccessResponse>(o), errorInto(o));
       },
       R"({"measureGroups":[]})", is<VXNUploadHeartRateMeasurementsSuccessResponse>()},
      {"weight sync and upload", "POST", "/users/v2/42/bodyMeasurements",
       [&](E& e, const O& o) {
         e.syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
             Date(2.0), {gone, scale}, 42,
             successInto<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(o), errorInto(o));
       },
       R"({"lastUpdatedAt":"2000","measureGroups":[{"id":"7","deletedAt":"3000"},
           {"measuredAt":"1000","measures":{"weight":"72.400002","fatRatio":"0.000000",
            "muscleRatio":"0.500000","bmr":"1650","originType":"2","notes":"n"}}]})",
       is<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>()},
      {"weight sync without uploads", "POST", "/users/v2/42/bodyMeasurements",
       [](E& e, const O& o) {
         e.syncWeightMeasurementsAndUploadUnsyncedWeightMeasurementsWithLastUpdatedAt(
             std::nullopt, {}, 42,
             successInto<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>(o), errorInto(o));
       },
       "{}", is<VXNetworkSyncAndUploadWeightMeasurementsSuccessResponse>()},

      // Training plans and gamification.
      {"active plans", "POST", "/users/me/trainingplans/details",
       [&](E& e, const O& o) {
         e.requestActiveTrainingPlansWithParameters(
             plans, successInto<VXNTrainingPlanDetailsSuccessResponse>(o), errorInto(o));
       },
       R"({"availableTrainingPlanIds":["5","6"]})", is<VXNTrainingPlanDetailsSuccessResponse>()},
      {"plan catalogue", "POST", "/products/list/trainingplans/category",
       [](E& e, const O& o) {
         e.requestAvailableTrainingPlansWithSuccess(
             successInto<VXNTrainingPlanCategorySuccessResponse>(o), errorInto(o));
       },
       catalogueIds(), is<VXNTrainingPlanCategorySuccessResponse>()},
      {"gamification sync", "POST", "/users/gamification/sync",
       [](E& e, const O& o) {
         e.syncGamificationDataWithLastUpdatedAt(
             Date(1.5), successInto<VXNetworkGamificationDataSuccessResponse>(o), errorInto(o));
       },
       R"({"lastUpdatedAt":"1500"})", is<VXNetworkGamificationDataSuccessResponse>()},
      {"first gamification sync", "POST", "/users/gamification/sync",
       [](E& e, const O& o) {
         e.syncGamificationDataWithLastUpdatedAt(
             std::nullopt, successInto<VXNetworkGamificationDataSuccessResponse>(o), errorInto(o));
       },
       R"({"lastUpdatedAt":"0"})", is<VXNetworkGamificationDataSuccessResponse>()},

      // Leaderboards: application before leaderboard in every path.
      {"leaderboard", "POST", "/leaderboard/fit app/push/ups/statistics",
       [&](E& e, const O& o) {
         e.leaderboardForRequest(board, successInto<VXNLeaderboardSuccessResponse>(o),
                                 errorInto(o));
       },
       R"({"userId":"7","ranksAroundUser":"2","filter":{"year":"2014"}})",
       is<VXNLeaderboardSuccessResponse>()},
      {"landing page", "POST", "/leaderboard/fit app/landingPage",
       [&](E& e, const O& o) {
         e.leaderboardLandingPageForRequest(
             landing, successInto<VXNLeaderboardLandingPageSuccessResponse>(o), errorInto(o));
       },
       R"({"userId":"7"})", is<VXNLeaderboardLandingPageSuccessResponse>()},
      {"score upload", "POST", "/leaderboard/fit app/create",
       [&](E& e, const O& o) {
         e.uploadLeaderboardEntryForRequest(entry, successInto<VXNSuccessResponse>(o),
                                            errorInto(o));
       },
       R"({"scores":{"score":"120","id":"3"},"options":{},"forceMemberDataUpdate":"true"})",
       is<VXNSuccessResponse>()},
      {"leave a leaderboard", "DELETE", "/leaderboard/fit app/push/ups/destroy",
       [](E& e, const O& o) {
         e.destroyCurrentUserFromLeaderboard("push/ups", "fit app",
                                             successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       "", is<VXNSuccessResponse>()},

      // Sport devices and the photo.
      {"add a device", "PUT", "/users/v2/42/sportDevices/U1",
       [&](E& e, const O& o) {
         e.addOrUpdateSportDevice(tracker, user, successInto<VXNSportDeviceSuccessResponse>(o),
                                  errorInto(o));
       },
       R"({"name":"Tarvo One","version":"1.0","vendor":"Kestravon","family":"tarvo"})",
       is<VXNSportDeviceSuccessResponse>()},
      {"add a device of no known family", "PUT", "/users/v2/42/sportDevices/U1",
       [&](E& e, const O& o) {
         e.addOrUpdateSportDevice(unknownFamily, user,
                                  successInto<VXNSportDeviceSuccessResponse>(o), errorInto(o));
       },
       R"({"name":"Tarvo One","version":"1.0","vendor":"Kestravon"})",
       is<VXNSportDeviceSuccessResponse>()},
      {"remove a device", "DELETE", "/users/v2/42/sportDevices/U1",
       [&](E& e, const O& o) {
         e.removeSportDevice(tracker, user, successInto<VXNSuccessResponse>(o), errorInto(o));
       },
       "", is<VXNSuccessResponse>()},
      {"compatible firmwares", "GET", "/sportDevices/compatibleFirmwares/Kestravon-Tarvo One",
       [&](E& e, const O& o) {
         e.requestCompatibleFirmwaresForSportDevice(
             tracker, successInto<VXNSportDeviceCompatibleFirmwaresSuccessResponse>(o),
             errorInto(o));
       },
       "", is<VXNSportDeviceCompatibleFirmwaresSuccessResponse>()},
      {"photo upload", "POST", "/assets/upload",
       [&](E& e, const O& o) {
         e.uploadGeoImage(photo, successInto<VXNUploadAssetSuccessResponse>(o), errorInto(o));
       },
       "<multipart>", is<VXNUploadAssetSuccessResponse>()},

      // Post texts for every network at once.
      {"session with a server id", "POST", "/socialMedia/v2/sportSession",
       [&](E& e, const O& o) {
         e.requestSocialPostContentForSportSession(
             VXNSocialMediaRequestParameter::initWithUserMessage("hi", 3, known, true, true),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"SportSession.completed","parameters":{"metric":true,"sportSessionId":77,
           "subjectiveFeelingId":3,"message":"hi"}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"session described, workout ignored", "POST", "/socialMedia/v2/sportSession",
       [&](E& e, const O& o) {
         e.requestSocialPostContentForSportSession(
             VXNSocialMediaRequestParameter::initWithUserMessage("", 3, described, false, true),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"SportSession.completed","parameters":{"metric":false,"startTime":1000,
           "endTime":9000,"duration":7000,"pause":1000,"distance":5000.0,"sportTypeId":1,
           "maxSpeed":4.5,"elevationGain":12,"calories":300}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"session of a plan workout", "POST", "/socialMedia/v2/trainingPlan",
       [&](E& e, const O& o) {
         e.requestSocialPostContentForSportSession(
             VXNSocialMediaRequestParameter::initWithUserMessage(std::nullopt, 0, described, true,
                                                                 false),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"TrainingPlan.Session.completed","parameters":{"distance":5000.0,
           "duration":7000,"sportTypeId":1,"scheduledTrainingActivityId":12}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"session of a plan workout with a server id", "POST", "/socialMedia/v2/trainingPlan",
       [&](E& e, const O& o) {
         e.requestSocialPostContentForSportSession(
             VXNSocialMediaRequestParameter::initWithUserMessage(std::nullopt, 2, known, true,
                                                                 false),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"TrainingPlan.Session.completed","parameters":{"sportSessionId":77,
           "scheduledTrainingActivityId":12}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"route", "POST", "/socialMedia/v2/route",
       [](E& e, const O& o) {
         e.requestSocialPostContentForRoute(
             VXNSocialMediaRequestParameter::initWithGlobalRouteId("4711"),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Route.share","parameters":{"routeId":"4711"}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"statistics of a year", "POST", "/socialMedia/v2/statistics",
       [](E& e, const O& o) {
         e.requestSocialPostContentForStatistics(
             VXNSocialMediaRequestParameter::initWithStatisticsType(2, "m"),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Kestravon.statisticsByYear","parameters":{"message":"m"}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"story run completed", "POST", "/socialMedia/v2/sportSession",
       [](E& e, const O& o) {
         e.requestSocialPostContentForStoryRun(
             VXNSocialMediaRequestParameter::initWithStoryRunKey("forest", true, std::nullopt),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Storyrun.forest.SessionCompleted","parameters":{}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"story run not completed", "POST", "/socialMedia/v2/sportSession",
       [](E& e, const O& o) {
         e.requestSocialPostContentForStoryRun(
             VXNSocialMediaRequestParameter::initWithStoryRunKey("forest", false, "x"),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Storyrun.forest","parameters":{"message":"x"}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},
      {"plan bought", "POST", "/socialMedia/v2/trainingPlan",
       [](E& e, const O& o) {
         e.requestSocialPostContentForTrainingPlanBought(
             VXNSocialMediaRequestParameter::initWithScheduledTrainingPlanId(99, std::nullopt),
             successInto<VXNSocialMediaPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"TrainingPlan.bought","parameters":{"scheduledTrainingPlanId":99}})",
       is<VXNSocialMediaPostContentSuccessResponse>()},

      // Post texts for one network.
      {"level on Facebook", "POST", "/socialMedia/v2/sportSession/facebook",
       [&](E& e, const O& o) {
         e.facebookPostContentForFitnessEvent(
             level, "yay", successInto<VXNFacebookPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Fitness.levelInfo","parameters":{"trainingDay":2,"trainingDaysTotal":30,
           "level":3,"sportTypeId":0,"goal":50,"repetitions":0,"repetitionsToGo":0,"duration":0,
           "record":0,"message":"yay"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"session completed on Twitter", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForFitnessEvent(
             completed, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Fitness.sessionCompleted","parameters":{"sportTypeId":31,"repetitions":20,
           "duration":60}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"record on Google+", "POST", "/socialMedia/v2/sportSession/gplus",
       [&](E& e, const O& o) {
         e.googlePlusPostContentForFitnessEvent(
             record, successInto<VXNGooglePlusPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Fitness.recordSet","parameters":{"sportTypeId":0,"record":40,"duration":0}})",
       is<VXNGooglePlusPostContentSuccessResponse>()},
      {"badge", "POST", "/socialMedia/v2/sportSession/facebook",
       [&](E& e, const O& o) {
         e.facebookPostContentForFitnessEvent(badge, std::nullopt,
                                              successInto<VXNFacebookPostContentSuccessResponse>(o),
                                              errorInto(o));
       },
       R"({"postKey":"Fitness.badgeAwarded","parameters":{"badgeName":"Gold",
           "pictureBaseUrl":"http://p/","contentName":"gold"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"statistic by level", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForFitnessEvent(
             byLevel, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Fitness.statisticsByLevel","parameters":{"sportTypeId":0,"repetitions":0,
           "repetitionsPerDay":0,"duration":0,"record":0,"level":4}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"statistic overall", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForFitnessEvent(
             overall, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Fitness.statisticsOverall","parameters":{"sportTypeId":0,"repetitions":0,
           "repetitionsPerDay":8,"duration":0,"record":0}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"heart-rate summary", "POST", "/socialMedia/v2/sportSession/facebook",
       [&](E& e, const O& o) {
         e.facebookPostContentForHeartRateSummary(
             summary, "m", successInto<VXNFacebookPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Health.heartRate.summary","parameters":{"heartRate":"58",
           "measurementType":"1","numberOfMeasurements":"3","message":"m"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"heart-rate summary of a session", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForHeartRateSummary(
             summaryOfSession, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Health.heartRate.summary","parameters":{"heartRate":"58",
           "measurementType":"1","averageRestingHeartRate":"55","numberOfMeasurements":"3",
           "sportSessionId":"1099511627776"}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"quiz", "POST", "/socialMedia/v2/sportSession/facebook",
       [&](E& e, const O& o) {
         e.facebookPostContentForNubrevo(quiz, std::nullopt,
                                         successInto<VXNFacebookPostContentSuccessResponse>(o),
                                         errorInto(o));
       },
       R"({"postKey":"Nutrition.quiz","parameters":{"correct":"8","incorrect":"2","total":"10",
           "points":"80"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"quiz on Twitter", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForNubrevo(quiz, successInto<VXNTwitterPostContentSuccessResponse>(o),
                                        errorInto(o));
       },
       R"({"postKey":"Nutrition.quiz","parameters":{"correct":"8","incorrect":"2","total":"10",
           "points":"80"}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"high score", "POST", "/socialMedia/v2/sportSession/facebook",
       [](E& e, const O& o) {
         e.facebookPostContentForNutritionHighscore(
             1LL << 40, "m", successInto<VXNFacebookPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Nutrition.quiz.highscore","parameters":{"points":"1099511627776",
           "message":"m"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"high score on Twitter", "POST", "/socialMedia/v2/sportSession/twitter",
       [](E& e, const O& o) {
         e.twitterPostContentForNutritionHighscore(
             5, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Nutrition.quiz.highscore","parameters":{"points":"5"}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"statement", "POST", "/socialMedia/v2/sportSession/facebook",
       [](E& e, const O& o) {
         e.facebookPostContentForNutritionStatement(
             "Eat greens", "http://s", std::nullopt,
             successInto<VXNFacebookPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Nutrition.statement","parameters":{"statement":"Eat greens",
           "statementUrl":"http://s"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"statement without a link on Twitter", "POST", "/socialMedia/v2/sportSession/twitter",
       [](E& e, const O& o) {
         e.twitterPostContentForNutritionStatement(
             "Eat greens", std::nullopt, successInto<VXNTwitterPostContentSuccessResponse>(o),
             errorInto(o));
       },
       R"({"postKey":"Nutrition.statement","parameters":{"statement":"Eat greens"}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"abdominal plan workout", "POST", "/socialMedia/v2/sportSession/facebook",
       [&](E& e, const O& o) {
         e.facebookPostContentForZentakWorkoutTrainingPlan(
             planWorkout, std::nullopt, successInto<VXNFacebookPostContentSuccessResponse>(o),
             errorInto(o));
       },
       R"({"postKey":"Zentak.workout.trainingPlan","parameters":{"level":2,"day":0,
           "sportSessionId":"s-1","exercises":12,"duration":2147483647}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"abdominal custom workout", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForZentakWorkoutCustom(
             custom, "m", successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Zentak.workout.custom","parameters":{"customWorkoutName":"Core",
           "exercises":0,"duration":300,"message":"m"}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"abdominal tip", "POST", "/socialMedia/v2/sportSession/facebook",
       [&](E& e, const O& o) {
         e.facebookPostContentForZentakTipOfTheDay(
             tip, std::nullopt, successInto<VXNFacebookPostContentSuccessResponse>(o),
             errorInto(o));
       },
       R"({"postKey":"Zentak.tipOfTheDay","parameters":{"tipNumber":4,"tipHeadline":"Breathe"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"abdominal full version", "POST", "/socialMedia/v2/sportSession/twitter",
       [](E& e, const O& o) {
         e.twitterPostContentForZentakPurchaseFullVersionWithUserMessage(
             std::nullopt, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Zentak.purchaseFullVersion","parameters":{}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"abdominal full version on Facebook", "POST", "/socialMedia/v2/sportSession/facebook",
       [](E& e, const O& o) {
         e.facebookPostContentForZentakPurchaseFullVersionWithUserMessage(
             "m", successInto<VXNFacebookPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Zentak.purchaseFullVersion","parameters":{"message":"m"}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"lower-body plan workout", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForKavrelWorkoutTrainingPlan(
             planWorkout, std::nullopt, successInto<VXNTwitterPostContentSuccessResponse>(o),
             errorInto(o));
       },
       R"({"postKey":"Kavrel.workout.trainingPlan","parameters":{"level":2,"day":0,
           "sportSessionId":"s-1","exercises":12,"duration":2147483647}})",
       is<VXNTwitterPostContentSuccessResponse>()},
      {"lower-body custom workout", "POST", "/socialMedia/v2/sportSession/facebook",
       [&](E& e, const O& o) {
         e.facebookPostContentForKavrelWorkoutCustom(
             custom, std::nullopt, successInto<VXNFacebookPostContentSuccessResponse>(o),
             errorInto(o));
       },
       R"({"postKey":"Kavrel.workout.custom","parameters":{"customWorkoutName":"Core",
           "exercises":0,"duration":300}})",
       is<VXNFacebookPostContentSuccessResponse>()},
      {"lower-body tip", "POST", "/socialMedia/v2/sportSession/twitter",
       [&](E& e, const O& o) {
         e.twitterPostContentForKavrelTipOfTheDay(
             tip, std::nullopt, successInto<VXNTwitterPostContentSuccessResponse>(o), errorInto(o));
       },
       R"({"postKey":"Kavrel.tipOfTheDay","parameters":{"tipNumber":4,"tipHeadline":"Breathe"}})",
       is<VXNTwitterPostContentSuccessResponse>()},
  };
  server.setFallback([](const RecordedRequest&) { return Reply::json("{}"); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    auto outcome = std::make_shared<Outcome>();
    c.run(*engine, outcome);
    ASSERT_TRUE(waitFor({outcome}));
    ASSERT_EQ(1, outcome->successes) << outcome->error->description();
    ASSERT_NE(outcome->success, nullptr);
    EXPECT_EQ(c.response, std::type_index(typeid(*outcome->success)));
    const auto requests = server.requests();
    ASSERT_EQ(1u, requests.size());
    const auto& r = requests[0];
    EXPECT_EQ(c.method, r.method);
    EXPECT_EQ(at(c.path), r.path);
    EXPECT_EQ("tok123", r.queryValue("access_token"));
    if (c.body == "<multipart>") {
      EXPECT_EQ(0u, r.header("Content-Type").find("multipart/form-data; boundary="));
    } else {
      EXPECT_EQ(canonicalJson(c.body), canonicalJson(r.body)) << r.body;
      EXPECT_EQ(!c.body.empty(), r.hasHeader("Content-Type"));
    }
  }
}

TEST(AvailablePlansTest, AskForEverySportOfTheCatalogue) {
  const auto id = VXServerRequestAvailableTrainingPlans::kHighestSportTypeId;
  EXPECT_NE("Unknown", VXSportTypesHelper::englishStringForSportType(id));
  for (std::int64_t beyond = id + 1; beyond < 1000; ++beyond)
    EXPECT_EQ("Unknown", VXSportTypesHelper::englishStringForSportType(beyond)) << beyond;
}

}  // namespace
}  // namespace kv::test
