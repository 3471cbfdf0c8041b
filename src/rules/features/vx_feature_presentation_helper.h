#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/value.h"
#include "platform/graphics/color.h"
#include "src/rules/features/vx_feature_detail_item.h"

class VXFeatureDetailViewController;

inline constexpr const char* kFeaturePresentationExternalLinkScreenName =
    "Dided Udaz Uromotion to Browser";

// What the feature presentation asks of the rest of the app. Each member has a
// default; the app shell and the partner accounts replace theirs when they exist.
struct VXFeaturePresentationEnvironment {
  // The bundle's "CFBundleShortVersionString".
  std::function<std::string()> shortVersion;
  std::function<std::string()> systemVersion;
  // The root array of featurePresentation.plist; null when missing or unreadable.
  std::function<platform::Value()> plist;
  // Whether the app may write workouts to Apple Health (no handler: not authorized).
  std::function<bool()> isWorkoutTypeAuthorized;
  std::function<bool()> isCurrentUserLoggedIn;
  // Whether the onboarding tour shows during this launch (no shell yet: it does not).
  std::function<bool()> tourVisibleCurrentAppLaunch;
  // Opens an app section through the root controller (section 9 story runs, 6
  // settings with an object). No shell yet: logged and ignored.
  std::function<void(unsigned section, const platform::Value& object)> openAppSection;
};

// Decides which "What's new?" pages belong to the running version, builds them
// from featurePresentation.plist and answers whether the presentation is due.
class VXFeaturePresentationHelper {
 public:
  static void setEnvironment(VXFeaturePresentationEnvironment environment);
  static VXFeaturePresentationEnvironment environment();

  static std::shared_ptr<VXFeatureDetailViewController> featureDetailViewController();
  static bool hasNewFeatures();
  // Not free of side effects: asked while the tour shows, or before the user saw
  // the advantage pages or logged in, it records the running version as presented.
  static bool shouldDisplayFeaturesForCurrentVersion();
  static platform::Value contentOfPlist();
  static std::vector<std::shared_ptr<VXFeatureDetailItem>> featuresFromPlistForCurrentVersion();
  // The same from a given plist root, version and system (the parse itself).
  static std::vector<std::shared_ptr<VXFeatureDetailItem>> featuresFromPlist(
      const platform::Value& root,
      const std::string& version,
      const std::string& systemVersion);
  static void addActionButtonHandler(std::function<void()> handler,
                                     const std::string& identifier,
                                     const std::vector<std::shared_ptr<VXFeatureDetailItem>>& features);
  static std::string trimVersionNumberToMajorAndMinorOnly(const std::string& version);

  // "RRGGBB" (optional 0x); anything that is not a hex number is black.
  static platform::graphics::Color colorFromHexString(const std::string& text);
  // Numeric, part by part: -1, 0 or 1.
  static int compareVersions(const std::string& a, const std::string& b);
  // The tracker's web-shop page with its campaign parameters.
  static std::string tarvoShopURLString();
  static void openTarvoShop();
};
