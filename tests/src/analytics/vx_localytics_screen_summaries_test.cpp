/*
 * Drives the summary handlers of the individual screens through the hub and checks the attributes
 * they send. A test makes a screen appear, posts the notifications its user actions would cause,
 * ends the screen and reads the resulting event. Facts about routes, stories and plans come from
 * the shared VXAnalyticsSources, others from the settings, so these are set before the handler
 * needs them. Some summaries go out through a finish, others through an action that ends several
 * at once or through the app terminating.
 */
#include <filesystem>
#include <fstream>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "src/analytics/summaries/vx_localytics_history_share_events_handlers.h"
#include "src/analytics/summaries/vx_localytics_routes_events_handlers.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/routes/vx_route_notifications.h"
#include "src/screens/analysis/vx_analysis_notifications.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/sessiondetail/vx_session_detail_notifications.h"
#include "src/screens/training/vx_training_notifications.h"
#include "src/sharing/vx_sharing_notifications.h"
#include "src/stories/screens/vx_story_run_page_notifications.h"
#include "src/uikit/controllers/vx_ui_common_helper.h"
#include "tests/src/analytics/summaries_fixture.h"

namespace kv::test {
namespace {

using platform::Value;

// Wraps a session as a notification payload. The duration is in milliseconds: 90 * 1000 is one and
// a half minutes, which the summaries report as "2".
Value sessionObject(std::int64_t sportType, float metres) {
  auto session = std::make_shared<VXAnalyticsSession>();
  session->sportType = sportType;
  session->distance = metres;
  session->duration = 90 * 1000;
  return Value(session);
}

class ScreenSummariesTest : public SummariesTest {};

TEST_F(ScreenSummariesTest, ChoosingARouteEndsAllThreeRouteSummariesAtOnce) {
  VXAnalyticsSources sources;
  // The default filter stands for a user who has set no limits; it reads as "0" to "400+", "2500+"
  // and "All Types" below.
  sources.storedRouteFilter = [] { return VXAnalyticsRouteFilter{}; };
  sources.route = [](const Value&) -> std::optional<VXAnalyticsRoute> {
    // A route of sport type 3, 12345 metres long, with 250 metres of climb and a rating of 4. It
    // comes out as "Cycling", "12.3", "11-15", "201-250" and "4"; the climb sits on the upper
    // border of its bucket.
    return VXAnalyticsRoute{3, 12345, 250, 4.0};
  };
  VXAnalyticsSources::setShared(std::move(sources));
  appear("VXRoutesMainViewController");
  post(kNotifyViewControllerDidAppear, withUserObject("routes_completed"));
  // The value 4 yields no "Selected Route From" attribute, which the test checks by its absence.
  post(kNotifyRouteSelectedFrom, withUserObject(Value(std::int64_t{4})));
  appear("VXRoutesSearchViewController");
  post(kNotifyRouteSelectedSearchResult,
       withUserObject(Value::dictionary({{"ranking", Value(std::int64_t{2})}})));
  appear("VXRoutesDetailViewController");
  post(kNotifyRouteDetailOpenedForRoute, withUserObject("route"));
  post(kNotifyRouteDetailRatedRoute, withUserObject(Value::dictionary({{"rating", 3}})));
  // The later rating replaces the first, so "Rating Given" is 5. The route's own "Rating" is a
  // separate attribute and keeps its 4.
  post(kNotifyRouteDetailRatedRoute, withUserObject(Value::dictionary({{"rating", 5}})));
  // Using the route for an activity is what ends the three open summaries; no finish has been
  // posted so far.
  post(kNotifySessionStartParameterRouteSelected);
  EXPECT_EQ(hub->currentEventsHandlerCount(), 0u);

  const auto lists = onlyEvent("Routes Summary");
  EXPECT_EQ(lists["Viewed Completed"].stringValue(), "Yes");
  EXPECT_EQ(lists["Viewed Flagged"].stringValue(), "No");
  EXPECT_FALSE(lists.contains("Selected Route From"));
  EXPECT_EQ(lists["Route Used for Activity"].stringValue(), "Yes");
  const auto search = onlyEvent("Route Search Summary");
  EXPECT_EQ(search["Selected Result Type"].stringValue(), "Pre-Populated Result");
  // Unlike the other attributes checked here, the ranking keeps its integer type, so both type and
  // value are tested.
  EXPECT_TRUE(search["Result Selected Ranking"].isInteger());
  EXPECT_EQ(search["Result Selected Ranking"].intValue(), 2);
  EXPECT_EQ(search["Search Successful"].stringValue(), "Yes");
  EXPECT_EQ(search["Mileage Filter - Minimum"].stringValue(), "0");
  EXPECT_EQ(search["Mileage Filter - Maximum"].stringValue(), "400+");
  EXPECT_EQ(search["Elevation Filter - Maximum"].stringValue(), "2500+");
  EXPECT_EQ(search["Sport Type Filter"].stringValue(), "All Types");
  EXPECT_EQ(search["Route Used for Activity"].stringValue(), "Yes");
  const auto detail = onlyEvent("Route Summary");
  EXPECT_EQ(detail["Rating Given"].stringValue(), "5");
  EXPECT_EQ(detail["Rating"].stringValue(), "4");
  EXPECT_EQ(detail["Route Type"].stringValue(), "Cycling");
  EXPECT_EQ(detail["Distance Raw"].stringValue(), "12.3");
  EXPECT_EQ(detail["Distance Bucketed (km)"].stringValue(), "11-15");
  EXPECT_EQ(detail["Elevation Gain"].stringValue(), "201-250");
  EXPECT_EQ(detail["Used Route"].stringValue(), "Yes");
  // The later finishes send nothing more.
  fake.clear();
  for (const char* screen : {"VXRoutesDetailViewController", "VXRoutesSearchViewController",
                             "VXRoutesMainViewController"})
    finish(screen);
  EXPECT_TRUE(events().empty());
}

TEST_F(ScreenSummariesTest, RouteFilterBorders) {
  struct Case {
    std::int64_t maxDistance, maxElevation;
    const char* distanceText;
    const char* elevationText;
  };
  // The limits themselves still read as plain numbers; one metre more turns them into the
  // open-ended form. 400000 metres gives "400", 400001 gives "400+".
  const Case cases[] = {{400000, 2500, "400", "2500"}, {400001, 2501, "400+", "2500+"}};
  for (const auto& c : cases) {
    // Made without the hub, so its attributes can be read straight from dict() and no event has to
    // be sent.
    auto handler = VXLocalyticsEventsHandler::make<VXLocalyticsRoutesSearchEventsHandler>();
    VXAnalyticsRouteFilter filter;
    filter.maxDistance = c.maxDistance;
    filter.maxElevationGain = c.maxElevation;
    // With a single sport type the filter shows that type's name.
    filter.sportTypes = {1};
    handler->setSearchParameterAttributes(filter);
    EXPECT_EQ(handler->dict()["Mileage Filter - Maximum"].stringValue(), c.distanceText);
    EXPECT_EQ(handler->dict()["Elevation Filter - Maximum"].stringValue(), c.elevationText);
    EXPECT_EQ(handler->dict()["Sport Type Filter"].stringValue(), "Running");
  }
}

TEST_F(ScreenSummariesTest, ManualEntrySavedCancelledOrLeft) {
  struct Case {
    const char* name;
    // Runs between the appearing and the finish of the manual entry screen and plays one way of
    // leaving it.
    std::function<void(ScreenSummariesTest&)> end;
    const char* wasSuccessful;
  };
  // The session reaches the summary by two routes: after a save it comes with the finish of the
  // after-session screen, on a cancel it comes with the notification itself. In the last row
  // neither happens, and the null marks that no result is expected.
  const Case cases[] = {
      {"saved",
       [](ScreenSummariesTest& t) {
         // The save is announced first, without the session; the screen that follows supplies it
         // when it finishes.
         post(kNotifyHistoryManualSessionAdded);
         t.appear("VXAfterSessionViewController");
         t.finish("VXAfterSessionViewController",
                  Value::dictionary({{"session", sessionObject(3, 0)}}));
       },
       "Yes"},
      {"cancelled",
       [](ScreenSummariesTest&) {
         post(kNotifyManualActivityCreationCancelled, withUserObject(sessionObject(3, 0)));
       },
       "No"},
      {"left", [](ScreenSummariesTest&) {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clear();
    appear("VXManualActivityViewController");
    c.end(*this);
    // Posted for each row, also after a save or cancel, since the manual entry screen itself still
    // has to close.
    finish("VXManualActivityViewController");
    const auto summary = onlyEvent("Manual Entry Summary");
    if (c.wasSuccessful) {
      EXPECT_EQ(summary["Was Successful"].stringValue(), c.wasSuccessful);
      EXPECT_EQ(summary["Sport Type"].stringValue(), "Cycling");
      EXPECT_EQ(summary["Distance Bucketed"].stringValue(), "no distance");
      EXPECT_EQ(summary["Duration Raw"].stringValue(), "2");
      EXPECT_EQ(summary["Activity Images"].stringValue(), "None");
    } else {
      // The one attribute left is the time spent, which is checked below for all rows.
      EXPECT_EQ(summary.asDictionary().size(), 1u);
    }
    // The rows run straight through on the real clock, so the lowest bucket is expected.
    EXPECT_EQ(summary["Time Spent (sec)"].stringValue(), "0-2");
    EXPECT_EQ(hub->currentEventsHandlerCount(), 0u);
  }
}

TEST_F(ScreenSummariesTest, ShareSummaries) {
  struct Case {
    Value summary;
    std::vector<std::pair<const char*, const char*>> expected;
  };
  // A channel has three states: not connected gives "Not Connected", connected but switched off
  // gives "No", and connected and switched on gives "Yes". The first row leaves out content type
  // and feeling to show their fallback texts; the second leaves out "canceled", which counts as a
  // completed share.
  const Case cases[] = {
      {Value::dictionary({{"canceled", true}, {"facebookConnected", false}}),
       {{"Completed Share", "No"},
        {"Shared via Facebook", "Not Connected"},
        {"Content Type", "Other"},
        {"Mood", "Not Set"}}},
      {Value::dictionary({{"contentType", "Activity"},
                          {"sportType", 1},
                          {"feeling", 3},
                          {"facebookConnected", true},
                          {"facebookEnabled", false},
                          {"twitterConnected", true},
                          {"twitterEnabled", true}}),
       {{"Completed Share", "Yes"},
        {"Shared via Facebook", "No"},
        {"Shared via Twitter", "Yes"},
        {"Content Type", "Activity"},
        {"Sport Type", "Running"},
        {"Mood", "Sluggish"}}},
  };
  for (const auto& c : cases) {
    fake.clear();
    appear("VXShareViewController");
    post(kNotifySharingViewClosedWithSummary, withUserObject(c.summary));
    finish("VXShareViewController");
    const auto summary = onlyEvent("Share Summary");
    for (const auto& [key, value] : c.expected)
      EXPECT_EQ(summary[key].stringValue(), value) << key;
    EXPECT_EQ(summary["Like Button"].stringValue(), "Not Shown");
  }
  // Here no closing summary is posted: the like button and the mail share must reach the event
  // through their own notifications.
  fake.clear();
  appear("VXShareViewController");
  post(kNotifyShareFacebookLikeButtonClicked);
  post(kNotifyVXExternalSocialMediaChannelShareViaMail);
  finish("VXShareViewController");
  EXPECT_EQ(onlyEvent("Share Summary")["Like Button"].stringValue(), "Clicked");
  EXPECT_EQ(onlyEvent("Share Summary")["Shared via Email"].stringValue(), "Yes");
}

TEST_F(ScreenSummariesTest, StorySwipeFromAToBSendsAWithItsName) {
  VXAnalyticsSources sources;
  // The title is made from the key, so the event shows which story it belongs to. The key
  // "unknown" has no story at all.
  sources.storyRunForKey = [](const std::string& key) -> std::optional<VXAnalyticsStoryRun> {
    if (key == "unknown")
      return std::nullopt;
    return VXAnalyticsStoryRun{key, "title." + key, 0};
  };
  VXAnalyticsSources::setShared(std::move(sources));
  appear("VXStoryRunViewController");
  post(kNotifyStoryRunViewedWithObject, withUserObject("A"));
  post(kNotifyStoryRunListenToPreviewWithObject, withUserObject("A"));
  // The swipe reports B while A is still on its way out. A's attributes therefore have to be
  // settled when it is about to disappear; otherwise its event would carry B's name.
  post(kNotifyStoryRunViewControllerWillDisappear);
  post(kNotifyStoryRunViewedWithObject, withUserObject("B"));  // B reported first
  post(kNotifyStoryRunViewControllerDidDisappear);
  post(kNotifyStoryRunViewControllerWillDisappear);
  post(kNotifyStoryRunViewControllerDidDisappear);
  finish("VXStoryRunViewController");
  const auto viewed = eventsNamed("Story Running - Story Viewed");
  // The two disappearances and the finish give three events. The finish comes after B has gone and
  // repeats B's attributes, so the last two are equal.
  ASSERT_EQ(viewed.size(), 3u);
  // Without an English table the story's title key names it.
  EXPECT_EQ(viewed[0]["Name of Story"].stringValue(), "title.A");
  EXPECT_EQ(viewed[0]["Listen to Audio Preview"].stringValue(), "Yes");
  EXPECT_EQ(viewed[1]["Name of Story"].stringValue(), "title.B");
  // The preview was heard for A, so the mark must not carry over to B.
  EXPECT_EQ(viewed[1]["Listen to Audio Preview"].stringValue(), "No");
  EXPECT_EQ(viewed[2], viewed[1]);

  // The list counts a story once; a page sent before any disappearance has no attributes.
  fake.clear();
  appear("VXStoryRunListViewController");
  // A, B and "unknown" make three different keys: the second A adds nothing, while a key without a
  // story still counts.
  for (const char* key : {"A", "A", "B", "unknown"})
    post(kNotifyStoryRunViewedWithObject, withUserObject(key));
  // Opening the information screen while the list is open sets the carousel attribute of the
  // list's summary.
  appear("VXStoryRunInfoViewController");
  appear("VXStoryRunViewController");
  finish("VXStoryRunViewController");
  finish("VXStoryRunListViewController");
  // Accepts either form of "no attributes", a null value or an empty dictionary.
  EXPECT_TRUE(onlyEvent("Story Running - Story Viewed").isNull() ||
              onlyEvent("Story Running - Story Viewed").asDictionary().empty());
  const auto list = onlyEvent("Story Running Summary");
  EXPECT_EQ(list["Total Stories Viewed"].stringValue(), "3");
  EXPECT_EQ(list["Viewed Information Carousel"].stringValue(), "Yes");
}

TEST_F(ScreenSummariesTest, TrainingPlansAndIntervals) {
  appear("VXUserPlanDetailViewController");
  // At this point the test has installed no plan source, so the reference cannot be resolved and
  // the three fallback texts appear.
  post(kNotifyTrainigPlanUserDetailViewedWithObject, withUserObject("ref-1"));
  finish("VXUserPlanDetailViewController");
  const auto plan = onlyEvent("Training Plan Viewed");
  EXPECT_EQ(plan["Category Name"].stringValue(), "Unknown Plans");
  EXPECT_EQ(plan["Plan Name"].stringValue(), "Unknown");
  EXPECT_EQ(plan["Plan Status"].stringValue(), "Shop");

  VXAnalyticsSources sources;
  sources.hasActiveTrainingPlan = [] { return true; };
  sources.userTrainingPlan = [](const Value&) -> std::optional<VXAnalyticsTrainingPlan> {
    // Category 3 and plan 21 show up in the "TP3." and "TP21." prefixes. The plan is not
    // accomplished and ends in the distant future, so its status is "Active".
    return VXAnalyticsTrainingPlan{3, 21, false, platform::Date::distantFuture()};
  };
  VXAnalyticsSources::setShared(std::move(sources));
  fake.clear();
  appear("VXUserPlanDetailViewController");
  post(kNotifyTrainigPlanUserDetailViewedWithObject, withUserObject("ref-1"));
  appear("VXTrainingPlansViewController");
  // Neither screen gets a finish; terminating has to send both summaries.
  post(platform::kUIApplicationWillTerminateNotification);
  EXPECT_EQ(onlyEvent("Training Plan Viewed")["Plan Name"].stringValue(), "TP21.10k 45min");
  EXPECT_EQ(onlyEvent("Training Plan Viewed")["Category Name"].stringValue(), "TP3.10k Plans");
  EXPECT_EQ(onlyEvent("Training Plan Viewed")["Plan Status"].stringValue(), "Active");
  EXPECT_EQ(onlyEvent("Training Plans Summary")["Has Active Training Plan"].stringValue(), "Yes");

  fake.clear();
  appear("VXIntervalOverviewViewController");
  // Several interval kinds are opened in one visit, and the marks add up instead of replacing each
  // other. "Long" and "Low Intensity" must stay "No", so a wrong mapping of these numbers would
  // show.
  for (std::int64_t order : {4, -2, 2, -1})
    post(kNotifyIntervalDetailShownWithOptions, withUserObject(Value(order)));
  // The zone speed changes while the overview is open, which is what makes "Edited Interval Zones"
  // read "Yes".
  VXSettings::settings()->setObject(Value(2.5), "slowLowBoundSpeed");
  finish("VXIntervalOverviewViewController");
  const auto intervals = onlyEvent("Interval Training Summary");
  EXPECT_EQ(intervals["Viewed Medium Intervals"].stringValue(), "Yes");
  EXPECT_EQ(intervals["Viewed Custom Intervals"].stringValue(), "Yes");
  EXPECT_EQ(intervals["Viewed Long Intervals"].stringValue(), "No");
  EXPECT_EQ(intervals["Viewed Low Intensity Intervals"].stringValue(), "No");
  EXPECT_EQ(intervals["Edited Interval Zones"].stringValue(), "Yes");
  EXPECT_EQ(intervals["Created Custom Intervals"].stringValue(), "No");
}

TEST_F(ScreenSummariesTest, HistoryDetailAndNewsfeed) {
  appear("VXHistoryViewController");
  // The filter has to change after the screen appeared to count as a change. The value at the
  // finish, 4, gives "Week"; the 2 before it is just passed through.
  VXSettings::settings()->set(settings::currentHistoryViewFilterType, std::int64_t{2});
  VXSettings::settings()->set(settings::currentHistoryViewFilterType, std::int64_t{4});
  for (int i = 0; i < 3; ++i)
    post(kNotifyHistorySessionDeleted);
  post(kNotifyHistoryManualSessionAdded);
  post(kNotifyHistoryDidUpdateNumberOfShownSessions);  // no count: unchanged
  post(kNotifyHistoryDidUpdateNumberOfShownSessions, withUserObject(Value(std::int64_t{5})));
  finish("VXHistoryViewController");
  const auto history = onlyEvent("History Summary");
  EXPECT_EQ(history["Time Frame at Exit"].stringValue(), "Week");
  EXPECT_EQ(history["Changed Time Frame"].stringValue(), "Yes");
  EXPECT_EQ(history["Number of Entries Deleted"].stringValue(), "3");
  EXPECT_EQ(history["Number of Manual Entries"].stringValue(), "1");
  EXPECT_EQ(history["Activities Viewed"].stringValue(), "5");
  // A number without a time frame of its own falls back to "All".
  VXSettings::settings()->set(settings::currentHistoryViewFilterType, std::int64_t{9});
  EXPECT_EQ(VXLocalyticsHistoryEventsHandler::stringForCurrentHistoryFilterType(), "All");

  fake.clear();
  appear("VXSessionDetailMainViewController");
  post(kNotifySessionDetailAddedPicture);
  post(kNotifySessionDetailAddedPicture);
  post(kNotifySessionDetailGraphChangedSplitBase);
  finish("VXSessionDetailMainViewController");
  const auto detail = onlyEvent("Activity Viewed");
  EXPECT_EQ(detail["Number of Pictures Added"].stringValue(), "2");
  EXPECT_EQ(detail["Viewed Map and Details"].stringValue(), "Yes");
  EXPECT_EQ(detail["Split Base Changed To"].stringValue(), "Yes");
  // Adding pictures does not count as having viewed this part, so it stays "No" although two were
  // added.
  EXPECT_EQ(detail["Viewed Mood and Picture"].stringValue(), "No");
  // Pins the full set of attributes, including those not checked by name; adding or dropping one
  // means changing this number.
  EXPECT_EQ(detail.asDictionary().size(), 19u);

  fake.clear();
  appear("VXNewsfeedMainViewController");
  post(kNotifyNewsfeedRefreshPressed);
  finish("VXNewsfeedMainViewController");
  EXPECT_EQ(onlyEvent("Newsfeed Summary")["Refreshed Feed"].stringValue(), "Yes");
  // Once the screen has finished, its summary is followed by an upload rather than left waiting.
  EXPECT_EQ(fake.summary("session").back(), "upload");
}

TEST_F(ScreenSummariesTest, TerminatingWithThreeScreensOpenSendsEachOnceEvenAsManualEntryLeaves) {
  for (const char* screen : {"VXHistoryViewController", "VXManualActivityViewController",
                             "VXSettingsMainViewController"})
    appear(screen);
  // Confirms that each of the three screens got its handler; otherwise the count of 0 below would
  // prove little.
  ASSERT_EQ(hub->currentEventsHandlerCount(), 3u);
  post(platform::kUIApplicationWillTerminateNotification);
  EXPECT_EQ(hub->currentEventsHandlerCount(), 0u);
  // Manual entry leaves the hub during the sending. A loop upset by that could skip a neighbour or
  // send one twice, so each name must occur exactly once.
  for (const char* name : {"History Summary", "Manual Entry Summary", "Settings Summary"})
    EXPECT_EQ(eventsNamed(name).size(), 1u) << name;
  const auto calls = fake.summary("session");
  // Guards the index below: size() is unsigned, so subtracting 2 from a shorter list would wrap
  // round to a huge number.
  ASSERT_GE(calls.size(), 2u);
  // At most one call may follow "close", so the session is closed after the summaries and not
  // between them.
  EXPECT_EQ(calls[calls.size() - 2], "close");
}

}  // namespace
}  // namespace kv::test
