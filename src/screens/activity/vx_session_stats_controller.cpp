/*
 * Keeps the catalogue of live values and the layout that puts some of them at positions on the
 * Activity screen, and keeps their texts current. create loads both from property lists, hands
 * them to the two views and then subscribes to session, heart-rate, sensor and unit changes, which
 * drive the update methods. The loaded layout points at the catalogue's own objects, so a text or
 * selection flag set through the catalogue also shows at the visible position. Layout changes are
 * made in the map and saved to the file in the documents directory. A one-second timer moves the
 * clock value on while no session updates arrive.
 */
#include "src/screens/activity/vx_session_stats_controller.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/foundation/app_home.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/foundation/property_list.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/elevation/vx_elevation_module.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/screens/activity/vx_available_session_stats_view.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_speed_module.h"

namespace {

// A layout key of decimal digits as a position; nullopt for anything else.
std::optional<std::int64_t> statsPositionForKey(std::string_view key) {
  // Nine digits at most keep the largest key, 999999999, well inside the range of the result.
  if (key.empty() || key.size() > 9)
    return std::nullopt;
  // from_chars alone would accept a minus sign; this test keeps negative positions out of the
  // layout.
  for (char c : key)
    if (c < '0' || c > '9')
      return std::nullopt;
  // Leading zeros are allowed, so "3" and "03" both give position 3.
  std::int64_t position = 0;
  auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), position);
  if (error != std::errc() || end != key.data() + key.size())
    return std::nullopt;
  return position;
}

// A value without a formatter gets no text at all, not a raw number.
std::optional<std::string> statsFormatted(VXSessionStat& stat, const platform::Value& number) {
  return stat.formatter ? stat.formatter->stringForObjectValue(number) : std::nullopt;
}

// With withUnit false the stat's unit is left as it was, not cleared. The unit is asked for with
// the number because it may depend on it.
void statsFill(VXSessionStat& stat, const platform::Value& number, bool withUnit) {
  stat.value = statsFormatted(stat, number);
  if (withUnit)
    stat.unit = stat.formatter ? stat.formatter->unit(number) : std::nullopt;
}

}  // namespace

// The order matters: the maps are loaded before the views are set up with them, and the texts are
// filled before notifications can arrive. Either view may be null.
std::shared_ptr<VXSessionStatsController> VXSessionStatsController::create(
    std::weak_ptr<VXSessionStatsHost> parent,
    const std::shared_ptr<VXVisibleSessionStatsView>& visibleView,
    const std::shared_ptr<VXAvailableSessionStatsView>& availableView) {
  // registerNotifications needs a weak pointer to the controller, so the object must already be
  // owned by a shared_ptr. That is why registration happens here and not in the constructor.
  auto controller = std::make_shared<VXSessionStatsController>();
  controller->parent_ = std::move(parent);
  controller->loadSessionStats();
  controller->visibleSessionStatView_ = visibleView;
  if (visibleView) {
    visibleView->setStatController(controller);
    visibleView->setupWithValues(controller->visibleSessionStats_);
  }
  controller->availableSessionStatView_ = availableView;
  if (availableView) {
    availableView->setStatController(controller);
    availableView->setupWithAvailableSessionStats(controller->availableSessionStats_);
  }
  controller->updateSessionStats();
  controller->registerNotifications();
  return controller;
}

VXSessionStatsController::VXSessionStatsController() {
  platform::DateFormatter formatter;
  formatter.setDateStyle(platform::DateFormatter::Style::None);
  formatter.setTimeStyle(platform::DateFormatter::Style::Short);
  // Blank symbols keep AM and PM out of the clock text where the locale uses a 12-hour clock.
  formatter.setAMSymbol("");
  formatter.setPMSymbol("");
  dateFormatter_ = formatter;
}

// Ends the observers first and then the repeating timer, which would otherwise stay scheduled on
// the main run loop.
VXSessionStatsController::~VXSessionStatsController() {
  observers_.clear();
  metricObserver_.reset();
  stopTimerForTimeUpdatesWhileInactive();
}

void VXSessionStatsController::registerNotifications() {
  // The callbacks hold the controller weakly. The tokens live in the controller, so a strong
  // reference would let it keep itself alive.
  std::weak_ptr<VXSessionStatsController> weak = sharedAs<VXSessionStatsController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(VXSessionStatsController&)> f) {
    observers_.push_back(center.addObserver(name, nullptr, [weak, f](const auto&) {
      if (auto self = weak.lock())
        f(*self);
    }));
  };
  on(kNotifySessionDurationUpdate, [](auto& self) { self.updateSessionStats(); });
  // During a pause the clock value needs its own timer; resuming stops it again, as the duration
  // updates then refresh the clock.
  on(kNotifySessionDidPause, [](auto& self) {
    self.updateSessionStats();
    self.startTimerForTimeUpdatesWhileInactive();
  });
  on(kNotifySessionDidResume, [](auto& self) {
    self.updateSessionStats();
    self.stopTimerForTimeUpdatesWhileInactive();
  });
  on(kNotifyHeartrateNewData, [](auto& self) { self.updateHeartrateStats(); });
  // A sensor's status can change without new heart-rate data, so this refreshes the heart-rate
  // text too.
  on(kNotifySensorStatusChangedForSensor, [](auto& self) { self.updateHeartrateStats(); });
  if (auto store = VXSettings::settings())
    metricObserver_ = store->addObserverForSetting(settings::isMetric,
                                                   std::function<void(bool)>([weak](bool metric) {
                                                     if (auto self = weak.lock())
                                                       self->metricSettingChanged(metric);
                                                   }));
}

void VXSessionStatsController::loadSessionStats() {
  const std::string documents = platform::documentsDirectory();
  const std::string workingPath =
      (std::filesystem::path(documents) / kVisibleSessionStatsPlist).string();
  // Set even if reading fails below, because saveSessionStats writes to this path and does nothing
  // without it.
  visibleSessionStatsPlistPath_ = workingPath;
  auto bundle = platform::Bundle::mainBundle();
  std::error_code ec;
  // The bundled layout is copied only when the user has no file yet, so a saved layout is never
  // replaced by the default.
  if (!std::filesystem::exists(workingPath, ec)) {
    auto defaultPath = bundle ? bundle->pathForResource(kVisibleSessionStatsPlist, "")
                              : std::optional<std::string>();
    if (defaultPath) {
      std::filesystem::create_directories(documents, ec);
      std::filesystem::copy_file(*defaultPath, workingPath, ec);
      if (ec)
        VXActivityLogError("live values: the default layout could not be copied");
    }
  }
  // Stays null when the file cannot be read; the controller then starts with no visible values but
  // still has its catalogue.
  platform::Value layout;
  if (auto read = platform::PropertyListSerialization::propertyListWithContentsOfFile(workingPath))
    layout = (*read)["visibleSessionStats"];
  else
    VXActivityLogError("live values: the layout file could not be read");
  platform::Value catalogue;
  // The catalogue is read straight from the bundle and not copied to the documents directory, so
  // only the layout belongs to the user.
  auto cataloguePath = bundle ? bundle->pathForResource(kAvailableSessionStatsPlist, "")
                              : std::optional<std::string>();
  if (cataloguePath) {
    if (auto read =
            platform::PropertyListSerialization::propertyListWithContentsOfFile(*cataloguePath))
      catalogue = (*read)["availableSessionStats"];
  }
  if (!catalogue.isArray())
    VXActivityLogError("live values: the catalogue could not be read");

  availableSessionStats_.clear();
  visibleSessionStats_.clear();
  // Counts accepted entries only. If the second of three entries is skipped, the others get
  // indexes 0 and 1, with no gap.
  std::int64_t i = 0;
  for (const auto& entry : catalogue.asArray()) {
    const auto& name = entry["name"];
    if (!name.isString() || !entry["properties"].isDictionary()) {
      VXActivityLogError("live values: a catalogue entry without name or properties is skipped");
      continue;
    }
    auto stat = VXSessionStat::createWithName(name.stringValue(), entry["properties"]);
    // The index equals the map key; updateSelectedSessionIndex passes it to the view of available
    // values.
    stat->index = i;
    availableSessionStats_[i++] = stat;
  }
  // Must come last, since the layout holds only names, which are resolved against the finished
  // catalogue.
  visibleSessionStats_ = positionsFromLayout(layout, availableSessionStats_);
}

// Turns position keys and value names into a map of catalogue objects. A layout of "0": "duration"
// and "3": "pace" gives entries 0 and 3, while 1 and 2 stay absent. A bad entry is logged and
// skipped without losing the rest.
VXSessionStatMap VXSessionStatsController::positionsFromLayout(const platform::Value& layout,
                                                               const VXSessionStatMap& catalogue) {
  VXSessionStatMap positions;
  if (!layout.isNull() && !layout.isDictionary())
    VXActivityLogError("live values: the layout is not a dictionary");
  // Every position the saver wrote, also after a gap it left for an empty position.
  for (const auto& [key, name] : layout.asDictionary()) {
    auto position = statsPositionForKey(key);
    if (!position) {
      VXActivityLogError("live values: a layout key is no position");
      continue;
    }
    // A name that is not a string leaves this null and is reported like an unknown name.
    VXSessionStatPtr found;
    if (name.isString())
      for (const auto& [index, stat] : catalogue)
        if (stat->name() == name.asString()) {
          found = stat;
          break;
        }
    if (!found) {
      VXActivityLogError("live values: position " + key + " names no value of the catalogue");
      continue;
    }
    // If two keys give the same position, such as "3" and "03", the one visited later wins.
    positions[*position] = found;
  }
  return positions;
}

// Writes the whole layout anew after each change, in the shape loadSessionStats reads: position
// texts to value names under "visibleSessionStats".
void VXSessionStatsController::saveSessionStats() {
  if (!visibleSessionStatsPlistPath_)
    return;
  // Starts as a dictionary, so a layout without values is still saved as an empty dictionary and
  // not as null. Positions holding a null stat are left out and come back as gaps.
  platform::Value positions = platform::Dictionary{};
  for (const auto& [position, stat] : visibleSessionStats_)
    if (stat)
      positions.set(std::to_string(position), platform::Value(stat->name()));
  platform::Value file = platform::Dictionary{};
  file.set("visibleSessionStats", std::move(positions));
  if (!platform::PropertyListSerialization::writePropertyListToFile(file,
                                                                    *visibleSessionStatsPlistPath_))
    VXActivityLogError("live values: the layout could not be saved");
}

// Recomputes the texts of the whole catalogue, not just the visible values, so a value picked
// later already has a current text. Without a session or a module the numbers fall back to 0.
// "heartrate" is not handled here; updateHeartrateStats fills it.
void VXSessionStatsController::updateSessionStats() {
  auto sessionModule = VXSessionModule::sharedModule();
  auto session = sessionModule ? sessionModule->currentSession() : nullptr;
  auto speedModule = VXSpeedModule::sharedModule();
  auto elevationModule = VXElevationModule::sharedModule();
  std::shared_ptr<VXDatabaseSpeedInfo> speedInfo;
  std::shared_ptr<VXDatabaseLocationInfo> locationInfo;
  std::shared_ptr<VXDatabaseHeartRateInfo> heartRateInfo;
  // Each of these records may be missing even when there is a session, so each is tested again
  // where it is used.
  if (session) {
    speedInfo = session->speedInfo();
    locationInfo = session->locationInfo();
    heartRateInfo = session->heartRateInfo();
  }
  for (const auto& [index, stat] : availableSessionStats_) {
    auto& s = *stat;
    const auto& name = s.name();
    if (name == "duration") {
      // Cut to whole seconds, not rounded: a duration of 61999 gives 61.
      const std::int32_t seconds = session ? session->duration() / 1000 : 0;
      s.value = statsFormatted(s, platform::Value(seconds));
      s.shortValue = s.shortFormatter
                         ? s.shortFormatter->stringForObjectValue(platform::Value(seconds))
                         : std::nullopt;
    } else if (name == "distance") {
      // The catalogue chooses the formatter class, so the cast is checked. The option has to be
      // set before the number is formatted in the next step.
      if (auto distance = std::dynamic_pointer_cast<VXDistanceFormatter>(s.formatter))
        distance->setShowInLargeUnitOnly(true);
      statsFill(s, platform::Value(session ? session->distance() : 0.0f), true);
    } else if (name == "speed") {
      statsFill(s, platform::Value(speedModule ? speedModule->currentSpeed() : 0.0f), true);
    } else if (name == "speedAvg") {
      statsFill(s, platform::Value(speedInfo ? speedInfo->avgSpeed() : 0.0f), true);
    } else if (name == "maxSpeed") {
      statsFill(s, platform::Value(speedInfo ? speedInfo->maxSpeed() : 0.0f), true);
    } else if (name == "calories") {
      // Calories and average heart rate are filled without a unit.
      statsFill(s, platform::Value(session ? session->calories() : std::int32_t{0}), false);
    } else if (name == "elevationUp") {
      statsFill(s, platform::Value(locationInfo ? locationInfo->elevationGain() : 0.0f), true);
    } else if (name == "elevationDown") {
      statsFill(s, platform::Value(locationInfo ? locationInfo->elevationLoss() : 0.0f), true);
    } else if (name == "altitude") {
      statsFill(s, platform::Value(elevationModule ? elevationModule->currentElevation() : 0.0f),
                true);
    } else if (name == "pace") {
      statsFill(s, platform::Value(speedModule ? speedModule->currentPace() : 0.0f), true);
    } else if (name == "paceAvg") {
      statsFill(s, platform::Value(speedInfo ? speedInfo->avgPace() : 0.0f), true);
    } else if (name == "heartrateAvg") {
      statsFill(s, platform::Value(heartRateInfo ? heartRateInfo->avgHeartRate() : 0.0f), false);
    } else if (name == "time") {
      s.value = currentTimeText();
    }
  }
  // Only after the loop, so that the view and the listeners see all values from the same pass.
  if (auto view = visibleSessionStatView_.lock())
    view->updateSessionStats();
  notifications::postNotificationName(kNotifyMainViewSessionStatsUpdated,
                                      valuesDictionary(visibleSessionStats_));
}

// Kept apart from updateSessionStats because heart-rate data arrives with its own notifications,
// also outside a session's duration updates. Without a heart-rate module the value is formatted
// from 0.
void VXSessionStatsController::updateHeartrateStats() {
  auto heartRate = VXHeartRateModule::sharedModule();
  const std::int32_t bpm = heartRate ? heartRate->currentHeartrate() : 0;
  for (const auto& [index, stat] : availableSessionStats_)
    if (stat->name() == "heartrate")
      stat->value = statsFormatted(*stat, platform::Value(bpm));
  if (auto view = visibleSessionStatView_.lock())
    view->updateSessionStats();
}

// Switches the existing formatters in place, so the stats and the views' references to them stay
// valid. Only distance, speed, pace and elevation depend on the unit system here.
void VXSessionStatsController::metricSettingChanged(bool isMetric) {
  for (const auto& [index, stat] : availableSessionStats_) {
    // Null when the stat has no formatter or one of another kind. The casts below then give null
    // as well, so base is not used.
    auto* base = dynamic_cast<VXNumberFormatterBase*>(stat->formatter.get());
    if (dynamic_cast<VXDistanceFormatter*>(base) || dynamic_cast<VXSpeedFormatter*>(base) ||
        dynamic_cast<VXPaceFormatter*>(base) || dynamic_cast<VXElevationFormatter*>(base))
      base->setMetric(isMetric);
  }
  // The texts still carry the old unit until they are formatted again.
  updateSessionStats();
}

// Listeners receive the stat object itself under its position as text, with "0" for the main
// value. Empty positions are left out.
platform::Value VXSessionStatsController::valuesDictionary(const VXSessionStatMap& visible) {
  platform::Value out = platform::Dictionary{};
  for (const auto& [position, stat] : visible)
    if (stat)
      out.set(std::to_string(position), platform::Value(stat));
  return out;
}

// Swaps the main value, at position 0, with the one at the given position: with duration at 0 and
// pace at 2, pace becomes main and duration moves to 2. A position without a value gets a null
// entry through operator[], so the code that walks this map has to test for null.
void VXSessionStatsController::mainValueSwitchedToIndex(std::int64_t position) {
  auto main = visibleSessionStats_[0];
  auto other = visibleSessionStats_[position];
  visibleSessionStats_[position] = main;
  visibleSessionStats_[0] = other;
  saveSessionStats();
  updateSessionStats();
  if (auto view = visibleSessionStatView_.lock())
    view->updateSessionStats();
}

// settingsShown_ still holds the state before the toggle, so the selection is prepared only when
// the settings are about to open. The flag itself changes in setSettingsShown.
void VXSessionStatsController::toggleSessionStatSettings() {
  if (!settingsShown_)
    updateSelectedSessionIndex();
  if (auto parent = parent_.lock())
    parent->toggleSessionStatsSettings();
}

void VXSessionStatsController::updateSelectedSessionIndex() {
  // Runs before the early returns, so a missing view or an empty position ends with no visible
  // value selected.
  deselectSessionStats();
  auto view = visibleSessionStatView_.lock();
  if (!view)
    return;
  // find, unlike operator[], adds no empty entry when the view reports a position that holds
  // nothing.
  auto it = visibleSessionStats_.find(view->selectedSessionStatPosition());
  if (it == visibleSessionStats_.end() || !it->second)
    return;
  it->second->selected = true;
  // The picker is addressed by catalogue index, not by the position on the screen.
  if (auto picker = availableSessionStatView_.lock())
    picker->updateCollectionViewWithIndex(it->second->index);
}

// Puts the stat at the position selected in the view. The map and the selection flags change
// first, then the texts, then the view, so the view is handed a stat that is already up to date.
void VXSessionStatsController::replaceSelectedVisibleSessionStatWithSessionStat(
    const VXSessionStatPtr& stat) {
  auto view = visibleSessionStatView_.lock();
  if (!view || !stat)
    return;
  const auto position = view->selectedSessionStatPosition();
  // A negative position means nothing is selected; using it as a key would add a bogus entry to
  // the layout.
  if (position < 0)
    return;
  auto old = visibleSessionStats_[position];
  visibleSessionStats_[position] = stat;
  updateSessionStatsWithOldStat(old, stat);
  updateSessionStats();
  view->replaceSelectedVisibleSessionStatWithSessionStat(stat);
  saveSessionStats();
  // Serves both directions: it starts the timer if the clock is now visible and stops a running
  // one if the clock was just replaced.
  startTimerForTimeUpdatesWhileInactive();
}

// Same steps as the replacement above, but for a given position and a catalogue name. An unknown
// name leaves the layout, the file and the timer untouched.
void VXSessionStatsController::replaceSessionStatAtPosition(std::uint64_t position,
                                                            const std::string& name) {
  VXSessionStatPtr found;
  for (const auto& [index, stat] : availableSessionStats_)
    if (stat->name() == name) {
      found = stat;
      break;
    }
  if (!found)
    return;
  const auto key = static_cast<std::int64_t>(position);
  // Null if the position was empty, which updateSessionStatsWithOldStat accepts.
  auto old = visibleSessionStats_[key];
  visibleSessionStats_[key] = found;
  updateSessionStatsWithOldStat(old, found);
  updateSessionStats();
  if (auto view = visibleSessionStatView_.lock())
    view->replaceSessionStatAtPosition(position, found);
  saveSessionStats();
  startTimerForTimeUpdatesWhileInactive();
}

// Clears the old flag in a first pass and sets the new one in a second, so replacing "pace" with
// "pace" leaves it selected. Either argument may be null.
void VXSessionStatsController::updateSessionStatsWithOldStat(const VXSessionStatPtr& oldStat,
                                                             const VXSessionStatPtr& newStat) {
  for (const auto& [index, stat] : availableSessionStats_) {
    if (oldStat && stat->name() == oldStat->name())
      stat->selected = false;
  }
  for (const auto& [index, stat] : availableSessionStats_) {
    if (newStat && stat->name() == newStat->name())
      stat->selected = true;
  }
}

void VXSessionStatsController::deselectSessionStats() {
  for (const auto& [position, stat] : visibleSessionStats_)
    if (stat)
      stat->selected = false;
}

bool VXSessionStatsController::isSessionStatVisible(const std::string& name) const {
  for (const auto& [position, stat] : visibleSessionStats_)
    if (stat && stat->name() == name)
      return true;
  return false;
}

// The layout only settles whether the value is visible; the number returned is the view's own
// index for it. If the value stands at several positions, the lowest one decides.
std::uint64_t VXSessionStatsController::positionForSessionStat(const std::string& name) const {
  auto view = visibleSessionStatView_.lock();
  if (!view)
    return kNotVisible;
  for (const auto& [position, stat] : visibleSessionStats_)
    if (stat && stat->name() == name) {
      const auto found = view->positionIndexForSessionStat(stat);
      // A negative index has to be caught before the cast, which would turn it into a huge
      // unsigned number.
      return found < 0 ? kNotVisible : static_cast<std::uint64_t>(found);
    }
  return kNotVisible;
}

// Closing the settings also clears the selection in the view; opening them leaves it alone, since
// toggleSessionStatSettings prepares it.
void VXSessionStatsController::setSettingsShown(bool shown) {
  settingsShown_ = shown;
  if (!shown)
    if (auto view = visibleSessionStatView_.lock())
      view->deselectSessionStatValue();
}

void VXSessionStatsController::dismissFullscreen() {
  if (auto parent = parent_.lock())
    parent->dismissMapFromFullscreen();
}

std::string VXSessionStatsController::currentTimeText() const {
  return dateFormatter_->stringFromDate(platform::Date::now());
}

// Safe to call repeatedly: the old timer is always stopped first, so at most one runs. With no
// clock on the screen it only stops.
void VXSessionStatsController::startTimerForTimeUpdatesWhileInactive() {
  stopTimerForTimeUpdatesWhileInactive();
  if (!isSessionStatVisible("time"))
    return;
  // Shows the current time at once instead of after the timer's first second.
  updateTimeStat();
  std::weak_ptr<VXSessionStatsController> weak = sharedAs<VXSessionStatsController>();
  timeUpdateTimer_ = platform::RunLoop::main().scheduleTimer(1.0, true, [weak](platform::Timer&) {
    if (auto self = weak.lock())
      self->updateTimeStat();
  });
}

// Invalidating takes the timer off the run loop; dropping the pointer alone might leave it firing.
void VXSessionStatsController::stopTimerForTimeUpdatesWhileInactive() {
  if (timeUpdateTimer_ && timeUpdateTimer_->isValid())
    timeUpdateTimer_->invalidate();
  timeUpdateTimer_.reset();
}

// Refreshes just the clock, without touching the session's values. It is called by the timer and
// once when the timer is started.
void VXSessionStatsController::updateTimeStat() {
  bool any = false;
  for (const auto& [position, stat] : visibleSessionStats_)
    if (stat && stat->name() == "time") {
      stat->value = currentTimeText();
      any = true;
    }
  // The clock may have left the layout while the timer ran, for example by a swap or a
  // replacement. The timer then ends itself, and neither the view nor the listeners are told.
  if (!any) {
    stopTimerForTimeUpdatesWhileInactive();
    return;
  }
  if (auto view = visibleSessionStatView_.lock())
    view->updateSessionStats();
  notifications::postNotificationName(kNotifyMainViewSessionStatsUpdated,
                                      valuesDictionary(visibleSessionStats_));
}
