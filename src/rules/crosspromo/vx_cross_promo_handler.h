#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/framework/settings/vx_settings_key.h"

class VXCrossPromoTableViewController;
class VXCrossPromoTableViewControllerDelegate;
namespace platform::ui {
class BarButtonItem;
}

inline constexpr const char* kNotifyCrossPromoExternalLinkWillOpen =
    "kNotifyCrossPromoExternalLinkWillOpen";
inline constexpr const char* kCrossPromoExternalLinkScreenName = "Cross Promo Screen to Store";
inline constexpr const char* kVXCrossPromoProductTableResource = "CrossPromoProducts";

namespace settings {
// The store campaign token of our links; a setting so that it is not spelled out in code.
VX_SETTING(std::optional<std::string>, crossPromoAffiliateToken);
// The App Store page that lists all of our apps.
VX_SETTING(std::optional<std::string>, crossPromoAllAppsURLString);
}  // namespace settings

enum VXCrossPromoPresentationStyle : unsigned {
  VXCrossPromoPresentationStylePush = 0,
  VXCrossPromoPresentationStyleModal = 1,
  VXCrossPromoPresentationStyleDrawer = 2,
};

// One app we recommend.
class VXDownloadableAppItem : public platform::Object {
 public:
  std::string appTitle;
  std::string appStoreUrlSuffix;
  std::string appIconUrl;
  std::string googleAnalyticsEventIdentifier;
  std::string appId;
  // "%@ [appTitle: %@, appId: %@, googleAnalyticsEventIdentifier: %@]"
  std::string description() const;
};

// The maker's other apps to recommend, chosen once at start-up from a priority
// list: apps installed, and apps whose other edition is installed, are left out.
class VXCrossPromoHandler : public platform::Object {
 public:
  static std::shared_ptr<VXCrossPromoHandler> sharedInstance();
  // Writes the defaults of the cross-promotion settings.
  static void registerDefaults();

  void setupWithApps(const std::vector<std::uint32_t>& productIdentifiers,
                     std::int32_t maxCount,
                     std::string callingAppName);
  const std::vector<std::shared_ptr<VXDownloadableAppItem>>& apps() const { return apps_; }
  const std::string& callingAppName() const { return callingAppName_; }

  std::shared_ptr<VXCrossPromoTableViewController> crossPromoViewControllerWithPresentationStyle(
      unsigned style,
      std::shared_ptr<platform::ui::BarButtonItem> drawerBarButtonItem,
      std::string utmParameters,
      std::weak_ptr<VXCrossPromoTableViewControllerDelegate> delegate);
  std::shared_ptr<VXCrossPromoTableViewController> crossPromoViewControllerWithPresentationStyle(
      unsigned style,
      std::string utmParameters,
      std::weak_ptr<VXCrossPromoTableViewControllerDelegate> delegate) {
    return crossPromoViewControllerWithPresentationStyle(style, nullptr, std::move(utmParameters),
                                                         std::move(delegate));
  }
  // Always the drawer style, the item becoming the left bar button item.
  std::shared_ptr<VXCrossPromoTableViewController>
  crossPromoViewControllerWithPresentationStyleLeftBarButtonItem(
      unsigned style,
      std::shared_ptr<platform::ui::BarButtonItem> leftBarButtonItem,
      std::string utmParameters,
      std::weak_ptr<VXCrossPromoTableViewControllerDelegate> delegate) {
    (void)style;
    return crossPromoViewControllerWithPresentationStyle(VXCrossPromoPresentationStyleDrawer,
                                                         std::move(leftBarButtonItem),
                                                         std::move(utmParameters), std::move(delegate));
  }
  // False when no program here opens the store's address.
  bool getAllApps();
  std::string getAllAppsURLString() const;
  void openUrlWithSuffix(const std::string& suffix, const std::string& utmParameters);
  void trackGoogleAnalyticsEventWithAction(const std::string& action);

  static std::vector<std::shared_ptr<VXDownloadableAppItem>> productsToPromote(
      const std::vector<std::uint32_t>& productIdentifiers,
      std::int32_t maximumAmount);
  static bool isAppInstalled(std::uint32_t product);
  static std::uint32_t appOfSameAppFamily(std::uint32_t product);
  static std::shared_ptr<VXDownloadableAppItem> appForProductIdentifier(std::uint32_t product);
  static std::optional<std::string> bundleIdentifierForApp(std::uint32_t product);
  static std::string bundleIdentifierForCurrentApp();
  // Tests: stand in for the main bundle's identifier (nullopt: the bundle's again).
  static void setBundleIdentifierForCurrentApp(std::optional<std::string> identifier);
  static std::string bundleDisplayName();
  static std::string bundleDisplayName(bool pro);

 private:
  std::vector<std::shared_ptr<VXDownloadableAppItem>> apps_;
  std::string callingAppName_;
};
