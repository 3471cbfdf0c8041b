/*
 * Checks how the attribution handler parses link queries, configures its client, reports sign-ins
 * and takes deep links. Enabling tracking creates a process-wide default handler; posted login
 * notifications and opened links then appear as calls in the recording fake. That handler would
 * outlive the test, so the fixture turns tracking off while the fake clients are still installed.
 */
#include "src/analytics/attribution/vx_adx_attribution_handler.h"

#include "src/analytics/vx_analytics_settings.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/user/login/vx_login_controller.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {
namespace {

using Query = std::map<std::string, std::string>;

TEST(AdXQueryTest, ParsesPiecesByTheDocumentedRules) {
  struct Case {
    const char* query;
    Query expected;
  };
  // A piece needs exactly one "=": "ADXID=a=b" gives nothing, and in "x&y=1" only y survives. The
  // last value of a repeated name wins, so "a=1&b=2&a=3" ends with a as 3.
  const Case cases[] = {
      {"ADXID=abc%20d+e", {{"ADXID", "abc d e"}}},
      {"ADXID=a=b", {}},
      {"", {}},
      {"a=1&b=2&a=3", {{"a", "3"}, {"b", "2"}}},
      {"a=1&a=%zz", {}},  // a bad escape drops the name
      {"a=%E2%82%AC", {{"a", "\xE2\x82\xAC"}}},
      {"a=%FF", {}},  // not UTF-8
      {"a=%2", {}},   // cut escape
      {"x&y=1", {{"y", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(VXAdXAttributionHandler::parseQueryString(c.query), c.expected);
  }
}

class AdXTest : public AnalyticsTest {
 protected:
  void TearDown() override {
    VXAdXAttributionHandler::enableTracking(false);
    AnalyticsTest::TearDown();
  }
  std::vector<std::string> attribution() const { return fake.summary("attribution"); }
};

TEST_F(AdXTest, EnablingConfiguresTheClientAndRegistersTheDefaultHandler) {
  VXSettings::settings()->set(settings::adXClientId, std::string("client-id-setting"));
  // The launch count decides the upgrade flag: 2 gives true here, while the cleared settings of
  // the next test give false.
  VXSettings::settings()->set(settings::numberOfAppLaunches, 2);
  VXAdXAttributionHandler::enableTracking(true);
  ASSERT_NE(VXAdXAttributionHandler::defaultHandler(), nullptr);
  const auto calls = fake.calls();
  // The checks below go by position. The client id takes index 1 and makes four calls; without
  // that setting there are three and the later ones move up.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1].fields["name"].stringValue(), "client-id-setting");
  EXPECT_EQ(calls[3].call, "setIsUpgrade");
  EXPECT_TRUE(calls[3].fields["upgrade"].boolValue());
  VXAdXAttributionHandler::enableTracking(false);
  EXPECT_EQ(VXAdXAttributionHandler::defaultHandler(), nullptr);
}

TEST_F(AdXTest, FirstLaunchIsNoUpgradeAndMissingClientIdIsNotSet) {
  VXAdXAttributionHandler::enableTracking(true);
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].call, "setURLScheme");
  EXPECT_EQ(calls[1].call, "setAppleId");
  EXPECT_FALSE(fake.calls().back().fields["upgrade"].boolValue());
}

TEST_F(AdXTest, SignInsAndRegistrationsByLoginKey) {
  VXAdXAttributionHandler::enableTracking(true);
  // Drops the configuration calls, so the two events counted below come from the four posts alone.
  // The login key "docomo" and the number 7 produce nothing, and "kestravon" is reported as
  // "email".
  fake.clear();
  post(kNotifyVXLoginControllerUserDidLogin, withUserObject("facebook"));
  post(kNotifyVXLoginControllerUserDidRegister, withUserObject("kestravon"));
  post(kNotifyVXLoginControllerUserDidLogin, withUserObject("docomo"));
  post(kNotifyVXLoginControllerUserDidLogin, withUserObject(7));
  const auto calls = fake.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].fields["name"].stringValue(), "app_login");
  EXPECT_EQ(calls[0].fields["data"].stringValue(), "facebook");
  EXPECT_EQ(calls[1].fields["name"].stringValue(), "app_register");
  EXPECT_EQ(calls[1].fields["data"].stringValue(), "email");
}

TEST_F(AdXTest, DeepLinksNeedAnAttributionId) {
  VXAdXAttributionHandler::enableTracking(true);
  auto handler = VXAdXAttributionHandler::defaultHandler();
  // The flag is on for both links, so the first refusal comes from the query itself: "ADXID=a=b"
  // parses to no id, and no client is called.
  fake.attributionTakesURLs = true;
  fake.clear();
  EXPECT_FALSE(handler->handleOpenUrl("ad.x://open?ADXID=a=b"));
  EXPECT_TRUE(fake.calls().empty());
  EXPECT_TRUE(handler->handleOpenUrl("ad.x://open?ADXID=abc%20d+e"));
  EXPECT_EQ(attribution(), (std::vector<std::string>{"event:DeepLinkLaunch",
                                                     "openURL:ad.x://open?ADXID=abc%20d+e"}));
  // The event carries the decoded id, whereas openURL above gets the link with its escapes
  // untouched.
  EXPECT_EQ(fake.calls()[0].fields["data"].stringValue(), "abc d e");
}

}  // namespace
}  // namespace kv::test
