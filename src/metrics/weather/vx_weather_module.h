#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/location/geocoder.h"
#include "platform/location/location.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/metrics/sun/sun_statistic.h"
#include "src/metrics/weather/vx_weather.h"
#include "src/session/vx_session_aware_object.h"

inline constexpr const char* kNotifyWeatherDidUpdate = "kNotifyWeatherDidUpdate";
inline constexpr const char* kNotifyWeatherLocationDidChanged = "kNotifyWeatherLocationDidChanged";

// The weather at the user's position from the weather service, the place's name, and at a
// session's stop its weather class (night when it started in the dark), temperature, humidity
// and wind. Requests run on a worker; everything else, results included, on the main thread.
class VXWeatherModule : public VXSessionAwareObject, public platform::ReverseGeocoderDelegate {
  VX_MODULE(VXWeatherModule, VX_DEPENDENCY(internetReachabilityModule))

 public:
  static constexpr double kRefreshDistance = 25000;  // m
  static constexpr double kFirstRetryDelay = 60;     // s, doubled after each failure
  static constexpr std::uint64_t kMaximumAnswerLength = 64 * 1024;

  VXWeatherModule();
  ~VXWeatherModule() override;

  std::weak_ptr<VXInternetReachabilityModule> internetReachabilityModule;
  std::vector<std::string> optionalModules() const override {
    return {"VXInternetReachabilityModule"};
  }

  static void initializeSettingsDefaults();
  void frameworkDidFinishStartup() override;
  void startListeningForWeather();
  void startListeningForGPSUpdates();
  bool isListeningForGPSUpdates() const { return listening_; }

  void sessionDidStart(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionWillStop(const platform::Notification& n) override;

  void notifiedGpsDataChanged(const platform::Notification& n);
  // The refresh decision for a fix at the coordinate.
  void considerRefreshAt(const platform::Coordinate2D& coordinate);
  void getCurrentWeatherForCoordinates(const platform::Coordinate2D& coordinate);
  // "<base>/api/<key>/conditions/q/<lat>,<lon>.json"; nullopt without a key or a usable
  // address (https, or http to a loopback host).
  static std::optional<platform::URL> weatherRequestURL(const platform::Coordinate2D& coordinate);

  void reverseGeocoderDidFindPlacemark(platform::ReverseGeocoder& geocoder,
                                       const platform::Placemark& placemark) override;
  void reverseGeocoderDidFailWithError(platform::ReverseGeocoder& geocoder,
                                       const platform::Error& error) override;

  // Sun times of the session's start day at the last position seen; nullopt without one.
  std::optional<SunStatistic> sunStatisticForDate(platform::Date date) const;
  // Night: the start lies more than 30 minutes after sunset or before sunrise.
  static bool isNightStart(platform::Date start, const SunStatistic& sun);

  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& session,
                           VXNetworkSession& network) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& session) override;
  using VXSessionAwareObject::writeDatabaseObject;

  double lastWeatherUpdate() const { return lastWeatherUpdate_; }
  const platform::Coordinate2D& requestCoordinate() const { return requestCoordinate_; }
  bool weatherRequestIsRunning() const { return weatherRequestIsRunning_; }
  bool updateWeatherWhenAppBecomesActive() const { return updateWeatherWhenAppBecomesActive_; }
  void setUpdateWeatherWhenAppBecomesActive(bool update) {
    updateWeatherWhenAppBecomesActive_ = update;
  }
  const std::optional<VXWeatherForecast>& tmpWeatherForecast() const { return tmpWeatherForecast_; }
  const std::optional<VXWeatherForecast>& weatherForecast() const { return weatherForecast_; }
  const std::optional<platform::Location>& curLocation() const { return curLocation_; }
  // Seconds on the clock before which no request starts after a failure; 0 when none waits.
  double retryNotBefore() const { return retryNotBefore_; }

 private:
  struct Answer;
  void applyAnswer(const Answer& answer);
  void failed();

  double lastWeatherUpdate_ = 0;
  platform::Coordinate2D requestCoordinate_{0, 0};
  bool weatherRequestIsRunning_ = false;
  bool updateWeatherWhenAppBecomesActive_ = true;
  bool listening_ = false;
  std::optional<VXWeatherForecast> tmpWeatherForecast_;
  std::optional<VXWeatherForecast> weatherForecast_;
  std::shared_ptr<platform::ReverseGeocoder> reverseGeocoder_;
  std::optional<platform::Location> curLocation_;
  std::string countryCode_;
  double retryDelay_ = 0;
  double retryNotBefore_ = 0;
};
