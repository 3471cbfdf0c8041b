#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

inline constexpr const char* VXSourceUTMParameterName = "utm_source";
inline constexpr const char* VXMediumUTMParameterName = "utm_medium";
inline constexpr const char* VXCampaignUTMParameterName = "utm_campaign";
inline constexpr const char* VXContentUTMParameterName = "utm_content";
// Posted before the app opens a link outside itself; user info "screenName", "url".
inline constexpr const char* kNotifyExternalLinkWillOpen = "kNotifyExternalLinkWillOpen";

// Questions about the running app and the device: screen size class, edition,
// names and version, the rating link, sport-type image names, age, resizing and
// shuffling.
class Tools {
 public:
  static double screenHeight();
  static bool isIphone5();
  // 0 below 568 points, 1 at 568, 2 at 667, 3 at any other height from 568.
  static int deviceSizeClass();
  static std::shared_ptr<platform::graphics::Image> launchImage();
  static std::string launchImageName(int sizeClass);

  // The full edition when the bundle's "baseBundleIdentifier" ends in "pro".
  static bool isProVersion();
  static bool isLiteVersion() { return !isProVersion(); }
  static std::string appStoreId();
  static std::string systemAppName();
  static std::string bundleDisplayName();
  static std::string humanAppName() { return bundleDisplayName(); }
  static std::string appVersionString();

  // The rating page on the web site (https), with the campaign parameters.
  static std::string rateAppURLStringWithUTMContent(const std::optional<std::string>& content);
  // Posts kNotifyExternalLinkWillOpen, then asks the application to open it.
  static bool rateAppInAppStoreWithUTMContent(const std::optional<std::string>& content);
  // The web site's host; build configuration.
  static void setWebsiteHost(std::string host);
  static std::string websiteHost();

  static std::string imageNameForSportType(std::int64_t sportType);
  // Whole years, as of today in the current calendar.
  static std::int64_t ageFromBirthday(platform::Date birthday);
  static std::int64_t ageFromBirthday(platform::Date birthday, platform::Date today);
  // Stretched to the size at the screen's scale; nullptr for an empty or huge size.
  static std::shared_ptr<platform::graphics::Image> resizeImage(
      const platform::graphics::Image& image,
      platform::graphics::Size size);
  // A shuffled copy, every order equally likely.
  static platform::Array shuffleArray(const platform::Array& array);
  static platform::Array shuffleArray(const platform::Array& array, std::mt19937& random);
};
