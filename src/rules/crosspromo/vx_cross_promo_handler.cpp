/*
 * Chooses which sibling apps to advertise and opens their store pages. Products are numbered, and
 * their data comes from a property list in the bundle that is read once and then kept.
 * setupWithApps filters the wanted numbers through productsToPromote and stores the result, which
 * crossPromoViewControllerWithPresentationStyle hands to the table screen, so set-up has to come
 * first. The filter leaves out apps that are installed, judged by whether their URL scheme can be
 * opened, and treats two editions of one app as a family of which one is offered. Both ways of
 * opening a link announce it by notification beforehand.
 */
#include "src/rules/crosspromo/vx_cross_promo_handler.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/analytics/analytics_clients.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/property_list.h"
#include "platform/ui/application.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/crosspromo/vx_cross_promo_table_view_controller.h"

using namespace platform;

namespace {

// The highest valid identifier; productTable, appOfSameAppFamily and the lookups all check against
// it.
constexpr std::uint32_t kProductCount = 24;

struct ProductRow {
  std::string appTitle;
  std::string appStoreUrlSuffix;
  std::string appIconUrl;
  std::string googleAnalyticsEventIdentifier;
  std::string appId;
  std::string bundleIdentifier;
};

// The product table of the bundle, by identifier 1...24; rows it lacks stay empty.
const std::vector<std::optional<ProductRow>>& productTable() {
  // A function-local static is filled once, even with several threads calling. A failed read is
  // kept as well: the rows stay empty for the life of the process.
  static const std::vector<std::optional<ProductRow>> table = [] {
    // One extra element lets an identifier serve directly as the index, from 1 to 24; element 0
    // stays empty.
    std::vector<std::optional<ProductRow>> rows(kProductCount + 1);
    auto bundle = Bundle::mainBundle();
    auto path = bundle ? bundle->pathForResource(kVXCrossPromoProductTableResource, "plist")
                       : std::nullopt;
    if (!path) {
      logWarning("The cross-promotion product table is missing");
      return rows;
    }
    auto plist = PropertyListSerialization::propertyListWithContentsOfFile(*path);
    if (!plist || !plist->isArray()) {
      logWarning("The cross-promotion product table cannot be read");
      return rows;
    }
    for (const auto& entry : plist->asArray()) {
      // A malformed entry is skipped on its own and does not spoil the rest of the table.
      if (!entry.isDictionary() || !entry["productIdentifier"].isInteger())
        continue;
      auto id = entry["productIdentifier"].integerValue();
      if (id < 1 || id > kProductCount)
        continue;
      // If two entries carry the same identifier, the later one replaces the earlier.
      rows[static_cast<size_t>(id)] = ProductRow{entry["appTitle"].stringValue(),
                                                 entry["appStoreUrlSuffix"].stringValue(),
                                                 entry["appIconUrl"].stringValue(),
                                                 entry["googleAnalyticsEventIdentifier"].stringValue(),
                                                 entry["appId"].stringValue(),
                                                 entry["bundleIdentifier"].stringValue()};
    }
    return rows;
  }();
  return table;
}

// Replaces the bundle's own identifier while set; the mutex guards each read and write of it.
struct CurrentBundleOverride {
  std::mutex mutex;
  std::optional<std::string> identifier;
};

CurrentBundleOverride& currentBundleOverride() {
  static CurrentBundleOverride o;
  return o;
}

bool endsWithProIgnoringCase(const std::string& name) {
  // The suffix is four characters with its space, so a name that merely ends in the letters "pro"
  // does not count.
  if (name.size() < 4)
    return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == " pro";
}

}  // namespace

std::string VXDownloadableAppItem::description() const {
  return "VXDownloadableAppItem [appTitle: " + appTitle + ", appId: " + appId +
         ", googleAnalyticsEventIdentifier: " + googleAnalyticsEventIdentifier + "]";
}

std::shared_ptr<VXCrossPromoHandler> VXCrossPromoHandler::sharedInstance() {
  // The defaults are written before the first instance exists, so a caller of sharedInstance finds
  // them in place.
  static std::shared_ptr<VXCrossPromoHandler> handler = [] {
    registerDefaults();
    return std::make_shared<VXCrossPromoHandler>();
  }();
  return handler;
}

void VXCrossPromoHandler::registerDefaults() {
  auto defaults = VXSettings::defaults();
  defaults->set(settings::crossPromoAffiliateToken, std::optional<std::string>("d4a8r2"));
  defaults->set(settings::crossPromoAllAppsURLString,
                std::optional<std::string>("itms-apps://itunes.apple.com/artist/kestravon/id900000100"));
}

void VXCrossPromoHandler::setupWithApps(const std::vector<std::uint32_t>& productIdentifiers,
                                        std::int32_t maxCount,
                                        std::string callingAppName) {
  // The list reflects what is installed at this moment; an app installed later stays in it until
  // the next set-up.
  apps_ = productsToPromote(productIdentifiers, maxCount);
  callingAppName_ = std::move(callingAppName);
}

std::shared_ptr<VXCrossPromoTableViewController>
VXCrossPromoHandler::crossPromoViewControllerWithPresentationStyle(
    unsigned style,
    std::shared_ptr<platform::ui::BarButtonItem> drawerBarButtonItem,
    std::string utmParameters,
    std::weak_ptr<VXCrossPromoTableViewControllerDelegate> delegate) {
  return VXCrossPromoTableViewController::create(apps_, style, std::move(drawerBarButtonItem),
                                                 std::move(utmParameters), std::move(delegate),
                                                 callingAppName_);
}

std::string VXCrossPromoHandler::getAllAppsURLString() const {
  auto settings = VXSettings::settings();
  // The token goes last, as the value of the "at" parameter. An unset setting contributes an empty
  // string.
  return settings->get(settings::crossPromoAllAppsURLString).value_or("") + "?mt=8&uo=4&at=" +
         settings->get(settings::crossPromoAffiliateToken).value_or("");
}

bool VXCrossPromoHandler::getAllApps() {
  std::string url = getAllAppsURLString();
  // Posted before the link opens, since opening it can send this app to the background.
  NotificationCenter::defaultCenter().post(
      kNotifyCrossPromoExternalLinkWillOpen, static_cast<const void*>(this),
      Value::dictionary({{"screenName", kCrossPromoExternalLinkScreenName}, {"url", url}}));
  return platform::ui::Application::shared().openURL(url);
}

void VXCrossPromoHandler::openUrlWithSuffix(const std::string& suffix,
                                            const std::string& utmParameters) {
  // The parameters are appended as they are, so the caller has to supply the leading separator.
  std::string url = "https://" + Tools::websiteHost() + "/apps/iphone/" + suffix + utmParameters;
  NotificationCenter::defaultCenter().post(
      kNotifyCrossPromoExternalLinkWillOpen, static_cast<const void*>(this),
      Value::dictionary({{"screenName", kCrossPromoExternalLinkScreenName}, {"url", url}}));
  platform::ui::Application::shared().openURL(url);
}

void VXCrossPromoHandler::trackGoogleAnalyticsEventWithAction(const std::string& action) {
  auto web = analytics::Services::webAnalytics();
  // Without an analytics service or a default tracker the event is dropped silently.
  auto tracker = web ? web->defaultTracker() : nullptr;
  if (tracker)
    tracker->send(analytics::createEvent("cross_promo", action, std::nullopt, std::nullopt));
}

std::vector<std::shared_ptr<VXDownloadableAppItem>> VXCrossPromoHandler::productsToPromote(
    const std::vector<std::uint32_t>& productIdentifiers,
    std::int32_t maximumAmount) {
  std::vector<std::shared_ptr<VXDownloadableAppItem>> result;
  std::set<std::uint32_t> taken;
  // Zero or a negative maximum means no limit, as no more than the whole list can be added.
  size_t maximum = maximumAmount <= 0 ? productIdentifiers.size() : static_cast<size_t>(maximumAmount);
  std::string current = bundleIdentifierForCurrentApp();
  // The full edition of this app leads the list (beyond the maximum).
  if (current == bundleIdentifierForApp(1) && !isAppInstalled(2)) {
    // This entry is not counted in added, so a maximum of 3 can give four items.
    if (auto item = appForProductIdentifier(2)) {
      result.push_back(item);
      taken.insert(2);
    }
  }
  bool liteBuild = current.find("lite") != std::string::npos;
  std::string proOfThis = current;
  // Only the first "lite" is replaced: "app.lite" becomes "app.pro". The search is case-sensitive.
  if (auto pos = proOfThis.find("lite"); pos != std::string::npos)
    proOfThis.replace(pos, 4, "pro");
  size_t added = 0;
  for (std::uint32_t id : productIdentifiers) {
    if (added >= maximum)
      break;
    // The result is 0 just for identifiers outside 1 to 24, which are skipped.
    std::uint32_t other = appOfSameAppFamily(id);
    if (other == 0)
      continue;
    // Owning either edition rules out the whole family.
    if (isAppInstalled(id) || isAppInstalled(other))
      continue;
    // This also drops duplicates. For the list 3, 4 the first is taken, and 4 is then skipped
    // because its partner 3 is in the set; the caller's order decides which edition is offered.
    if (taken.count(other) || taken.count(id))
      continue;
    // In a lite build its own pro edition is accepted only while the result is still empty, that
    // is, as the first entry.
    if (liteBuild && !result.empty() && bundleIdentifierForApp(id) == proOfThis)
      continue;
    auto item = appForProductIdentifier(id);
    if (!item)
      continue;
    result.push_back(std::move(item));
    taken.insert(id);
    ++added;
  }
  return result;
}

bool VXCrossPromoHandler::isAppInstalled(std::uint32_t product) {
  // The bundle identifier doubles as the app's URL scheme. A missing or empty one counts as not
  // installed, since there is nothing to ask the system for.
  auto bundle = bundleIdentifierForApp(product);
  if (!bundle || bundle->empty())
    return false;
  // The running app answers to its own scheme.
  if (*bundle == bundleIdentifierForCurrentApp())
    return true;
  return platform::ui::Application::shared().canOpenURL(*bundle + "://");
}

std::uint32_t VXCrossPromoHandler::appOfSameAppFamily(std::uint32_t product) {
  if (product < 1 || product > kProductCount)
    return 0;
  // 23 and 24 have no second edition and are their own partner.
  if (product >= 23)
    return product;
  // The others are paired odd with even: 1 with 2, 3 with 4, up to 21 with 22.
  return product % 2 == 1 ? product + 1 : product - 1;
}

std::shared_ptr<VXDownloadableAppItem> VXCrossPromoHandler::appForProductIdentifier(
    std::uint32_t product) {
  if (product < 1 || product > kProductCount)
    return nullptr;
  const auto& row = productTable()[product];
  if (!row)
    return nullptr;
  // Each call makes a new item, so a change to one does not reach the table or other callers.
  auto item = std::make_shared<VXDownloadableAppItem>();
  item->appTitle = row->appTitle;
  item->appStoreUrlSuffix = row->appStoreUrlSuffix;
  item->appIconUrl = row->appIconUrl;
  item->googleAnalyticsEventIdentifier = row->googleAnalyticsEventIdentifier;
  item->appId = row->appId;
  return item;
}

// Empty for an unknown product, which differs from a row whose identifier is an empty string;
// callers have to handle both.
std::optional<std::string> VXCrossPromoHandler::bundleIdentifierForApp(std::uint32_t product) {
  if (product < 1 || product > kProductCount)
    return std::nullopt;
  const auto& row = productTable()[product];
  if (!row)
    return std::nullopt;
  return row->bundleIdentifier;
}

std::string VXCrossPromoHandler::bundleIdentifierForCurrentApp() {
  {
    auto& o = currentBundleOverride();
    // The lock covers only the override and is released before the bundle is read; the identifier
    // is copied while it is held.
    std::lock_guard lock(o.mutex);
    if (o.identifier)
      return *o.identifier;
  }
  auto bundle = Bundle::mainBundle();
  return bundle ? bundle->objectForInfoDictionaryKey("CFBundleIdentifier").stringValue() : "";
}

void VXCrossPromoHandler::setBundleIdentifierForCurrentApp(std::optional<std::string> identifier) {
  auto& o = currentBundleOverride();
  std::lock_guard lock(o.mutex);
  // Passing no value removes the override, and the bundle's identifier applies again.
  o.identifier = std::move(identifier);
}

std::string VXCrossPromoHandler::bundleDisplayName() {
  auto bundle = Bundle::mainBundle();
  return bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue() : "";
}

std::string VXCrossPromoHandler::bundleDisplayName(bool pro) {
  std::string name = bundleDisplayName();
  bool isPro = endsWithProIgnoringCase(name);
  if (pro)
    return isPro ? name : name + " PRO";
  // Removes the four characters of the suffix: "Runner PRO" gives "Runner". Asking for the pro
  // name of "Runner PRO" returns it unchanged, so the suffix is never doubled.
  return isPro ? name.substr(0, name.size() - 4) : name;
}
