/*
 * Reports opened external links as "External Link Clicked" events. create() subscribes one
 * callback to both the general and the cross-promotion notification; the callback sorts the link
 * into a type by its screen name and sends the event only if a type was found.
 */
#include "src/analytics/hub/vx_localytics_external_link_event_handler.h"

#include <map>

#include "platform/foundation/url.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"

std::shared_ptr<VXLocalyticsExternalLinkEventHandler>
VXLocalyticsExternalLinkEventHandler::create() {
  auto handler = std::make_shared<VXLocalyticsExternalLinkEventHandler>();
  std::weak_ptr<VXLocalyticsExternalLinkEventHandler> weak = handler;
  // The callback is stored under both registrations and holds the handler weakly, so neither keeps
  // it alive.
  auto call = [weak](const platform::Notification& note) {
    if (auto self = weak.lock())
      self->handleExternalLinkOpen(note);
  };
  auto& center = platform::NotificationCenter::defaultCenter();
  handler->linkToken_ = center.addObserver(kNotifyExternalLinkWillOpen, nullptr, call);
  handler->crossPromoToken_ =
      center.addObserver(kNotifyCrossPromoExternalLinkWillOpen, nullptr, call);
  return handler;
}

// The name must match a table entry exactly, including case. Only then is it compared with the
// host of the configured website, so a table entry wins over the portal.
std::optional<std::string> VXLocalyticsExternalLinkEventHandler::typeOfLink(
    const std::string& linkName) {
  static const std::map<std::string, std::string> kTypes = {
      {"Go to Shop", "Shop"},
      {"Dided Udaz Uromotion to Browser", "Shop"},
      {"Like on Facebook", "Social Media"},
      {"Like on Twitter", "Social Media"},
      {"Like on Google", "Social Media"},
      {"Kestravon Fitness Videos", "Social Media"},
      {"Cross Promo Screen to Store", "Cross Promo"},
      {"Rate us", "App Store"},
  };
  if (auto it = kTypes.find(linkName); it != kTypes.end())
    return it->second;
  if (auto site = VXSettings::settings()->get(settings::kestravonWebsiteURLString))
    if (auto url = platform::URL::parse(*site);
        url && !url->host().empty() && url->host() == linkName)
      return "Portal";
  return std::nullopt;
}

void VXLocalyticsExternalLinkEventHandler::handleExternalLinkOpen(
    const platform::Notification& note) {
  const auto& name = note.userInfo["screenName"];
  if (!name.isString())
    return;
  const auto type = typeOfLink(name.stringValue());
  // A name of no known type sends nothing, so a new link needs an entry in kTypes to be counted.
  if (!type)
    return;
  platform::Value attributes = platform::Value::dictionary(
      {{"Current Screen", name.stringValue()}, {"Type of Link", *type}});
  // Addresses travel as text here: the text goes as both path and host.
  const auto& url = note.userInfo["url"];
  // The address is optional: without a text value the event is still sent, just without these two
  // attributes.
  if (url.isString()) {
    attributes.set("URL Path", url.stringValue());
    attributes.set("URL Host", url.stringValue());
  }
  VXLocalyticsTracker::trackEventWithName("External Link Clicked", attributes);
}
