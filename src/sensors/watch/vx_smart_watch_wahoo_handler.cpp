/*
 * Keeps a Casio display in step with the running session and turns its button releases into
 * notifications or a backlight change. startListening has to run on an instance owned by a
 * shared_ptr: it builds the formatters, then registers for sensor status, session duration and
 * unit changes. Status changes attach this handler to the display's connection as delegate or
 * detach it. Duration updates read the session, format its values through textForKey and write
 * them to the connection; a reset writes the same elements with zeros.
 */
#include "src/sensors/watch/vx_smart_watch_wahoo_handler.h"

#include "platform/foundation/bundle.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/sensors/kit/vx_wahoo_sensor_listener.h"
#include "src/sensors/module/vx_sensor_module.h"
#include "src/sensors/watch/vx_smart_watch_settings.h"
#include "src/session/vx_session_constants.h"

namespace {

// The value keys the display's pages may recommend, besides "duration".
constexpr const char* kWatchPageKeys[] = {"distance", "avgPace", "calories", "elevationGain",
                                          "durationLarge"};

// "duration" is not in the list because both senders write it unconditionally; accepting it here
// would send it twice when a page recommends it.
bool isWatchPageKey(const std::string& key) {
  for (const char* known : kWatchPageKeys)
    if (key == known)
      return true;
  return false;
}

std::string formattedOrEmpty(VXNumberFormatterBase& formatter, const platform::Value& value) {
  return formatter.stringForObjectValue(value).value_or(std::string());
}

}  // namespace

std::shared_ptr<VXSmartWatchWahooHandler> VXSmartWatchWahooHandler::create() {
  return std::shared_ptr<VXSmartWatchWahooHandler>(new VXSmartWatchWahooHandler());
}

VXSmartWatchWahooHandler::VXSmartWatchWahooHandler() = default;

VXSmartWatchWahooHandler::~VXSmartWatchWahooHandler() {
  if (auto store = VXSettings::settings())
    store->removeObserverWithTarget(this);
}

// Builds all the formatters together, which is why the methods that write to the display test only
// durationFormatter_ before using any of them. They have to exist before registerNotifications,
// whose callbacks lead to their use.
void VXSmartWatchWahooHandler::startListening() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  durationFormatter_ = std::make_unique<VXDurationFormatter>(1, metric);
  paceFormatter_ = std::make_unique<VXPaceFormatter>(0, metric);
  distanceFormatter_ = std::make_unique<VXDistanceFormatter>(2, metric);
  distanceFormatter_->setShowInLargeUnitOnly(true);
  caloriesFormatter_ = std::make_unique<VXCaloriesFormatter>(1, metric);
  elevationFormatter_ = std::make_unique<VXElevationFormatter>(1, metric);
  casioWatchConnected_ = false;
  auto module = VXSensorModule::sharedModule();
  if (module && module->wahooListener() && module->wahooListener()->connector()) {
    const auto name = VXSettings::settings()->get(settings::casioAppName).value_or(std::string());
    module->wahooListener()->connector()->settings().setApplicationName(
        name, VXWahooSensorListener::wfSensorTypeForESensorType(VXSensorTypeWatchDisplay),
        platform::kDisplaySubTypeCasio);
  }
  registerNotifications();
}

// The callbacks hold a weak pointer, so the center does not keep the handler alive and a
// notification arriving after its end does nothing.
void VXSmartWatchWahooHandler::registerNotifications() {
  auto self = std::static_pointer_cast<VXSmartWatchWahooHandler>(shared_from_this());
  std::weak_ptr<VXSmartWatchWahooHandler> weak = self;
  auto& center = platform::NotificationCenter::defaultCenter();
  statusToken_ = center.addObserver(
      kNotifySensorStatusChangedForSensor, nullptr, [weak](const platform::Notification& n) {
        if (auto strong = weak.lock())
          strong->notifySensorStatusChangedForSensor(
              notifications::userObject(n).asObjectOf<VXSensor>());
      });
  durationToken_ = center.addObserver(kNotifySessionDurationUpdate, nullptr,
                                      [weak](const platform::Notification&) {
                                        if (auto strong = weak.lock())
                                          strong->notifySessionDurationUpdate();
                                      });
  VXSettings::settings()->addObserverForSetting(settings::isMetric, self,
                                                &VXSmartWatchWahooHandler::metricSettingChanged);
}

void VXSmartWatchWahooHandler::notifySensorStatusChangedForSensor(
    const std::shared_ptr<VXSensor>& sensor) {
  // Other kinds of sensor report through the same notification and are dropped here.
  if (!sensor || sensor->sensorType() != VXSensorTypeWatchDisplay)
    return;
  switch (sensor->sensorStatus()) {
    case VXSensorStatusListening:
      takeDisplayConnection(sensor);
      casioWatchConnected_ = false;
      break;
    case VXSensorStatusConnected:
      // The status is read when the notification arrives, so the listening step may have gone
      // by: a connected display's connection is taken here as well.
      takeDisplayConnection(sensor);
      notifications::postNotificationName(kNotifySmartWatchConnected,
                                          platform::Value(std::uint64_t{1}));
      casioWatchConnected_ = true;
      break;
    case VXSensorStatusNotConnected:
      // Only the delegate is cleared; displayConnection_ keeps the object. The missing delegate is
      // what lets takeDisplayConnection attach again if the same connection comes back.
      if (displayConnection_)
        displayConnection_->setDisplayDelegate({});
      casioWatchConnected_ = false;
      break;
    default:
      break;
  }
}

void VXSmartWatchWahooHandler::takeDisplayConnection(const std::shared_ptr<VXSensor>& sensor) {
  auto module = VXSensorModule::sharedModule();
  auto listener = module ? module->wahooListener() : nullptr;
  // The cast gives null for a connection that is not a display; the one taken before then stays in
  // place.
  auto connection = listener ? std::dynamic_pointer_cast<platform::WatchDisplayConnection>(
                                   listener->wahooSensorConnectionForSensor(sensor))
                             : nullptr;
  // The same connection counts as taken only while it has a delegate. Listening attaches,
  // connected then finds both conditions true and returns, not connected clears the delegate, and
  // the next listening attaches again.
  if (!connection || (connection == displayConnection_ && connection->displayDelegate()))
    return;
  displayConnection_ = connection;
  displayConnection_->setDisplayDelegate(
      std::static_pointer_cast<VXSmartWatchWahooHandler>(shared_from_this()));
}

// With zero set the session is left out, so distance, calories and elevation gain fall to 0 just
// as they do when no session runs. Duration and pace come from durationSeconds_ and avgPace_,
// which notifySessionDurationUpdate must fill first; the other values are read from the session on
// each call.
std::optional<std::string> VXSmartWatchWahooHandler::textForKey(const std::string& key,
                                                                bool zero) {
  auto session = zero ? nullptr : currentSession();
  if (key == "duration" || key == "durationLarge")
    return formattedOrEmpty(*durationFormatter_, platform::Value(zero ? 0.0f : durationSeconds_));
  if (key == "distance")
    return formattedOrEmpty(*distanceFormatter_,
                            platform::Value(session ? session->distance() : 0.0f));
  if (key == "avgPace")
    return formattedOrEmpty(*paceFormatter_, platform::Value(zero ? 0.0f : avgPace_));
  if (key == "calories")
    return formattedOrEmpty(*caloriesFormatter_,
                            platform::Value(session ? session->calories() : 0));
  if (key == "elevationGain") {
    auto info = session ? session->locationInfo() : nullptr;
    return formattedOrEmpty(*elevationFormatter_,
                            platform::Value(info ? info->elevationGain() : 0.0f));
  }
  return std::nullopt;
}

void VXSmartWatchWahooHandler::notifySessionDurationUpdate() {
  if (!displayConnection_ || !durationFormatter_)
    return;
  // The local copy makes sure endUpdates reaches the object that got beginUpdates, even if
  // displayConnection_ is replaced meanwhile. An early return between the two calls would leave
  // the update open.
  auto connection = displayConnection_;
  connection->beginUpdates();
  auto session = currentSession();
  // The session's duration is divided down to the seconds the formatter gets: 65000 becomes 65.
  durationSeconds_ = session ? static_cast<float>(session->duration() / 1000) : 0.0f;
  auto speed = session ? session->speedInfo() : nullptr;
  avgPace_ = speed ? speed->avgPace() : 0.0f;
  // The result can be dereferenced unchecked because textForKey returns a text for "duration" in
  // every case.
  connection->setValue(*textForKey("duration", false), elementKeyForValueKey("duration"));
  for (const auto& key : connection->recommendedPageKeys())
    if (isWatchPageKey(key))
      if (auto text = textForKey(key, false))
        connection->setValue(*text, elementKeyForValueKey(key));
  connection->endUpdates();
}

// Passing zero to textForKey brings the display to 0 even if a session is still current and the
// stored duration and pace are those of the last update.
void VXSmartWatchWahooHandler::sessionDidReset(const platform::Notification& notification) {
  VXSessionAwareObject::sessionDidReset(notification);
  if (!displayConnection_ || !durationFormatter_)
    return;
  auto connection = displayConnection_;
  connection->setValue(*textForKey("duration", true), elementKeyForValueKey("duration"));
  for (const auto& key : connection->recommendedPageKeys())
    if (isWatchPageKey(key))
      if (auto text = textForKey(key, true))
        connection->setValue(*text, elementKeyForValueKey(key));
}

// Changes the unit inside the existing formatters; the display shows it with the next duration
// update or reset. The duration and calories formatters keep the flag they got in startListening.
void VXSmartWatchWahooHandler::metricSettingChanged(bool isMetric) {
  if (distanceFormatter_)
    distanceFormatter_->setMetric(isMetric);
  if (paceFormatter_)
    paceFormatter_->setMetric(isMetric);
  if (elevationFormatter_)
    elevationFormatter_->setMetric(isMetric);
}

// A configuration loaded once is returned from then on. A missing or unreadable resource is not
// remembered, so the next request tries again.
std::shared_ptr<platform::DisplayConfiguration> VXSmartWatchWahooHandler::displayConfiguration() {
  if (displayConfiguration_ || !displayConnection_ ||
      displayConnection_->sensorSubType() != platform::kDisplaySubTypeCasio)
    return displayConfiguration_;
  auto bundle = platform::Bundle::mainBundle();
  auto path = bundle ? bundle->pathForResource(kConfigurationResource, "json") : std::nullopt;
  if (!path)
    return nullptr;
  if (auto loaded = platform::DisplayConfiguration::loadFromFile(*path))
    displayConfiguration_ = *loaded;
  return displayConfiguration_;
}

// Maps a value key to its text element: "avgPace" becomes "avgPace.ValueString".
std::string VXSmartWatchWahooHandler::elementKeyForValueKey(const std::string& valueKey) {
  return valueKey + ".ValueString";
}

std::shared_ptr<platform::DisplayConfiguration>
VXSmartWatchWahooHandler::displayConnectionConfigurationRequested(
    platform::WatchDisplayConnection&) {
  return displayConfiguration();
}

// The handler goes along as the notification's object. Start and pause share one event, which
// leaves the choice between them to the observer; button numbers not listed are ignored.
void VXSmartWatchWahooHandler::displayConnectionButtonReleased(platform::WatchDisplayConnection&,
                                                               int button) {
  auto self = shared_from_this();
  switch (button) {
    case kButtonStop:
      notifications::postNotificationName(kNotifySmartWatchControlEventStop, self,
                                          platform::Value());
      break;
    case kButtonBacklight:
      toggleBacklight();
      break;
    case kButtonStartPause:
      notifications::postNotificationName(kNotifySmartWatchControlEvent, self, platform::Value());
      break;
    default:
      break;
  }
}

// The setting flips even with no display taken. The level follows the stored value after the
// write: false becomes true and sends 100, true becomes false and sends 0.
void VXSmartWatchWahooHandler::toggleBacklight() {
  auto store = VXSettings::settings();
  store->set(settings::casioBacklightEnabled, !store->get(settings::casioBacklightEnabled));
  if (displayConnection_)
    displayConnection_->setBacklight(store->get(settings::casioBacklightEnabled) ? 100 : 0);
}
