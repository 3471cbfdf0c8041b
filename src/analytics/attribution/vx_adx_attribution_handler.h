#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "src/framework/analytics/vx_adx_handler.h"

namespace platform::analytics {
class AttributionClient;
}

// The install-attribution handler: configures the attribution client, reports
// app opens, sign-ins and registrations, and deep links that carry an "ADXID".
class VXAdXAttributionHandler : public VXAdXHandler,
                                public std::enable_shared_from_this<VXAdXAttributionHandler> {
 public:
  // true: a freshly configured handler becomes the default; false: none.
  static void enableTracking(bool enabled);
  // The current handler, or null while tracking is not enabled.
  static std::shared_ptr<VXAdXAttributionHandler> defaultHandler();

  VXAdXAttributionHandler();
  void start();  // configures the client and starts observing

  void reportAppOpen();
  void sendEvent(const std::string& event) override;
  void sendEvent(const std::string& event, const std::string& data);
  // true when the client took the URL; a URL without "ADXID" is left alone.
  bool handleOpenUrl(const std::string& url);

  // Pieces split at "&" then "="; "+" is a space, escapes are UTF-8. A piece
  // without exactly two parts is skipped; a value that fails to decode drops
  // its name.
  static std::map<std::string, std::string> parseQueryString(const std::string& query);

 private:
  void loggedIn(const std::string& eventName, const platform::Notification& note);

  std::shared_ptr<platform::analytics::AttributionClient> adXTracker_;
  platform::ObserverToken loginToken_;
  platform::ObserverToken registerToken_;
};
