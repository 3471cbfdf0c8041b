/*
 * Tests the weather module from the service's JSON answer to the values stored with a session. A
 * position fix is posted as a notification, the module decides whether to ask the service, and a
 * local server double records the request and supplies the answer. Age limits and retry waits are
 * driven by the fixture's clock, while reply delays and the request timeout run in real time on
 * the main run loop. The module stops listening once it has a weather, so tests that send further
 * fixes have to start the listening again. The last tests cover the choice between weather and
 * night and the conversion to and from the network session.
 */
#include "src/metrics/weather/vx_weather_module.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/location/geocoder.h"
#include "platform/secrets/secret_store.h"
#include "src/framework/appsettings/vx_service_identifiers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/weather/vx_weather_settings.h"
#include "src/network/objects/session.h"
#include "src/session/vx_gps_notifications.h"
#include "tests/src/session/session_fixture.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

constexpr double kBerlinLat = 52.52, kBerlinLon = 13.405;

// The fields are pasted in as raw JSON without escaping, so a caller can also pass values of the
// wrong type.
std::string observation(const std::string& fields) {
  return R"({"current_observation": {)" + fields + "}}";
}

TEST(WeatherParse, TheServiceAnswer) {
  const platform::Date now(1700000000);
  // The result has two levels: the outer one says whether the answer could be read, the inner one
  // whether it held a weather at all.
  auto sunny = VXWeather::parse(
      observation(R"("temp_c": 12.5, "temp_f": 54.5, "wind_kph": 11.3, "wind_mph": 7,)"
                  R"("wind_degrees": 250, "icon": "Partly Cloudy", "relative_humidity": "65%")"),
      now);
  ASSERT_TRUE(sunny && *sunny);
  const VXWeather& w = **sunny;
  // The icon text is matched in lower case without spaces, so "Partly Cloudy" becomes partlycloudy
  // before the condition is looked up.
  EXPECT_EQ(w.conditionString, "partlycloudy");
  EXPECT_EQ(w.condition, VXWeatherConditionSunny);
  // Halves round away from zero: 12.5 gives 13 here, and -0.5 gives -1 further down.
  EXPECT_EQ(w.tempInCelsius, 13);
  EXPECT_EQ(w.tempInFahrenheit, 55);
  EXPECT_EQ(w.humidityInPercent, 65);
  EXPECT_EQ(w.windDirectionInDegrees, 250);
  EXPECT_DOUBLE_EQ(*w.windSpeedInKph, 11.3);
  // The forecast carries the time passed in by the caller, not one from the answer.
  EXPECT_EQ(w.forecastDate->timeIntervalSince1970(), 1700000000);

  // A missing observation is a readable answer without weather, while a field of the wrong type
  // makes the whole answer unreadable. Negative speed, direction or humidity drops just that
  // field.
  struct Case {
    const char* name;
    std::string body;
    bool readable;
    bool hasWeather;
  };
  for (const Case& c : std::vector<Case>{
           {"no observation", R"({"response": {}})", true, false},
           {"observation not an object", R"({"current_observation": [1]})", true, false},
           {"not an object", "[1, 2]", false, false},
           {"not JSON", "<html>", false, false},
           {"temperature as text", observation(R"("temp_c": "x")"), false, false},
           {"icon as number", observation(R"("icon": 3)"), false, false},
           {"humidity without digits", observation(R"("relative_humidity": "n/a")"), false, false},
           {"negative values left out",
            observation(R"("wind_kph": -3, "wind_degrees": -1, "relative_humidity": "-5%")"), true,
            true}}) {
    SCOPED_TRACE(c.name);
    auto parsed = VXWeather::parse(c.body, now);
    ASSERT_EQ(parsed.ok(), c.readable);
    if (parsed) {
      EXPECT_EQ(parsed->has_value(), c.hasWeather);
    }
    // Only the row with negative values gets this far, so the three fields are expected to be
    // empty without a further condition.
    if (parsed && *parsed) {
      EXPECT_FALSE((*parsed)->windSpeedInKph.has_value());
      EXPECT_FALSE((*parsed)->windDirectionInDegrees.has_value());
      EXPECT_FALSE((*parsed)->humidityInPercent.has_value());
    }
  }
  EXPECT_EQ(VXWeather::parse(observation(R"("temp_c": -0.5)"), now).value()->tempInCelsius, -1);
  // A word outside the known conditions gives Undefined and is no error.
  EXPECT_EQ(VXWeather::weatherEnumForCondition("chancerain"), VXWeatherConditionUndefined);
  EXPECT_EQ(VXWeather::weatherEnumForCondition("tstorms"), VXWeatherConditionRainy);
}

// Fixture that runs the module against a local server double, which plays both the weather service
// and the place lookup. The base class supplies the session module and the clock that tests move
// by hand.
class WeatherModuleTest : public SessionModuleTest {
 protected:
  // Addresses and key are in place before the module is told that startup has finished. The memory
  // secret store is shared before the key is set, so the key does not go to the real store.
  void SetUp() override {
    SessionModuleTest::SetUp();
    // The key is part of the request path, so this route matches only while the key set below is
    // the same text.
    server.get("/api/0123abcd/conditions/q/*",
               platform_reply(observation(R"("temp_c": 8, "icon": "clear", "wind_kph": 5)")));
    server.get("/reverse",
               platform_reply(R"({"address": {"city": "Berlin", "country_code": "de"}})"));
    platform::Geocoder::setServiceBaseURL(server.baseUrl());
    VXSettings::settings()->set(settings::weatherServiceBaseURL, server.baseUrl());
    platform::secrets::SecretStore::setShared(platform::secrets::makeMemorySecretStore());
    ASSERT_TRUE(VXSetServiceKey(settings::weatherServiceAPIKey, "0123abcd"));
    weather->setSessionModule(module);
    weather->frameworkDidFinishStartup();
  }
  // Lets a running request end first, so that no answer arrives for a module that is gone. The
  // module is released before the base class takes down what it uses, and the shared settings and
  // secret store are reset last for the next test.
  void TearDown() override {
    platform::RunLoop::main().runUntil([this] { return !weather->weatherRequestIsRunning(); }, 10);
    weather.reset();
    SessionModuleTest::TearDown();
    VXSettings::clearAll();
    platform::secrets::SecretStore::setShared(nullptr);
  }
  static Reply platform_reply(std::string body) {
    Reply r;
    r.body = std::move(body);
    r.contentType = "application/json";
    return r;
  }
  // A raw fix; waits for the request it starts.
  void fixAt(double latitude, double longitude) {
    // The request flag is already set when the post returns, so the wait below ends at once if the
    // fix started nothing. The final idle run delivers work still queued after the flag fell.
    notifications::postNotificationName(kNotifyGpsUnfiltered,
                                        platform::Value(std::make_shared<platform::LocationObject>(
                                            platform::Location(latitude, longitude))));
    platform::RunLoop::main().runUntil([this] { return !weather->weatherRequestIsRunning(); }, 10);
    platform::RunLoop::main().runUntilIdle();
  }
  std::size_t weatherRequests() const {
    return server.requestsTo("/api/0123abcd/conditions/q/*").size();
  }
  // Counts by the /api/ prefix, so the place lookups under /reverse stay out of the number.
  std::size_t requests() const {
    std::size_t n = 0;
    for (const auto& r : server.requests())
      n += r.path.starts_with("/api/") ? 1 : 0;
    return n;
  }

  ServerDouble server;
  std::shared_ptr<VXWeatherModule> weather = std::make_shared<VXWeatherModule>();
};

TEST_F(WeatherModuleTest, RequestShapeAndRefreshRule) {
  fixAt(kBerlinLat, kBerlinLon);
  ASSERT_EQ(requests(), 1u);
  // Keeps the last weather request; there is exactly one at this point, as asserted above.
  RecordedRequest sent;
  for (const auto& r : server.requests())
    if (r.path.starts_with("/api/"))
      sent = r;
  // Latitude comes first, and both numbers have six decimals.
  EXPECT_EQ(sent.path, "/api/0123abcd/conditions/q/52.520000,13.405000.json");
  EXPECT_EQ(sent.headers.get("Accept-Language"), "en-us");
  ASSERT_TRUE(weather->weatherForecast() && weather->weatherForecast()->currentWeather);
  EXPECT_EQ(weather->weatherForecast()->currentWeather->tempInCelsius, 8);
  EXPECT_FALSE(weather->isListeningForGPSUpdates());  // a weather stops the listening
  // Needed for the steps below: with the listening stopped, their fixes would start no request and
  // the distance rule would not be tested.
  weather->startListeningForGPSUpdates();
  // The place name comes from a second request that the fix helper does not wait for, so it needs
  // its own wait.
  platform::RunLoop::main().runUntil(
      [this] { return weather->weatherForecast()->locality == "Berlin"; }, 10);
  // The lookup answered "de"; the code is kept in capitals, the form the zone table uses.
  EXPECT_EQ(weather->weatherForecast()->countryCode, "DE");

  struct Step {
    double advance;  // s
    double northKm;  // from the last request
    bool requests;
  };
  // 20 km after 30 min: no; 26 km: yes; 61 min later at the same place: yes.
  for (const Step& s : std::vector<Step>{{1800, 20, false}, {0, 26, true}, {3660, 26, true}}) {
    // Steps build on each other. At the second one the weather is 30 minutes old, so distance
    // alone triggers the request; at the third the place is unchanged and age alone does.
    clock.advance(s.advance);
    const std::size_t before = requests();
    // One degree of latitude is about 111.2 km, so 26 km is 0.234 degrees. The offset counts from
    // Berlin, which puts the third fix exactly on the place of the second request.
    fixAt(kBerlinLat + s.northKm / 111.2, kBerlinLon);
    EXPECT_EQ(requests() - before, s.requests ? 1u : 0u) << s.northKm << " km";
    weather->startListeningForGPSUpdates();
  }
}

// The server's tuning answer writes the refresh interval; the module reads that same key.
TEST_F(WeatherModuleTest, TheServersRefreshIntervalCounts) {
  EXPECT_EQ(VXSettings::settings()->get(settings::weatherRefreshInterval), 3600);
  VXSettings::settings()->set(settings::weatherRefreshInterval, 900);
  fixAt(kBerlinLat, kBerlinLon);
  ASSERT_EQ(requests(), 1u);
  // Each pair is a clock advance and the total of requests after it. With 900 s, ages of 600 and
  // 899 ask nothing, while 600 + 301 = 901 and 899 + 2 = 901 do.
  for (const auto& [advance, total] :
       std::vector<std::pair<double, std::size_t>>{{600, 1}, {301, 2}, {899, 2}, {2, 3}}) {
    clock.advance(advance);
    // Without this, a missing request could come from the stopped listening and not from the
    // interval.
    weather->startListeningForGPSUpdates();
    fixAt(kBerlinLat, kBerlinLon);
    EXPECT_EQ(requests(), total) << advance;
  }
}

TEST_F(WeatherModuleTest, FixesDuringARequestAreIgnored) {
  // Takes the place of the reply set up by the fixture. The delay keeps the request open while the
  // three fixes are posted.
  server.get("/api/0123abcd/conditions/q/*",
             platform_reply(observation(R"("icon": "snow")")).delay(0.3));
  // One degree of longitude is about 68 km at this latitude, far more than the distance that
  // allows a new request, so only the running request can hold the later fixes back.
  for (int i = 0; i < 3; ++i)
    notifications::postNotificationName(kNotifyGpsUnfiltered,
                                        platform::Value(std::make_shared<platform::LocationObject>(
                                            platform::Location(kBerlinLat, kBerlinLon + i))));
  EXPECT_TRUE(weather->weatherRequestIsRunning());
  std::vector<std::thread::id> postedOn;
  // Added before the run loop gets to run, so the update cannot be missed. One entry in the list
  // means one notification, and its value shows the thread it was posted on.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyWeatherDidUpdate, nullptr, [&postedOn](const platform::Notification&) {
        postedOn.push_back(std::this_thread::get_id());
      });
  platform::RunLoop::main().runUntil([this] { return !weather->weatherRequestIsRunning(); }, 10);
  EXPECT_EQ(postedOn, std::vector<std::thread::id>{std::this_thread::get_id()});  // main thread
  EXPECT_EQ(requests(), 1u);
  EXPECT_EQ(weather->weatherForecast()->currentWeather->condition, VXWeatherConditionSnowy);
}

// Each way to fail must cost exactly one request, leave no forecast and start a wait, so one table
// covers them all.
TEST_F(WeatherModuleTest, FailuresWaitBeforeTheNextTry) {
  struct Case {
    const char* name;
    Reply reply;
  };
  // Well-formed JSON of about 70000 bytes, above the 65536 of 64 KB, so its size is the only
  // reason to refuse it.
  Reply big = platform_reply(observation(R"("icon": ")" + std::string(70000, 'a') + "\""));
  // The body is a good answer, so only the status can make this case fail.
  Reply error = platform_reply(observation(R"("temp_c": 8)"));
  error.status = 500;
  for (const Case& c :
       std::vector<Case>{{"status 500", error},
                         {"over 64 KB", big},
                         {"wrong type", platform_reply(observation(R"("temp_c": "x")"))},
                         {"not an object", platform_reply("[]")},
                         {"dropped", Reply().dropConnection()}}) {
    SCOPED_TRACE(c.name);
    server.get("/api/0123abcd/conditions/q/*", c.reply);
    const std::size_t before = requests();
    clock.advance(3600 * 2);  // past any earlier wait
    fixAt(kBerlinLat, kBerlinLon);
    // Compared with the count before the case, because the server double keeps the requests of
    // earlier rows.
    EXPECT_EQ(requests() - before, 1u);
    EXPECT_FALSE(weather->weatherRequestIsRunning());
    EXPECT_FALSE(weather->weatherForecast().has_value());
    clock.advance(30);  // a fix soon after a failure asks nothing
    fixAt(kBerlinLat, kBerlinLon);
    EXPECT_EQ(requests() - before, 1u);
  }
}

TEST_F(WeatherModuleTest, ASilentServiceTimesOutAfterFiveSeconds) {
  // The reply comes after six seconds, one more than the limit. With a longer limit the answer
  // would arrive and the forecast check below would fail.
  server.get("/api/0123abcd/conditions/q/*",
             platform_reply(observation(R"("icon": "clear")")).delay(6));
  notifications::postNotificationName(kNotifyGpsUnfiltered,
                                      platform::Value(std::make_shared<platform::LocationObject>(
                                          platform::Location(kBerlinLat, kBerlinLon))));
  // Stops the test here if no request started; otherwise the wait below would end at once and
  // prove nothing.
  ASSERT_TRUE(weather->weatherRequestIsRunning());
  platform::RunLoop::main().runUntil([this] { return !weather->weatherRequestIsRunning(); }, 20);
  EXPECT_FALSE(weather->weatherRequestIsRunning());
  EXPECT_FALSE(weather->weatherForecast().has_value());
  // A non-zero time shows that a timeout starts a retry wait like other failures.
  EXPECT_GT(weather->retryNotBefore(), 0);
}

TEST_F(WeatherModuleTest, TheWaitDoublesUntilAnAnswer) {
  Reply error = platform_reply("{}");
  error.status = 500;
  server.get("/api/0123abcd/conditions/q/*", error);
  // The advance is added to the clock, and the count is the total since the start of the test.
  struct Step {
    double advance;
    std::size_t requests;
  };
  fixAt(kBerlinLat, kBerlinLon);
  // 60 s, then 120 s, then 240 s of waiting.
  for (const Step& s : std::vector<Step>{{59, 1}, {2, 2}, {119, 2}, {2, 3}, {239, 3}}) {
    clock.advance(s.advance);
    fixAt(kBerlinLat, kBerlinLon);
    EXPECT_EQ(requests(), s.requests) << s.advance;
  }
  server.get("/api/0123abcd/conditions/q/*", platform_reply(observation(R"("icon": "fog")")));
  // Brings the third wait to 239 + 2 = 241 s, past the 240, so the fourth request goes out and
  // gets the good answer.
  clock.advance(2);
  fixAt(kBerlinLat, kBerlinLon);
  EXPECT_EQ(requests(), 4u);
  ASSERT_TRUE(weather->weatherForecast().has_value());
  EXPECT_EQ(weather->weatherForecast()->currentWeather->condition, VXWeatherConditionCloudy);
  // A good answer clears the wait, so the next failure does not continue from the doubled value.
  EXPECT_EQ(weather->retryNotBefore(), 0);
}

// Building the address yields nothing for a plain http host or for a key that would alter the
// path. A slash at the end of the base address is not doubled.
TEST_F(WeatherModuleTest, OnlyASafeServiceAddress) {
  const platform::Coordinate2D at{1.5, -2.25};
  VXSettings::settings()->set(settings::weatherServiceBaseURL,
                              std::string("http://weather.invalid"));
  EXPECT_FALSE(VXWeatherModule::weatherRequestURL(at).has_value());
  VXSettings::settings()->set(settings::weatherServiceBaseURL,
                              std::string("https://weather.invalid/"));
  EXPECT_EQ(VXWeatherModule::weatherRequestURL(at)->absoluteString(),
            "https://weather.invalid/api/0123abcd/conditions/q/1.500000,-2.250000.json");
  // Storing such a key succeeds; it is refused when the address is built.
  ASSERT_TRUE(VXSetServiceKey(settings::weatherServiceAPIKey, "../x"));
  EXPECT_FALSE(VXWeatherModule::weatherRequestURL(at).has_value());
  ASSERT_TRUE(VXSetServiceKey(settings::weatherServiceAPIKey, ""));
  // The key is emptied and its entry in the defaults removed as well, so neither can supply one.
  VXSettings::defaults()->remove(settings::weatherServiceAPIKey);
  EXPECT_FALSE(VXWeatherModule::weatherRequestURL(at).has_value());
}

// Nothing is built in: without a configured address and key no position leaves the device,
// neither to the weather service nor to the place lookup, and nothing waits for a retry.
TEST_F(WeatherModuleTest, OffUntilAnAddressAndAKeyAreConfigured) {
  struct Case {
    const char* what;
    bool address;
    bool key;
  };
  for (const Case& c : std::vector<Case>{{"neither", false, false},
                                         {"only an address", true, false},
                                         {"only a key", false, true}}) {
    SCOPED_TRACE(c.what);
    // Both values are cleared in each round, since the fixture has configured them and the round
    // before may have set one.
    VXSettings::settings()->remove(settings::weatherServiceBaseURL);
    ASSERT_TRUE(VXSetServiceKey(settings::weatherServiceAPIKey, ""));
    if (c.address)
      VXSettings::settings()->set(settings::weatherServiceBaseURL, server.baseUrl());
    if (c.key) {
      ASSERT_TRUE(VXSetServiceKey(settings::weatherServiceAPIKey, "0123abcd"));
    }
    // The check below looks at every recorded request, place lookups included, so the record has
    // to start empty.
    server.clearRequests();
    fixAt(kBerlinLat, kBerlinLon);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(weather->weatherForecast());
    EXPECT_EQ(weather->retryNotBefore(), 0);
    EXPECT_TRUE(weather->isListeningForGPSUpdates());
    // The sun still knows where the user is.
    EXPECT_TRUE(weather->sunStatisticForDate(platform::Date(1700000000)).has_value());
  }
  // Configured, the next fix asks.
  VXSettings::settings()->set(settings::weatherServiceBaseURL, server.baseUrl());
  // No retry wait was started and the listening is still on, so a single fix is enough.
  ASSERT_TRUE(VXSetServiceKey(settings::weatherServiceAPIKey, "0123abcd"));
  fixAt(kBerlinLat, kBerlinLon);
  EXPECT_EQ(requests(), 1u);
}

TEST_F(WeatherModuleTest, SessionsGetTheWeatherOrNight) {
  // The clock starts at 23:13 in Berlin on 14 November 2023: a fix then, the session next
  // morning at 09:00 (sunrise 07:33, sunset 16:17) is not a night session.
  fixAt(kBerlinLat, kBerlinLon);
  // 35200 s is 9 h 46 min 40 s, which leads from 23:13:20 to 09:00:00.
  clock.advance(35200);
  start();
  module->stopSession();
  auto sessions = VXDatabaseSession::findAll();
  ASSERT_TRUE(sessions.ok());
  ASSERT_EQ(sessions->size(), 1u);
  auto info = sessions->front()->additionInfo();
  // The icon "clear" counts as sunny. The weather was fetched at night, but the start of the
  // session decides whether it is stored as night.
  EXPECT_EQ(info->weather(), VXWeatherConditionSunny);
  EXPECT_EQ(info->temperature().integerValue(), 8);
  // Started at 17:00, 43 minutes after sunset: night.
  clock.advance(8 * 3600);
  start();
  module->stopSession();
  sessions = VXDatabaseSession::findAll();
  ASSERT_EQ(sessions->size(), 2u);
  // Counts over both sessions, so the order in which they are returned does not matter.
  int nights = 0;
  for (const auto& s : *sessions)
    nights += s->additionInfo()->weather() == VXWeatherConditionNight ? 1 : 0;
  EXPECT_EQ(nights, 1);

  EXPECT_TRUE(VXWeatherModule::isNightStart(
      platform::Date(1700000000),
      SunStatistic(platform::Date(1700000000), platform::Location(kBerlinLat, kBerlinLon), "DE")));
}

// Where the zone lies a day away from the meridian, daytime sessions are daytime sessions.
TEST_F(WeatherModuleTest, DaytimeAcrossTheDateLineIsNotNight) {
  // Hours on both sides of the daylight are covered: 22:00 in Apia is after sunset, 03:00 in
  // Kiritimati before sunrise.
  struct Case {
    const char* zone;
    double latitude, longitude;
    const char* country;
    int hour;
    bool night;
  };
  for (const Case& c : std::vector<Case>{{"Pacific/Apia", -13.83, -171.77, "WS", 10, false},
                                         {"Pacific/Apia", -13.83, -171.77, "WS", 16, false},
                                         {"Pacific/Apia", -13.83, -171.77, "WS", 22, true},
                                         {"Pacific/Tongatapu", -21.14, -175.2, "TO", 9, false},
                                         {"Pacific/Kiritimati", 1.87, -157.43, "KI", 12, false},
                                         {"Pacific/Kiritimati", 1.87, -157.43, "KI", 3, true}}) {
    platform::Calendar local(platform::Locale::current(), *platform::TimeZone::named(c.zone));
    platform::DateComponents when;
    when.year = 2024;
    when.month = 5;
    when.day = 10;
    when.hour = c.hour;
    when.minute = 0;
    when.second = 0;
    // 10:00 on 10 May in Apia is 21:00 UT on 9 May. Comparing with the sun of the UT day would be
    // a whole day off and call this daytime session a night one.
    const auto start = *local.dateFromComponents(when);
    EXPECT_EQ(
        VXWeatherModule::isNightStart(
            start, SunStatistic(start, platform::Location(c.latitude, c.longitude), c.country)),
        c.night)
        << c.zone << " " << c.hour;
  }
}

// Writes a session to its network form and back into a new one. Weather and temperature travel in
// the additional info, wind speed in the extended data.
TEST_F(WeatherModuleTest, WeatherTravelsWithTheSession) {
  auto session = VXDatabaseSession::createObject();
  ASSERT_TRUE(session->save());
  auto info = session->additionInfo();
  info->setWeather(VXWeatherConditionRainy);
  info->setTemperature(platform::Value(static_cast<std::int64_t>(-3)));
  info->setWindSpeedInKph(platform::Value(12.5));
  VXNetworkSession network;
  weather->writeDatabaseObject(session, network);
  EXPECT_EQ(network.additionalInfo->weather, 3);
  EXPECT_EQ(network.additionalInfo->temperature, -3);
  EXPECT_DOUBLE_EQ((*network.extendedData)["windSpeed"].doubleValue(), 12.5);
  // A value that was not set leaves no key at all, so the receiver can tell missing from zero.
  EXPECT_EQ(network.extendedData->count("humidity"), 0u);

  auto back = VXDatabaseSession::createObject();
  ASSERT_TRUE(back->save());
  weather->writeNetworkObject(network, back);
  EXPECT_EQ(back->additionInfo()->weather(), 3);
  EXPECT_EQ(back->additionInfo()->temperature().integerValue(), -3);
  EXPECT_FLOAT_EQ(back->additionInfo()->windSpeedInKph().floatValue(), 12.5f);
  // Without extended data only temperature and weather come back.
  VXNetworkSession bare;
  // The additional info has to be created before its weather can be set, while the extended data
  // is explicitly absent.
  bare.additionalInfo = VXNetworkAdditionalSessionInfo{};
  bare.additionalInfo->weather = 1;
  bare.extendedData.reset();
  auto third = VXDatabaseSession::createObject();
  ASSERT_TRUE(third->save());
  weather->writeNetworkObject(bare, third);
  EXPECT_EQ(third->additionInfo()->weather(), 1);
  EXPECT_TRUE(third->additionInfo()->windSpeedInKph().isNull());
}

}  // namespace
}  // namespace kv::test
