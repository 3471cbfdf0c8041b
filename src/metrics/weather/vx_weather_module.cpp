/*
 * Fetches the weather for incoming GPS fixes and writes it into a session when that session stops.
 * A fix that passes the refresh decision starts a place lookup and a worker request side by side,
 * and either may finish first. tmpWeatherForecast_ collects both results, while weatherForecast_
 * keeps the last successful answer. A success ends the listening for fixes until an app activation
 * or a session start or resume renews it; a failure keeps listening but imposes a growing wait.
 * The last two methods carry the stored weather to and from the network session.
 */
#include "src/metrics/weather/vx_weather_module.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/http_client.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace_points.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/weather/vx_weather_settings.h"
#include "src/network/objects/session.h"
#include "src/session/vx_gps_notifications.h"

namespace {

double weatherNow() {
  return platform::Clock::current().now();
}

// The key is put into the URL path unescaped, so a slash or question mark in it would change the
// path; an empty key would leave a gap there.
bool isPlainKey(const std::string& key) {
  return !key.empty() &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

// What a worker hands back to the main thread.
struct VXWeatherModule::Answer {
  platform::Coordinate2D coordinate;
  bool ok = false;
  std::optional<VXWeather> weather;
};

VXWeatherModule::VXWeatherModule() {
  initializeSettingsDefaults();
}

// The observer blocks capture a plain this pointer, so they have to be removed before the object
// is gone.
VXWeatherModule::~VXWeatherModule() {
  notifications::removeObserver(this);
  removeSelfAsTransformer();
  if (reverseGeocoder_)
    reverseGeocoder_->cancel();
}

void VXWeatherModule::initializeSettingsDefaults() {
  auto defaults = VXSettings::defaults();
  // In seconds, so one hour. The same setting limits the doubled retry delay in failed().
  defaults->set(settings::weatherRefreshInterval, 3600);
  // No service by default: the user's position goes to a weather service only once its
  // address and key are configured.
}

void VXWeatherModule::frameworkDidFinishStartup() {
  registerSelfAsTransformer();
  startListeningForWeather();
}

void VXWeatherModule::startListeningForWeather() {
  if (!updateWeatherWhenAppBecomesActive_)
    return;
  // Removing first keeps a single activation observer when this method is called again. The
  // observer is needed because applyAnswer stops the listening after each success.
  notifications::removeObserver(this, platform::kUIApplicationDidBecomeActiveNotification);
  notifications::addObserver(
      this, platform::kUIApplicationDidBecomeActiveNotification,
      [this](const platform::Notification&) { startListeningForGPSUpdates(); });
  startListeningForGPSUpdates();
}

// The flag and the registration belong together: without the guard a second call would register
// another observer, and each fix would be handled twice. Code that removes the GPS observer must
// clear the flag too, or listening could not start again.
void VXWeatherModule::startListeningForGPSUpdates() {
  if (listening_)
    return;
  listening_ = true;
  notifications::addObserver(this, kNotifyGpsUnfiltered, [this](const platform::Notification& n) {
    notifiedGpsDataChanged(n);
  });
}

void VXWeatherModule::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  // Listening may have ended with an earlier answer. Taking it up again lets the next fix check
  // whether that weather is too old or too far away for this session.
  startListeningForGPSUpdates();
}

void VXWeatherModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  startListeningForGPSUpdates();
}

void VXWeatherModule::notifiedGpsDataChanged(const platform::Notification& n) {
  if (weatherRequestIsRunning_)
    return;
  const auto& object = notifications::userObject(n);
  // A fix arrives either as a stored database location or as a raw one; a notification with
  // another object is ignored.
  if (auto stored = object.asObjectOf<VXDatabaseLocation>()) {
    considerRefreshAt({stored->latitude(), stored->longitude()});
  } else if (auto raw = object.asObjectOf<platform::LocationObject>()) {
    considerRefreshAt(raw->location.coordinate);
  }
}

void VXWeatherModule::considerRefreshAt(const platform::Coordinate2D& coordinate) {
  if (weatherRequestIsRunning_)
    return;
  // The reachability module is optional. Without it the lock gives null and the request is simply
  // tried.
  if (auto reachability = internetReachabilityModule.lock();
      reachability && !reachability->isInternetReachable())
    return;
  const platform::Location here(coordinate.latitude, coordinate.longitude);
  // Kept before the service check, so that sun times and the night decision also work when no
  // weather service is configured.
  curLocation_ = here;
  // Off without a configured service: no request, no place lookup, no failure to wait out.
  if (!weatherRequestURL(coordinate))
    return;
  const double now = weatherNow();
  if (now < retryNotBefore_)
    return;  // waiting after a failure
  // Age and distance count only when there is weather to keep. With an interval of 3600 s, a fix
  // 10 km away after 50 minutes returns here, while one 30 km away, or one at the same place after
  // 61 minutes, goes on to a request.
  if (tmpWeatherForecast_ && tmpWeatherForecast_->currentWeather) {
    const double interval = VXSettings::settings()->get(settings::weatherRefreshInterval);
    // The geodesic distance is measured only when the time alone does not call for a refresh:
    // it comes with every fix.
    if (!(now - lastWeatherUpdate_ > interval) &&
        !(platform::Location(requestCoordinate_.latitude, requestCoordinate_.longitude)
              .distanceFromLocation(here) > kRefreshDistance))
      return;
  }
  lastWeatherUpdate_ = now;
  // The former lookup belongs to an older position, and its place name must not end up with the
  // new request.
  if (reverseGeocoder_)
    reverseGeocoder_->cancel();
  reverseGeocoder_ = platform::ReverseGeocoder::initWithCoordinate(coordinate);
  reverseGeocoder_->setDelegate(sharedAs<VXWeatherModule>());
  reverseGeocoder_->start();
  // Serves as the reference point for the next distance check and tells
  // reverseGeocoderDidFindPlacemark which forecast a place name belongs to.
  requestCoordinate_ = coordinate;
  getCurrentWeatherForCoordinates(coordinate);
}

// Doubles as the test for a configured service: considerRefreshAt calls it just to see whether a
// URL comes out.
std::optional<platform::URL> VXWeatherModule::weatherRequestURL(
    const platform::Coordinate2D& coordinate) {
  const auto key = VXServiceKey(settings::weatherServiceAPIKey);
  const auto base = VXSettings::settings()->get(settings::weatherServiceBaseURL);
  if (!key || !isPlainKey(*key) || !base)
    return std::nullopt;
  auto baseURL = platform::URL::parse(*base);
  if (!baseURL || baseURL->host().empty() || !platform::secureTransportAllows(*baseURL))
    return std::nullopt;
  char place[96];
  // Fixed decimals give a uniform path, for example "52.500000,13.400000.json" for 52.5 and 13.4.
  // Latitude comes first.
  std::snprintf(place, sizeof place, "%.6f,%.6f.json", coordinate.latitude, coordinate.longitude);
  std::string text = *base;
  // A base address with or without trailing slashes leads to the same path, with no empty segment
  // before "api".
  while (!text.empty() && text.back() == '/')
    text.pop_back();
  return platform::URL::parse(text + "/api/" + *key + "/conditions/q/" + place);
}

void VXWeatherModule::getCurrentWeatherForCoordinates(const platform::Coordinate2D& coordinate) {
  // Starts empty so that the previous position's place name and weather cannot mix with the new
  // results.
  tmpWeatherForecast_ = VXWeatherForecast{};
  auto url = weatherRequestURL(coordinate);
  if (!url) {
    failed();  // no service configured: nothing to ask
    return;
  }
  // Blocks further requests until the answer is in. Every path from here must end in applyAnswer
  // or failed() while the module lives, or no later fix would start a request.
  weatherRequestIsRunning_ = true;
  platform::URLRequest request(*url, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                               5.0);
  request.totalTimeoutInterval = 5.0;
  request.requiresSecureTransport = true;
  request.maximumResponseLength = kMaximumAnswerLength;
  request.httpShouldHandleCookies = false;
  request.setValue("en-us", "Accept-Language");
  // The worker holds no ownership, so the module can be destroyed while the request runs; the
  // answer is then dropped. The request and the coordinate are copied into the block for the same
  // reason.
  std::weak_ptr<VXWeatherModule> weak = sharedAs<VXWeatherModule>();
  platform::DispatchQueue::global()->async([weak, request, coordinate] {
    Answer answer;
    answer.coordinate = coordinate;
    auto loaded = platform::sendSynchronousRequest(request);
    // Only status 200 with a readable observation counts as success. A transport error, another
    // status, an empty body and an answer without an observation all leave ok false and lead to
    // the same retry wait.
    if (loaded && loaded->response.statusCode == 200 && !loaded->data.empty()) {
      auto parsed = VXWeather::parse(loaded->bodyString(), platform::Date(weatherNow()));
      if (parsed && *parsed) {
        answer.ok = true;
        answer.weather = std::move(**parsed);
      }
    }
    // The result goes back to the main thread because the module's fields have no lock. The locked
    // pointer keeps the module alive during applyAnswer.
    platform::DispatchQueue::main()->async([weak, answer] {
      if (auto module = weak.lock())
        module->applyAnswer(answer);
    });
  });
}

void VXWeatherModule::failed() {
  weatherRequestIsRunning_ = false;
  // Without a temporary forecast the age and distance check is skipped, so the first suitable fix
  // after the wait asks again. The last successful forecast stays available.
  tmpWeatherForecast_.reset();
  const double interval = VXSettings::settings()->get(settings::weatherRefreshInterval);
  // With an interval of 3600 s, successive failures wait 60, 120, 240, 480, 960, 1920 and then
  // 3600 s, since 3840 is over the limit. A success sets the delay back to 0.
  retryDelay_ = retryDelay_ == 0 ? kFirstRetryDelay : std::min(retryDelay_ * 2, interval);
  retryDelay_ = std::max(retryDelay_, std::min(kFirstRetryDelay, interval));
  retryNotBefore_ = weatherNow() + retryDelay_;
}

void VXWeatherModule::applyAnswer(const Answer& answer) {
  if (!answer.ok) {
    failed();
    return;
  }
  retryDelay_ = 0;
  retryNotBefore_ = 0;
  // Takes over the place name if the lookup finished first. Otherwise it is still empty here and
  // reverseGeocoderDidFindPlacemark adds it later.
  VXWeatherForecast forecast = tmpWeatherForecast_.value_or(VXWeatherForecast{});
  forecast.latitude = answer.coordinate.latitude;
  forecast.longitude = answer.coordinate.longitude;
  forecast.currentWeather = answer.weather;
  tmpWeatherForecast_ = forecast;
  // Replaces the time set when the request began, so the weather's age counts from its arrival.
  lastWeatherUpdate_ = weatherNow();
  weatherForecast_ = forecast;
  // The new forecast is in place and the flag cleared before the notification goes out, so an
  // observer reads current state and can ask for a refresh.
  weatherRequestIsRunning_ = false;
  auto self = sharedAs<platform::Object>();
  if (weatherForecast_->currentWeather) {
    notifications::removeObserver(this, kNotifyGpsUnfiltered);
    listening_ = false;
    auto payload = std::make_shared<VXWeatherForecastObject>(*weatherForecast_);
    notifications::postNotificationName(kNotifyWeatherDidUpdate, self, platform::Value(payload));
  } else {
    notifications::postNotificationName(kNotifyWeatherDidUpdate, self, platform::Value());
  }
}

void VXWeatherModule::reverseGeocoderDidFindPlacemark(platform::ReverseGeocoder&,
                                                      const platform::Placemark& placemark) {
  std::string locality = placemark.locality;
  // Falls back to ever larger areas: a fix outside any town gets the name of its district, or
  // failing that of its region.
  if (locality.empty())
    locality = placemark.subAdministrativeArea;
  if (locality.empty())
    locality = placemark.administrativeArea;
  // A failed request may have removed the temporary forecast; the place is announced all the same,
  // without weather.
  if (!tmpWeatherForecast_)
    tmpWeatherForecast_ = VXWeatherForecast{};
  tmpWeatherForecast_->locality = locality;
  tmpWeatherForecast_->countryCode = placemark.countryCode;
  // Exact comparison of doubles works here because both sides are copies of the same request
  // coordinate. It is true when the weather came first; a forecast from an earlier position keeps
  // its own place name.
  if (weatherForecast_ && weatherForecast_->latitude == requestCoordinate_.latitude &&
      weatherForecast_->longitude == requestCoordinate_.longitude) {
    weatherForecast_->locality = locality;
    weatherForecast_->countryCode = placemark.countryCode;
  }
  // Kept apart from the forecasts so that it outlasts a failed request; the sun calculation uses
  // it to find the time zone.
  countryCode_ = placemark.countryCode;
  auto payload = std::make_shared<VXWeatherForecastObject>(*tmpWeatherForecast_);
  notifications::postNotificationName(kNotifyWeatherLocationDidChanged,
                                      sharedAs<platform::Object>(), platform::Value(payload));
}

// The place name is an extra, so the weather request goes on without it and the last known country
// code remains.
void VXWeatherModule::reverseGeocoderDidFailWithError(platform::ReverseGeocoder& geocoder,
                                                      const platform::Error&) {
  geocoder.cancel();
  geocoder.setDelegate({});
}

std::optional<SunStatistic> VXWeatherModule::sunStatisticForDate(platform::Date date) const {
  if (!curLocation_)
    return std::nullopt;
  return SunStatistic(date, curLocation_, countryCode_);
}

bool VXWeatherModule::isNightStart(platform::Date start, const SunStatistic& sun) {
  const double s = start.timeIntervalSince1970();
  // Both limits are strict. With sunset at 20:00 a start at 20:30 sharp is not yet night but 20:31
  // is; with sunrise at 06:00 a start at 05:29 is night and 05:30 is not.
  return s > sun.sunsetDate().timeIntervalSince1970() + 1800 ||
         s < sun.sunriseDate().timeIntervalSince1970() - 1800;
}

void VXWeatherModule::sessionWillStop(const platform::Notification& n) {
  auto session = currentSession();
  auto info = session ? session->additionInfo() : nullptr;
  if (info) {
    bool changed = false;
    if (weatherForecast_ && weatherForecast_->currentWeather) {
      const VXWeather& weather = *weatherForecast_->currentWeather;
      // An unknown condition leaves the stored class alone, whereas the readings below are
      // overwritten even by null when the service gave none.
      if (weather.condition != VXWeatherConditionUndefined)
        info->setWeather(weather.condition);
      auto number = [](const auto& v) { return v ? platform::Value(*v) : platform::Value(); };
      info->setHumidityInPercent(number(weather.humidityInPercent));
      info->setTemperature(number(weather.tempInCelsius));
      info->setWindSpeedInKph(number(weather.windSpeedInKph));
      info->setWindDirectionInDegrees(number(weather.windDirectionInDegrees));
      changed = true;
    }
    // The sun of the session's own start day and place, never a cached day.
    const auto start = platform::Date::fromMillis(session->startUnixTimestamp());
    // The last position seen is only a substitute: by the end of a session it may be far from the
    // start, where the sun times differ.
    std::optional<platform::Location> where = curLocation_;
    if (auto locations = session->locationInfo())
      if (auto first = locations->startLocation())
        where = platform::Location(first->latitude(), first->longitude());
    // Must follow the weather block, because night replaces the class written there. It needs no
    // forecast, so a session without weather can still be marked as night.
    if (where && isNightStart(start, SunStatistic(start, where, countryCode_))) {
      info->setWeather(VXWeatherConditionNight);
      changed = true;
    }
    if (changed)
      (void)info->save();
  }
  VXSessionAwareObject::sessionWillStop(n);
}

void VXWeatherModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& session,
                                          VXNetworkSession& network) {
  auto info = session ? session->additionInfo() : nullptr;
  if (!info)
    return;
  // An existing block is kept, and just its temperature and weather are replaced.
  if (!network.additionalInfo)
    network.additionalInfo = VXNetworkAdditionalSessionInfo{};
  const auto temperature = info->temperature();
  // The network field holds whole degrees, so 21.6 is sent as 22. A missing temperature stays
  // missing and does not turn into 0.
  network.additionalInfo->temperature = temperature.isNumber()
                                            ? std::optional<std::int32_t>(static_cast<std::int32_t>(
                                                  std::lround(temperature.doubleValue())))
                                            : std::nullopt;
  network.additionalInfo->weather = static_cast<std::int32_t>(info->weather());
  if (!network.extendedData)
    network.extendedData = platform::Dictionary();
  const std::pair<const char*, platform::Value> extended[] = {
      {"humidity", info->humidityInPercent()},
      {"windSpeed", info->windSpeedInKph()},
      {"windDirection", info->windDirectionInDegrees()}};
  // Null readings are left out and not sent as null. The keys must match those read in
  // writeNetworkObject.
  for (const auto& [key, value] : extended)
    if (!value.isNull())
      (*network.extendedData)[key] = value;
}

void VXWeatherModule::writeNetworkObject(const VXNetworkSession& network,
                                         const std::shared_ptr<VXDatabaseSession>& session) {
  auto info = session ? session->additionInfo() : nullptr;
  if (!info)
    return;
  const auto& additional = network.additionalInfo;
  // The network session decides here: without a temperature the stored one is cleared, and a
  // missing weather becomes 0, the undefined class.
  info->setTemperature(additional && additional->temperature
                           ? platform::Value(static_cast<std::int64_t>(*additional->temperature))
                           : platform::Value());
  info->setWeather(additional ? additional->weather.value_or(0) : 0);
  // Unlike temperature and weather, an extended reading that is missing leaves the stored value as
  // it is.
  if (!network.extendedData)
    return;
  const auto& data = *network.extendedData;
  // A value of another type counts as missing, so a text under "humidity" changes nothing.
  auto find = [&data](const char* key) -> const platform::Value* {
    auto it = data.find(key);
    return it == data.end() || !it->second.isNumber() ? nullptr : &it->second;
  };
  if (auto v = find("humidity"))
    info->setHumidityInPercent(platform::Value(v->integerValue()));
  // Wind speed keeps its fraction, such as 12.5, while humidity and direction are taken as
  // integers.
  if (auto v = find("windSpeed"))
    info->setWindSpeedInKph(platform::Value(v->floatValue()));
  if (auto v = find("windDirection"))
    info->setWindDirectionInDegrees(platform::Value(v->integerValue()));
}
