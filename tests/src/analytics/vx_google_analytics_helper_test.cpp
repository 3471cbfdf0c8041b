/*
 * Checks the event hits, screen views and custom dimensions that the web helper produces. Tests
 * reach the helper by direct calls and by posted notifications, while the facts about the user and
 * the session start come from the shared sources. The fixture starts the tracker, creates the
 * helper and then clears the record, so a test sees only calls made after set-up.
 */
#include "src/analytics/google/vx_google_analytics_helper.h"

#include "platform/foundation/user_defaults.h"
#include "src/analytics/google/vx_google_analytics_tracker.h"
#include "src/analytics/vx_analytics_sources.h"
#include "src/session/vx_session_constants.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/shell/vx_shell_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

class WebHelperTest : public AnalyticsTest {
 protected:
  void SetUp() override {
    AnalyticsTest::SetUp();
    VXGoogleAnalyticsTracker::startWithTrackingId("UA-1", "ios.kestravon.pro");
    helper = VXGoogleAnalyticsHelper::create();
    fake.clear();
  }
  void TearDown() override {
    // The helper is let go while the fake clients are still installed; the base class removes them
    // afterwards.
    helper.reset();
    VXAnalyticsSources::setShared({});
    AnalyticsTest::TearDown();
  }
  // Each event hit as "category|action|label".
  std::vector<std::string> hits() const {
    // Screen views are left out, as their "&t" is not "event". A hit without a label shows "-",
    // which keeps it apart from one whose label is empty.
    std::vector<std::string> list;
    for (const auto& call : fake.calls())
      if (call.client == "web" && call.call == "send" && call.fields["&t"].stringValue() == "event")
        list.push_back(call.fields["&ec"].stringValue() + "|" + call.fields["&ea"].stringValue() +
                       "|" +
                       (call.fields.contains("&el") ? call.fields["&el"].stringValue() : "-"));
    return list;
  }

  std::shared_ptr<VXGoogleAnalyticsHelper> helper;
};

TEST_F(WebHelperTest, SessionStartsReportMusicWorkoutAndStory) {
  std::optional<VXAnalyticsSessionStart> start;
  VXAnalyticsSources sources;
  // The source returns whatever start holds when it is asked, so each case only assigns the
  // variable before posting.
  sources.sessionStart = [&start](const Value&) { return start; };
  VXAnalyticsSources::setShared(std::move(sources));
  // The number of story runs is kept in the user defaults, and a count left by an earlier run
  // would shift the 3 expected at the end.
  platform::UserDefaults::standardUserDefaults()->removeObjectForKey("usage_count_zombie");
  struct Case {
    std::optional<VXAnalyticsSessionStart> start;
    std::vector<std::string> expected;
  };
  // The first number picks the workout label: 3 gives "training_plan" and 200 "ghost_run". No
  // start at all still reports two hits, with "uses_workout.no" and "basic_workout".
  const Case cases[] = {
      {std::nullopt,
       {"sport_activity|listens_music.no|-", "sport_activity|uses_workout.no|basic_workout"}},
      {VXAnalyticsSessionStart{3, true, std::nullopt},
       {"sport_activity|listens_music.no|-", "sport_activity|uses_workout.yes|training_plan"}},
      {VXAnalyticsSessionStart{200, false, std::nullopt},
       {"sport_activity|listens_music.no|-", "sport_activity|uses_workout.yes|ghost_run"}},
  };
  for (const auto& c : cases) {
    fake.clear();
    start = c.start;
    post(kNotifySessionDidStart);
    EXPECT_EQ(hits(), c.expected);
  }
  start = VXAnalyticsSessionStart{std::nullopt, false, VXAnalyticsStoryRun{"zombie", "t", 1}};
  // The count goes up by one with each start: 1, 2, 3. The record is cleared on every round, so
  // the last hit belongs to the third start and ends in ".3".
  for (int i = 0; i < 3; ++i) {
    fake.clear();
    post(kNotifySessionDidStart);
  }
  EXPECT_EQ(hits().back(), "sport_activity|uses_story_run.3|zombie.de");
}

TEST_F(WebHelperTest, SharesDrawerAndMigrationErrors) {
  // Four shares leave two hits. The unsuccessful route share is reported as "facebook.failed" and
  // the story run as "mail", while the session share and the unknown content type "other" leave
  // none.
  helper->trackSocialSharingEventForContentTypeIdentifier(
      kShareControllerSessionContentTypeIdentifier, "whatsapp", false);
  helper->trackSocialSharingEventForContentTypeIdentifier(
      kShareControllerRouteContentTypeIdentifier, "facebook", false);
  helper->trackSocialSharingEventForContentTypeIdentifier("other", "twitter", true);
  helper->trackSocialSharingEventForContentTypeIdentifier(
      kShareControllerStoryRunContentTypeIdentifier, "mail", true);
  helper->reportMigrationError(platform::Error("import", 9));
  post(kNotifyVXDrawerWillOpen);
  post(kNotifyViewControllerDidAppear, withUserObject("routes_flagged"));
  // The user object is a number here and not a screen name; it adds no event hit either.
  post(kNotifyViewControllerDidAppear, withUserObject(Value(std::int64_t{3})));
  EXPECT_EQ(hits(),
            (std::vector<std::string>{"social_sharing|facebook.failed|share.route",
                                      "social_sharing|mail|share.story_run",
                                      "debug|migration.failed|unknownError", "drawer|opened|-"}));
  // A screen view is no event hit, so hits() passes over it and it is counted by its "&cd" field
  // instead.
  size_t views = 0;
  for (const auto& call : fake.calls())
    views += call.call == "send" && call.fields["&cd"].stringValue() == "routes_flagged";
  EXPECT_EQ(views, 1u);
}

TEST_F(WebHelperTest, CustomDimensionsOfLoggedInAndLoggedOutUsers) {
  auto tracker = platform::analytics::Services::webAnalytics()->defaultTracker();
  using platform::analytics::customDimensionField;
  helper->updateCustomDimensions();
  EXPECT_EQ(tracker->get(customDimensionField(4)), "logged_out");
  // An unset dimension reads as nullopt, which is different from a dimension holding an empty
  // string.
  EXPECT_EQ(tracker->get(customDimensionField(2)), std::nullopt);
  EXPECT_EQ(tracker->get(customDimensionField(6)), "no");
  VXAnalyticsUserFacts user;
  user.loggedIn = true;
  user.genderIsMale = false;
  // 365 days after the epoch, which is 1 January 1971 in UTC. The expected text below comes from
  // the same formatter, so the check does not depend on the date format.
  user.registeredAt = platform::Date(86400 * 365);
  VXAnalyticsSources sources;
  sources.currentUser = [user] { return user; };
  VXAnalyticsSources::setShared(std::move(sources));
  helper->updateCustomDimensions();
  EXPECT_EQ(tracker->get(customDimensionField(3)), "f");
  EXPECT_EQ(tracker->get(customDimensionField(5)),
            VXGoogleAnalyticsHelper::formattedDate(86400 * 365));
  // The first update set this dimension to "logged_out". The second has to clear it, since leaving
  // it alone would keep the old value for a logged-in user.
  EXPECT_EQ(tracker->get(customDimensionField(4)), std::nullopt);
}

}  // namespace
}  // namespace kv::test
