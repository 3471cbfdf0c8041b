#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/sensors/receiver/vx_dongle_connection.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/vx_session_aware_object.h"

// The heart-rate receiver in the audio jack as one heart-rate sensor of technology 2. Follows
// the setting "kestravonDongleEnabled", decodes the paired strap, pairs on request, tells the app
// about plugged-in headsets, warns about loud playback while audio plays and pauses in the
// background when no session runs. Main thread, except the decoder's beats (audio thread).
class VXKestravonSensorListener : public VXSessionAwareObject,
                                  public VXDongleConnectionDelegate {
 public:
  // Output volume above which playback may disturb the receiver.
  static constexpr float kInterferenceThreshold = 0.75f;
  static constexpr double kVolumeCheckInterval = 30.0;

  // Uses the shared decoder unless one is given (tests).
  static std::shared_ptr<VXKestravonSensorListener> create(
      std::shared_ptr<VXDongleConnection> connection = nullptr);
  ~VXKestravonSensorListener() override;
  std::string className() const override { return "VXKestravonSensorListener"; }

  void startListening();
  void startPairing();
  void updateStatus();
  bool isKestravonDongleOrHeadsetPluggedIn() const;
  void applyHeartRateSensorHardwareInfo();

  std::shared_ptr<VXSensor> heartrateSensor() const { return heartrateSensor_; }
  const std::shared_ptr<VXDongleConnection>& dongleConnection() const { return connection_; }
  bool volumeAboveInterferenceThreshold() const { return volumeAboveInterferenceThreshold_; }
  void setVolumeAboveInterferenceThreshold(bool above) { volumeAboveInterferenceThreshold_ = above; }
  bool dongleConnectionStoppedForBackground() const { return dongleConnectionStoppedForBackground_; }
  const std::shared_ptr<platform::Timer>& checkSystemVolumeTimer() const {
    return checkSystemVolumeTimer_;
  }

  void volumeChanged(float volume);
  void checkSystemVolume();
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();

  // Decoder delegate.
  void heartBeat(int beatsPerMinute) override;
  void pairingFinished(const std::vector<int>& strapIds) override;
  void dongleStatusChangedToConnected(bool connected) override;

 private:
  explicit VXKestravonSensorListener(std::shared_ptr<VXDongleConnection> connection);
  void init();
  void notifiedKestravonSensorEnabledChanged(bool enabled);
  void setupConnector();
  void shutdownConnector();
  void startListeningToKestravonDongle();
  void stopListeningToKestravonDongle();
  void notifyOfPairingFinished();
  void switchToVolumeAboveInterferenceThresholdState();
  void switchToVolumeBelowInterferenceThresholdState();
  void pluggedInKestravonDongleOrHeadset(const platform::Notification& notification);

  std::shared_ptr<VXDongleConnection> connection_;
  std::shared_ptr<VXSensor> heartrateSensor_;
  std::atomic<bool> volumeAboveInterferenceThreshold_{false};
  bool dongleConnectionStoppedForBackground_ = false;
  bool setUp_ = false;
  std::shared_ptr<platform::Timer> checkSystemVolumeTimer_;
  std::shared_ptr<void> volumeListener_;
  platform::ObserverToken routeObserver_;
  std::vector<platform::ObserverToken> applicationObservers_;
};
