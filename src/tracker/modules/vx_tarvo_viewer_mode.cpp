// The viewer-mode half of VXTarvoViewerModule: the tracker as a second display of
// the running session.
#include <algorithm>
#include <array>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/heartrate/vx_heart_rate_module.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/session/vx_session_constants.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_speed_module.h"
#include "src/tracker/modules/vx_tarvo_module_settings.h"
#include "src/tracker/modules/vx_tarvo_viewer_module.h"

namespace {

// Compared with the mode in the tracker's core configuration and sent by setMode, so both uses
// must keep the same number.
constexpr std::uint64_t kViewerMode = 2;

// Ties one value's two settings to the configuration member that receives its position, so that
// viewerModeConfigurationFromSettings can treat all values in one loop. It holds references to the
// keys, not copies.
struct ViewerField {
  const VXSettingsKey<bool>& enabled;
  const VXSettingsKey<std::uint64_t>& index;
  std::int32_t VXTarvoViewerModeConfiguraton::*position;
  bool needsHeartRateSensor;
};

// The seven values in their fixed order.
const std::array<ViewerField, 7>& viewerFields() {
  // The order of this table does not decide the order on the tracker; that comes from the index
  // settings. A value missing here would get no position from the loop.
  static const std::array<ViewerField, 7> fields{{
      {settings::tarvoViewerDurationEnabled, settings::tarvoViewerDurationIndex,
       &VXTarvoViewerModeConfiguraton::viewerPositionDuration, false},
      {settings::tarvoViewerDistanceEnabled, settings::tarvoViewerDistanceIndex,
       &VXTarvoViewerModeConfiguraton::viewerPositionDistance, false},
      {settings::tarvoViewerCurrentPaceEnabled, settings::tarvoViewerCurrentPaceIndex,
       &VXTarvoViewerModeConfiguraton::viewerPositionCurrentPace, false},
      {settings::tarvoViewerAveragePaceEnabled, settings::tarvoViewerAveragePaceIndex,
       &VXTarvoViewerModeConfiguraton::viewerPositionAveragePace, false},
      {settings::tarvoViewerAverageSpeedEnabled, settings::tarvoViewerAverageSpeedIndex,
       &VXTarvoViewerModeConfiguraton::viewerPositionAverageSpeed, false},
      {settings::tarvoViewerHeartRateEnabled, settings::tarvoViewerHeartRateIndex,
       &VXTarvoViewerModeConfiguraton::viewerPositionHeartRate, true},
      {settings::tarvoViewerCaloriesEnabled, settings::tarvoViewerCaloriesIndex,
       &VXTarvoViewerModeConfiguraton::viewerPositionCalories, false},
  }};
  return fields;
}

// Without a heart rate module the answer is false, which hides the heart rate value.
bool heartRateSensorConnected() {
  auto heartRate = VXHeartRateModule::sharedModule();
  return heartRate && heartRate->isSensorConnected();
}

}  // namespace

// ---- connection state

void VXTarvoViewerModule::handleDeviceConnectionStateChanged(unsigned state) {
  // Connected is not announced here: finishStartChain posts it once the tracker is fully set up.
  // Any other state is announced at once, after the cleanup below.
  if (state == kVXDeviceStateConnected) {
    runStartChain();
    return;
  }
  // Outdates the steps of a start chain still waiting for a reply, so that they cannot register
  // observers for a lost connection.
  ++startChain_;
  unregisterSessionNotifications();
  dropViewerDataInFlight();
  notifications::postNotificationName(kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged,
                                      platform::Value(static_cast<std::uint64_t>(state)));
}

// The number alone tells chains apart after a quick reconnect: the chain started as 1, the
// disconnect made it 2 and the reconnect 3, so a late reply for 1 is refused although the device
// is connected again.
bool VXTarvoViewerModule::isCurrentChain(std::uint64_t chain) const {
  return chain == startChain_ && currentDevice()->isConnected();
}

// Unit system, layout, viewer mode; each step waits for the one before, and a failed
// step ends the chain until the device reports state 6 again.
void VXTarvoViewerModule::runStartChain() {
  // Counting up here too means that a second report of the connected state replaces a chain still
  // under way instead of running beside it.
  const auto chain = ++startChain_;
  // Weak, so that a reply still pending in the service does not keep the module alive.
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  updateMetricSettingOnTarvo([weak, chain] {
    auto self = weak.lock();
    if (!self || !self->isCurrentChain(chain))
      return;
    self->sendViewerModeConfiguration([weak, chain] {
      auto self = weak.lock();
      if (!self || !self->isCurrentChain(chain))
        return;
      self->startTarvoViewerMode([weak, chain] {
        if (auto self = weak.lock())
          self->finishStartChain(chain);
      });
    });
  });
}

void VXTarvoViewerModule::finishStartChain(std::uint64_t chain) {
  // Checked again because the link may have gone while the last step waited for its reply.
  if (!isCurrentChain(chain))
    return;
  // Comes only after the viewer mode is running, so session events cannot send messages or values
  // into an unfinished setup.
  registerSessionNotifications();
  sendTarvoConnectedToTarvo();
  notifications::postNotificationName(
      kNotifyVXTarvoViewerModuleDeviceConnectionStateChanged,
      platform::Value(static_cast<std::uint64_t>(kVXDeviceStateConnected)));
  auto store = VXSettings::settings();
  // Must follow sendTarvoConnectedToTarvo, which reads this flag to choose its text; set earlier,
  // a first connection would be greeted as a known tracker.
  store->set(settings::hasEverConnectedToTarvo, true);
  // checkAndConnectTarvoFromSettings compares this count with its limit, so a completed connection
  // makes the Bluetooth-off alert possible again.
  store->set(settings::tarvoViewerShownBluetoothAlerts, 0);
}

// ---- requests

void VXTarvoViewerModule::updateMetricSettingOnTarvo(Completion completion) {
  // Reads the configuration, changes one field and writes it back, so the tracker's other core
  // settings survive. If the read or the write fails, the completion is not called, and that is
  // how a start chain ends early.
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  service()->getCoreConfiguration([weak, completion = std::move(completion)](
                                      const std::optional<VXTarvoCoreConfiguration>& result,
                                      const std::optional<platform::Error>& error) {
    auto self = weak.lock();
    if (!self || error || !result)
      return;
    auto configuration = *result;
    // The tracker's unit system is 0 for metric and 1 otherwise.
    configuration.unitSystem = VXSettings::settings()->get(settings::isMetric) ? 0 : 1;
    self->service()->setCoreConfiguration(
        configuration, [completion](const std::optional<platform::Error>& error) {
          if (!error && completion)
            completion();
        });
  });
}

// The completion runs only after the tracker accepted the layout. Without a connection, or on an
// error, it is dropped, so callers must not count on being called back.
void VXTarvoViewerModule::sendViewerModeConfiguration(Completion completion) {
  if (!currentDevice()->isConnected())
    return;
  service()->setViewerModeConfiguration(
      viewerModeConfigurationFromSettings(),
      [completion = std::move(completion)](const std::optional<platform::Error>& error) {
        if (!error && completion)
          completion();
      });
}

VXTarvoViewerModeConfiguraton VXTarvoViewerModule::viewerModeConfigurationFromSettings() const {
  auto store = VXSettings::settings();
  // Read once for the whole calculation. If the sensor's state changed between the two loops, a
  // field could be shown in the second but missing from indexes, and would get a position past the
  // end.
  const bool sensor = heartRateSensorConnected();
  auto shown = [&](const ViewerField& field) {
    return store->get(field.enabled) && (!field.needsHeartRateSensor || sensor);
  };
  // Turns the stored indexes, which may have gaps, into positions counted from 1. With indexes 0,
  // 2 and 5 shown, the sorted list gives positions 1, 2 and 3; a value not shown gets 0.
  std::vector<std::uint64_t> indexes;
  for (const auto& field : viewerFields())
    if (shown(field))
      indexes.push_back(store->get(field.index));
  std::sort(indexes.begin(), indexes.end());

  VXTarvoViewerModeConfiguraton configuration;
  for (const auto& field : viewerFields()) {
    std::int32_t position = 0;
    if (shown(field)) {
      // Finds the first match, so values that share an index share a position: 0, 2, 2 becomes 1,
      // 2, 2.
      auto first = std::find(indexes.begin(), indexes.end(), store->get(field.index));
      position = static_cast<std::int32_t>(first - indexes.begin()) + 1;
    }
    configuration.*field.position = position;
  }
  configuration.viewerPositionDynamicParameter1 = 0;
  configuration.viewerPositionDynamicParameter2 = 0;
  configuration.viewerPositionDynamicParameter3 = 0;
  configuration.displayAlwaysOn = store->get(settings::tarvoViewerDisplayAlwaysOn);
  return configuration;
}

// The completion may run before this returns, when mode and record are both in place. Otherwise it
// waits until the tracker has accepted a record of zeros, and a failed switch drops it.
void VXTarvoViewerModule::startTarvoViewerMode(Completion completion) {
  const auto& core = service()->configuration().core;
  if (core && core->tarvoMode == kViewerMode) {
    // A tracker still in viewer mode from its last session (the usual case) is switched
    // already; it only lacks the record when this run has not made one yet.
    if (viewerData_) {
      if (completion)
        completion();
      return;
    }
    didSwitchToViewerMode(std::move(completion));
    return;
  }
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  service()->setMode(kViewerMode, [weak, completion = std::move(completion)](
                                      const std::optional<platform::Error>& error) {
    auto self = weak.lock();
    if (!self || error)
      return;
    self->didSwitchToViewerMode(completion);
  });
}

// Reached after a mode switch, or when the tracker was in viewer mode already but no record
// existed. An existing record is reused, with its values set back to zero.
void VXTarvoViewerModule::didSwitchToViewerMode(Completion completion) {
  if (!viewerData_)
    viewerData_.emplace();
  // Stays set until the next sessionDidUpdate clears it, so regular updates do not ask for the
  // display again.
  viewerData_->activateDisplay = true;
  viewerData_->isMetric = VXSettings::settings()->get(settings::isMetric);
  updateViewerDataWithZeroValues();
  sendViewerDataToTarvo(std::move(completion));
}

// Overwrites six values on each call and leaves isMetric and the two flags alone. A missing
// session or module gives 0, so no value of an earlier session stays behind.
void VXTarvoViewerModule::updateViewerDataWithCurrentSession() {
  if (!viewerData_)
    return;  // nothing is sent before the record exists
  auto& data = *viewerData_;
  auto sessions = VXSessionModule::sharedModule();
  auto session = sessions ? sessions->currentSession() : nullptr;
  auto speed = VXSpeedModule::sharedModule();
  auto heartRate = VXHeartRateModule::sharedModule();
  data.setDuration(session ? session->duration() / 1000 : 0);
  data.setDistance(session ? session->distance() : 0.0f);
  // Current speed comes from the speed module, not from the session as the average does.
  data.setCurrentSpeed(speed ? speed->currentSpeed() : 0.0f);
  auto speedInfo = session ? session->speedInfo() : nullptr;
  data.setAverageSpeed(speedInfo ? speedInfo->avgSpeed() : 0.0f);
  data.heartRate = heartRate ? heartRate->currentHeartrate() : 0;
  // Clamped before the cast: -1 would turn into 18446744073709551615.
  data.calories = session ? static_cast<std::uint64_t>(std::max(0, session->calories())) : 0;
}

void VXTarvoViewerModule::updateViewerDataWithZeroValues() {
  if (!viewerData_)
    return;
  auto& data = *viewerData_;
  data.setDuration(0);
  data.setDistance(0);
  data.setCurrentSpeed(0);
  data.setAverageSpeed(0);
  data.heartRate = 0;
  data.calories = 0;
}

// At most one record is on its way to the tracker, and at most one waits behind it. While A is in
// flight, B and then C arrive: C's values replace B's, B is not sent, and the completions of both
// run once C is accepted. Without a record the completion is dropped.
void VXTarvoViewerModule::sendViewerDataToTarvo(Completion completion) {
  // Before the first switch into viewer mode there are no values to show: zeros would
  // only overwrite what the tracker displays.
  if (!viewerData_)
    return;
  if (viewerDataInFlight_) {
    // A slow tracker: the newest values wait in place of older waiting ones.
    if (!waitingViewerData_)
      waitingViewerData_.emplace();
    waitingViewerData_->data = *viewerData_;
    if (completion)
      waitingViewerData_->completions.push_back(std::move(completion));
    return;
  }
  std::vector<Completion> completions;
  if (completion)
    completions.push_back(std::move(completion));
  dispatchViewerData(*viewerData_, std::move(completions));
}

void VXTarvoViewerModule::dispatchViewerData(VXTarvoViewerData data,
                                             std::vector<Completion> completions) {
  // Set before the call, so that a reply delivered during it can clear the flag without it being
  // set again afterwards.
  viewerDataInFlight_ = true;
  const auto link = viewerDataLink_;
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  service()->setViewerData(std::move(data), [weak, link, completions = std::move(completions)](
                                                const std::optional<platform::Error>& error) {
    auto self = weak.lock();
    // A reply from before a disconnect carries an old link number. Accepting it would clear the
    // flag while a record of the new connection is in flight.
    if (!self || link != self->viewerDataLink_)
      return;
    // Cleared before the completions run, since one of them may send a record of its own.
    self->viewerDataInFlight_ = false;
    if (!error) {
      for (const auto& completion : completions)
        completion();
    }
    // The flag is tested again for the case that a completion has just sent something; the waiting
    // record then goes out after that reply. An error skips the completions above but does not
    // hold back the waiting record.
    if (self->waitingViewerData_ && !self->viewerDataInFlight_) {
      auto next = std::move(*self->waitingViewerData_);
      // The slot is emptied before dispatching, so that values arriving from then on can wait in
      // it.
      self->waitingViewerData_.reset();
      self->dispatchViewerData(std::move(next.data), std::move(next.completions));
    }
  });
}

// Completions of the record in flight and of the waiting one are discarded without being called.
// viewerData_ itself stays, ready for the next connection.
void VXTarvoViewerModule::dropViewerDataInFlight() {
  ++viewerDataLink_;
  viewerDataInFlight_ = false;
  waitingViewerData_.reset();
}

void VXTarvoViewerModule::resetTarvoViewerModeData() {
  if (!currentDevice()->isConnected())
    return;
  updateViewerDataWithZeroValues();
  sendViewerDataToTarvo(nullptr);
}

// ---- messages

VXTarvoVibration VXTarvoViewerModule::startVibration() {
  return {1, {{0.625f, 0.0f}}};
}

VXTarvoVibration VXTarvoViewerModule::stopVibration() {
  return {1, {{0.5f, 0.25f}, {0.5f, 0.25f}}};
}

VXTarvoVibration VXTarvoViewerModule::countdownVibration() {
  return {1, {{0.0625f, 0.0f}}};
}

void VXTarvoViewerModule::sendMessageToTarvo(const std::string& text,
                                             const std::optional<std::vector<std::uint8_t>>& icon,
                                             const std::optional<VXTarvoVibration>& vibration,
                                             VXTarvoService::ErrorCompletion completion) {
  // The vibration is requested first and its result ignored; the completion reports on the message
  // alone.
  if (vibration)
    service()->vibrate(*vibration, nullptr);
  service()->setDisplayMessage(text, icon, icon.has_value(), std::move(completion));
}

void VXTarvoViewerModule::sendTarvoConnectedToTarvo() {
  if (showedConnectMessageAlready_)
    return;
  // Set before sending, so a reconnect does not repeat the greeting, whether or not the first one
  // arrived.
  showedConnectMessageAlready_ = true;
  const bool known = VXSettings::settings()->get(settings::hasEverConnectedToTarvo);
  sendMessageToTarvo(known ? "Track your workout with Kestravon!" : "Tarvo successfully connected",
                     std::nullopt, std::nullopt, nullptr);
}

void VXTarvoViewerModule::sendSessionStartedToTarvo() {
  sendMessageToTarvo("Activity started", std::nullopt, startVibration(), nullptr);
}

void VXTarvoViewerModule::sendSessionResumedOldToTarvo() {
  sendMessageToTarvo("Activity resumed", std::nullopt, startVibration(), nullptr);
}

void VXTarvoViewerModule::sendSessionStoppedToTarvo() {
  const bool summary = VXSettings::settings()->get(settings::tarvoViewerSessionSummaryEnabled);
  sendMessageToTarvo(summary ? "Good work! Your activity summary..." : "Great Effort!",
                     std::nullopt, stopVibration(), nullptr);
  // With the summary on, no zeros are sent, as they would replace the session's final values that
  // the message announces.
  if (!summary) {
    updateViewerDataWithZeroValues();
    sendViewerDataToTarvo(nullptr);
  }
}

// ---- session observers

void VXTarvoViewerModule::registerSessionNotifications() {
  // Makes a repeated call harmless: without it each session event would reach its handler twice.
  unregisterSessionNotifications();
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  // Wraps a member function in a block that holds the module weakly and observes the name for any
  // sender.
  auto observe = [&](const char* name,
                     void (VXTarvoViewerModule::*handler)(const platform::Notification&)) {
    sessionObservers_.push_back(
        center.addObserver(name, nullptr, [weak, handler](const platform::Notification& n) {
          if (auto self = weak.lock())
            ((*self).*handler)(n);
        }));
  };
  observe(kNotifySessionDidStart, &VXTarvoViewerModule::sessionDidStart);
  observe(kNotifySessionDidResumeOld, &VXTarvoViewerModule::sessionDidResumeOld);
  observe(kNotifySessionDidStop, &VXTarvoViewerModule::sessionDidStop);
  observe(kNotifySessionDidDelete, &VXTarvoViewerModule::sessionDidDelete);
  observe(kNotifySessionDurationUpdate, &VXTarvoViewerModule::sessionDidUpdate);
  observe(kNotifySessionCountdownDurationChanged,
          &VXTarvoViewerModule::notifiedSessionCountdownDurationChanged);
  observe(kNotifySensorStatusChangedForSensor,
          &VXTarvoViewerModule::notifiedSensorStatusChangedForSensor);
  observe(kNotifyHeartrateNewData, &VXTarvoViewerModule::notifiedHeartrateNewData);
  // This observer has no token in sessionObservers_; unregisterSessionNotifications and the
  // destructor remove it by target instead.
  VXSettings::settings()->addObserverForSetting(settings::isMetric, sharedAs<VXTarvoViewerModule>(),
                                                &VXTarvoViewerModule::metricSettingChanged);
}

void VXTarvoViewerModule::unregisterSessionNotifications() {
  sessionObservers_.clear();
  VXSettings::settings()->removeObserverWithTarget(this);
}

void VXTarvoViewerModule::sessionDidStart(const platform::Notification&) {
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  // The message waits for viewer mode, so it is not sent if the switch or the first record fails.
  startTarvoViewerMode([weak] {
    if (auto self = weak.lock())
      self->sendSessionStartedToTarvo();
  });
}

void VXTarvoViewerModule::sessionDidResumeOld(const platform::Notification&) {
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  startTarvoViewerMode([weak] {
    if (auto self = weak.lock())
      self->sendSessionResumedOldToTarvo();
  });
}

void VXTarvoViewerModule::sessionDidStop(const platform::Notification&) {
  sendSessionStoppedToTarvo();
}

void VXTarvoViewerModule::sessionDidDelete(const platform::Notification&) {
  updateViewerDataWithZeroValues();
  sendViewerDataToTarvo(nullptr);
}

void VXTarvoViewerModule::sessionDidUpdate(const platform::Notification&) {
  updateViewerDataWithCurrentSession();
  if (viewerData_) {
    // Changed after the values but before sending, so this very record already goes out with both
    // flags off.
    viewerData_->activateDisplay = false;
    viewerData_->shouldVibrate = false;
  }
  sendViewerDataToTarvo(nullptr);
}

void VXTarvoViewerModule::notifiedSessionCountdownDurationChanged(
    const platform::Notification& notification) {
  const auto& remaining = notifications::userObject(notification);
  if (!remaining.isNumber())
    return;
  const auto seconds = remaining.intValue();
  // One short vibration for each report from 5 down to 1; 0 gives none, as the start message
  // brings its own.
  if (seconds >= 1 && seconds <= 5)
    service()->vibrate(countdownVibration(), nullptr);
}

void VXTarvoViewerModule::notifiedSensorStatusChangedForSensor(
    const platform::Notification& notification) {
  auto sensor = notifications::userObject(notification).asObjectOf<VXSensor>();
  if (!sensor || sensor->sensorType() != VXSensorTypeHeartRate)
    return;
  // Connecting or losing the sensor shows or hides the heart rate and moves the values behind it:
  // with the default settings calories goes from position 6 to 7 when a sensor connects. Other
  // statuses leave the layout as it is.
  if (sensor->sensorStatus() == VXSensorStatusNotConnected ||
      sensor->sensorStatus() == VXSensorStatusConnected)
    sendViewerModeConfiguration(nullptr);
}

void VXTarvoViewerModule::notifiedHeartrateNewData(const platform::Notification&) {
  updateViewerDataWithCurrentSession();
  sendViewerDataToTarvo(nullptr);
}

void VXTarvoViewerModule::metricSettingChanged(bool isMetric) {
  // Without a record the tracker counts as not metric, so only a change to metric goes further.
  const bool recorded = viewerData_ ? viewerData_->isMetric : false;
  if (recorded == isMetric)
    return;
  std::weak_ptr<VXTarvoViewerModule> weak = weakSelf();
  updateMetricSettingOnTarvo([weak] {
    if (auto self = weak.lock())
      self->startTarvoViewerMode(nullptr);
  });
  // Done without waiting for the tracker's reply, so the next record carries the new unit and a
  // second report of the same value returns early above.
  if (viewerData_)
    viewerData_->isMetric = isMetric;
}
