/*
 * Answers questions about the app and its screen and offers a few helpers for links, ages, images
 * and arrays. The edition is derived from the Info.plist on each call and decides the store
 * identifier, the system name and the rating link. That link joins the edition with the website
 * host, the one setting shared between threads, and VXURLHelper adds the campaign parameters. The
 * launch image follows from the screen height by way of a size class.
 */
#include "src/framework/helpers/tools.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/helpers/url_helper.h"

namespace {

// Store identifiers of the two editions; build configuration.
constexpr int kProAppStoreId = 336599882;
constexpr int kLiteAppStoreId = 345822154;

// The mutex guards host, which setWebsiteHost may replace while another thread builds a link.
struct Website {
  std::mutex mutex;
  std::string host = "www.kestravon.com";
};
// Created on first use and kept for the life of the process; its address also serves as the sender
// of the link notification.
Website& website() {
  static Website w;
  return w;
}

// Gives an empty string when there is no main bundle, so isProVersion then answers false.
std::string infoString(const char* key) {
  auto bundle = platform::Bundle::mainBundle();
  return bundle ? bundle->objectForInfoDictionaryKey(key).stringValue() : std::string();
}

}  // namespace

double Tools::screenHeight() {
  return platform::ui::Screen::mainScreen().bounds().size.height;
}

bool Tools::isIphone5() {
  return screenHeight() >= 568;
}

// Only 568 and 667 are matched exactly; a height of 600 or 736 falls through to class 3.
int Tools::deviceSizeClass() {
  double h = screenHeight();
  if (h < 568)
    return 0;
  if (h == 568)
    return 1;
  if (h == 667)
    return 2;
  return 3;
}

std::string Tools::launchImageName(int sizeClass) {
  switch (sizeClass) {
    case 0: return "LaunchImage";
    case 1: return "LaunchImage-568h";
    case 2: return "LaunchImage-800-667h";
    case 3: return "LaunchImage-800-Portrait-736h";
    default: return "";
  }
}

// A size class without a name would give nullptr instead of a lookup with an empty name.
std::shared_ptr<platform::graphics::Image> Tools::launchImage() {
  auto name = launchImageName(deviceSizeClass());
  return name.empty() ? nullptr : platform::graphics::Image::imageNamed(name);
}

bool Tools::isProVersion() {
  std::string id = infoString("baseBundleIdentifier");
  // The length test comes first because size() - 3 would wrap for a shorter identifier.
  return id.size() >= 3 && id.compare(id.size() - 3, 3, "pro") == 0;
}

std::string Tools::appStoreId() {
  return std::to_string(isProVersion() ? kProAppStoreId : kLiteAppStoreId);
}

std::string Tools::systemAppName() {
  return isProVersion() ? "kestravon.pro" : "kestravon.lite";
}

std::string Tools::bundleDisplayName() {
  return infoString("CFBundleDisplayName");
}

std::string Tools::appVersionString() {
  return bundleDisplayName() + " Version " + infoString("CFBundleVersion");
}

void Tools::setWebsiteHost(std::string host) {
  std::lock_guard lock(website().mutex);
  website().host = std::move(host);
}

// Returns a copy made under the lock, so the caller's string is unaffected by a later
// setWebsiteHost.
std::string Tools::websiteHost() {
  std::lock_guard lock(website().mutex);
  return website().host;
}

std::string Tools::rateAppURLStringWithUTMContent(const std::optional<std::string>& content) {
  // https: the link leaves the app, and nothing on the way should rewrite it.
  std::string url = "https://" + websiteHost() + "/apps/rate/iphone/" +
                    VXHelper::urlencode("kestravon") + "/" + (isProVersion() ? "pro" : "lite");
  platform::Dictionary parameters{{VXSourceUTMParameterName, systemAppName()},
                                  {VXMediumUTMParameterName, "ios"},
                                  {VXCampaignUTMParameterName, "rate"}};
  if (content)
    parameters.emplace(VXContentUTMParameterName, *content);
  return VXURLHelper::stringForURLString(url, parameters);
}

// The notification goes out before openURL, so observers are told even when opening fails; the
// result is that of openURL.
bool Tools::rateAppInAppStoreWithUTMContent(const std::optional<std::string>& content) {
  std::string url = rateAppURLStringWithUTMContent(content);
  platform::NotificationCenter::defaultCenter().post(
      kNotifyExternalLinkWillOpen, static_cast<const void*>(&website()),
      platform::Value::dictionary({{"screenName", "Rate us"}, {"url", url}}));
  return platform::ui::Application::shared().openURL(url);
}

std::string Tools::imageNameForSportType(std::int64_t sportType) {
  return "sportType" + std::to_string(sportType) + ".png";
}

std::int64_t Tools::ageFromBirthday(platform::Date birthday) {
  return ageFromBirthday(birthday, platform::Date::now());
}

// Subtracts the years, then takes one off while this year's birthday is still ahead. For someone
// born on 15 June, 30 calendar years ago, 14 June gives 29 and 15 June gives 30.
std::int64_t Tools::ageFromBirthday(platform::Date birthday, platform::Date today) {
  auto calendar = platform::Calendar::current();
  const unsigned units =
      platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay;
  auto now = calendar.components(units, today);
  auto born = calendar.components(units, birthday);
  std::int64_t age = now.year - born.year;
  if (now.month < born.month || (now.month == born.month && now.day < born.day))
    --age;
  return age;
}

std::shared_ptr<platform::graphics::Image> Tools::resizeImage(
    const platform::graphics::Image& image,
    platform::graphics::Size size) {
  double scale = platform::graphics::mainScreenScale();
  double w = size.width * scale, h = size.height * scale;
  // The limits apply to pixels, not points: 100 points at scale 3 count as 300. The negated form
  // also turns away NaN, for which every comparison is false.
  if (!(w >= 1 && h >= 1 && w <= 16384 && h <= 16384))
    return nullptr;
  auto ctx = platform::graphics::Context::createImageContext(size, scale, false);
  if (!ctx)
    return nullptr;
  image.drawInRect(*ctx, platform::graphics::Rect(0, 0, size.width, size.height));
  return ctx->makeImage();
}

// Works on a copy and draws from the caller's generator, so the same seed repeats the same order
// within one library implementation. Arrays of zero or one element skip the loop.
platform::Array Tools::shuffleArray(const platform::Array& array, std::mt19937& random) {
  platform::Array copy = array;
  // Fisher-Yates with an unbiased draw (a plain modulo favours small indices).
  for (size_t i = copy.size(); i > 1; --i) {
    std::uniform_int_distribution<size_t> pick(0, i - 1);
    std::swap(copy[i - 1], copy[pick(random)]);
  }
  return copy;
}

platform::Array Tools::shuffleArray(const platform::Array& array) {
  // One generator per thread, seeded once, so concurrent calls share no state and need no lock.
  thread_local std::mt19937 random{std::random_device{}()};
  return shuffleArray(array, random);
}
