/*
 * Gives the receiver tests a controlled world: virtual time, fed audio input, a shared audio
 * session module and cleared settings. Tests plug and unplug a headset by changing the session's
 * route and let time pass with runSeconds, which keeps the clock, the audio thread and the main
 * run loop in step. The notification log records what was posted meanwhile, in order.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_input_queue.h"
#include "platform/audio/audio_session.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sensors/receiver/vx_dongle_connection.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/voice/vx_audio_session_module.h"

namespace kv::test {

// Notification names in posting order; a sensor payload adds ":<status>/<value>".
class ReceiverNotificationLog {
 public:
  // The observers capture this, so a log has to stay at the address where it was built.
  explicit ReceiverNotificationLog(const std::vector<std::string>& names) {
    for (const auto& name : names)
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const platform::Notification& n) {
            std::string line = name;
            // Any payload that is not a sensor fails the cast and leaves the bare name. The value
            // is cut to a whole number, so status 2 with 72.9 is logged as ":2/72".
            if (auto sensor =
                    std::dynamic_pointer_cast<VXSensor>(notifications::userObject(n).asObject()))
              line += ":" + std::to_string(sensor->sensorStatus()) + "/" +
                      std::to_string(static_cast<int>(sensor->currentSensorValue()));
            lines.push_back(line);
          }));
  }
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;

 private:
  std::vector<platform::ObserverToken> tokens_;
};

// Virtual time, a microphone fed by the feeder, the audio session module as the framework
// makes it and fresh settings.
class ReceiverRig : public ::testing::Test {
 protected:
  // The leftovers of an earlier test are cleared and the feeder is in place before the module is
  // built, and the module is made the shared instance before it initializes.
  void SetUp() override {
    VXSettings::clearAll();
    platform::AudioSession::sharedInstance()->resetForTesting();
    feeder = std::make_shared<platform::AudioInputFeeder>();
    platform::AudioInputQueue::setBackend(feeder);
    audio = std::make_shared<VXAudioSessionModule>();
    audio->setSharedInstance(audio);
    audio->initializeAfterDelegateHaveBeenSet();
  }
  void TearDown() override {
    // Work still queued for the main thread runs first, while the backend and the shared module it
    // may use are still there.
    platform::RunLoop::main().runUntilIdle();
    platform::AudioInputQueue::setBackend(nullptr);
    audio->setSharedInstance(nullptr);
    platform::AudioSession::sharedInstance()->resetForTesting();
    VXSettings::clearAll();
  }

  static void plugHeadset(platform::AudioRouteChangeReason reason =
                              platform::AudioRouteChangeReason::kNewDeviceAvailable) {
    platform::AudioSession::sharedInstance()->deviceChangedRoute({"HeadsetInOut"},
                                                                 {"HeadsetInOut"}, reason);
  }
  static void unplugHeadset() {
    platform::AudioSession::sharedInstance()->deviceChangedRoute(
        {"Speaker"}, {}, platform::AudioRouteChangeReason::kOldDeviceUnavailable);
  }

  // Advances virtual time a second at a time; after each second the audio thread's work and
  // what it queued for the main thread are done.
  void runSeconds(int seconds, const std::shared_ptr<VXDongleConnection>& connection) {
    for (int s = 0; s < seconds; ++s) {
      // Both values are read before the clock moves. A count taken afterwards could already
      // include the new buffer, and the wait would then look for one more. When nothing is
      // listening no buffer will come, so that wait is skipped.
      const auto before = connection->buffersProcessed();
      const bool recording = connection->isListening();
      clock.advance(1.0);
      if (recording)
        platform::RunLoop::main().runUntil(
            [&] { return connection->buffersProcessed() > before; }, 5.0);
      platform::RunLoop::main().runUntilIdle();
    }
  }

  // Declared first and so destroyed last, after the feeder and the module.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::AudioInputFeeder> feeder;
  std::shared_ptr<VXAudioSessionModule> audio;
};

}  // namespace kv::test
