/*
 * Builds ad requests and looks up the ad unit of a slot. adRequest takes a snapshot of position
 * and user from currentTargeting and hands it to adRequestWithTargeting, which touches no module
 * and so gives a request that depends on its argument alone. Ad unit ids go the other way round:
 * registerDefaults writes them to the settings' defaults, and adUnitId reads them back through the
 * settings.
 */
#include "src/rules/ads/vx_ad_utils.h"

#include "src/database/objects/vx_database_user.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/settings/vx_settings.h"
#include "src/session/vx_gps_module.h"
#include "src/user/vx_user_module.h"

using namespace platform;

void VXAdUtils::registerDefaults() {
  auto defaults = VXSettings::defaults();
  const std::string account = "/6499/Applications/iOS/Kestravon/";
  defaults->set(settings::kBannerAdUnitIdMainScreenMap, std::optional<std::string>(account + "MainScreenMap"));
  defaults->set(settings::kBannerAdUnitIdSessionDetailValues,
                std::optional<std::string>(account + "SessionDetailValues"));
  defaults->set(settings::kBannerAdUnitIdSessionDetailAdditionalInfo,
                std::optional<std::string>(account + "SessionDetailAdditionalInfo"));
  defaults->set(settings::kBannerAdUnitIdHistoryList, std::optional<std::string>(account + "HistoryList"));
  defaults->set(settings::kInterstitialAdUnitIdSplash, std::optional<std::string>(account + "Splash"));
  defaults->set(settings::kInterstitialAdUnitIdBetweenHistoryAndSessionDetail,
                std::optional<std::string>(account + "HistoryToSessionDetail"));
}

std::string VXAdUtils::adUnitId(const VXSettingsKey<std::optional<std::string>>& slot) {
  return VXSettings::settings()->get(slot).value_or("");
}

ads::AdRequest VXAdUtils::adRequestWithTargeting(const VXAdTargeting& targeting) {
  auto request = ads::AdRequest::request();
  request.testDevices = {"Simulator"};
  request.location = targeting.location;
  // The position above is sent for logged-out users too; gender, birthday and the extras depend on
  // the login, because male is false by default and would otherwise be sent as female.
  if (targeting.loggedIn) {
    request.gender = targeting.male ? ads::Gender::Male : ads::Gender::Female;
    request.birthday = targeting.birthday;
    request.registerAdNetworkExtras({{"Age", std::to_string(targeting.age)},
                                     {"Sex", targeting.male ? "male" : "female"}});
  }
  return request;
}

VXAdTargeting VXAdUtils::currentTargeting() {
  VXAdTargeting t;
  if (auto gps = VXGPSModule::sharedModule()) {
    // Without a GPS module or a fix, location stays unset instead of becoming the coordinate 0, 0.
    if (const auto& fix = gps->mostRecentLocation())
      t.location = ads::AdRequest::Location{fix->coordinate.latitude, fix->coordinate.longitude,
                                            static_cast<double>(gps->currentGPSAccuracy())};
  }
  auto users = VXUserModule::sharedModule();
  if (users && users->isCurrentUserLoggedIn()) {
    // loggedIn is set only once a user object is at hand, so the flag and the user's data come
    // together.
    if (auto user = users->currentUser()) {
      t.loggedIn = true;
      t.male = user->genderIsMale();
      t.birthday = user->birthday();
      t.age = t.birthday ? VXHelper::age(*t.birthday) : 0;
    }
  }
  return t;
}

ads::AdRequest VXAdUtils::adRequest() {
  return adRequestWithTargeting(currentTargeting());
}
