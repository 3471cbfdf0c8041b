/*
 * Checks that a link notification becomes one "External Link Clicked" event, typed by the
 * notification and its screen name, or no event if the name is not recognised. The handler works
 * without a hub and receives the posts for as long as the test holds it.
 */
#include "src/analytics/hub/vx_localytics_external_link_event_handler.h"

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/tools.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

TEST_F(AnalyticsTest, ExternalLinksByName) {
  // The third case depends on this setting: its screen name is the host of the website, which
  // makes the link a "Portal" one.
  VXSettings::settings()->set(settings::kestravonWebsiteURLString,
                              std::string("https://www.kestravon.com"));
  auto handler = VXLocalyticsExternalLinkEventHandler::create();
  struct Case {
    const char* notification;
    Value info;
    std::optional<std::string> type;
    bool withUrl;
  };
  const Case cases[] = {
      {kNotifyExternalLinkWillOpen,
       Value::dictionary({{"screenName", "Rate us"}, {"url", "https://apps.example/app"}}),
       "App Store", true},
      {kNotifyCrossPromoExternalLinkWillOpen,
       Value::dictionary({{"screenName", "Cross Promo Screen to Store"}}), "Cross Promo", false},
      {kNotifyExternalLinkWillOpen, Value::dictionary({{"screenName", "www.kestravon.com"}}),
       "Portal", false},
      {kNotifyExternalLinkWillOpen, Value::dictionary({{"screenName", "Tracker Web Shop"}}),
       std::nullopt, false},
  };
  for (const auto& c : cases) {
    // One handler and one fake serve all cases, so the record is emptied to count only this case's
    // events.
    fake.clear();
    post(c.notification, c.info);
    const auto list = events();
    if (!c.type) {
      EXPECT_TRUE(list.empty());
      continue;
    }
    ASSERT_EQ(list.size(), 1u);
    const auto& attributes = list[0]["attributes"];
    EXPECT_EQ(list[0]["name"].stringValue(), "External Link Clicked");
    EXPECT_EQ(attributes["Type of Link"].stringValue(), *c.type);
    EXPECT_EQ(attributes.contains("URL Host"), c.withUrl);
    if (c.withUrl) {
      // Despite its name, the attribute holds the whole address and not just the path.
      EXPECT_EQ(attributes["URL Path"].stringValue(), "https://apps.example/app");
    }
  }
}

}  // namespace
}  // namespace kv::test
