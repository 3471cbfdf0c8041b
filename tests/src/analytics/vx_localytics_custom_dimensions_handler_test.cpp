/*
 * Pins down the text that VXLocalyticsCustomDimensionsHandler writes for dimension indexes 0 to 8.
 * A test installs a user and a heart rate sensor through the shared VXAnalyticsSources, sets the
 * settings it needs, calls updateCustomDimensionsUsingDefaultValues and reads the recorded
 * "dimension" calls back as a map from index to text. Passing true asks for the default texts,
 * passing false for texts worked out from the sources and settings. The sources are shared state,
 * so they must be installed before the update and emptied again afterwards.
 */
#include "src/analytics/hub/vx_localytics_custom_dimensions_handler.h"

#include <map>

#include "src/analytics/vx_analytics_sources.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {
namespace {

constexpr double kDay = 86400;

class CustomDimensionsTest : public AnalyticsTest {
 protected:
  // Empties the shared sources before the base fixture is torn down, so that a user set here does
  // not reach a later test.
  void TearDown() override {
    VXAnalyticsSources::setShared({});
    AnalyticsTest::TearDown();
  }
  // The lambdas capture copies, so they stay valid after this call returns. The whole set of
  // sources is replaced, which leaves the ones not assigned here unset. The connected flag is
  // derived from the sensor, so the two cannot contradict each other.
  void useUser(std::optional<VXAnalyticsUserFacts> user,
               VXAnalyticsHeartRateSensor sensor = VXAnalyticsHeartRateSensor::None) {
    VXAnalyticsSources sources;
    sources.currentUser = [user] { return user; };
    sources.heartRateSensorConnected = [sensor] {
      return sensor != VXAnalyticsHeartRateSensor::None;
    };
    sources.heartRateSensor = [sensor] { return sensor; };
    VXAnalyticsSources::setShared(std::move(sources));
  }
  // Folds the recorded calls into one text per index; when an index was written twice, the later
  // text wins.
  std::map<int, std::string> dimensions() const {
    std::map<int, std::string> values;
    for (const auto& call : fake.calls())
      if (call.call == "dimension")
        values[static_cast<int>(call.fields["index"].intValue())] =
            call.fields["value"].stringValue();
    return values;
  }
  // Dimension 3 starts with the edition, so the expected text is built at run time and the tests
  // hold for both editions.
  static std::string edition() { return Tools::isProVersion() ? "Pro." : "Lite."; }
  static platform::Date daysAgo(double days) {
    return platform::Date(platform::Date::now().timeIntervalSince1970() - days * kDay);
  }

  VXLocalyticsCustomDimensionsHandler handler;
};

TEST_F(CustomDimensionsTest, DefaultsIgnoreTheUserButKeepWeekdayAndPushState) {
  VXAnalyticsUserFacts user;
  user.loggedIn = true;
  user.loginType = 2;
  useUser(user, VXAnalyticsHeartRateSensor::Kestravon);
  handler.updateCustomDimensionsUsingDefaultValues(true);
  auto values = dimensions();
  // The size is checked before the first operator[], because looking up a missing index would
  // insert an empty entry and change the count.
  ASSERT_EQ(values.size(), 9u);
  // The weekday depends on when the test runs; English weekday names share the ending "day", so
  // this holds on each of them.
  EXPECT_NE(values[0].find("day"), std::string::npos);
  EXPECT_EQ(values[1], "Not Logged In");
  EXPECT_EQ(values[2], "Disabled");
  EXPECT_EQ(values[3], edition() + "no_login");
  EXPECT_EQ(values[4], "No");
  EXPECT_EQ(values[5], "No");
  EXPECT_EQ(values[6], "No Social");
  EXPECT_EQ(values[7], "Not Logged In");
  EXPECT_EQ(values[8], "NV");
}

TEST_F(CustomDimensionsTest, RealValuesOfLoggedInUsers) {
  struct Case {
    const char* name;
    bool male;
    std::optional<double> ageDays;
    std::optional<double> registeredDays;
    std::uint64_t loginType;
    std::string demographics, appType, loginMethod;
  };
  // The extra 100 days put each age well past the birthday, so leap days cannot tip it: 30 *
  // 365.25 + 100 is 11057.5 days, which is still 30 years. An age of 12 gives "Undefined" after
  // the gender letter, a missing birthday gives "NV". Login type 9 reads "Not Logged In" even
  // though the user is logged in.
  const Case cases[] = {
      {"woman of 30", false, 30 * 365.25 + 100, 160, 1, "F25-34", "3-6M", "Email"},
      {"man of 15", true, 15 * 365.25 + 100, 366, 2, "M13-17", ">12M", "Facebook"},
      {"man of 12", true, 12 * 365.25 + 100, 10, 4, "MUndefined", "<1M", "Rudovo"},
      {"no birthday", true, std::nullopt, std::nullopt, 9, "MNV", "NV", "Not Logged In"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a dimension that the handler failed to write would still show the text of the
    // previous row.
    fake.clear();
    VXAnalyticsUserFacts user;
    user.loggedIn = true;
    user.genderIsMale = c.male;
    user.loginType = c.loginType;
    if (c.ageDays)
      user.birthday = daysAgo(*c.ageDays);
    if (c.registeredDays)
      user.registeredAt = daysAgo(*c.registeredDays);
    user.localyticsAccountType = "premium";
    useUser(user);
    handler.updateCustomDimensionsUsingDefaultValues(false);
    auto values = dimensions();
    EXPECT_EQ(values[8], c.demographics);
    EXPECT_EQ(values[3], edition() + c.appType);
    EXPECT_EQ(values[1], c.loginMethod);
    EXPECT_EQ(values[7], "premium");
  }
}

TEST_F(CustomDimensionsTest, PartnerAppsSocialAccountsAndSensorFollowTheirSources) {
  struct Case {
    bool loggedIn, mfp, health;
    std::optional<std::int64_t> rudovo;
    VXAnalyticsHeartRateSensor sensor;
    bool facebook, twitter;
    std::string partner, sensorText, social;
  };
  using S = VXAnalyticsHeartRateSensor;
  // The first row is logged out: MyFitnessPal and Rudovo drop out although their facts are set,
  // while HealthKit stays because it comes from the settings. Contract status 0 and 1 count as a
  // Rudovo connection for a logged-in user, 2 does not.
  const Case cases[] = {
      {false, true, true, 1, S::None, false, false, "HealthKit", "No", "No Social"},
      {true, true, true, 1, S::ThirdParty, true, true, "MyFitnessPal & HealthKit & Rudovo",
       "Third Party Heart Rate Monitor", "Both"},
      {true, true, false, 2, S::Hitoe, true, false, "MyFitnessPal", "Rudovo Hitoe", "Facebook"},
      {true, false, false, 0, S::Kestravon, false, true, "Rudovo", "Kestravon Heart Rate Monitor",
       "Twitter"},
  };
  for (const auto& c : cases) {
    fake.clear();
    VXAnalyticsUserFacts user;
    user.loggedIn = c.loggedIn;
    user.myFitnessPalConnected = c.mfp;
    user.rudovoContractStatus = c.rudovo;
    useUser(user, c.sensor);
    // All three settings are written in each round, so no row inherits a value from the one
    // before.
    VXSettings::settings()->set(settings::shouldUpdateHealthKit, c.health);
    VXSettings::settings()->setObject(platform::Value(c.facebook), "facebookReadPermissionGranted");
    VXSettings::settings()->setObject(platform::Value(c.twitter), "twitterPermissionGranted");
    handler.updateCustomDimensionsUsingDefaultValues(false);
    auto values = dimensions();
    EXPECT_EQ(values[5], c.partner);
    EXPECT_EQ(values[4], c.sensorText);
    EXPECT_EQ(values[6], c.social);
  }
}

TEST_F(CustomDimensionsTest, WithoutUserSourceEverythingReadsLoggedOut) {
  // Here the currentUser function itself is unset, unlike a source that is set and returns no
  // user.
  VXAnalyticsSources::setShared({});
  handler.updateCustomDimensionsUsingDefaultValues(false);
  auto values = dimensions();
  EXPECT_EQ(values[1], "Not Logged In");
  EXPECT_EQ(values[8], "NV");
  EXPECT_EQ(values[4], "No");
}

}  // namespace
}  // namespace kv::test
