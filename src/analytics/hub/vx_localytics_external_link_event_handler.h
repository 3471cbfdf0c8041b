#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"

// Turns the app's "about to open an outside link" notifications for known link
// names into "External Link Clicked" events.
class VXLocalyticsExternalLinkEventHandler : public platform::Object {
 public:
  static std::shared_ptr<VXLocalyticsExternalLinkEventHandler> create();
  void handleExternalLinkOpen(const platform::Notification& note);
  // The "Type of Link" of a link name; the portal's name is the web site's host.
  static std::optional<std::string> typeOfLink(const std::string& linkName);

 private:
  platform::ObserverToken linkToken_;
  platform::ObserverToken crossPromoToken_;
};
