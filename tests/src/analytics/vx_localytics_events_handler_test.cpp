/*
 * Checks how VXLocalyticsEventsHandler measures time on screen when the app goes to the background
 * and returns. A virtual clock supplies the seconds and posted application notifications mark the
 * borders, so the results are exact. The handler must exist before the first notification, since
 * its time counts from its creation.
 */
#include "src/analytics/hub/vx_localytics_events_handler.h"

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "tests/src/analytics/analytics_fixture.h"

namespace kv::test {
namespace {

class TimeOnScreenTest : public AnalyticsTest {
 protected:
  platform::ScopedVirtualClock clock;
};

TEST_F(TimeOnScreenTest, BackgroundIntervalsThatEndedAreNotTimeOnScreen) {
  auto handler = VXLocalyticsEventsHandler::make<VXLocalyticsEventsHandler>();
  clock.advance(10);
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  clock.advance(100);
  post(platform::kUIApplicationWillEnterForegroundNotification);
  clock.advance(30);
  EXPECT_DOUBLE_EQ(handler->timeSpentOnScreen(), 40);
  // 10 seconds before and 30 after the background make 40, which falls into "31-60"; counting the
  // 100 background seconds would give 140.
  EXPECT_EQ(VXLocalyticsEventsHandler::bucketHelper().timeSpentBucket.bucketStringForValue(
                handler->timeSpentOnScreen()),
            "31-60");
}

TEST_F(TimeOnScreenTest, OpenIntervalsAndRepeatedNotifications) {
  auto handler = VXLocalyticsEventsHandler::make<VXLocalyticsEventsHandler>();
  post(platform::kUIApplicationWillEnterForegroundNotification);  // no background before: nothing
  clock.advance(5);
  post(platform::kUIApplicationDidEnterBackgroundNotification);
  clock.advance(5);
  post(platform::kUIApplicationDidEnterBackgroundNotification);  // the later one counts
  clock.advance(5);
  EXPECT_DOUBLE_EQ(handler->timeSpentOnScreen(), 15);  // still in the background
  post(platform::kUIApplicationWillEnterForegroundNotification);
  // The closed interval runs from the second background notification, at 10 seconds, to 15, so 15
  // - 5 = 10 remain. Counting from the first one would leave 5.
  EXPECT_DOUBLE_EQ(handler->timeSpentOnScreen(), 10);
}

}  // namespace
}  // namespace kv::test
