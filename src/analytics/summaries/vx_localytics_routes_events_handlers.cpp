/*
 * Collects the summaries of the route lists, the route search and the single route. Each handler
 * fills its dictionary with defaults and lets notifications overwrite them until the event is
 * tagged. All three share observeRouteSelection, which ends the summary early: once a route is
 * chosen for a session, the hub sends and drops the handler without waiting for the screen to
 * close. Route and filter data come through the functions in VXAnalyticsSources, which may be
 * unset and are tested before each call.
 */
#include "src/analytics/summaries/vx_localytics_routes_events_handlers.h"

#include <cstdio>

#include "platform/foundation/user_defaults.h"
#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/routes/vx_route_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"

namespace {

using platform::Notification;

// The format must take exactly one double. With "%.1f" the value 12.345 gives "12.3"; text beyond
// 63 characters would be cut off.
std::string routeNumberText(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// For the route lists any of these means that a search took place. The search handler observes the
// same four one by one, because there they mark different attributes.
constexpr const char* kRouteSearchNotifications[] = {
    kNotifyRouteSearchParameterChanged, kNotifyRoutesSearchMapDragged,
    kNotifyRoutesSearchButtonTapped, kNotifyRoutesSearchLocationSelected};

}  // namespace

// The key has to match the one the subclass sets to "No" in initializeDictionary; otherwise the
// event would carry both. Two handlers use "Route Used for Activity", the single route uses "Used
// Route".
void VXLocalyticsRoutesEventsHandler::observeRouteSelection(const char* usedRouteKey) {
  using Self = VXLocalyticsRoutesEventsHandler;
  // Copied into a string so that the callback owns its text and doesn't depend on the caller's
  // pointer.
  const std::string key = usedRouteKey;
  on<Self>(kNotifySessionStartParameterRouteSelected, [key](Self& self, const Notification&) {
    // The mark must be set before the hub is called, since the event is sent in that call. The
    // shared pointer passed along keeps the handler alive until the call returns, even when the
    // hub drops its own reference.
    self.set(key, "Yes");
    if (auto hub = self.localyticsHandler())
      hub->sendAndClearEventsHandler(
          std::static_pointer_cast<VXLocalyticsEventsHandlerProtocol>(self.shared_from_this()));
  });
}

void VXLocalyticsRoutesMainEventsHandler::registerNotifications() {
  using Self = VXLocalyticsRoutesMainEventsHandler;
  on<Self>(kNotifyViewControllerDidAppear, [](Self& self, const Notification& note) {
    static const std::pair<const char*, const char*> kTabs[] = {
        {"routes_flagged", "Viewed Flagged"},
        {"routes_completed", "Viewed Completed"},
        {"routes_created", "Viewed Created"}};
    const auto& name = userObjectOf(note);
    // Screens outside the table change nothing, and a tab once seen stays "Yes".
    for (const auto& [screen, key] : kTabs)
      if (name.isString() && name.stringValue() == screen)
        self.set(key, "Yes");
  });
  setYesOn({std::begin(kRouteSearchNotifications), std::end(kRouteSearchNotifications)},
           "Searched for a Route");
  setYesOn({kNotifyRouteCreateButtonTapped}, "Clicked Create a Route");
  on<Self>(kNotifyRouteSelectedFrom, [](Self& self, const Notification& note) {
    const auto& origin = userObjectOf(note);
    // The sign is tested before the cast, because -1 would turn into a huge unsigned number.
    auto label = origin.isNumber() && origin.intValue() >= 0
                     ? VXLocalyticsHelper::routesListTypeNameForType(
                           static_cast<std::uint64_t>(origin.intValue()))
                     : std::nullopt;
    if (label)
      self.set("Selected Route From", *label);
    else
      self.dict_.remove("Selected Route From");
  });
  observeRouteSelection("Route Used for Activity");
}

void VXLocalyticsRoutesMainEventsHandler::initializeDictionary() {
  for (const char* key : {"Viewed Flagged", "Viewed Completed", "Viewed Created",
                          "Searched for a Route", "Clicked Create a Route"})
    set(key, "No");
  set("Selected Route From", "No Route Selected");
  set("Route Used for Activity", "No");
}

void VXLocalyticsRoutesMainEventsHandler::sendLocalyticsEvent() {
  tagEvent("Routes Summary");
}

// Distances come in metres and are reported in whole kilometres, whatever the word mileage
// suggests: 5000 gives "5". Upper limits are capped: 400000 m gives "400" and 450000 m "400+", a
// gain of 2500 gives "2500" and anything above it "2500+". Of several sport types only the first
// is reported. Without a filter the earlier attributes stay.
void VXLocalyticsRoutesSearchEventsHandler::setSearchParameterAttributes(
    const std::optional<VXAnalyticsRouteFilter>& filter) {
  if (!filter)
    return;
  set("Mileage Filter - Minimum", routeNumberText("%.0f", filter->minDistance / 1000.0));
  const float maxKilometres = static_cast<float>(filter->maxDistance / 1000.0);
  set("Mileage Filter - Maximum",
      maxKilometres > 400.0f ? std::string("400+") : routeNumberText("%.0f", maxKilometres));
  set("Elevation Filter - Minimum",
      std::to_string(static_cast<std::int32_t>(filter->minElevationGain)));
  set("Elevation Filter - Maximum",
      filter->maxElevationGain > 2500
          ? std::string("2500+")
          : std::to_string(static_cast<std::int32_t>(filter->maxElevationGain)));
  // English, like every analytics text.
  set("Sport Type Filter",
      filter->sportTypes.empty()
          ? std::string("All Types")
          : VXSportTypesHelper::englishStringForSportType(filter->sportTypes.front()));
}

void VXLocalyticsRoutesSearchEventsHandler::registerNotifications() {
  using Self = VXLocalyticsRoutesSearchEventsHandler;
  on<Self>(kNotifyRouteSearchParameterChanged, [](Self& self, const Notification& note) {
    const auto& source = VXAnalyticsSources::shared().routeFilter;
    self.setSearchParameterAttributes(source ? source(userObjectOf(note)) : std::nullopt);
    self.set("Performed Search", "Yes");
    self.set("Filter Used", "Yes");
    // Kept beside the attribute because the choice of a result needs to know whether a search came
    // before it.
    self.performedSearch_ = true;
  });
  on<Self>(kNotifyRoutesSearchMapDragged, [](Self& self, const Notification&) {
    self.set("Performed Search", "Yes");
    self.set("Map Used", "Yes");
    self.performedSearch_ = true;
  });
  for (const char* name : {kNotifyRoutesSearchButtonTapped, kNotifyRoutesSearchLocationSelected})
    on<Self>(name, [](Self& self, const Notification&) {
      self.set("Performed Search", "Yes");
      self.set("Search Term Used", "Yes");
      self.performedSearch_ = true;
    });
  // The result type is settled at the moment of selection: with no search so far, the result was
  // one the screen offered by itself. A search made afterwards doesn't change the text.
  on<Self>(kNotifyRouteSelectedSearchResult, [](Self& self, const Notification& note) {
    self.set("Selected Result Type",
             self.performedSearch_ ? "Search Result" : "Pre-Populated Result");
    const auto& ranking = userObjectOf(note)["ranking"];
    if (ranking.isNumber())
      self.set("Result Selected Ranking", ranking);  // stays a number
  });
  // A search counts as successful once the detail screen of a route appears.
  on<Self>(kNotifyVXViewControllerDidAppear, [](Self& self, const Notification& note) {
    const auto& name = userObjectOf(note);
    if (name.isString() && name.stringValue() == "VXRoutesDetailViewController")
      self.set("Search Successful", "Yes");
  });
  // A true value means the switch went to the map; anything else counts as the list.
  on<Self>(kNotifyRoutesSearchSwitchToListOrBack, [](Self& self, const Notification& note) {
    const auto& toMap = userObjectOf(note);
    self.set(toMap.isNumber() && toMap.boolValue() ? "Viewed Map View" : "Viewed List View", "Yes");
    self.set("Changed View", "Yes");
  });
  observeRouteSelection("Route Used for Activity");
}

void VXLocalyticsRoutesSearchEventsHandler::initializeDictionary() {
  // Starts from the stored filter, so the event describes the filter in force even if the user
  // never changes it.
  const auto& stored = VXAnalyticsSources::shared().storedRouteFilter;
  setSearchParameterAttributes(stored ? stored() : VXAnalyticsRouteFilter{});
  set("Performed Search", "No");
  set("Selected Result Type", "No Result Selected");
  set("Result Selected Ranking", "No Result Selected");
  set("Search Successful", "No");
  set("Filter Used", "No");
  set("Search Term Used", "No");
  set("Map Used", "No");
  // The view shown at the start already counts as viewed. With the list visible, list starts as
  // "Yes" and map as "No"; a later switch turns the other to "Yes" too, so both can end as "Yes".
  const bool list = platform::UserDefaults::standardUserDefaults()->boolForKey(
      kVXURoutesSearchListVisibleDefaultsKey);
  set("Viewed List View", VXLocalyticsHelper::yesNoString(list));
  set("Viewed Map View", VXLocalyticsHelper::yesNoString(!list));
  set("Changed View", "No");
  set("Route Used for Activity", "No");
}

void VXLocalyticsRoutesSearchEventsHandler::sendLocalyticsEvent() {
  tagEvent("Route Search Summary");
}

void VXLocalyticsRoutesDetailEventsHandler::registerNotifications() {
  using Self = VXLocalyticsRoutesDetailEventsHandler;
  // The rating given on this screen is kept apart from "Rating", which is the user's own rating
  // the route had when it was opened.
  on<Self>(kNotifyRouteDetailRatedRoute, [](Self& self, const Notification& note) {
    const auto& rating = userObjectOf(note)["rating"];
    if (rating.isNumber())
      self.set("Rating Given", VXLocalyticsHelper::plainText(rating));
  });
  setYesOn({kNotifyRouteDetailRateButtonClicked}, "Clicked Rate Route");
  setYesOn({kNotifyRouteDetailFlaggedRoute}, "Flagged Route");
  on<Self>(kNotifyRouteDetailOpenedForRoute, [](Self& self, const Notification& note) {
    const auto& source = VXAnalyticsSources::shared().route;
    const auto route = source ? source(userObjectOf(note)) : std::nullopt;
    // Without a route the defaults from initializeDictionary remain in the event.
    if (!route)
      return;
    const auto& buckets = bucketHelper();
    // A distance of 12345 m gives 12.345 km: the raw text is "12.3", while the bucket is chosen
    // from the unrounded value.
    const double kilometres = static_cast<double>(route->distance) / 1000.0;
    self.set("Route Type", VXSportTypesHelper::englishStringForSportType(route->sportType));
    self.set("Distance Raw", routeNumberText("%.1f", kilometres));
    self.set("Distance Bucketed (km)", buckets.distanceBucket.bucketStringForValue(kilometres));
    self.set("Elevation Gain Raw", std::to_string(route->elevationGain));
    self.set("Elevation Gain", buckets.elevationGainLossBucket.bucketStringForValue(
                                   static_cast<double>(route->elevationGain)));
    self.set("Rating", route->ownRating
                           ? VXLocalyticsHelper::plainText(platform::Value(*route->ownRating))
                           : std::string("No Rating"));
  });
  observeRouteSelection("Used Route");
}

// The zero distance and gain go through the same buckets as real values, so a summary without a
// route still uses labels known from the others.
void VXLocalyticsRoutesDetailEventsHandler::initializeDictionary() {
  const auto& buckets = bucketHelper();
  set("Rating Given", "No Rating Given");
  set("Clicked Rate Route", "No");
  set("Flagged Route", "No");
  set("Used Route", "No");
  set("Route Type", VXSportTypesHelper::englishStringForSportType(-1));
  set("Distance Raw", "0");
  set("Distance Bucketed (km)", buckets.distanceBucket.bucketStringForValue(0.0));
  set("Elevation Gain Raw", "0");
  set("Elevation Gain", buckets.elevationGainLossBucket.bucketStringForValue(0.0));
  set("Rating", "No Rating");
}

void VXLocalyticsRoutesDetailEventsHandler::sendLocalyticsEvent() {
  tagEvent("Route Summary");
}
