/*
 * Decides whether the feature pager is due for the running app version and builds its pages from a
 * bundled property list. Everything taken from the surroundings, such as versions, login state and
 * navigation, comes through an environment of replaceable callbacks with defaults for those left
 * unset. The list is filtered by app version, system version and user category into items, then
 * handlers are attached by identifier, and only then is the controller created. The stored last
 * version keeps users from being shown pages when they are new or when the tour is visible.
 */
#include "src/rules/features/vx_feature_presentation_helper.h"

#include <cctype>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/helpers/url_helper.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_text_format.h"
#include "src/rules/features/vx_feature_detail_view_controller.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/user/vx_user_module.h"

using namespace platform;
using platform::graphics::Color;

namespace {

constexpr const char* kDidSeeAdvantagesKey = "kUserDefaultsDidSeeAdvantages";
constexpr const char* kStoryRunTourAlreadyOpenedKey = "StoryRunTourAlreadyOpened";
constexpr unsigned kSectionSettings = 6;
constexpr unsigned kSectionStoryRunning = 9;

// The mutex guards the environment, which may be replaced while other code is reading it.
struct EnvironmentSlot {
  std::mutex mutex;
  VXFeaturePresentationEnvironment environment;
};

// A function-local static is created on first use, and C++ makes that creation thread-safe.
EnvironmentSlot& environmentSlot() {
  static EnvironmentSlot slot;
  return slot;
}

// Takes the environment by value and fills only the empty callbacks, so the stored one stays as it
// was set and callers of environment() can invoke every callback without a null check.
VXFeaturePresentationEnvironment withDefaults(VXFeaturePresentationEnvironment e) {
  if (!e.shortVersion)
    e.shortVersion = [] {
      auto bundle = Bundle::mainBundle();
      return bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue()
                    : std::string();
    };
  if (!e.systemVersion)
    e.systemVersion = [] { return Device::currentDevice()->systemVersion(); };
  if (!e.plist)
    e.plist = [] {
      auto bundle = Bundle::mainBundle();
      auto path = bundle ? bundle->pathForResource("featurePresentation", "plist") : std::nullopt;
      // A missing or unreadable file, or one whose root is not an array, becomes an empty Value,
      // which featuresFromPlist turns into an empty list.
      if (!path)
        return Value();
      auto plist = PropertyListSerialization::propertyListWithContentsOfFile(*path);
      return plist && plist->isArray() ? *plist : Value();
    };
  // By default nobody counts as authorized, so pages for category New are shown and those for
  // Existing are left out.
  if (!e.isWorkoutTypeAuthorized)
    e.isWorkoutTypeAuthorized = [] { return false; };
  if (!e.isCurrentUserLoggedIn)
    e.isCurrentUserLoggedIn = [] {
      auto module = VXUserModule::sharedModule();
      return module && module->isCurrentUserLoggedIn();
    };
  if (!e.tourVisibleCurrentAppLaunch)
    e.tourVisibleCurrentAppLaunch = [] { return false; };
  if (!e.openAppSection)
    e.openAppSection = [](unsigned section, const Value&) {
      logWarning("No root controller to open app section " + std::to_string(section));
    };
  return e;
}

// A value of another type counts as absent, so a malformed entry loses a field instead of failing
// on conversion.
std::optional<std::string> stringFor(const Value& dict, const char* key) {
  const Value& v = dict[key];
  if (v.isString())
    return v.asString();
  return std::nullopt;
}

std::shared_ptr<graphics::Image> imageFor(const Value& dict, const char* key) {
  auto name = stringFor(dict, key);
  return name && !name->empty() ? graphics::Image::imageNamed(*name) : nullptr;
}

}  // namespace

void VXFeaturePresentationHelper::setEnvironment(VXFeaturePresentationEnvironment environment) {
  auto& slot = environmentSlot();
  std::lock_guard lock(slot.mutex);
  slot.environment = std::move(environment);
}

VXFeaturePresentationEnvironment VXFeaturePresentationHelper::environment() {
  auto& slot = environmentSlot();
  // The lock covers only the copying. The callbacks run later on the caller's copy, so one of them
  // may itself call environment() or setEnvironment() without a deadlock.
  std::lock_guard lock(slot.mutex);
  return withDefaults(slot.environment);
}

// Reads an RGB number after optional white space and an optional 0x, and stops at the first
// character that is not a hex digit. "0xFF8000" gives red 1.0, green 128 / 255, about 0.502, and
// blue 0. Text without a digit at that place, including one that starts with #, gives black. The
// result is always opaque.
Color VXFeaturePresentationHelper::colorFromHexString(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    i += 2;
  std::uint64_t value = 0;
  bool any = false;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
    any = true;
    int digit = std::isdigit(static_cast<unsigned char>(text[i]))
                    ? text[i] - '0'
                    : std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10;
    // Caps the value at 32 bits, so overlong input saturates instead of wrapping. With eight
    // digits the top byte is ignored: "80FF0000" is plain red.
    value = std::min<std::uint64_t>((value << 4) | static_cast<unsigned>(digit), 0xFFFFFFFFu);
  }
  if (!any)
    value = 0;
  auto component = [&](int shift) {
    return static_cast<double>(static_cast<float>((value >> shift) & 0xFF) / 255.0f);
  };
  return Color::rgba(component(16), component(8), component(0), 1.0);
}

// Compares part by part as numbers, not as text, so "9.10" is newer than "9.9". Missing parts
// count as 0, which makes "9" equal to "9.0". The result is -1, 0 or 1.
int VXFeaturePresentationHelper::compareVersions(const std::string& a, const std::string& b) {
  auto parts = [](const std::string& s) {
    std::vector<long long> out;
    size_t i = 0;
    while (i <= s.size()) {
      size_t dot = s.find('.', i);
      std::string part = s.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
      long long n = 0;
      // Stops at the first character that is not a digit, so "3b2" counts as 3 and an empty part
      // as 0. The cap keeps a long run of digits from overflowing.
      for (char c : part) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
          break;
        n = std::min<long long>(n * 10 + (c - '0'), 1'000'000'000LL);
      }
      out.push_back(n);
      if (dot == std::string::npos)
        break;
      i = dot + 1;
    }
    return out;
  };
  auto pa = parts(a), pb = parts(b);
  size_t n = std::max(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    long long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}

// Cuts at the second dot: "7.4.2" becomes "7.4", while "7.4" and "7" come back unchanged.
std::string VXFeaturePresentationHelper::trimVersionNumberToMajorAndMinorOnly(
    const std::string& version) {
  auto first = version.find('.');
  if (first == std::string::npos)
    return version;
  auto second = version.find('.', first + 1);
  if (second == std::string::npos)
    return version;
  return version.substr(0, second);
}

Value VXFeaturePresentationHelper::contentOfPlist() {
  return environment().plist();
}

std::vector<std::shared_ptr<VXFeatureDetailItem>> VXFeaturePresentationHelper::featuresFromPlist(
    const Value& root,
    const std::string& version,
    const std::string& systemVersion) {
  std::vector<std::shared_ptr<VXFeatureDetailItem>> items;
  if (!root.isArray())
    return items;
  const Value* entry = nullptr;
  // The version must match as exact text, so an entry for "7.4" does not serve "7.4.0". The first
  // match wins and later entries for the same version are ignored.
  for (const auto& candidate : root.asArray()) {
    if (candidate.isDictionary() && candidate["Version"].isString() &&
        candidate["Version"].asString() == version) {
      entry = &candidate;
      break;
    }
  }
  if (!entry || !(*entry)["Features"].isArray())
    return items;
  auto env = environment();
  // Filled at the first feature that needs it, so the authorization callback runs at most once per
  // call, and not at all for a list without such categories.
  std::optional<bool> authorized;
  auto white = Color::whiteColor();
  for (const auto& feature : (*entry)["Features"].asArray()) {
    if (!feature.isDictionary())
      continue;
    // The identifier is required: the text keys are built from it and addActionButtonHandler finds
    // the item by it.
    auto identifier = stringFor(feature, "Identifier");
    if (!identifier)
      continue;
    // On system "9.3" a feature with minimum "10.0" compares as -1 and is skipped; an equal
    // version passes.
    if (auto minimum = stringFor(feature, "MinimumOS"))
      if (compareVersions(systemVersion, *minimum) < 0)
        continue;
    if (auto category = stringFor(feature, "UserCategory")) {
      if (*category == "New" || *category == "Existing") {
        if (!authorized)
          authorized = env.isWorkoutTypeAuthorized();
        // New is for users who have not authorized workouts and Existing for those who have. Any
        // other category is ignored and the feature is shown to everyone.
        if ((*category == "New" && *authorized) || (*category == "Existing" && !*authorized))
          continue;
      }
    }
    auto item = std::make_shared<VXFeatureDetailItem>();
    item->featureIdentifier = *identifier;
    std::string titleKey = "feature_presentation_title_" + *identifier;
    std::string descriptionKey = "feature_presentation_description_" + *identifier;
    item->featureTitle = vxLocalized(titleKey, titleKey);
    item->featureDescription = vxLocalized(descriptionKey, descriptionKey);
    item->backgroundImage = imageFor(feature, "BackgroundImage");
    item->featureImage = imageFor(feature, "FeatureImage");
    if (auto icon = imageFor(feature, "IconImage"))
      item->iconImage = colorWith(*icon, white);
    if (auto c = stringFor(feature, "TintColor"))
      item->tintColor = colorFromHexString(*c);
    if (auto c = stringFor(feature, "BackgroundColor"))
      item->backgroundColor = colorFromHexString(*c);
    if (auto c = stringFor(feature, "TitleColor"))
      item->titleColor = colorFromHexString(*c);
    // Sets only the title; the button appears once a handler is attached under the same
    // identifier.
    if (feature["HasButton"].isBool() && feature["HasButton"].boolValue()) {
      std::string buttonKey = "feature_presentation_button_" + *identifier;
      item->buttonTitle = vxLocalized(buttonKey, buttonKey);
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<std::shared_ptr<VXFeatureDetailItem>>
VXFeaturePresentationHelper::featuresFromPlistForCurrentVersion() {
  // One copy of the environment serves all three calls, so a replacement in between cannot mix
  // values from two environments.
  auto env = environment();
  return featuresFromPlist(env.plist(), env.shortVersion(), env.systemVersion());
}

bool VXFeaturePresentationHelper::hasNewFeatures() {
  return !featuresFromPlistForCurrentVersion().empty();
}

void VXFeaturePresentationHelper::addActionButtonHandler(
    std::function<void()> handler,
    const std::string& identifier,
    const std::vector<std::shared_ptr<VXFeatureDetailItem>>& features) {
  // Only the first item with the identifier gets the handler; the return also prevents a second
  // use of the moved-from function. An identifier not in the list is simply ignored, so callers
  // need not check which features a version contains.
  for (const auto& item : features) {
    if (item->featureIdentifier == identifier) {
      item->actionButtonHandler = std::move(handler);
      return;
    }
  }
}

std::string VXFeaturePresentationHelper::tarvoShopURLString() {
  Dictionary parameters{{"utm_source", Value(Tools::systemAppName())},
                        {"utm_medium", Value("ios")},
                        {"utm_campaign", Value("shop.kestravon-tarvo")},
                        {"utm_content", Value("feature_tarvo")}};
  return VXURLHelper::stringForURLString("https://" + Tools::websiteHost() + "/shop/kestravon-tarvo",
                                         parameters);
}

void VXFeaturePresentationHelper::openTarvoShop() {
  // Only the address of this object matters: it identifies the sender, and being static it stays
  // valid and the same for every call.
  static const int kSender = 0;
  std::string url = tarvoShopURLString();
  // Observers are told before the URL is opened, while the app is still in front.
  NotificationCenter::defaultCenter().post(
      kNotifyExternalLinkWillOpen, static_cast<const void*>(&kSender),
      Value::dictionary(
          {{"screenName", kFeaturePresentationExternalLinkScreenName}, {"url", url}}));
  platform::ui::Application::shared().openURL(url);
}

std::shared_ptr<VXFeatureDetailViewController>
VXFeaturePresentationHelper::featureDetailViewController() {
  auto items = featuresFromPlistForCurrentVersion();
  if (items.empty())
    return nullptr;
  // Fetches the environment when the button is tapped, not when the pager is built, so a
  // navigation callback set in the meantime is the one used.
  auto openSettings = [] {
    environment().openAppSection(kSectionSettings, Value(1));
  };
  addActionButtonHandler(
      [] {
        auto defaults = UserDefaults::standardUserDefaults();
        // Records the tour as opened before leaving for the section, so the flag is already in
        // place when that section appears.
        defaults->setBool(true, kStoryRunTourAlreadyOpenedKey);
        defaults->synchronize();
        environment().openAppSection(kSectionStoryRunning, Value());
      },
      "storyRuns", items);
  addActionButtonHandler([] { openTarvoShop(); }, "tarvoConnect", items);
  addActionButtonHandler(openSettings, "healthKit", items);
  addActionButtonHandler(openSettings, "improvedHealthKit_New", items);
  addActionButtonHandler(openSettings, "improvedHealthKit_Existing", items);
  // The items are shared pointers, so the pager sees the handlers attached above; this has to come
  // after them, since pages read the handlers when they are built.
  return VXFeatureDetailViewController::create(items, vxLocalized("What's new?", "What's new?"));
}

// True when this version has pages and no presentation is recorded for it. Returning true does not
// record the version. A version without features returns early and leaves the stored one
// untouched.
bool VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion() {
  if (!hasNewFeatures())
    return false;
  auto env = environment();
  bool sawAdvantages = UserDefaults::standardUserDefaults()->boolForKey(kDidSeeAdvantagesKey);
  bool loggedIn = env.isCurrentUserLoggedIn();
  bool tourVisible = env.tourVisibleCurrentAppLaunch();
  auto settings = VXSettings::settings();
  std::string version = env.shortVersion();
  // A visible tour, or a user who is neither logged in nor past the advantages screens, marks the
  // version as presented without showing it, so the pager does not turn up later in the same
  // version.
  if (tourVisible || (!sawAdvantages && !loggedIn)) {
    settings->set(settings::lastFeaturePresentationVersion, std::optional<std::string>(version));
    return false;
  }
  auto last = settings->get(settings::lastFeaturePresentationVersion);
  // With "7.3" stored and "7.4" running the pager is due; with "7.4" stored it is not. Any
  // difference counts, including a downgrade.
  return !last || last->empty() || *last != version;
}
