#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/uuid.h"
#include "platform/sensorkit/watch_messaging.h"
#include "src/session/vx_session_aware_object.h"
#include "src/session/vx_speed_module.h"

class VXSmartWatchWahooHandler;

// Mirrors the running session on a Pebble watch's sports app (time, pace and distance once a
// second) and turns its button into kNotifySmartWatchControlEvent; owns the Casio display's
// handler and answers which watch is connected. Main thread.
class VXSmartWatchModule : public VXSessionAwareObject, public platform::WatchCentralDelegate {
  VX_MODULE(VXSmartWatchModule, VX_DEPENDENCY(speedModule))

 public:
  // The watch's sports app.
  static const platform::UUID& sportsAppUUID();
  static constexpr std::uint32_t kKeyTime = 0;
  static constexpr std::uint32_t kKeyDistance = 1;
  static constexpr std::uint32_t kKeyData = 2;
  static constexpr std::uint32_t kKeyUnits = 3;
  static constexpr std::uint32_t kActivityRunning = 1;
  static constexpr std::uint32_t kActivityPaused = 2;
  // A kill or close the watch never completes does not hold the stop longer than this.
  static constexpr double kStopStepTimeout = 10.0;
  static constexpr const char* kDefaultIconName = "kestravon-pebble-icon";

  VXSmartWatchModule();
  ~VXSmartWatchModule() override;

  std::weak_ptr<VXSpeedModule> speedModule;

  std::vector<std::string> optionalModules() const override { return {"VXSpeedModule"}; }
  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;

  void startListening();
  void stopListening();
  void setTargetWatch(const std::shared_ptr<platform::Watch>& watch);
  void launchSportsAppOnPebbleWatch(const std::shared_ptr<platform::Watch>& watch);
  // Elapsed seconds, pace in seconds per km or mile, distance in km or miles.
  static platform::WatchUpdate createDataDictionaryForPebble(float durationTimestamp,
                                                             float paceTimestamp,
                                                             float distance,
                                                             bool isMetric);
  // "m:ss" under an hour, else "h:mm:ss", of the whole seconds; a leading minus when negative.
  static std::string timeString(float seconds);
  // "%.02f" below 10, "%.1f" from 10 on.
  static std::string distanceString(float distance);

  bool isPebbleWatchConnected() const { return pebbleWatchConnected_; }
  bool isCasioWatchConnected() const;
  bool pebbleSupportEnabled() const { return pebbleSupportEnabled_; }
  bool closePebbleSessionInProgress() const { return closePebbleSessionInProgress_; }
  std::uint64_t pebbleButtonState() const { return pebbleButtonState_; }
  const std::shared_ptr<platform::Watch>& targetWatch() const { return targetWatch_; }
  const std::string& appName() const { return appName_; }
  const std::shared_ptr<VXSmartWatchWahooHandler>& wahooHandler() const { return wahooHandler_; }
  void setAppIconForPebble(std::shared_ptr<platform::Object> icon);
  // Uses the kit's default central unless one is given (tests).
  void setCentral(std::shared_ptr<platform::WatchCentral> central) { central_ = std::move(central); }

  void notifySettingsChanged(bool enabled);
  void notifySessionDurationUpdate();
  void didEnterBackground();
  void willEnterForeground();

  void sessionWillStart(const platform::Notification& notification) override;
  void sessionWillResume(const platform::Notification& notification) override;
  void sessionWillResumeOld(const platform::Notification& notification) override;
  void sessionWillReset(const platform::Notification& notification) override;

  // Watch central.
  void watchCentralWatchDidConnect(platform::WatchCentral& central,
                                   const std::shared_ptr<platform::Watch>& watch,
                                   bool isNew) override;
  void watchCentralWatchDidDisconnect(platform::WatchCentral& central,
                                      const std::shared_ptr<platform::Watch>& watch) override;

 private:
  std::shared_ptr<platform::WatchCentral> central() const;
  void registerPebbleNotifications();
  void unregisterPebbleNotifications();
  bool targetWatchConnected() const { return targetWatch_ && targetWatch_->isConnected(); }
  void sendTitleAndIcon(const std::shared_ptr<platform::Watch>& watch,
                        std::function<void(const std::shared_ptr<platform::Watch>&)> then);
  // The stop's steps: kill, close, finish; each step runs once, on completion or time-out.
  void stopStepKill(std::uint64_t stop);
  void stopStepClose(std::uint64_t stop);
  void finishStop(std::uint64_t stop);
  void sendUpdate(float seconds, float pace, float distance);

  bool pebbleWatchConnected_ = false;
  bool pebbleSupportEnabled_ = false;
  bool closePebbleSessionInProgress_ = false;
  std::shared_ptr<platform::Object> appIconForPebble_;
  std::shared_ptr<platform::Watch> targetWatch_;
  std::shared_ptr<platform::Object> opaqueUpdateHandler_;
  std::uint64_t pebbleButtonState_ = 0;
  std::string appName_;
  std::shared_ptr<VXSmartWatchWahooHandler> wahooHandler_;
  std::shared_ptr<platform::WatchCentral> central_;
  std::vector<platform::ObserverToken> pebbleTokens_;
  // Which stop the pending step belongs to; a step of an older stop does nothing.
  std::uint64_t stopGeneration_ = 0;
  std::uint64_t stopStep_ = 0;
};
