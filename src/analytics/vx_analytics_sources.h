#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

// What the analytics read of the rest of the app, as plain facts: start-up hands
// the answers of the modules asked (session recording, music, heart rate,
// watches, the tracker, workouts, training plans, stories, routes) in as
// sources (VXAnalyticsSources), so the analytics and their tests need none of
// those modules running. A source left empty answers "not available": false, 0,
// nothing.

// The current user, as the custom dimensions and summaries read it.
struct VXAnalyticsUserFacts {
  bool loggedIn = false;
  std::uint64_t loginType = 0;  // 0 undefined, 1 e-mail, 2 Facebook, 3 Google+, 4 Rudovo
  std::optional<platform::Date> registeredAt;
  std::optional<platform::Date> birthday;
  bool genderIsMale = false;
  bool myFitnessPalConnected = false;
  std::optional<std::int64_t> rudovoContractStatus;
  std::string localyticsAccountType;
};

enum class VXAnalyticsHeartRateSensor { None, Kestravon, Hitoe, ThirdParty };

// One recorded session with the records the summaries read. Posted sessions
// (database sessions or this object itself) are read through
// VXAnalyticsSources::session.
class VXAnalyticsSession : public platform::Object {
 public:
  std::int64_t sportType = -1;
  float distance = 0;         // metres
  std::int32_t duration = 0;  // milliseconds
  std::int32_t calories = 0;
  platform::Value dehydration;  // millilitres
  std::int64_t endUnixTimestamp = 0;
  // Additional info: absent values leave their attributes out or "(null)".
  bool hasAdditionalInfo = false;
  std::int64_t weather = 0;
  std::int64_t feeling = 0;
  std::int64_t surface = 0;
  platform::Value temperature;
  platform::Value windSpeedInKph;
  platform::Value humidityInPercent;
  std::string note;
  float avgHeartRate = 0;
  std::int32_t maxHeartRate = 0;
  float avgPace = 0;   // seconds per metre
  float avgSpeed = 0;  // metres per second
  float maxSpeed = 0;
  float elevationGain = 0;
  float elevationLoss = 0;
  platform::Value numberOfCheers;
  platform::Value numberOfFriends;
  std::vector<std::int64_t> geoImageTimestamps;  // Unix milliseconds
  bool hasRoute = false;
  bool routeIsUsed = false;
  bool routeIsOwned = false;
  bool routeIsBookmarked = false;
  std::optional<std::int64_t> workoutType;  // none: no workout
  bool trainingPlanWorkout = false;
  std::string storyRunKey;
};

struct VXAnalyticsTrainingPlan {
  std::int64_t categoryGlobalId = 0;
  std::int64_t productId = 0;
  bool alreadyAccomplished = false;
  platform::Date validTo;
};

struct VXAnalyticsStoryRun {
  std::string storyRunKey;
  std::string titleKey;
  std::int64_t selectedLanguage = 0;  // 0 English, 1 German
};

// The route search filter; the default is the unbounded one.
struct VXAnalyticsRouteFilter {
  std::int64_t minDistance = 0;
  std::int64_t maxDistance = 2147483647;
  std::int64_t minElevationGain = 0;
  std::int64_t maxElevationGain = 2147483647;
  std::vector<std::int64_t> sportTypes;
};

struct VXAnalyticsRoute {
  std::int64_t sportType = -1;
  std::int64_t distance = 0;  // metres
  std::int64_t elevationGain = 0;
  std::optional<double> ownRating;
};

// What a session start carries: its workout and story.
struct VXAnalyticsSessionStart {
  std::optional<std::int64_t> workoutType;  // none: no workout
  bool trainingPlanWorkout = false;
  std::optional<VXAnalyticsStoryRun> storyRun;
};

struct VXAnalyticsSources {
  // Session recording.
  std::function<bool()> sessionIsActive;
  std::function<std::shared_ptr<VXAnalyticsSession>()> currentSession;
  // The session a notification carries; the default reads VXAnalyticsSession
  // and database sessions.
  std::function<std::shared_ptr<VXAnalyticsSession>(const platform::Value&)> session;
  std::function<bool()> autoPauseSupportedForCurrentDevice;
  std::function<bool(std::int64_t sportType)> autoPauseSupportedForSportType;
  std::function<std::optional<VXAnalyticsSessionStart>(const platform::Value& parameters)>
      sessionStart;
  // Music, heart rate, sensors, watches, tracker, push.
  std::function<bool()> musicIsPlaying;
  std::function<bool()> musicHasNowPlayingItem;
  std::function<bool()> heartRateModuleSensorConnected;
  std::function<bool()> heartRateSensorConnected;  // the sensor module's answer
  std::function<VXAnalyticsHeartRateSensor()> heartRateSensor;
  std::function<bool()> pebbleWatchConnected;
  std::function<bool()> casioWatchConnected;
  std::function<bool()> tarvoConnected;
  std::function<std::int64_t()> widgetLiveViewCount;
  std::function<bool()> facebookLikeControlAllowed;
  // The current user; the default reads the user module.
  std::function<std::optional<VXAnalyticsUserFacts>()> currentUser;
  // Workouts, training plans, stories, routes.
  std::function<bool()> hasActiveTrainingPlan;
  std::function<std::optional<VXAnalyticsTrainingPlan>(const platform::Value& referenceId)>
      userTrainingPlan;
  std::function<std::optional<VXAnalyticsStoryRun>(const std::string& storyRunKey)> storyRunForKey;
  // The story of a download request (or the story itself).
  std::function<std::optional<VXAnalyticsStoryRun>(const platform::Value& object)> storyRun;
  std::function<VXAnalyticsRouteFilter()> storedRouteFilter;
  std::function<std::optional<VXAnalyticsRouteFilter>(const platform::Value& object)> routeFilter;
  std::function<std::optional<VXAnalyticsRoute>(const platform::Value& object)> route;

  // The sources in use (main thread). Start-up replaces them; tests too.
  static const VXAnalyticsSources& shared();
  static void setShared(VXAnalyticsSources sources);
  // Sources with only the defaults this library can answer itself.
  static VXAnalyticsSources defaults();
};

// Convenience reads with the "not available" answers.
namespace analytics_sources {
bool ask(const std::function<bool()>& source);
std::optional<VXAnalyticsUserFacts> currentUser();
std::shared_ptr<VXAnalyticsSession> session(const platform::Value& object);
}  // namespace analytics_sources
