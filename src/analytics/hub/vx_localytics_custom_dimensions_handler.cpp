/*
 * Composes the texts of custom dimensions 0 to 8 from the current user, settings and device
 * sources and passes them to VXLocalyticsTracker. updateCustomDimensionsUsingDefaultValues writes
 * all nine, and each of the other methods refreshes a single one, so a caller can update just what
 * changed. Each method starts from a fallback text and replaces it only when the facts are there,
 * so a dimension gets a text in every case. Nothing is cached here: user and settings are read
 * again on each call.
 */
#include "src/analytics/hub/vx_localytics_custom_dimensions_handler.h"

#include "platform/notifications/remote_notifications.h"
#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"

namespace {

// The user when one is logged in.
std::optional<VXAnalyticsUserFacts> loggedInUser() {
  auto user = analytics_sources::currentUser();
  if (user && user->loggedIn)
    return user;
  return std::nullopt;
}

// A missing entry or one of another type counts as false.
bool storedFlag(std::string_view key) {
  const auto value = VXSettings::settings()->objectForKey(key);
  return value.isNumber() && value.boolValue();
}

}  // namespace

void VXLocalyticsCustomDimensionsHandler::updateCustomDimensionsUsingDefaultValues(
    bool useDefaults) {
  // Dimensions 0 and 2 have no default text: weekday and push state are read whatever the flag
  // says.
  VXLocalyticsTracker::setCustomDimension(
      0, VXLocalyticsHelper::getDayOfTheWeek(platform::Date::now()));
  setCustomDimensionLoginMethodUsingDefault(useDefaults);
  auto push = platform::RemoteNotifications::sharedInstance();
  VXLocalyticsTracker::setCustomDimension(
      2, push && push->isRegisteredForRemoteNotifications() ? "Enabled" : "Disabled");
  setCustomDimensionAppTypeUsingDefault(useDefaults);
  setCustomDimensionHeartrateDeviceUsingDefault(useDefaults);
  setCustomDimensionPartnerAppsUsingDefault(useDefaults);
  setCustomDimensionSocialAccountsUsingDefault(useDefaults);
  setCustomDimensionAccountTypeUsingDefault(useDefaults);
  setCustomDimensionDemographicsUsingDefault(useDefaults);
}

void VXLocalyticsCustomDimensionsHandler::setCustomDimensionLoginMethodUsingDefault(
    bool useDefault) {
  static const char* const kMethods[] = {"Undefined", "Email", "Facebook", "Google+", "Rudovo"};
  std::string value = "Not Logged In";
  // loginType is the index into kMethods, so 2 gives "Facebook". The bound equals the table's
  // length and must grow with it; a type of 5 or more keeps "Not Logged In".
  if (auto user = useDefault ? std::nullopt : loggedInUser(); user && user->loginType < 5)
    value = kMethods[user->loginType];
  VXLocalyticsTracker::setCustomDimension(1, value);
}

// The edition prefix is written with defaults too; only the part after the dot depends on the
// user. The free edition gives "Lite.no_login" without a user and "Lite.NV" for a user without a
// registration date. Otherwise the bucket text of the months since registration follows, closed by
// "M".
void VXLocalyticsCustomDimensionsHandler::setCustomDimensionAppTypeUsingDefault(bool useDefault) {
  std::string value = Tools::isProVersion() ? "Pro." : "Lite.";
  auto user = useDefault ? std::nullopt : loggedInUser();
  if (!user)
    value += "no_login";
  else if (user->registeredAt)
    value += bucketHelper_.monthsUsedBucket.bucketStringForValue(
                 static_cast<double>(VXLocalyticsHelper::numberOfMonthBetweenStartDate(
                     *user->registeredAt, platform::Date::now()))) +
             "M";
  else
    value += "NV";
  VXLocalyticsTracker::setCustomDimension(3, value);
}

void VXLocalyticsCustomDimensionsHandler::setCustomDimensionHeartrateDeviceUsingDefault(
    bool useDefault) {
  std::string value = "No";
  const auto& sources = VXAnalyticsSources::shared();
  // The sensor source is asked for its kind only when a sensor is connected and the source itself
  // is set; otherwise "No" stands.
  if (!useDefault && analytics_sources::ask(sources.heartRateSensorConnected) &&
      sources.heartRateSensor) {
    switch (sources.heartRateSensor()) {
      case VXAnalyticsHeartRateSensor::Kestravon:
        value = "Kestravon Heart Rate Monitor";
        break;
      case VXAnalyticsHeartRateSensor::Hitoe:
        value = "Rudovo Hitoe";
        break;
      case VXAnalyticsHeartRateSensor::ThirdParty:
        value = "Third Party Heart Rate Monitor";
        break;
      // A connected sensor of no known kind also reads as "No".
      case VXAnalyticsHeartRateSensor::None:
        break;
    }
  }
  VXLocalyticsTracker::setCustomDimension(4, value);
}

void VXLocalyticsCustomDimensionsHandler::setCustomDimensionPartnerAppsUsingDefault(
    bool useDefault) {
  std::string value = "No";
  if (!useDefault) {
    const auto user = loggedInUser();
    const bool mfp = user && user->myFitnessPalConnected;
    // HealthKit is a setting of the app and counts without a login, whereas the other two need a
    // logged-in user.
    const bool health = VXSettings::settings()->get(settings::shouldUpdateHealthKit);
    // A missing contract status counts as not connected, as does a status of 2 or more.
    const bool rudovo = user && user->rudovoContractStatus && *user->rudovoContractStatus < 2;
    std::string joined;
    // The names are joined in this fixed order, so one combination always gives the same text: the
    // first two together read "MyFitnessPal & HealthKit". With none on, "No" stays.
    for (auto [on, name] : {std::pair{mfp, "MyFitnessPal"}, std::pair{health, "HealthKit"},
                            std::pair{rudovo, "Rudovo"}})
      if (on)
        joined += (joined.empty() ? "" : " & ") + std::string(name);
    if (!joined.empty())
      value = joined;
  }
  VXLocalyticsTracker::setCustomDimension(5, value);
}

// Goes by the stored permission flags alone, so the text does not depend on whether a user is
// logged in.
void VXLocalyticsCustomDimensionsHandler::setCustomDimensionSocialAccountsUsingDefault(
    bool useDefault) {
  std::string value = "No Social";
  if (!useDefault) {
    const bool facebook = storedFlag("facebookReadPermissionGranted");
    const bool twitter = storedFlag("twitterPermissionGranted");
    value = facebook && twitter ? "Both"
            : facebook          ? "Facebook"
            : twitter           ? "Twitter"
                                : "No Social";
  }
  VXLocalyticsTracker::setCustomDimension(6, value);
}

// Keeps two cases apart: "Not Logged In" without a user or with defaults, and "NV" for a user
// whose account type is empty.
void VXLocalyticsCustomDimensionsHandler::setCustomDimensionAccountTypeUsingDefault(
    bool useDefault) {
  std::string value = "Not Logged In";
  if (auto user = useDefault ? std::nullopt : loggedInUser())
    // A user whose data carries no account type reads as not set.
    value = user->localyticsAccountType.empty() ? "NV" : user->localyticsAccountType;
  VXLocalyticsTracker::setCustomDimension(7, value);
}

// Joins gender and age bucket without a separator. A woman without a stored birthday gives "FNV",
// while a bare "NV" means there was no user to describe or defaults were asked for.
void VXLocalyticsCustomDimensionsHandler::setCustomDimensionDemographicsUsingDefault(
    bool useDefault) {
  std::string value = "NV";
  if (auto user = useDefault ? std::nullopt : loggedInUser()) {
    value = user->genderIsMale ? "M" : "F";
    if (user->birthday)
      value += bucketHelper_.ageBucket.bucketStringForValue(
          static_cast<double>(Tools::ageFromBirthday(*user->birthday)));
    else
      value += "NV";
  }
  VXLocalyticsTracker::setCustomDimension(8, value);
}
