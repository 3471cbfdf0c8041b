/*
 * Reports app opens, sign-ins, registrations and deep links to an attribution client. Turning
 * tracking on builds a handler, configures its client, subscribes it to the login notifications
 * and only then publishes it as the shared default, which a mutex guards. From there,
 * notifications and URLs carrying an "ADXID" both end in the two-argument sendEvent. The helpers
 * at the top take query strings apart and undo their percent escapes.
 */
#include "src/analytics/attribution/vx_adx_attribution_handler.h"

#include <mutex>
#include <optional>

#include "platform/analytics/analytics_clients.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"
#include "platform/foundation/user_defaults.h"
#include "src/analytics/vx_analytics_settings.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/user/login/vx_login_controller.h"

namespace {

// Returns the value 0 to 15 of one hex digit in either case, or -1, which percentDecode takes as a
// malformed escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Gives no result for a cut-off or non-hex escape rather than a partly decoded text. UTF-8 is
// checked only on the finished bytes, because one character can span several escapes: "%C3%A9" is
// a single letter.
std::optional<std::string> percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size())
      return std::nullopt;
    const int hi = hexDigit(text[i + 1]);
    const int lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0)
      return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (!platform::text::isValidUTF8(out))
    return std::nullopt;
  return out;
}

// Keeps empty pieces, so "a&&b" gives "a", "" and "b", and an empty text gives one empty piece.
// parseQueryString relies on this: "k=" still has two parts and so keeps its empty value.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos)
      return parts;
    start = at + 1;
  }
}

// Guards the pointer below, not the handler it points to. Callers of defaultHandler get their own
// shared reference, so a handler that is replaced meanwhile lives on until they let go.
std::mutex gDefaultAdXHandlerMutex;
std::shared_ptr<VXAdXAttributionHandler> gDefaultAdXHandler;

void setDefaultAdXHandler(std::shared_ptr<VXAdXAttributionHandler> handler) {
  std::lock_guard lock(gDefaultAdXHandlerMutex);
  gDefaultAdXHandler = std::move(handler);
}

}  // namespace

void VXAdXAttributionHandler::enableTracking(bool enabled) {
  if (!enabled) {
    setDefaultAdXHandler(nullptr);
    return;
  }
  // The handler must be owned by a shared_ptr before start runs, since start calls
  // shared_from_this. It is published last, so other threads don't get it half configured.
  auto handler = std::make_shared<VXAdXAttributionHandler>();
  handler->start();
  setDefaultAdXHandler(handler);
}

std::shared_ptr<VXAdXAttributionHandler> VXAdXAttributionHandler::defaultHandler() {
  std::lock_guard lock(gDefaultAdXHandlerMutex);
  return gDefaultAdXHandler;
}

VXAdXAttributionHandler::VXAdXAttributionHandler()
    : adXTracker_(platform::analytics::Services::attributionClient()) {}

void VXAdXAttributionHandler::start() {
  auto bundle = platform::Bundle::mainBundle();
  adXTracker_->setURLScheme("ad." + (bundle ? bundle->bundleIdentifier() : std::string()));
  auto store = VXSettings::settings();
  if (auto clientId = store->get(settings::adXClientId))
    adXTracker_->setClientId(*clientId);
  adXTracker_->setAppleId(Tools::appStoreId());
  // A first launch still counts as an upgrade when the stored flag for an update from an older
  // version is set.
  const bool upgrade = store->get(settings::numberOfAppLaunches) > 1 ||
                       platform::UserDefaults::standardUserDefaults()->boolForKey(
                           kUpdatedFromKestravonVersionBelow40DefaultsKey);
  adXTracker_->setIsUpgrade(upgrade);

  // The observers hold only a weak reference. A strong one would let the callbacks keep the
  // handler alive after tracking is turned off.
  std::weak_ptr<VXAdXAttributionHandler> weak = shared_from_this();
  auto& center = platform::NotificationCenter::defaultCenter();
  loginToken_ = center.addObserver(kNotifyVXLoginControllerUserDidLogin, nullptr,
                                   [weak](const platform::Notification& note) {
                                     if (auto self = weak.lock())
                                       self->loggedIn("app_login", note);
                                   });
  registerToken_ = center.addObserver(kNotifyVXLoginControllerUserDidRegister, nullptr,
                                      [weak](const platform::Notification& note) {
                                        if (auto self = weak.lock())
                                          self->loggedIn("app_register", note);
                                      });
}

void VXAdXAttributionHandler::loggedIn(const std::string& eventName,
                                       const platform::Notification& note) {
  // Only two account kinds are reported, and "kestravon" goes out as "email". A missing,
  // non-string or different value sends nothing.
  const auto& key = note.userInfo["userObject"];
  if (!key.isString())
    return;
  if (key.stringValue() == "facebook")
    sendEvent(eventName, "facebook");
  else if (key.stringValue() == "kestravon")
    sendEvent(eventName, "email");
}

void VXAdXAttributionHandler::reportAppOpen() {
  adXTracker_->reportAppOpen();
}

void VXAdXAttributionHandler::sendEvent(const std::string& event) {
  sendEvent(event, "");
}

void VXAdXAttributionHandler::sendEvent(const std::string& event, const std::string& data) {
  adXTracker_->sendEvent(event, data);
}

bool VXAdXAttributionHandler::handleOpenUrl(const std::string& url) {
  const auto parsed = platform::URL::parse(url);
  if (!parsed || !parsed->query())
    return false;
  const auto query = parseQueryString(*parsed->query());
  const auto id = query.find("ADXID");
  if (id == query.end())
    return false;
  // The launch event goes out before the client sees the URL, so it is sent even when the client
  // then declines it and this returns false.
  sendEvent("DeepLinkLaunch", id->second);
  return adXTracker_->handleOpenURL(url);
}

std::map<std::string, std::string> VXAdXAttributionHandler::parseQueryString(
    const std::string& query) {
  std::map<std::string, std::string> result;
  if (query.empty())
    return result;
  for (const auto& piece : split(query, '&')) {
    const auto parts = split(piece, '=');
    if (parts.size() != 2)
      continue;
    // Plus signs are replaced before the escapes are decoded, so an escaped plus, "%2B", survives
    // as a real "+". Names are used as they stand, without decoding.
    std::string value = parts[1];
    for (auto& c : value)
      if (c == '+')
        c = ' ';
    // The last piece with a given name decides: "a=1&a=2" gives 2, while "a=1&a=%zz" leaves no "a"
    // at all.
    if (auto decoded = percentDecode(value))
      result[parts[0]] = *decoded;
    else
      result.erase(parts[0]);
  }
  return result;
}
