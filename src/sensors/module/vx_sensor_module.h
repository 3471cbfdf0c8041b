#pragma once

#include <memory>
#include <string>

#include "src/sensors/kit/vx_wahoo_sensor_listener.h"
#include "src/sensors/vx_kestravon_sensor_listener_interface.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/sensor/vx_sensor_module_interface.h"
#include "src/session/vx_session_aware_object.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_feedback_module.h"

// The sensor subsystem's module: owns the kit listener and the audio-jack receiver's listener,
// writes the subsystem's built-in setting defaults, starts both sources and answers questions
// about connected heart-rate sensors. Main thread.
class VXKestravonSensorListener;

class VXSensorModule : public VXSessionAwareObject, public VXSensorModuleInterface {
  VX_MODULE(VXSensorModule, VX_DEPENDENCY(voiceFeedbackModule), VX_DEPENDENCY(audioSessionModule))

 public:
  VXSensorModule();
  ~VXSensorModule() override;

  std::weak_ptr<VXVoiceFeedbackModule> voiceFeedbackModule;
  std::weak_ptr<VXAudioSessionModule> audioSessionModule;

  std::vector<std::string> optionalModules() const override {
    return {"VXVoiceFeedbackModule", "VXAudioSessionModule"};
  }

  // Kit listener, then the receiver.
  void startListening();
  // A connected heart-rate sensor of either source.
  bool isHeartRateSensorConnected() const;
  // The maker's own: the receiver, or a Bluetooth LE strap of one of the maker's names.
  static bool isKestravonSensor(const std::shared_ptr<VXSensor>& sensor);
  static bool isHitoeSensor(const std::shared_ptr<VXSensor>& sensor);
  bool deviceSupportsBTLE() const;

  const std::shared_ptr<VXWahooSensorListener>& wahooListener() const { return wahooListener_; }
  // nullptr while this build has no receiver.
  const std::shared_ptr<VXKestravonSensorListenerInterface>& kestravonListener() const {
    return kestravonListener_;
  }
  // The receiver's own listener (its volume warning, pairing state); nullptr when replaced.
  const std::shared_ptr<VXKestravonSensorListener>& receiverListener() const {
    return receiverListener_;
  }
  // Replaces the sources (start-up wiring, tests).
  void setWahooListener(std::shared_ptr<VXWahooSensorListener> listener) {
    wahooListener_ = std::move(listener);
  }
  void setKestravonListener(std::shared_ptr<VXKestravonSensorListenerInterface> listener) {
    kestravonListener_ = std::move(listener);
    receiverListener_.reset();
  }

  // VXSensorModuleInterface.
  std::shared_ptr<VXSensor> wahooListenerHeartrateSensor() const override;
  std::shared_ptr<VXSensor> kestravonListenerHeartrateSensor() const override;

 private:
  std::shared_ptr<VXWahooSensorListener> wahooListener_;
  std::shared_ptr<VXKestravonSensorListenerInterface> kestravonListener_;
  std::shared_ptr<VXKestravonSensorListener> receiverListener_;
};
