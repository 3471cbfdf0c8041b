#pragma once

#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/sensorkit/watch_display.h"
#include "src/session/sensor/vx_sensor.h"
#include "src/session/vx_session_aware_object.h"

class VXDistanceFormatter;
class VXDurationFormatter;
class VXPaceFormatter;
class VXCaloriesFormatter;
class VXElevationFormatter;

// Shows the running session on the Casio watch display the sensor kit reaches (the display
// sensor of type 4) and turns its buttons into session commands. Main thread.
class VXSmartWatchWahooHandler : public VXSessionAwareObject,
                                 public platform::DisplayConnectionDelegate {
 public:
  static constexpr int kButtonStop = 0;
  static constexpr int kButtonBacklight = 1;
  static constexpr int kButtonStartPause = 5;
  static constexpr const char* kConfigurationResource = "Casio-STB-1000";

  static std::shared_ptr<VXSmartWatchWahooHandler> create();
  ~VXSmartWatchWahooHandler() override;
  std::string className() const override { return "VXSmartWatchWahooHandler"; }

  // Formatters, the app's name on the display, the observers.
  void startListening();
  bool isCasioWatchConnected() const { return casioWatchConnected_; }
  const std::shared_ptr<platform::WatchDisplayConnection>& displayConnection() const {
    return displayConnection_;
  }
  // Loaded on first request for a Casio display (sub-type 8); nullptr for another.
  std::shared_ptr<platform::DisplayConfiguration> displayConfiguration();
  static std::string elementKeyForValueKey(const std::string& valueKey);

  void notifySensorStatusChangedForSensor(const std::shared_ptr<VXSensor>& sensor);
  void notifySessionDurationUpdate();
  void metricSettingChanged(bool isMetric);
  void sessionDidReset(const platform::Notification& notification) override;

  // Display connection.
  std::shared_ptr<platform::DisplayConfiguration> displayConnectionConfigurationRequested(
      platform::WatchDisplayConnection& connection) override;
  void displayConnectionButtonReleased(platform::WatchDisplayConnection& connection,
                                       int button) override;

 private:
  VXSmartWatchWahooHandler();
  void registerNotifications();
  void takeDisplayConnection(const std::shared_ptr<VXSensor>& sensor);
  // The formatter's text for a value key's value; nullopt for keys the display does not show.
  std::optional<std::string> textForKey(const std::string& key, bool zero);
  void toggleBacklight();

  bool casioWatchConnected_ = false;
  std::shared_ptr<platform::WatchDisplayConnection> displayConnection_;
  std::shared_ptr<platform::DisplayConfiguration> displayConfiguration_;
  std::unique_ptr<VXDurationFormatter> durationFormatter_;
  std::unique_ptr<VXPaceFormatter> paceFormatter_;
  std::unique_ptr<VXDistanceFormatter> distanceFormatter_;
  std::unique_ptr<VXCaloriesFormatter> caloriesFormatter_;
  std::unique_ptr<VXElevationFormatter> elevationFormatter_;
  platform::ObserverToken statusToken_, durationToken_;
  // Values of the current update, read once.
  float durationSeconds_ = 0;
  float avgPace_ = 0;
};
