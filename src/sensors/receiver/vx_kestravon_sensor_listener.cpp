/*
 * Presents the dongle connection to the app as one heart-rate sensor. The enabled setting drives
 * setupConnector and shutdownConnector, which attach this object as delegate and start or stop
 * listening. Beats and pairing results are queued to the main thread, where they update the
 * sensor, the settings and the app's notifications. updateStatus derives the sensor status from
 * the connection, and both beats and volume warnings depend on that status. Call startListening
 * after create, since creation alone only watches for changes of the setting.
 */
#include "src/sensors/receiver/vx_kestravon_sensor_listener.h"

#include <cstdio>
#include <string>

#include "platform/audio/audio_session.h"
#include "platform/foundation/application.h"
#include "platform/foundation/dispatch_queue.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sensors/vx_sensor_settings.h"
#include "src/session/sensor/vx_sensor_notifications.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_feedback_module.h"

namespace {

std::shared_ptr<VXKestravonSensorListener> lockListener(
    const std::weak_ptr<VXKestravonSensorListener>& weak) {
  return weak.lock();
}

}  // namespace

std::shared_ptr<VXKestravonSensorListener> VXKestravonSensorListener::create(
    std::shared_ptr<VXDongleConnection> connection) {
  if (!connection)
    connection = VXDongleConnection::sharedVXDongleConnection();
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<VXKestravonSensorListener> listener(
      new VXKestravonSensorListener(std::move(connection)));
  // init() needs shared_from_this(), which works only once a shared_ptr owns the object, so the
  // constructor cannot do this.
  listener->init();
  return listener;
}

VXKestravonSensorListener::VXKestravonSensorListener(std::shared_ptr<VXDongleConnection> connection)
    : connection_(std::move(connection)), heartrateSensor_(std::make_shared<VXSensor>()) {
  heartrateSensor_->setSensorType(VXSensorTypeHeartRate);
  heartrateSensor_->setSensorStatus(0);
  heartrateSensor_->setSensorTechnology(VXSensorTechnologyAudioJack);
  heartrateSensor_->setSignalStrength(1.0f);
}

void VXKestravonSensorListener::init() {
  auto self = std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  VXSettings::settings()->addObserverForSetting(
      settings::kestravonDongleEnabled, self,
      &VXKestravonSensorListener::notifiedKestravonSensorEnabledChanged);
}

// Undoes the setup by hand, because shutdownConnector would reach shared_from_this() through no
// owner and would also announce a status. Blocks still queued find their weak pointer expired and
// do nothing.
VXKestravonSensorListener::~VXKestravonSensorListener() {
  VXSettings::settings()->removeObserverWithTarget(this);
  routeObserver_ = {};
  // The connection may be shared, so it is stopped only if this listener had set it up.
  if (setUp_) {
    applicationObservers_.clear();
    if (auto module = VXAudioSessionModule::sharedModule())
      module->enableRecording(false);
    if (checkSystemVolumeTimer_)
      checkSystemVolumeTimer_->invalidate();
    volumeListener_.reset();
    connection_->stopListening();
    connection_->setDelegate(nullptr);
  }
}

void VXKestravonSensorListener::startListening() {
  // A strong pointer in the callback would let the listener keep itself alive through its own
  // observer, and the destructor would never run.
  std::weak_ptr<VXKestravonSensorListener> weak =
      std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  routeObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kAVAudioSessionRouteChangeNotification, nullptr,
      [weak](const platform::Notification& notification) {
        if (auto self = lockListener(weak))
          self->pluggedInKestravonDongleOrHeadset(notification);
      });
  // Headset changes are observed even with the setting off; only the decoding depends on it.
  if (VXSettings::settings()->get(settings::kestravonDongleEnabled))
    setupConnector();
}

void VXKestravonSensorListener::notifiedKestravonSensorEnabledChanged(bool enabled) {
  if (enabled)
    setupConnector();
  else
    shutdownConnector();
}

void VXKestravonSensorListener::setupConnector() {
  auto self = std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  // The delegate is set before listening starts, so that early status reports reach this listener.
  connection_->setDelegate(self);
  if (auto module = VXAudioSessionModule::sharedModule())
    module->enableRecording(true);
  startListeningToKestravonDongle();
  connection_->connectToId(VXSettings::settings()->get(settings::pairedKestravonSensorCode));
  std::weak_ptr<VXKestravonSensorListener> weak = self;
  // Setup can run again without a shutdown between, and the old observers would then react twice.
  applicationObservers_.clear();
  auto& center = platform::NotificationCenter::defaultCenter();
  applicationObservers_.push_back(
      center.addObserver(platform::kUIApplicationWillEnterForegroundNotification, nullptr,
                         [weak](const platform::Notification&) {
                           if (auto strong = lockListener(weak))
                             strong->applicationWillEnterForeground();
                         }));
  applicationObservers_.push_back(
      center.addObserver(platform::kUIApplicationDidEnterBackgroundNotification, nullptr,
                         [weak](const platform::Notification&) {
                           if (auto strong = lockListener(weak))
                             strong->applicationDidEnterBackground();
                         }));
  setUp_ = true;
  updateStatus();
}

void VXKestravonSensorListener::shutdownConnector() {
  applicationObservers_.clear();
  if (auto module = VXAudioSessionModule::sharedModule())
    module->enableRecording(false);
  stopListeningToKestravonDongle();
  connection_->setDelegate(nullptr);
  setUp_ = false;
  // Comes last so that it reads the connection after listening has stopped. With the delegate
  // gone, no callback would bring the sensor's status up to date.
  updateStatus();
}

void VXKestravonSensorListener::startListeningToKestravonDongle() {
  connection_->startListening();
  std::weak_ptr<VXKestravonSensorListener> weak =
      std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  volumeListener_ =
      platform::AudioSession::sharedInstance()->addOutputVolumeListener([weak](float volume) {
        if (auto self = lockListener(weak))
          self->volumeChanged(volume);
      });
  if (checkSystemVolumeTimer_)
    checkSystemVolumeTimer_->invalidate();
  // The volume listener reports only changes of volume. The timer also notices playback that
  // begins while the volume is already high.
  checkSystemVolumeTimer_ =
      platform::RunLoop::main().scheduleTimer(kVolumeCheckInterval, true, [weak](platform::Timer&) {
        if (auto self = lockListener(weak))
          self->checkSystemVolume();
      });
}

// Leaves the delegate and the application observers in place, so that a pause in the background
// can be resumed.
void VXKestravonSensorListener::stopListeningToKestravonDongle() {
  if (checkSystemVolumeTimer_)
    checkSystemVolumeTimer_->invalidate();
  checkSystemVolumeTimer_.reset();
  volumeListener_.reset();
  connection_->stopListening();
}

void VXKestravonSensorListener::startPairing() {
  connection_->pair();
  updateStatus();
}

// The status is 0 without a listening connection and a dongle, 1 while pairing and 2 otherwise. An
// unchanged status posts nothing, so callers may call this as often as they like.
void VXKestravonSensorListener::updateStatus() {
  std::uint64_t status = 0;
  if (connection_->isListening() && connection_->isDongleConnected())
    status = connection_->isPairing() ? 1 : 2;
  if (status == heartrateSensor_->sensorStatus())
    return;
  // Cleared before the notification, so observers do not see the details of the former state. The
  // next accepted beat fills them in again.
  if (auto info = heartrateSensor_->hardwareInfo())
    info->reset();
  heartrateSensor_->setSensorStatus(status);
  notifications::postNotificationName(kNotifySensorStatusChangedForSensor, nullptr,
                                      platform::Value(heartrateSensor_));
}

// The match is a case-sensitive search anywhere in the name, so "Headphones" and "Headset" both
// count.
bool VXKestravonSensorListener::isKestravonDongleOrHeadsetPluggedIn() const {
  return currentAudioRouteName().find("Head") != std::string::npos;
}

void VXKestravonSensorListener::applyHeartRateSensorHardwareInfo() {
  if (!heartrateSensor_)
    return;
  auto info = heartrateSensor_->hardwareInfo();
  if (!info) {
    info = std::make_shared<VXSensorHardwareInfo>();
    heartrateSensor_->setHardwareInfo(info);
  }
  info->setVendor(std::string("kestravon"));
  info->setName(std::nullopt);
  info->setFirmwareVersion(std::nullopt);
  const int strap = connection_->strapId();
  // A strap without a code has id -1; strap 6 would read "5.3 kHz coded 6".
  if (strap == -1)
    info->setConnectionType(std::string("5.3 kHz"));
  else
    info->setConnectionType("5.3 kHz coded " + std::to_string(strap));
}

void VXKestravonSensorListener::heartBeat(int beatsPerMinute) {
  // The sensor belongs to the main thread: the value crosses as a copy.
  std::weak_ptr<VXKestravonSensorListener> weak =
      std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  platform::DispatchQueue::main()->async([weak, beatsPerMinute] {
    auto self = lockListener(weak);
    // Checked when the block runs, not when the beat came, as the status may have changed in
    // between. A beat that meets a pairing is dropped here.
    if (!self || self->heartrateSensor_->sensorStatus() != VXSensorStatusConnected)
      return;
    // A 0 passes like any other value, which is how the loss of the signal reaches the sensor.
    self->heartrateSensor_->setCurrentSensorValue(static_cast<float>(beatsPerMinute));
    self->applyHeartRateSensorHardwareInfo();
    notifications::postNotificationName(kNotifyNewDataForSensor, nullptr,
                                        platform::Value(self->heartrateSensor_));
  });
}

// The list comes ranked, so its front is the id seen most often. Only that number is carried into
// the block, as the list is a reference that may be gone by then. A pairing that ran out of time
// brings -1, which is stored the same way and selects decoding without a code.
void VXKestravonSensorListener::pairingFinished(const std::vector<int>& strapIds) {
  // Settings observers run where the value is written: store it on the main thread.
  const int code = strapIds.empty() ? -1 : strapIds.front();
  std::weak_ptr<VXKestravonSensorListener> weak =
      std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  platform::DispatchQueue::main()->async([weak, code] {
    auto self = lockListener(weak);
    if (!self)
      return;
    auto settings = VXSettings::settings();
    settings->set(settings::pairedKestravonSensorCode, code);
    settings->save();
    self->connection_->connectToId(code);
    self->notifyOfPairingFinished();
  });
}

// Queues once more although the caller is already on the main thread. The status and the notice
// therefore follow after the current block, when the new code is stored and in use.
void VXKestravonSensorListener::notifyOfPairingFinished() {
  std::weak_ptr<VXKestravonSensorListener> weak =
      std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  platform::DispatchQueue::main()->async([weak] {
    auto self = lockListener(weak);
    if (!self)
      return;
    self->updateStatus();
    notifications::postNotificationName(kNotifyPairingKestravonSensorsDone);
  });
}

// The argument is ignored, because updateStatus reads the connection's present state. On the main
// thread the sensor changes before this returns; from other threads it changes later.
void VXKestravonSensorListener::dongleStatusChangedToConnected(bool /*connected*/) {
  if (platform::isMainThread()) {
    updateStatus();
    return;
  }
  std::weak_ptr<VXKestravonSensorListener> weak =
      std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  platform::DispatchQueue::main()->async([weak] {
    if (auto self = lockListener(weak))
      self->updateStatus();
  });
}

void VXKestravonSensorListener::pluggedInKestravonDongleOrHeadset(
    const platform::Notification& notification) {
  const auto& info = notification.userInfo;
  const std::int64_t reason =
      info.isDictionary() ? info[platform::kAVAudioSessionRouteChangeReasonKey].integerValue() : 0;
  // In AVAudioSession 1 is a device that became available and 2 one that went away. A notification
  // without details counts as 0 and is skipped.
  if (reason != 1 && reason != 2)
    return;
  const std::string route = currentAudioRouteName();
  if (route.empty())
    return;
  // The current route decides which notice is sent, not the reason, so removing one device while a
  // headset stays in use still reports connected.
  notifications::postNotificationName(route.find("Head") != std::string::npos
                                          ? kNotifyKestravonDongleOrHeadphonesConnected
                                          : kNotifyKestravonDongleOrHeadphonesDisconnected);
}

void VXKestravonSensorListener::checkSystemVolume() {
  volumeChanged(platform::AudioSession::sharedInstance()->outputVolume());
}

// Without a connected sensor or playback there is nothing to disturb, and the below notice is
// posted on each call. During playback only a crossing counts: going from 0.7 to 0.8 warns once,
// 0.9 adds nothing, and exactly 0.75 is not above.
void VXKestravonSensorListener::volumeChanged(float volume) {
  if (heartrateSensor_->sensorStatus() != VXSensorStatusConnected) {
    switchToVolumeBelowInterferenceThresholdState();
    return;
  }
  bool playing = platform::AudioSession::sharedInstance()->isOtherAudioPlaying();
  // The app's own voice feedback is asked separately, since the session only tells of other audio.
  if (!playing) {
    auto voice = VXVoiceFeedbackModule::sharedModule();
    playing = voice && voice->isPlaying();
  }
  if (!playing) {
    switchToVolumeBelowInterferenceThresholdState();
    return;
  }
  const bool above = volume > kInterferenceThreshold;
  if (volumeAboveInterferenceThreshold_ && !above)
    switchToVolumeBelowInterferenceThresholdState();
  else if (!volumeAboveInterferenceThreshold_ && above)
    switchToVolumeAboveInterferenceThresholdState();
}

void VXKestravonSensorListener::switchToVolumeAboveInterferenceThresholdState() {
  volumeAboveInterferenceThreshold_ = true;
  notifications::postNotificationName(kNotifyKestravonDongleSystemVolumeAboveThresholdWarning);
}

void VXKestravonSensorListener::switchToVolumeBelowInterferenceThresholdState() {
  volumeAboveInterferenceThreshold_ = false;
  notifications::postNotificationName(kNotifyKestravonDongleSystemVolumeBelowThreshold);
}

void VXKestravonSensorListener::applicationDidEnterBackground() {
  if (sessionIsActive() || !VXSettings::settings()->get(settings::kestravonDongleEnabled))
    return;
  // Remembers that the pause came from here, so that the return to the foreground restarts only
  // what was stopped for it.
  dongleConnectionStoppedForBackground_ = true;
  stopListeningToKestravonDongle();
}

void VXKestravonSensorListener::applicationWillEnterForeground() {
  if (!sessionIsActive() && VXSettings::settings()->get(settings::kestravonDongleEnabled) &&
      dongleConnectionStoppedForBackground_) {
    dongleConnectionStoppedForBackground_ = false;
    startListeningToKestravonDongle();
  }
  std::weak_ptr<VXKestravonSensorListener> weak =
      std::static_pointer_cast<VXKestravonSensorListener>(shared_from_this());
  // The volume or the playback may have changed in the background. This look after one second does
  // not wait for the next turn of the 30-second timer.
  platform::DispatchQueue::main()->after(1.0, [weak] {
    if (auto self = lockListener(weak))
      self->checkSystemVolume();
  });
}
