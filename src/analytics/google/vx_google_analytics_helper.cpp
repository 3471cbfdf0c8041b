/*
 * Turns app notifications and direct calls into web-analytics hits and keeps custom dimensions 1
 * to 6 of the default tracker current. Once create() has registered the observers, screen, drawer
 * and session notifications lead to hits on their own, while dimensions, migration errors and
 * shares are reported when a caller asks. Events leave through sendEvent and
 * VXGoogleAnalyticsTracker, whereas updateCustomDimensions sets fields on the tracker itself. The
 * count of story run starts is kept in the user defaults, not in the helper.
 */
#include "src/analytics/google/vx_google_analytics_helper.h"

#include <ctime>
#include <map>

#include "platform/analytics/analytics_clients.h"
#include "platform/foundation/user_defaults.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_session_constants.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/shell/vx_shell_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/voice/vx_voice_settings.h"

namespace {

void sendEvent(const std::string& category,
               const std::string& action,
               const std::optional<std::string>& label = std::nullopt) {
  VXGoogleAnalyticsTracker::trackEventWithCategory(category, action, label, std::nullopt);
}

// The order of the tests decides the label: a missing type wins over everything, then the training
// plan wins over the type. Type 200 inside a training plan therefore gives "training_plan", not
// "ghost_run".
std::string workoutLabel(const VXAnalyticsSessionStart& start) {
  if (!start.workoutType)
    return "basic_workout";
  if (start.trainingPlanWorkout)
    return "training_plan";
  switch (*start.workoutType) {
    case 0:
    case 1:
    case 2:
    case 4:
      return "workout_goal";
    case 3:
      return "target_pace";
    case 100:
      return "interval_training";
    case 200:
      return "ghost_run";
    default:
      return "basic_workout";
  }
}

// A function-local static is built on first use, so the slot is ready however early it is asked
// for.
std::shared_ptr<VXGoogleAnalyticsHelper>& sharedHelperSlot() {
  static std::shared_ptr<VXGoogleAnalyticsHelper> helper;
  return helper;
}

}  // namespace

// Fills the slot whenever it is empty, so after setSharedInstance(nullptr) the next call makes a
// new observing helper.
std::shared_ptr<VXGoogleAnalyticsHelper> VXGoogleAnalyticsHelper::sharedInstance() {
  if (!sharedHelperSlot())
    sharedHelperSlot() = create();
  return sharedHelperSlot();
}

void VXGoogleAnalyticsHelper::setSharedInstance(std::shared_ptr<VXGoogleAnalyticsHelper> helper) {
  sharedHelperSlot() = std::move(helper);
}

// Observing is a second step because shared_from_this() works only once a shared_ptr owns the
// object, which is not yet so inside the constructor.
std::shared_ptr<VXGoogleAnalyticsHelper> VXGoogleAnalyticsHelper::create() {
  auto helper = std::make_shared<VXGoogleAnalyticsHelper>();
  helper->observe();
  return helper;
}

void VXGoogleAnalyticsHelper::observe() {
  // The session callback holds the helper weakly, so the registration does not keep it alive; once
  // it is gone, a session start is ignored.
  std::weak_ptr<VXGoogleAnalyticsHelper> weak =
      std::static_pointer_cast<VXGoogleAnalyticsHelper>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  tokens_.push_back(center.addObserver(
      kNotifyViewControllerDidAppear, nullptr, [](const platform::Notification& note) {
        const auto& name = note.userInfo["userObject"];
        // A notification without a text name sends no screen view.
        if (name.isString())
          VXGoogleAnalyticsTracker::trackScreenView(name.stringValue());
      }));
  tokens_.push_back(center.addObserver(kNotifyVXDrawerWillOpen, nullptr,
                                       [](const auto&) { sendEvent("drawer", "opened"); }));
  tokens_.push_back(center.addObserver(kNotifyVXDrawerWillClose, nullptr,
                                       [](const auto&) { sendEvent("drawer", "closed"); }));
  tokens_.push_back(center.addObserver(kNotifySessionDidStart, nullptr,
                                       [weak](const platform::Notification& note) {
                                         if (auto self = weak.lock())
                                           self->sessionDidStart(note);
                                       }));
}

// The day depends on the time zone: 0 seconds gives "1970-01-01" in UTC but "1969-12-31" in New
// York.
std::string VXGoogleAnalyticsHelper::formattedDate(double secondsSince1970) {
  const auto seconds = static_cast<std::time_t>(secondsSince1970);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The text takes ten characters and a terminator, so 16 bytes leave room to spare.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Writes a value or nullopt to every one of the six dimensions on each run, so nothing from an
// earlier user or state lingers. Without a client or default tracker it does nothing.
void VXGoogleAnalyticsHelper::updateCustomDimensions() {
  auto web = platform::analytics::Services::webAnalytics();
  auto tracker = web ? web->defaultTracker() : nullptr;
  if (!tracker)
    return;
  using platform::analytics::customDimensionField;
  const auto firstLaunch =
      platform::UserDefaults::standardUserDefaults()->objectForKey(kFirstLaunchDateDefaultsKeys);
  // A stored value that is not a date clears the dimension instead of being converted.
  tracker->set(customDimensionField(1),
               firstLaunch.isDate()
                   ? std::optional(formattedDate(firstLaunch.asDate().timeIntervalSince1970()))
                   : std::nullopt);
  const auto user = analytics_sources::currentUser();
  if (user && user->loggedIn) {
    tracker->set(customDimensionField(2),
                 user->birthday
                     ? std::optional(std::to_string(Tools::ageFromBirthday(*user->birthday)))
                     : std::nullopt);
    tracker->set(customDimensionField(3), user->genderIsMale ? "m" : "f");
    // Left to us for a logged-in user: cleared.
    tracker->set(customDimensionField(4), std::nullopt);
    tracker->set(customDimensionField(5),
                 user->registeredAt
                     ? std::optional(formattedDate(user->registeredAt->timeIntervalSince1970()))
                     : std::nullopt);
  } else {
    // Logging out must clear age, gender and registration date, or later hits would still carry
    // those of the previous user.
    tracker->set(customDimensionField(2), std::nullopt);
    tracker->set(customDimensionField(3), std::nullopt);
    tracker->set(customDimensionField(4), "logged_out");
    tracker->set(customDimensionField(5), std::nullopt);
  }
  // Set outside the login branches, since this setting applies with or without a user.
  tracker->set(customDimensionField(6),
               VXSettings::settings()->get(settings::shouldUpdateHealthKit) ? "health_kit" : "no");
}

// Sends one event about music and one about the workout for each start, then a third only for a
// story run.
void VXGoogleAnalyticsHelper::sessionDidStart(const platform::Notification& note) {
  const auto& sources = VXAnalyticsSources::shared();
  auto store = VXSettings::settings();
  // One of the three signs is enough, and the player source is asked only when neither setting has
  // already answered.
  const bool music = !store->get(settings::selectedCollectionId).isNull() ||
                     store->get(settings::nowPlayingSelected) ||
                     analytics_sources::ask(sources.musicHasNowPlayingItem);
  const std::string category = *stringFromCategory(3);
  sendEvent(category, std::string("listens_music.") + (music ? "yes" : "no"));
  const auto start =
      sources.sessionStart ? sources.sessionStart(note.userInfo["userObject"]) : std::nullopt;
  // Default facts stand in when the source is unset or returns nothing, so the workout event is
  // sent in that case too.
  const VXAnalyticsSessionStart facts = start.value_or(VXAnalyticsSessionStart{});
  sendEvent(category, std::string("uses_workout.") + (facts.workoutType ? "yes" : "no"),
            workoutLabel(facts));
  if (!facts.storyRun)
    return;
  auto defaults = platform::UserDefaults::standardUserDefaults();
  const std::string key = "usage_count_" + facts.storyRun->storyRunKey;
  // The count goes up at the start of a run, finished or not, and separately for each story run
  // key. A stored 4 becomes 5, is written back, and the event's action reads "uses_story_run.5".
  const std::int64_t count = defaults->integerForKey(key) + 1;
  defaults->setInteger(count, key);
  defaults->synchronize();
  const std::int64_t language = facts.storyRun->selectedLanguage;
  const std::string languageText = language == 0 ? "en" : language == 1 ? "de" : "unkown";
  sendEvent(category, "uses_story_run." + std::to_string(count),
            facts.storyRun->storyRunKey + "." + languageText);
}

// The table is indexed by code minus one, so its order is fixed by the error codes: 3 picks
// kLabels[2], "errorSelectingSessions". Codes such as 0 or 9 fall outside the range test and give
// "unknownError".
void VXGoogleAnalyticsHelper::reportMigrationError(const platform::Error& error) {
  static const char* const kLabels[] = {"errorOpeningDatabase",        "errorSelectingGeoImages",
                                        "errorSelectingSessions",      "errorSelectingGpsData",
                                        "errorSelectingHeartRateData", "errorSelectingUsers",
                                        "errorSelectingVoices",        "errorSelectingWorkouts"};
  const auto code = error.code;
  sendEvent(*stringFromCategory(2), "migration.failed",
            code >= 1 && code <= 8 ? kLabels[code - 1] : "unknownError");
}

void VXGoogleAnalyticsHelper::trackSocialSharingEventForContentTypeIdentifier(
    const std::string& contentTypeIdentifier,
    const std::string& socialMediaAction,
    bool success) {
  static const std::map<std::string, std::string> kLabels = {
      {kShareControllerSessionContentTypeIdentifier, "share.activity"},
      {kShareControllerTrainingPlanContentTypeIdentifier, "share.training_plan"},
      {kShareControllerStoryRunContentTypeIdentifier, "share.story_run"},
      {kShareControllerRouteContentTypeIdentifier, "share.route"},
      {kShareControllerStatisticsContentTypeIdentifier, "share.statistics"},
  };
  if (socialMediaAction.empty())
    return;
  std::string action = socialMediaAction;
  if (!success) {
    // Failures are reported for these two networks alone, for example as "facebook.failed"; a
    // failed share by any other action is dropped.
    if (action != "facebook" && action != "twitter")
      return;
    action += ".failed";
  }
  auto label = kLabels.find(contentTypeIdentifier);
  // A content type without a label sends no event, so a new shareable type needs an entry in
  // kLabels.
  if (label == kLabels.end())
    return;
  sendEvent("social_sharing", action, label->second);
}

// reportMigrationError and sessionDidStart dereference the results for 2 and 3 without a test, so
// those two cases must keep returning a name.
std::optional<std::string> VXGoogleAnalyticsHelper::stringFromCategory(std::int64_t category) {
  switch (category) {
    case 0:
      return "story_run";
    case 2:
      return "debug";
    case 3:
      return "sport_activity";
    default:
      return std::nullopt;
  }
}
