#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ads/ad_server.h"
#include "platform/foundation/date.h"
#include "src/framework/settings/vx_settings_key.h"

// The six ad slots. Their ids belong to the ad-network account, so they are
// settings; VXAdUtils::registerDefaults writes the defaults.
namespace settings {
VX_SETTING(std::optional<std::string>, kBannerAdUnitIdMainScreenMap);
VX_SETTING(std::optional<std::string>, kBannerAdUnitIdSessionDetailValues);
VX_SETTING(std::optional<std::string>, kBannerAdUnitIdSessionDetailAdditionalInfo);
VX_SETTING(std::optional<std::string>, kBannerAdUnitIdHistoryList);
VX_SETTING(std::optional<std::string>, kInterstitialAdUnitIdSplash);
VX_SETTING(std::optional<std::string>, kInterstitialAdUnitIdBetweenHistoryAndSessionDetail);
}  // namespace settings

// What a request may carry about the user and the position.
struct VXAdTargeting {
  std::optional<platform::ads::AdRequest::Location> location;
  bool loggedIn = false;
  bool male = false;
  std::optional<platform::Date> birthday;
  std::int64_t age = 0;
};

class VXAdUtils {
 public:
  static void registerDefaults();
  // The ad unit of a slot (the setting's value; empty when unset).
  static std::string adUnitId(const VXSettingsKey<std::optional<std::string>>& slot);
  // A new request with the app's targeting: the GPS module's last position and,
  // for a logged-in user, gender, birthday and age.
  static platform::ads::AdRequest adRequest();
  static platform::ads::AdRequest adRequestWithTargeting(const VXAdTargeting& targeting);
  static VXAdTargeting currentTargeting();
};
