/*
 * Turns the notifications of the history, session detail, manual entry, newsfeed and share screens
 * into one summary event per screen. Most handlers follow the same path: initializeDictionary
 * writes a default for the attributes, notifications overwrite them, and sendLocalyticsEvent tags
 * the result. An attribute nobody touched is therefore still reported, with its default. The
 * manual entry handler differs: it has no defaults, decides itself when to send, and then leaves
 * the hub.
 */
#include "src/analytics/summaries/vx_localytics_history_share_events_handlers.h"

#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/hub/vx_localytics_handler.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/analysis/vx_analysis_notifications.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"

namespace {

using platform::Notification;

// A null notification marks a row that holds a count rather than a Yes/No flag; it starts at "0"
// and is raised by an observer of its own.
struct DetailFlag {
  const char* attribute;
  const char* notification;
};
// Drives both the subscriptions and the defaults of the session detail summary, so a flag added
// here gets its observer and its initial "No" together.
constexpr DetailFlag kSessionDetailFlags[] = {
    {"Viewed Mood and Picture", kNotifySessionDetailViewedAdditionalInfo},
    {"Viewed View and Analyze", kNotifySessionDetailViewedGraph},
    {"Viewed Heart Rate Details", kNotifySessionDetailViewedHeartRate},
    {"Number of Pictures Added", nullptr},
    {"Viewed Picture Fullscreen", kNotifySessionDetailViewedPicture},
    {"Scrolled Picture Carousel", kNotifySessionDetailPicturesScrolled},
    {"Changed Weather Type", kNotifySessionDetailInfoChangedWeather},
    {"Changed Temperature", kNotifySessionDetailInfoChangedTemperature},
    {"Changed Mood", kNotifySessionDetailInfoChangedMood},
    {"Changed Terrain Type", kNotifySessionDetailInfoChangedTerrain},
    {"Added a Note", kNotifySessionDetailInfoAddedNote},
    {"Viewed Analyze Options", kNotifySessionDetailGraphViewedOptions},
    {"Split Base Changed To", kNotifySessionDetailGraphChangedSplitBase},
    {"Split Size Changed To", kNotifySessionDetailGraphChangedSplitSize},
    {"Resized Splits to Fullscreen", kNotifySessionDetailGraphViewedSplitsFullsize},
    {"Scrolled Through Split Table", kNotifySessionDetailGraphScolledSplits},
    {"Scrolled Through Graph", kNotifySessionDetailGraphScolledOver},
};

constexpr std::pair<const char*, const char*> kNewsfeedFlags[] = {
    {"Viewed Friends Feed", kNotifyNewsfeedViewedFriendsFeed},
    {"Viewed Near Me Feed", kNotifyNewsfeedViewedNearMeFeed},
    {"Viewed Images Feed", kNotifyNewsfeedViewedImagesFeed},
    {"Refreshed Feed", kNotifyNewsfeedRefreshPressed},
};

// Facebook and Twitter are not in this table because they have a third state, "Not Connected", and
// are read from the summary posted when the sharing view closes.
constexpr std::pair<const char*, const char*> kShareChannels[] = {
    {"Shared via WhatsApp", kNotifyVXExternalSocialMediaChannelShareViaWhatsApp},
    {"Shared via Email", kNotifyVXExternalSocialMediaChannelShareViaMail},
    {"Shared via Message", kNotifyVXExternalSocialMediaChannelShareViaMessage},
};

// Anything but a number reads as false, so an absent or odd entry never raises a flag.
bool summaryFlag(const platform::Value& summary, const char* key) {
  const auto& value = summary[key];
  return value.isNumber() && value.boolValue();
}

}  // namespace

// Stored values other than 2, 3 and 4 read as "All". The setting is read at the time of the call,
// which for the summary is the moment of sending.
std::string VXLocalyticsHistoryEventsHandler::stringForCurrentHistoryFilterType() {
  switch (VXSettings::settings()->get(settings::currentHistoryViewFilterType)) {
    case 2:
      return "Year";
    case 3:
      return "Month";
    case 4:
      return "Week";
    default:
      return "All";
  }
}

void VXLocalyticsHistoryEventsHandler::registerNotifications() {
  using Self = VXLocalyticsHistoryEventsHandler;
  onSetting("currentHistoryViewFilterType",
            [](auto& self) { self.set("Changed Time Frame", "Yes"); });
  setYesOn({kNotifyHistoryStatisticsIndexDidChange}, "Scrolled Metric Carousel");
  // Each post replaces the text: 10 followed by 25 leaves "25", not "35".
  on<Self>(kNotifyHistoryDidUpdateNumberOfShownSessions, [](Self& self, const Notification& note) {
    const auto& count = userObjectOf(note);
    if (count.isNumber())
      self.set("Activities Viewed", std::to_string(count.intValue()));
  });
  // Deletions and manual entries are counted in members and reach the dictionary only in
  // sendLocalyticsEvent, which is why initializeDictionary has no defaults for them.
  on<Self>(kNotifyHistorySessionDeleted,
           [](Self& self, const Notification&) { ++self.numberOfDeletedSessions_; });
  on<Self>(kNotifyHistoryManualSessionAdded,
           [](Self& self, const Notification&) { ++self.numberOfManualEntries_; });
}

void VXLocalyticsHistoryEventsHandler::initializeDictionary() {
  set("Changed Time Frame", "No");
  set("Scrolled Metric Carousel", "No");
  set("Activities Viewed", "0");
}

void VXLocalyticsHistoryEventsHandler::sendLocalyticsEvent() {
  set("Time Frame at Exit", stringForCurrentHistoryFilterType());
  set("Number of Entries Deleted", std::to_string(numberOfDeletedSessions_));
  set("Number of Manual Entries", std::to_string(numberOfManualEntries_));
  setTimeSpent();
  tagEvent("History Summary");
}

void VXLocalyticsSessionDetailEventsHandler::registerNotifications() {
  using Self = VXLocalyticsSessionDetailEventsHandler;
  // The count row has no notification to observe and must be skipped here.
  for (const auto& flag : kSessionDetailFlags)
    if (flag.notification)
      setYesOn({flag.notification}, flag.attribute);
  on<Self>(kNotifySessionDetailAddedPicture, [](Self& self, const Notification&) {
    const auto& count = self.dict_["Number of Pictures Added"];
    // The count lives in the dictionary as text, so it is parsed, raised and written back: "2"
    // becomes "3". A value that isn't text counts as 0, which makes the first picture "1".
    const auto previous = count.isString() ? std::atoll(count.stringValue().c_str()) : 0;
    self.set("Number of Pictures Added", std::to_string(previous + 1));
  });
}

// The first attribute starts as "Yes" because opening the session already shows that page; no
// observer here changes it.
void VXLocalyticsSessionDetailEventsHandler::initializeDictionary() {
  set("Viewed Map and Details", "Yes");
  for (const auto& flag : kSessionDetailFlags)
    set(flag.attribute, flag.notification ? "No" : "0");
}

void VXLocalyticsSessionDetailEventsHandler::sendLocalyticsEvent() {
  setTimeSpent();
  tagEvent("Activity Viewed");
}

void VXLocalyticsManualActivityEventsHandler::registerNotifications() {
  using Self = VXLocalyticsManualActivityEventsHandler;
  // The notification names the controller that finished, and only the after-session screen means
  // that the entry was saved. The session travels in the additional tracking parameters; without
  // one, the event still goes out with the outcome alone.
  on<Self>(kNotifyVXViewControllerFinished, [](Self& self, const Notification& note) {
    const auto& name = userObjectOf(note);
    if (!name.isString() || name.stringValue() != "VXAfterSessionViewController")
      return;
    if (auto session = analytics_sources::session(
            note.userInfo[kVXViewControllerAdditionalTrackingParametersKey]["session"]))
      self.fillRemainingAttributes(*session);
    // The outcome has to be set before sending, because sendLocalyticsEvent empties the
    // dictionary.
    self.fillWasSuccessful(true);
    self.sendLocalyticsEvent();
  });
  // On cancelling, the session is the user object itself, not an entry of the tracking parameters
  // as on saving.
  on<Self>(kNotifyManualActivityCreationCancelled, [](Self& self, const Notification& note) {
    if (auto session = analytics_sources::session(userObjectOf(note)))
      self.fillRemainingAttributes(*session);
    self.fillWasSuccessful(false);
    self.sendLocalyticsEvent();
  });
}

// Both helper steps run at once, as the entry is complete by now. The session-aware handler
// spreads the same two over the stop of the session and the end of the after-session screen.
void VXLocalyticsManualActivityEventsHandler::fillRemainingAttributes(
    const VXAnalyticsSession& session) {
  VXLocalyticsSessionHelper::fillDictionaryWithBasicSessionAttributes(dict_, session);
  VXLocalyticsSessionHelper::fillDictionaryWithRemainingAttributes(dict_, session);
}

void VXLocalyticsManualActivityEventsHandler::fillWasSuccessful(bool successful) {
  set("Was Successful", VXLocalyticsHelper::yesNoString(successful));
}

void VXLocalyticsManualActivityEventsHandler::sendLocalyticsEvent() {
  // Held across the removal below, which drops the hub's reference.
  const auto keep = shared_from_this();
  setTimeSpent();
  tagEvent("Manual Entry Summary", true);
  // Emptied only after tagging, so that nothing of this entry is left for a later one.
  dict_ = platform::Value::dictionary({});
  // The hub is asked by the view controller's class name, not by the name of the handler class.
  // Without a hub there is nothing to remove from.
  if (auto hub = localyticsHandler())
    hub->removeEventsHandlerForViewControllerClass("VXManualActivityViewController");
}

void VXLocalyticsNewsfeedEventsHandler::registerNotifications() {
  // The table holds the attribute first and the notification second, while setYesOn takes them the
  // other way round.
  for (const auto& [key, name] : kNewsfeedFlags)
    setYesOn({name}, key);
}

void VXLocalyticsNewsfeedEventsHandler::initializeDictionary() {
  for (const auto& [key, name] : kNewsfeedFlags)
    set(key, "No");
}

void VXLocalyticsNewsfeedEventsHandler::sendLocalyticsEvent() {
  tagEvent("Newsfeed Summary", true);
}

void VXLocalyticsShareEventsHandler::registerNotifications() {
  using Self = VXLocalyticsShareEventsHandler;
  // Each entry is checked on its own, so a partly filled summary updates what it holds and leaves
  // the other defaults in place.
  on<Self>(kNotifySharingViewClosedWithSummary, [](Self& self, const Notification& note) {
    const auto& summary = userObjectOf(note);
    if (!summary.isDictionary())
      return;
    if (summary["contentType"].isString())
      self.set("Content Type", summary["contentType"]);
    if (summary["sportType"].isNumber())
      self.set("Sport Type",
               VXSportTypesHelper::englishStringForSportType(summary["sportType"].intValue()));
    // English, like every analytics text.
    if (summary["feeling"].isNumber())
      if (auto mood = VXLocalyticsHelper::feelingNameForIndex(summary["feeling"].intValue());
          mood && !mood->empty())
        self.set("Mood", *mood);
    // Three outcomes per network: not connected keeps "Not Connected", connected and enabled gives
    // "Yes", connected but switched off gives "No".
    if (summaryFlag(summary, "facebookConnected"))
      self.set("Shared via Facebook",
               VXLocalyticsHelper::yesNoString(summaryFlag(summary, "facebookEnabled")));
    if (summaryFlag(summary, "twitterConnected"))
      self.set("Shared via Twitter",
               VXLocalyticsHelper::yesNoString(summaryFlag(summary, "twitterEnabled")));
    // Without a "canceled" flag the share counts as completed.
    self.set("Completed Share", summaryFlag(summary, "canceled") ? "No" : "Yes");
  });
  for (const auto& [key, name] : kShareChannels)
    setYesOn({name}, key);
  on<Self>(kNotifyShareFacebookLikeButtonClicked,
           [](Self& self, const Notification&) { self.set("Like Button", "Clicked"); });
}

// The like button tells "Not Shown" from "Not Clicked", so a missing click isn't mistaken for a
// refusal where the control wasn't allowed. A click later replaces either with "Clicked".
void VXLocalyticsShareEventsHandler::initializeDictionary() {
  set("Content Type", "Other");
  set("Sport Type", "Not Set");
  set("Mood", "Not Set");
  set("Shared via Facebook", "Not Connected");
  set("Shared via Twitter", "Not Connected");
  for (const auto& [key, name] : kShareChannels)
    set(key, "No");
  set("Completed Share", "No");
  set("Like Button", analytics_sources::ask(VXAnalyticsSources::shared().facebookLikeControlAllowed)
                         ? "Not Clicked"
                         : "Not Shown");
}

void VXLocalyticsShareEventsHandler::sendLocalyticsEvent() {
  tagEvent("Share Summary");
}
