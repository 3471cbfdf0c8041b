/*
 * Follows one sport session from its start to the end of the after-session screen and reports it
 * as "Activity Summary", or as "Deleted Activity Summary" when it is thrown away. Whichever start
 * signal comes first opens the record through startTracking. Stopping the session fills in the
 * results but sends nothing; the finish of the after-session screen adds the rest and sends.
 * trackingStarted_ marks the open record, and reset closes it after each event. dict_ collects the
 * attributes along the way, so the order of the steps decides what survives.
 */
#include "src/analytics/summaries/vx_localytics_session_aware_events_handler.h"

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/property_list.h"
#include "src/analytics/buckets/vx_localytics_helper.h"
#include "src/analytics/hub/vx_localytics_events_handler.h"
#include "src/analytics/localytics/vx_localytics_tracker.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/sporttypes/vx_sport_types_helper.h"
#include "src/screens/activity/vx_activity_notifications.h"
#include "src/session/vx_session_constants.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"

namespace {

using platform::Value;

// A negative stored number turns into a very large one here, which the range check in
// fillRemainingAttributes then rejects.
std::uint64_t currentMapType() {
  return static_cast<std::uint64_t>(
      VXSettings::settings()->objectForKey("currentMapSourceType").intValue());
}

// Without a source the count is 0 at the start and at the stop, so the widget is reported as not
// viewed.
std::int64_t widgetCount() {
  const auto& source = VXAnalyticsSources::shared().widgetLiveViewCount;
  return source ? source() : 0;
}

// A training plan wins over the number: type 3 inside a plan is "Training Plan", not "Target
// Pace". An unlisted number gives no label, and the caller then leaves the attribute out.
std::optional<std::string> workoutTypeLabel(const VXAnalyticsSession& session) {
  if (!session.workoutType)
    return "Basic";
  if (session.trainingPlanWorkout)
    return "Training Plan";
  switch (*session.workoutType) {
    case -1:
      return "Not Set";
    case 0:
    case 1:
    case 2:
    case 4:
      return "Goal";
    case 3:
      return "Target Pace";
    case 100:
      return "Interval Training";
    case 200:
      return "Challenge";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<VXLocalyticsSessionAwareEventsHandler>
VXLocalyticsSessionAwareEventsHandler::create() {
  auto handler = std::make_shared<VXLocalyticsSessionAwareEventsHandler>();
  // Registration uses shared_from_this() and therefore has to wait until make_shared has returned.
  handler->registerNotifications();
  return handler;
}

void VXLocalyticsSessionAwareEventsHandler::registerNotifications() {
  // The callbacks hold the handler weakly, so observing doesn't prolong its life.
  std::weak_ptr<VXLocalyticsSessionAwareEventsHandler> weak =
      std::static_pointer_cast<VXLocalyticsSessionAwareEventsHandler>(shared_from_this());
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, void (*call)(VXLocalyticsSessionAwareEventsHandler&,
                                               const platform::Notification&)) {
    tokens_.push_back(
        center.addObserver(name, nullptr, [weak, call](const platform::Notification& note) {
          if (auto self = weak.lock())
            call(*self, note);
        }));
  };
  on(kNotifySessionDidStart, [](auto& self, const auto&) { self.sessionDidStart(); });
  on(kNotifySessionDidStop,
     [](auto& self, const auto& note) { self.sessionDidStop(note.userInfo["userObject"]); });
  on(kNotifySessionWillDelete,
     [](auto& self, const auto& note) { self.sessionWillDelete(note.userInfo["userObject"]); });
  on(kNotifySessionModuleStateChanged, [](auto& self, const auto& note) {
    self.sessionModuleStateChanged(note.userInfo["userObject"]);
  });
  on(kNotifyUserStartedSessionWithSource, [](auto& self, const auto& note) {
    self.notifiedUserStartedSessionWithSource(note.userInfo["userObject"]);
  });
  on(kNotifyMainViewSessionStatsSwitched,
     [](auto& self, const auto&) { self.dict_.set("Updated Display", "Yes"); });
  on(kNotifyMainViewSetMapFullScreen,
     [](auto& self, const auto&) { self.dict_.set("Viewed Full Map During Activity", "Yes"); });
  on(kNotifyVXMusicPlayerPowerSongDidPlay, [](auto& self, const auto&) {
    // The flag has to be set first, as setPowersongUsed reads it.
    self.powersongPlayed_ = true;
    self.setPowersongUsed();
  });
  on(kNotifyVXViewControllerFinished,
     [](auto& self, const auto& note) { self.notifiedVXViewControllerFinished(note); });
}

// The map type and widget count of the start are left alone, because startTracking writes both
// anew before they are compared again.
void VXLocalyticsSessionAwareEventsHandler::reset() {
  trackingStarted_ = false;
  powersongPlayed_ = false;
  musicWasPlaying_ = false;
  dict_ = Value::dictionary({});
}

void VXLocalyticsSessionAwareEventsHandler::startTracking() {
  // Several notifications can announce the same start. A second pass would wipe what the first has
  // gathered, such as "Activity Initiated From".
  if (trackingStarted_)
    return;
  // Must come before the flag is set, since reset clears it.
  reset();
  trackingStarted_ = true;
  // The map type and widget count are remembered to be compared later; only a difference from
  // these values is reported.
  mapTypeOnSessionStart_ = currentMapType();
  widgetViewCountOnSessionStart_ = widgetCount();
  // The lower-case "unknown" stays when no start source was ever posted, unlike "Unknown", which
  // stands for a posted source that isn't recognised.
  for (const char* key : {"Activity Initiated From", "Powersong Used", "Auto Pause Status"})
    dict_.set(key, "unknown");
  dict_.set("Updated Display", "No");
  dict_.set("Viewed Full Map During Activity", "No");
  const auto& sources = VXAnalyticsSources::shared();
  dict_.set("Heart Rate Monitor Used", VXLocalyticsHelper::yesNoString(analytics_sources::ask(
                                           sources.heartRateModuleSensorConnected)));
  dict_.set("Voice Coach Status",
            VXLocalyticsHelper::onOffString(VXSettings::settings()->get(settings::vfbEnabled)));
}

// On only if there is a session, the setting is on, and both device and sport type support it. A
// missing sport type source counts as off.
void VXLocalyticsSessionAwareEventsHandler::setAutoPauseStatus(const VXAnalyticsSession* session) {
  const auto& sources = VXAnalyticsSources::shared();
  bool on = false;
  if (session && VXSettings::settings()->get(settings::autoPauseEnabled) &&
      analytics_sources::ask(sources.autoPauseSupportedForCurrentDevice))
    on = sources.autoPauseSupportedForSportType &&
         sources.autoPauseSupportedForSportType(session->sportType);
  dict_.set("Auto Pause Status", VXLocalyticsHelper::onOffString(on));
}

// A powersong once played settles the answer until reset. Otherwise music heard at any check is
// remembered, so silence at the end still gives "No" rather than "No Music", unless
// fillCommonFixedAttributes has cleared the memory in between.
void VXLocalyticsSessionAwareEventsHandler::setPowersongUsed() {
  if (powersongPlayed_) {
    dict_.set("Powersong Used", "Yes");
    return;
  }
  if (analytics_sources::ask(VXAnalyticsSources::shared().musicIsPlaying))
    musicWasPlaying_ = true;
  dict_.set("Powersong Used", musicWasPlaying_ ? "No" : "No Music");
}

void VXLocalyticsSessionAwareEventsHandler::notifiedUserStartedSessionWithSource(
    const Value& source) {
  // The record has to be opened before the source is written; if the start came later, its reset
  // would erase the source.
  startTracking();
  const std::string text = source.isString() ? source.stringValue() : std::string();
  dict_.set("Activity Initiated From",
            text == kStartSessionSourceTypeMainView       ? "Mainscreen"
            : text == kStartSessionSourceTypeSessionSetup ? "Session Setup Screen"
            : text == kStartSessionSourceTypeThirdParty   ? "Third Party Device"
                                                          : "Unknown");
}

void VXLocalyticsSessionAwareEventsHandler::sessionDidStart() {
  startTracking();
  const auto& source = VXAnalyticsSources::shared().currentSession;
  const auto session = source ? source() : nullptr;
  // With no current session the pointer is null and auto pause is reported as off.
  setAutoPauseStatus(session.get());
}

// State 3 is treated as a start, other states are ignored. If tracking is already on,
// startTracking returns at once and just the auto pause status is refreshed.
void VXLocalyticsSessionAwareEventsHandler::sessionModuleStateChanged(const Value& state) {
  if (!state.isNumber() || state.intValue() != 3)
    return;
  sessionDidStart();
}

void VXLocalyticsSessionAwareEventsHandler::sessionDidStop(const Value& posted) {
  const auto& source = VXAnalyticsSources::shared().currentSession;
  // The current session is preferred, and the posted one serves only when there is none.
  auto session = source ? source() : nullptr;
  if (!session)
    session = analytics_sources::session(posted);
  if (!session)
    return;
  // The order matters: this call decides musicWasPlaying_, which setPowersongUsed reads during the
  // next one.
  fillCommonFixedAttributes(*session);
  fillSessionDidStopAttributes(*session);
}

// Shared by the stop and the deletion of a session, so whatever is set here ends up in both events
// unless sessionWillDelete removes it.
void VXLocalyticsSessionAwareEventsHandler::fillCommonFixedAttributes(
    const VXAnalyticsSession& session) {
  auto store = VXSettings::settings();
  dict_.set("Sport Type", VXSportTypesHelper::englishStringForSportType(session.sportType));
  if (auto label = workoutTypeLabel(session))
    dict_.set("Workout Type", *label);
  std::string music;
  // A story run takes precedence over the music settings and leaves musicWasPlaying_ as it was.
  if (!session.storyRunKey.empty()) {
    music = "Story Running";
  } else {
    // Assumed true for the two music cases below; the last branch takes it back.
    musicWasPlaying_ = true;
    if (!store->get(settings::selectedCollectionId).isNull())
      music = "Playlist/Album";
    else if (store->get(settings::nowPlayingSelected) ||
             analytics_sources::ask(VXAnalyticsSources::shared().musicHasNowPlayingItem))
      music = "Now Playing";
    else {
      // Also clears a true from an earlier check, so "Powersong Used" becomes "No Music" unless a
      // powersong was played or music is playing when setPowersongUsed next asks.
      musicWasPlaying_ = false;
      music = "No Music";
    }
  }
  dict_.set("Music & Story Running", music);
  dict_.set("Countdown Status",
            VXLocalyticsHelper::onOffString(store->get(settings::countdownOnStartEnabled)));
  std::string live = "Off";
  // The main switch comes first: while it is off, the cheering and sharing settings have no
  // effect. With it on and both of them off, the text is plain "On".
  if (store->get(settings::liveTrackingEnabled)) {
    const bool cheering = store->get(settings::liveTrackingCheeringEnabled);
    const bool sharing = store->get(settings::liveTrackingShareToSocialNetworks);
    live = cheering && sharing ? "On With Cheering and Social Sharing"
           : cheering          ? "On With Cheering Only"
           : sharing           ? "On With Social Sharing Only"
                               : "On";
  }
  dict_.set("Live Tracking Status", live);
  // The three route flags count only if the session has a route at all.
  dict_.set("Used Route", VXLocalyticsHelper::yesNoString(session.hasRoute && session.routeIsUsed));
  dict_.set("Created Route",
            VXLocalyticsHelper::yesNoString(session.hasRoute && session.routeIsOwned));
  dict_.set("Flagged Route",
            VXLocalyticsHelper::yesNoString(session.hasRoute && session.routeIsBookmarked));
}

// Pace is held in seconds per metre and speed in metres per second. A pace of 0.3 becomes 0.3 *
// 1000 / 60 = 5 min/km, and a speed of 3 becomes 3 * 3.6 = 10.8 km/h, before the bucket is chosen.
// A dehydration that isn't a number is counted as 0.
void VXLocalyticsSessionAwareEventsHandler::fillSessionDidStopAttributes(
    const VXAnalyticsSession& session) {
  const auto& buckets = VXLocalyticsEventsHandler::bucketHelper();
  VXLocalyticsSessionHelper::fillDictionaryWithBasicSessionAttributes(dict_, session);
  dict_.set("Average Pace (min/km)",
            buckets.avgPaceBucket.bucketStringForValue(session.avgPace * 1000.0 / 60.0));
  dict_.set("Average Speed (km/h)",
            buckets.avgSpeedBucket.bucketStringForValue(session.avgSpeed * 3.6));
  dict_.set("Max Speed (km/h)",
            buckets.maxSpeedBucket.bucketStringForValue(session.maxSpeed * 3.6));
  dict_.set("Elevation Gain",
            buckets.elevationGainLossBucket.bucketStringForValue(session.elevationGain));
  dict_.set("Elevation Loss",
            buckets.elevationGainLossBucket.bucketStringForValue(session.elevationLoss));
  dict_.set("Dehydration (ml)",
            buckets.dehydrationBucket.bucketStringForValue(
                session.dehydration.isNumber() ? session.dehydration.doubleValue() : 0.0));
  setPowersongUsed();
  dict_.set("Tarvo Used", VXLocalyticsHelper::yesNoString(
                              analytics_sources::ask(VXAnalyticsSources::shared().tarvoConnected)));
  // Any change of the count since the start is taken as a view, not just a rise.
  dict_.set("Widget Viewed",
            VXLocalyticsHelper::yesNoString(widgetCount() != widgetViewCountOnSessionStart_));
}

// Called when the after-session screen finishes, so these values are read then and not at the stop
// of the session.
void VXLocalyticsSessionAwareEventsHandler::fillRemainingAttributes(
    const VXAnalyticsSession& session) {
  VXLocalyticsSessionHelper::fillDictionaryWithRemainingAttributes(dict_, session);
  dict_.set("Wind", VXLocalyticsHelper::plainText(session.windSpeedInKph));
  dict_.set("Humidity", VXLocalyticsHelper::plainText(session.humidityInPercent));
  // A missing number of cheers counts as 0 and gives "No".
  const auto cheers = session.numberOfCheers.isNumber() ? session.numberOfCheers.intValue() : 0;
  dict_.set("Received Cheers", VXLocalyticsHelper::yesNoString(cheers > 0));
  dict_.set(
      "# Of Friends That Cheered",
      std::to_string(session.numberOfFriends.isNumber() ? session.numberOfFriends.intValue() : 0));
  const auto names = sessionStatNames();
  // Positions count from 0 in the data and from 1 in the event: 0 is reported as "Position 1" and
  // 3 as "Position 4". A position without a name is left out.
  for (std::int64_t position = 0; position < 4; ++position)
    if (auto it = names.find(position); it != names.end())
      dict_.set("Position " + std::to_string(position + 1), it->second);
  // Indexed by the stored map type, so the order of the texts must follow its numbers. From 6
  // upwards the attribute is left out, while the comparison with the start is still made.
  static const char* const kMapTypes[] = {"Default Map",    "Satellite",       "Hybrid",
                                          "Open Cycle Map", "Open Street Map", "Offline map"};
  const auto mapType = currentMapType();
  if (mapType < 6)
    dict_.set("Type of Map Display", kMapTypes[mapType]);
  dict_.set("Updated Map Display Type",
            VXLocalyticsHelper::yesNoString(mapType != mapTypeOnSessionStart_));
}

// Joins two property lists: the visible one in the documents directory maps a position to a
// statistic's name, and the one in the bundle maps that name to a title. If either can't be read
// or has the wrong shape, all four positions are "unknown"; a single position without a match is
// merely absent from the result.
std::map<std::int64_t, std::string> VXLocalyticsSessionAwareEventsHandler::sessionStatNames() {
  std::map<std::int64_t, std::string> unknown = {
      {0, "unknown"}, {1, "unknown"}, {2, "unknown"}, {3, "unknown"}};
  const std::string visiblePath = platform::documentsDirectory() + "/" + kVisibleSessionStatsPlist;
  auto bundle = platform::Bundle::mainBundle();
  const auto availablePath =
      bundle ? bundle->pathForResource(kAvailableSessionStatsPlist, "") : std::nullopt;
  if (!availablePath)
    return unknown;
  auto visible = platform::PropertyListSerialization::propertyListWithContentsOfFile(visiblePath);
  auto available =
      platform::PropertyListSerialization::propertyListWithContentsOfFile(*availablePath);
  if (!visible || !available)
    return unknown;
  const auto& positions = (*visible)["visibleSessionStats"];
  const auto& catalogue = (*available)["availableSessionStats"];
  if (!positions.isDictionary() || !catalogue.isArray())
    return unknown;
  std::map<std::int64_t, std::string> names;
  for (const auto& entry : catalogue.asArray()) {
    const auto& name = entry["name"];
    const auto& title = entry["properties"]["title"];
    if (!name.isString() || !title.isString())
      continue;
    // The positions are dictionary keys and thus text, so "2" is turned into 2. The loop runs on
    // after a match, because the same statistic may be shown at several positions.
    for (const auto& [position, shown] : positions.asDictionary())
      if (shown.isString() && shown.stringValue() == name.stringValue())
        names[std::atoll(position.c_str())] = title.stringValue();
  }
  return names;
}

void VXLocalyticsSessionAwareEventsHandler::notifiedVXViewControllerFinished(
    const platform::Notification& note) {
  const auto& name = note.userInfo["userObject"];
  // Other controllers post the same notification, and only the after-session screen completes the
  // summary.
  if (!name.isString() || name.stringValue() != "VXAfterSessionViewController")
    return;
  const auto session = analytics_sources::session(
      note.userInfo[kVXViewControllerAdditionalTrackingParametersKey]["session"]);
  // A manual entry ends with this screen as well, and its own handler reports it. Without an open
  // record nothing is sent here.
  if (!trackingStarted_)
    return;
  // Without a session the event still goes out, holding what was gathered up to the stop.
  if (session)
    fillRemainingAttributes(*session);
  sendLocalyticsEvent();
}

// Reset comes after the dictionary has been handed over and clears trackingStarted_, so a second
// call sends nothing.
void VXLocalyticsSessionAwareEventsHandler::sendLocalyticsEvent() {
  if (!trackingStarted_)
    return;
  VXLocalyticsTracker::trackEventWithName("Activity Summary", dict_, true);
  reset();
}

// Works from the posted session and skips the results that sessionDidStop would add. The reset at
// the end closes the record, so a later finish of the after-session screen doesn't report the
// deleted session a second time.
void VXLocalyticsSessionAwareEventsHandler::sessionWillDelete(const Value& posted) {
  if (auto session = analytics_sources::session(posted))
    fillCommonFixedAttributes(*session);
  setPowersongUsed();
  // The removal has to follow fillCommonFixedAttributes, which has just written "Live Tracking
  // Status" again.
  for (const char* key :
       {"Live Tracking Status", "Updated Display", "Viewed Full Map During Activity"})
    dict_.remove(key);
  VXLocalyticsTracker::trackEventWithName("Deleted Activity Summary", dict_, true);
  reset();
}
