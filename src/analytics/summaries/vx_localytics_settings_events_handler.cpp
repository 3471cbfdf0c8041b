/*
 * Collects what a user changes in the settings area into one dictionary of attributes and tags it
 * as a single event. The dictionary starts with neutral texts, the state on entry and a copy of
 * the stored toggles; callbacks for settings and notifications then overwrite single attributes.
 * It has to be filled before the first callback runs, because the toggle, metric order and live
 * tracking callbacks compare against those starting values to choose the next text.
 */
#include "src/analytics/summaries/vx_localytics_settings_events_handler.h"

#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/screens/settings/vx_settings_notifications.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/user/partners/vx_partner_accounts_view_controller.h"

namespace {

using Self = VXLocalyticsSettingsEventsHandler;
using platform::Notification;

// A change to one of these keys sets the same "Voice Coach Changed" attribute, so the event tells
// that voice feedback was touched but not which part of it.
constexpr const char* kVoiceKeys[] = {"vfbEnabled",
                                      "vfbVoiceId",
                                      "vfbTimeBetweenFeedback",
                                      "vfbDistanceBetweenFeedback",
                                      "vfbPlayBeepOnDistanceInterval",
                                      "vfbSayDistance",
                                      "vfbSayTime",
                                      "vfbSayPace",
                                      "vfbSaySpeed",
                                      "vfbSayKCal",
                                      "vfbSayHeartrate",
                                      "vfbSayWorkout",
                                      "vfbSayHeartrateZoneEvents",
                                      "vfbSessionSummaryEnabled",
                                      "vfbShortFeedbackEnabled",
                                      "vfbSaySystemEvents",
                                      "vfbPauseMusic"};

struct Toggle {
  const char* setting;
  const char* attribute;
};
// The row number is also the index into initialToggles_. The loops run to that array's size and
// index this table with it, so both must keep the same length.
constexpr Toggle kToggles[9] = {
    {"tarvoViewerDurationEnabled", "Tarvo Duration Toggle"},
    {"tarvoViewerDistanceEnabled", "Tarvo Distance Toggle"},
    {"tarvoViewerCurrentPaceEnabled", "Tarvo Pace Toggle"},
    {"tarvoViewerAveragePaceEnabled", "Tarvo Avg. Pace Toggle"},
    {"tarvoViewerAverageSpeedEnabled", "Tarvo Avg. Speed Toggle"},
    {"tarvoViewerHeartRateEnabled", "Tarvo Heart Rate Toggle"},
    {"tarvoViewerCaloriesEnabled", "Tarvo Calories Toggle"},
    {"tarvoViewerSessionSummaryEnabled", "Tarvo Activity Summary"},
    {"tarvoViewerDisplayAlwaysOn", "Tarvo Display Always On"},
};

// Each setting holds a zero-based position, and its label is the text reported. When two settings
// hold the same position, the later row wins.
constexpr std::pair<const char*, const char*> kMetricPositions[] = {
    {"tarvoViewerDurationIndex", "Duration"},       {"tarvoViewerDistanceIndex", "Distance"},
    {"tarvoViewerCurrentPaceIndex", "Pace"},        {"tarvoViewerAveragePaceIndex", "Avg. Pace"},
    {"tarvoViewerAverageSpeedIndex", "Avg. Speed"}, {"tarvoViewerHeartRateIndex", "Heart Rate"},
    {"tarvoViewerCaloriesIndex", "Calories"},
};

constexpr const char* kPlaces[3] = {"Tarvo Metric Set To First Place",
                                    "Tarvo Metric Set To Second Place",
                                    "Tarvo Metric Set To Third Place"};

// Settings kept by modules that link this library, read by name.
bool storedBool(std::string_view key) {
  // A missing or non-numeric value counts as off, so a key that was never stored reads as false.
  const auto value = VXSettings::settings()->objectForKey(key);
  return value.isNumber() && value.boolValue();
}

std::string connectedText(bool connected) {
  return connected ? "Is Connected" : "Is Disconnected";
}

}  // namespace

// Puts each label at its stored position. With Duration at 0, Distance at 2, Pace at 1 and the
// rest at 3 or above, the result is Duration, Pace, Distance. A setting without a number counts as
// 0; with nothing stored, all seven labels land on place 0 in turn, the other two stay empty and
// the result is nullopt.
std::optional<std::array<std::string, 3>> VXLocalyticsSettingsEventsHandler::topThreeMetrics() {
  std::array<std::string, 3> places;
  for (const auto& [setting, label] : kMetricPositions) {
    const auto value = VXSettings::settings()->objectForKey(setting);
    const auto position = static_cast<std::int32_t>(value.isNumber() ? value.intValue() : 0);
    // Drops the metrics beyond third place and keeps a negative or large position from writing
    // outside the array.
    if (position >= 0 && position <= 2)
      places[position] = label;
  }
  for (const auto& place : places)
    if (place.empty())
      return std::nullopt;
  return places;
}

void VXLocalyticsSettingsEventsHandler::registerNotifications() {
  for (const char* key : kVoiceKeys)
    onSetting(key, [](auto& self) { self.set("Voice Coach Changed", "Yes"); });
  onSetting("isMetric", [](auto& self) { self.set("Units Changed", "Yes"); });
  onSetting("autoPauseEnabled", [](auto& self) { self.set("Auto Pause Changed", "Yes"); });
  // Cheering and social sharing report through one attribute. Each passes its own text first and
  // the other's second, so that liveTrackingChanged can tell a repeat from a change of both.
  onSetting("liveTrackingCheeringEnabled", [](auto& self) {
    static_cast<Self&>(self).liveTrackingChanged("Cheering Changed", "Social Sharing Changed");
  });
  onSetting("liveTrackingShareToSocialNetworks", [](auto& self) {
    static_cast<Self&>(self).liveTrackingChanged("Social Sharing Changed", "Cheering Changed");
  });
  onSetting("showShareViewAutomatically", [](auto& self) {
    self.set("Social Sharing Screen Changed",
             VXSettings::settings()->get(settings::showShareViewAutomatically)
                 ? "Sharing Screen Activated"
                 : "Sharing Screen Deactivated");
  });
  // Only switching off is reported from the setting; "Changed To Connected" comes from the
  // smartwatch notification below.
  onSetting("pebbleSupportEnabled", [](auto& self) {
    if (!storedBool("pebbleSupportEnabled"))
      self.set("Smartwatch Pebble", "Changed To Disconnected");
  });
  onSetting("wahooDisplayEnabled", [](auto& self) {
    if (!storedBool("wahooDisplayEnabled"))
      self.set("Smartwatch Casio", "Changed To Disconnected");
  });
  onSetting("shouldUpdateHealthKit", [](auto& self) {
    self.set("Uses Healthkit", VXLocalyticsHelper::yesNoString(
                                   VXSettings::settings()->get(settings::shouldUpdateHealthKit)));
  });

  on<Self>(kNotifySettingsTarvoViewModeConnectionToggleChanged,
           [](Self& self, const Notification& note) {
             if (userObjectOf(note).isString())
               self.set("Tarvo Connection Toggle", userObjectOf(note));
           });
  on<Self>(kNotifySettingsTarvoViewModeTogglesChanged,
           [](Self& self, const Notification&) { self.tarvoViewerToggleSettingsChanged(); });
  on<Self>(kNotifySettingsTarvoViewModeOrderChanged,
           [](Self& self, const Notification&) { self.tarvoViewerOrderMetricChanged(); });
  on<Self>(kNotifySettingsHeartRateMonitorConnected, [](Self& self, const Notification& note) {
    const auto& type = userObjectOf(note);
    // A payload without a number becomes -1, which, like 0 or 4, ends as "Unknown Heart Rate
    // Monitor".
    const auto kind = type.isNumber() ? type.intValue() : -1;
    self.set("Heart Rate Monitor Connected", kind == 1 || kind == 3
                                                 ? "Third Party Heart Rate Monitor"
                                             : kind == 2 ? "Kestravon Heart Rate Monitor"
                                                         : "Unknown Heart Rate Monitor");
  });
  on<Self>(kNotifySmartWatchConnected, [](Self& self, const Notification& note) {
    // Set before the payload is examined, so a watch that is neither 0 nor 1 still counts as a
    // change, though no attribute for a particular watch follows.
    self.set("Smartwatch Changed", "Yes");
    const auto& watch = userObjectOf(note);
    if (!watch.isNumber())
      return;
    if (watch.intValue() == 0)
      self.set("Smartwatch Pebble", "Changed To Connected");
    else if (watch.intValue() == 1)
      self.set("Smartwatch Casio", "Changed To Connected");
  });
  setYesOn({kNotifyVXPartnerAccountsVCConnectionChanged}, "Partner Account Changed");
  on<Self>(kNotifySettingsSocialAccountConnected, [](Self& self, const Notification&) {
    self.set("Social Sharing Changed", "Account Connected");
  });
  setYesOn({kNotifyInviteFriendsPickerDidInviteFriends}, "Invited Friends");
  setYesOn({kNotifySettingsLikedKestravonOnSocial}, "Liked Kestravon on Social Media");
  setYesOn({kNotifySettingsRatedApp}, "Rated App");
}

void VXLocalyticsSettingsEventsHandler::initializeDictionary() {
  const auto& sources = VXAnalyticsSources::shared();
  for (const char* key : {"Units Changed", "Voice Coach Changed", "Auto Pause Changed"})
    set(key, "No");
  set("LIVE Tracking Changed", "No Change");
  set("Heart Rate Monitor Connected", "No Monitor Connected");
  set("Smartwatch Changed", "No");
  set("Smartwatch Pebble", connectedText(analytics_sources::ask(sources.pebbleWatchConnected)));
  set("Smartwatch Casio", connectedText(analytics_sources::ask(sources.casioWatchConnected)));
  for (const char* key :
       {"Partner Account Changed", "Social Sharing Changed", "Social Sharing Screen Changed",
        "Invited Friends", "Liked Kestravon on Social Media", "Rated App"})
    set(key, "No");
  set("Tarvo Connection Toggle", "No Change");
  for (const auto& toggle : kToggles)
    set(toggle.attribute, "No Change");
  set("Tarvo Settings Changed", "No");
  set("Tarvo Changed Metrics Order", "No");
  // An incomplete order gives "Unknown" for all three places, not just for the empty one.
  const auto top = topThreeMetrics();
  for (int i = 0; i < 3; ++i)
    set(kPlaces[i], top ? (*top)[i] : std::string("Unknown"));
  set("Uses Healthkit", VXLocalyticsHelper::yesNoString(
                            VXSettings::settings()->get(settings::shouldUpdateHealthKit)));
  // The baseline for tarvoViewerToggleSettingsChanged. Taken after a switch had moved, it would
  // hide that change.
  for (size_t i = 0; i < initialToggles_.size(); ++i)
    initialToggles_[i] = storedBool(kToggles[i].setting);
}

// From "No Change", a cheering change gives "Cheering Changed"; a sharing change after it finds
// the other's text and gives "Both Changed". A second cheering change matches neither test and
// leaves the text alone, and "Both Changed" then stays until the dictionary is filled again.
void VXLocalyticsSettingsEventsHandler::liveTrackingChanged(const char* changed,
                                                            const char* other) {
  const std::string now = dict_["LIVE Tracking Changed"].stringValue();
  if (now == "No Change")
    set("LIVE Tracking Changed", changed);
  else if (now == other)
    set("LIVE Tracking Changed", "Both Changed");
}

void VXLocalyticsSettingsEventsHandler::tarvoViewerToggleSettingsChanged() {
  set("Tarvo Settings Changed", "Yes");
  // The notification's content is not used, so all nine switches are compared with the baseline.
  // One that began on and is now off becomes "Deactivated"; turned on again it returns to "No
  // Change", while "Tarvo Settings Changed" keeps its "Yes".
  for (size_t i = 0; i < initialToggles_.size(); ++i) {
    const bool now = storedBool(kToggles[i].setting);
    set(kToggles[i].attribute, now == initialToggles_[i] ? "No Change"
                               : now                     ? "Activated"
                                                         : "Deactivated");
  }
}

void VXLocalyticsSettingsEventsHandler::tarvoViewerOrderMetricChanged() {
  set("Tarvo Changed Metrics Order", "Yes");
  const auto top = topThreeMetrics();
  // A gap among the first three places replaces the names reported so far, so the event does not
  // carry an outdated order.
  if (!top) {
    for (const char* place : kPlaces)
      set(place, "Unknown");
    return;
  }
  // The dictionary holds the names from the start or from the last reorder. One differing place is
  // enough to rewrite all three.
  bool changed = false;
  for (int i = 0; i < 3; ++i)
    changed = changed || dict_[kPlaces[i]].stringValue() != (*top)[i];
  if (changed)
    for (int i = 0; i < 3; ++i)
      set(kPlaces[i], (*top)[i]);
}

void VXLocalyticsSettingsEventsHandler::sendLocalyticsEvent() {
  tagEvent("Settings Summary");
}
