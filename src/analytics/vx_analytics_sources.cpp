/*
 * Keeps the one set of sources through which the analytics read the app, and supplies the answers
 * this library can give itself. The set starts as the defaults and setShared replaces it whole,
 * after filling a missing session, user or route source. The default session source passes ready
 * facts through and flattens a database session into new ones. The helpers at the end read the
 * current set and turn an empty source into false or nothing. Replacement takes no lock, hence the
 * main-thread rule.
 */
#include "src/analytics/vx_analytics_sources.h"

#include <mutex>

#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_route.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/user/vx_user_module.h"

namespace {

// Built on first use, so a read before start-up finds the defaults whatever the order of static
// initialisation. The writable reference stays within this file; callers elsewhere get the const
// one from shared().
VXAnalyticsSources& sourcesSlot() {
  static VXAnalyticsSources sources = VXAnalyticsSources::defaults();
  return sources;
}

// Records that are absent leave the defaults of VXAnalyticsSession in place. A session without
// speed info, for example, keeps avgPace 0, the same as a stored 0.
std::shared_ptr<VXAnalyticsSession> sessionFromDatabase(VXDatabaseSession& stored) {
  auto facts = std::make_shared<VXAnalyticsSession>();
  facts->sportType = stored.sportType();
  facts->distance = stored.distance();
  facts->duration = stored.duration();
  facts->calories = stored.calories();
  facts->dehydration = stored.dehydration();
  facts->endUnixTimestamp = stored.endUnixTimestamp();
  // The flag is needed because weather, feeling and surface are 0 both when stored as 0 and when
  // there is no record.
  if (auto info = stored.additionInfo()) {
    facts->hasAdditionalInfo = true;
    facts->weather = info->weather();
    facts->feeling = info->feeling();
    facts->surface = info->surface();
    facts->temperature = info->temperature();
    facts->windSpeedInKph = info->windSpeedInKph();
    facts->humidityInPercent = info->humidityInPercent();
    facts->note = info->note();
  }
  if (auto heartRate = stored.heartRateInfo()) {
    facts->avgHeartRate = heartRate->avgHeartRate();
    facts->maxHeartRate = heartRate->maxHeartRate();
  }
  if (auto speed = stored.speedInfo()) {
    facts->avgPace = speed->avgPace();
    facts->avgSpeed = speed->avgSpeed();
    facts->maxSpeed = speed->maxSpeed();
  }
  if (auto location = stored.locationInfo()) {
    facts->elevationGain = location->elevationGain();
    facts->elevationLoss = location->elevationLoss();
  }
  if (auto live = stored.liveTrackingInfo()) {
    facts->numberOfCheers = live->numberOfCheers();
    facts->numberOfFriends = live->numberOfFriends();
  }
  if (auto images = stored.geoImageInfo())
    for (const auto& image : images->geoImages())
      facts->geoImageTimestamps.push_back(image->unixTimestamp());
  // hasRoute needs the route itself, not just the route info. Info without a route leaves all four
  // route members false.
  if (auto routeInfo = stored.routeInfo())
    if (auto route = routeInfo->route()) {
      facts->hasRoute = true;
      facts->routeIsUsed = route->isUsed();
      facts->routeIsOwned = route->isOwned();
      facts->routeIsBookmarked = route->isBookmarked();
    }
  // Two tests, since the result may be absent and may also hold a null workout. Either way
  // workoutType stays empty, which means no workout, whereas 0 would count as a type.
  if (auto workout = stored.workout(); workout && *workout) {
    facts->workoutType = (*workout)->workoutType();
    facts->trainingPlanWorkout = (*workout)->belongsToTrainingPlan();
  }
  if (auto story = stored.storyRunInfo())
    facts->storyRunKey = story->storyRunKey();
  return facts;
}

}  // namespace

// The reference is to the slot itself, so it shows the new set after setShared. A source must not
// call setShared while it runs, as that would replace the function being executed.
const VXAnalyticsSources& VXAnalyticsSources::shared() {
  return sourcesSlot();
}

void VXAnalyticsSources::setShared(VXAnalyticsSources sources) {
  // Taken fresh, not from the slot, so a source set earlier, by a test for instance, does not
  // carry over.
  auto defaults = VXAnalyticsSources::defaults();
  // Sources left out keep the library's own answers.
  if (!sources.session)
    sources.session = defaults.session;
  if (!sources.currentUser)
    sources.currentUser = defaults.currentUser;
  if (!sources.route)
    sources.route = defaults.route;
  sourcesSlot() = std::move(sources);
}

VXAnalyticsSources VXAnalyticsSources::defaults() {
  VXAnalyticsSources sources;
  // Ready facts come back as the same shared object, not a copy. An object of neither type gives
  // null, which callers have to check.
  sources.session = [](const platform::Value& object) -> std::shared_ptr<VXAnalyticsSession> {
    if (auto facts = object.asObjectOf<VXAnalyticsSession>())
      return facts;
    if (auto stored = object.asObjectOf<VXDatabaseSession>())
      return sessionFromDatabase(*stored);
    return nullptr;
  };
  // No module or no user gives nothing, which differs from a user whose loggedIn is false.
  sources.currentUser = []() -> std::optional<VXAnalyticsUserFacts> {
    auto module = VXUserModule::sharedModule();
    if (!module)
      return std::nullopt;
    auto user = module->currentUser();
    if (!user)
      return std::nullopt;
    VXAnalyticsUserFacts facts;
    facts.loggedIn = module->isCurrentUserLoggedIn();
    facts.loginType = user->loginType();
    facts.registeredAt = user->registeredAt();
    facts.birthday = user->birthday();
    facts.genderIsMale = user->genderIsMale();
    facts.myFitnessPalConnected = user->myFitnessPalConnected();
    facts.rudovoContractStatus = user->rudovoContractStatus();
    facts.localyticsAccountType = user->localyticsAccountType();
    return facts;
  };
  sources.route = [](const platform::Value& object) -> std::optional<VXAnalyticsRoute> {
    auto stored = object.asObjectOf<VXDatabaseRoute>();
    if (!stored)
      return std::nullopt;
    // Filled by position, so the order must match the fields of VXAnalyticsRoute.
    return VXAnalyticsRoute{stored->sportType(), stored->distance(), stored->elevationGain(),
                            stored->ownRating()};
  };
  return sources;
}

namespace analytics_sources {

// Calling an empty std::function throws std::bad_function_call; the test before the call turns
// that case into false.
bool ask(const std::function<bool()>& source) {
  return source && source();
}

std::optional<VXAnalyticsUserFacts> currentUser() {
  const auto& source = VXAnalyticsSources::shared().currentUser;
  return source ? source() : std::nullopt;
}

std::shared_ptr<VXAnalyticsSession> session(const platform::Value& object) {
  const auto& source = VXAnalyticsSources::shared().session;
  return source ? source(object) : nullptr;
}

}  // namespace analytics_sources
