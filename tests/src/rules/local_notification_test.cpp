/*
 * Checks which reminders the local notification manager schedules, when they fire and what they
 * say. A test records a session in the fake source and triggers the manager through a posted
 * notification, a sync callback, a settings change or a time zone change. It then reads the
 * notification center's schedule back as wall-clock text. Time, random numbers and the App Store
 * answer are controlled by the fixture, so the expected dates are exact. The schedule is read
 * straight after a trigger, without running the run loop, so the manager has to react
 * synchronously.
 */
#include <gtest/gtest.h>

#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/time_zone.h"
#include "platform/notifications/local_notification.h"
#include "platform/notifications/local_notification_center.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/rules/localnotifications/vx_local_notification_manager.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

using platform::Date;

// Stands in for the stored sessions; tests change its fields directly and the manager sees the
// change at its next query.
struct FakeSessions : VXLocalNotificationSessionSource {
  std::vector<Date> starts;
  std::optional<std::string> firstName;
  std::optional<Date> lastSessionDate() override {
    if (starts.empty())
      return std::nullopt;
    // Takes the latest start, not the last one added, so tests may add sessions in any order.
    return *std::max_element(starts.begin(), starts.end());
  }
  std::int64_t numberOfSessionsSince(Date start) override {
    // A session that starts exactly at the given date is counted.
    return std::count_if(starts.begin(), starts.end(), [&](Date d) { return !(d < start); });
  }
  std::optional<std::string> usersFirstName() override { return firstName; }
};

// A scheduled reminder as Berlin wall time: "2027-03-10 19:30 (monthly)".
struct Scheduled {
  std::string when;
  std::string text;
  bool monthly;
};

class LocalNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone and the setting are put in place before the manager is created, so it begins in
    // Berlin time with reminders on.
    platform::TimeZone::setDefault(platform::TimeZone::named("Europe/Berlin"));
    VXSettings::settings()->set(settings::localNotificationsEnabled, true);
    center = platform::LocalNotificationCenter::create((dir / "Schedule.plist").string(), nullptr);
    manager = VXLocalNotificationManager::create(
        {.center = center,
         .sessions = sessions,
         .random =
             [this](std::uint32_t bound) {
               // Each requested bound is recorded, so tests can check which draws were made and
               // from how many choices.
               bounds.push_back(bound);
               // A bound of 60 is the summary's minute and gives 37, hence 11:37. Any other bound
               // picks a text: pickIndex is cut to the last valid index, so 2 with a bound of 2
               // gives 1.
               return bound == 60 ? minute : std::min(pickIndex, bound - 1);
             },
         .isAppStoreInstallation = [this] { return appStore; },
         .syncModule = sync});
  }
  void TearDown() override {
    // The manager goes first: it reacts to settings and zone changes, which the next lines cause,
    // and its callbacks hold a pointer to this fixture.
    manager.reset();
    VXSettings::settings()->remove(settings::localNotificationsEnabled);
    platform::TimeZone::setDefault(std::nullopt);
  }
  static platform::Calendar berlin() {
    platform::Calendar cal;
    cal.setTimeZone(*platform::TimeZone::named("Europe/Berlin"));
    return cal;
  }
  // Builds a date from Berlin wall time whatever the default zone is, so summer time is accounted
  // for by the calendar.
  static Date at(int y, int mo, int d, int h, int mi) {
    platform::DateComponents c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    c.second = 0;
    return *berlin().dateFromComponents(c);
  }
  static std::string wall(Date date) { return wallIn(date, berlin()); }
  static std::string wallIn(Date date, const platform::Calendar& zone) {
    auto c = zone.components(platform::kCalendarUnitYear | platform::kCalendarUnitMonth |
                                 platform::kCalendarUnitDay | platform::kCalendarUnitHour |
                                 platform::kCalendarUnitMinute | platform::kCalendarUnitSecond,
                             date);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", (long long)c.year,
                  (long long)c.month, (long long)c.day, (long long)c.hour, (long long)c.minute,
                  (long long)c.second);
    return buf;
  }
  // Lists the reminders in the order the center returns them, always in Berlin time. Only a
  // monthly repeat adds a suffix, so a plain entry shows that the reminder does not repeat
  // monthly.
  std::vector<std::string> schedule() const {
    std::vector<std::string> out;
    for (const auto& n : center->scheduledLocalNotifications())
      out.push_back(wall(*n->fireDate()) +
                    (n->repeatInterval() == platform::kCalendarUnitMonth ? " monthly" : ""));
    return out;
  }
  // The after-session screen's done button for a session that started then; the
  // clock stands an hour later.
  void finishSession(Date start) {
    // The clock moves and the session is recorded before the notification is posted, because the
    // manager works out the schedule while handling it.
    clock->setWallTime(start.secondsSince1970 + 3600);
    sessions->starts.push_back(start);
    notifications::postNotificationName("kNotifyVXAfterSessionViewControllerDoneButtonTapped",
                                        platform::Value(start));
  }

  // Declared before the center, so it is destroyed after it; the center's schedule file lies in
  // this directory.
  TempDir dir{"kv-local-notifications"};
  platform::ScopedVirtualClock clock{1790000000.0};
  std::shared_ptr<platform::LocalNotificationCenter> center;
  std::shared_ptr<FakeSessions> sessions = std::make_shared<FakeSessions>();
  std::shared_ptr<VXSessionSyncModule> sync = std::make_shared<VXSessionSyncModule>();
  std::shared_ptr<VXLocalNotificationManager> manager;
  std::vector<std::uint32_t> bounds;
  std::uint32_t minute = 37;
  std::uint32_t pickIndex = 0;
  bool appStore = true;
};

TEST_F(LocalNotificationTest, AWednesdayEveningSessionSchedulesTheWeek) {
  // 3 March 2027 is a Wednesday. The 18:30 start becomes 19:30 on the same weekday one and two
  // weeks later, and the monthly series starts a month after the second reminder.
  finishSession(at(2027, 3, 3, 18, 30));
  EXPECT_EQ(schedule(), (std::vector<std::string>{
                            "2027-03-07 11:37:00",          // summary, next Sunday
                            "2027-03-10 19:30:00",          // one week idle
                            "2027-03-17 19:30:00",          // two weeks
                            "2027-04-17 19:30:00 monthly",  // then monthly (after the DST change)
                        }));
  auto scheduled = center->scheduledLocalNotifications();
  EXPECT_EQ(scheduled[0]->alertBody(), "One activity is great, go for two next week!");
  EXPECT_EQ(scheduled[1]->alertBody(), "Start kestravon and get moving!");
  EXPECT_EQ(scheduled[0]->soundName(), platform::kLocalNotificationDefaultSoundName);
  EXPECT_EQ(scheduled[0]->timeZone()->name(), "Europe/Berlin");
}

TEST_F(LocalNotificationTest, SundaySessionsBeforeElevenGetTheSameDaysSummary) {
  // Both sessions are on Sunday 7 March. After the 10:15 one the clock stands at 11:15, so 11:37
  // is still to come; after the 11:05 one it stands at 12:05 and the summary moves to 14 March.
  struct Case {
    int hour, minute;
    std::string summary;
  };
  for (const auto& c :
       std::vector<Case>{{10, 15, "2027-03-07 11:37:00"}, {11, 5, "2027-03-14 11:37:00"}}) {
    SCOPED_TRACE(c.summary);
    sessions->starts.clear();
    finishSession(at(2027, 3, 7, c.hour, c.minute));
    ASSERT_FALSE(schedule().empty());
    EXPECT_EQ(schedule().front(), c.summary);
  }
}

TEST_F(LocalNotificationTest, IdleRemindersComeAnHourLaterOrAtFive) {
  struct Case {
    int hour, minute;
    std::string firstReminder;
  };
  // Starts at 8:00 and 20:59 get a reminder one hour later. The starts at 7:45 and 22:10 get hour
  // 17 and keep their minutes, giving 17:45 and 17:10. The day is a week after the session in each
  // row.
  for (const auto& c : std::vector<Case>{{22, 10, "2027-03-10 17:10:00"},
                                         {7, 45, "2027-03-10 17:45:00"},
                                         {8, 0, "2027-03-10 09:00:00"},
                                         {20, 59, "2027-03-10 21:59:00"}}) {
    SCOPED_TRACE(c.firstReminder);
    sessions->starts.clear();
    finishSession(at(2027, 3, 3, c.hour, c.minute));
    auto s = schedule();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[1], c.firstReminder);
  }
}

TEST_F(LocalNotificationTest, TheThirdReminderIsAMonthAfterTheSecondAsTheCalendarNormalisesIt) {
  // Second reminder on 31 January: February has no 31st, so the month after is 3 March.
  finishSession(at(2027, 1, 17, 10, 0));
  EXPECT_EQ(schedule(),
            (std::vector<std::string>{"2027-01-17 11:37:00", "2027-01-24 11:00:00",
                                      "2027-01-31 11:00:00", "2027-03-03 11:00:00 monthly"}));
}

TEST_F(LocalNotificationTest, ALongAbsenceStillLeavesTheMonthlyReminder) {
  // The session is set without the done notification, so the finished sync is what builds the
  // schedule. Its reminders would fall on 13 and 20 January at 19:30, with a monthly one from 20
  // February; on 1 June the next 20th is 20 June.
  sessions->starts = {at(2027, 1, 6, 18, 30)};
  clock->setWallTime(at(2027, 6, 1, 12, 0).secondsSince1970);
  manager->syncModuleDidFinishSync(*sync);
  // Summary and the first two reminders are past; the monthly one moves on to its
  // first date still to come.
  EXPECT_EQ(schedule(), std::vector<std::string>{"2027-06-20 19:30:00 monthly"});
}

TEST_F(LocalNotificationTest, TheSettingSwitchesTheScheduleOffAndRebuildsIt) {
  finishSession(at(2027, 3, 3, 18, 30));
  ASSERT_EQ(schedule().size(), 4u);
  VXSettings::settings()->set(settings::localNotificationsEnabled, false);
  EXPECT_TRUE(center->scheduledLocalNotifications().empty());
  // Triggers while off schedule nothing.
  manager->syncModuleDidDeleteSessionWithIdentifier(*sync, "gone");
  // The session is recorded although reminders are off. Once they are switched on again, its 9:00
  // start on 4 March gives the 10:00 reminder on 11 March.
  finishSession(at(2027, 3, 4, 9, 0));
  EXPECT_TRUE(center->scheduledLocalNotifications().empty());
  VXSettings::settings()->set(settings::localNotificationsEnabled, true);
  auto s = schedule();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[1], "2027-03-11 10:00:00");  // from the latest session
}

// A week is seven days of the calendar: the reminders keep their wall-clock time and weekday
// across both daylight-saving changes of 2027 (28 March, 31 October).
TEST_F(LocalNotificationTest, RemindersKeepTheirTimeAndDayAcrossDaylightSavingChanges) {
  struct Case {
    const char* what;
    Date session;
    std::vector<std::string> schedule;
  };
  // Adding 7 times 24 hours would fail here. From Saturday 27 March 23:30 it would reach Sunday 4
  // April 00:30, and from Monday 25 October 00:30 it would reach Sunday 31 October 23:30, both on
  // the wrong day. In the third case the second reminder is on 31 March; April has 30 days, so the
  // month after is 1 May.
  const std::vector<Case> cases = {
      {"Wednesday evening before the spring change",
       at(2027, 3, 24, 18, 30),
       {"2027-03-28 11:37:00", "2027-03-31 19:30:00", "2027-04-07 19:30:00",
        "2027-05-07 19:30:00 monthly"}},
      {"late Saturday before the spring change",
       at(2027, 3, 27, 23, 30),
       {"2027-03-28 11:37:00", "2027-04-03 17:30:00", "2027-04-10 17:30:00",
        "2027-05-10 17:30:00 monthly"}},
      {"the second reminder crosses the spring change",
       at(2027, 3, 17, 18, 30),
       {"2027-03-21 11:37:00", "2027-03-24 19:30:00", "2027-03-31 19:30:00",
        "2027-05-01 19:30:00 monthly"}},
      {"Wednesday evening before the autumn change",
       at(2027, 10, 27, 18, 30),
       {"2027-10-31 11:37:00", "2027-11-03 19:30:00", "2027-11-10 19:30:00",
        "2027-12-10 19:30:00 monthly"}},
      {"just after midnight on the Monday before the autumn change",
       at(2027, 10, 25, 0, 30),
       {"2027-10-31 11:37:00", "2027-11-01 17:30:00", "2027-11-08 17:30:00",
        "2027-12-08 17:30:00 monthly"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sessions->starts.clear();
    finishSession(c.session);
    EXPECT_EQ(schedule(), c.schedule);
  }
}

// The schedule is wall-clock time of the zone it was made in; a move to another zone makes
// it again there, so the summary still comes late on Sunday morning.
TEST_F(LocalNotificationTest, AZoneChangeMakesTheScheduleAgainInTheNewZone) {
  // The fixture's fixed default would hide any system zone change, so it is dropped and the TZ
  // variable decides.
  platform::TimeZone::setDefault(std::nullopt);
  {
    ScopedEnv berlinZone("TZ", "Europe/Berlin");
    platform::TimeZone::resetSystemTimeZone();
    finishSession(at(2027, 3, 3, 18, 30));  // 12:30 in New York
    ASSERT_EQ(schedule().front(), "2027-03-07 11:37:00");
    {
      ScopedEnv moved("TZ", "America/New_York");
      // The reset makes the new TZ value count, and the manager has rebuilt the schedule by the
      // time it returns. The clock has not moved.
      platform::TimeZone::resetSystemTimeZone();
      platform::Calendar newYork;
      newYork.setTimeZone(*platform::TimeZone::named("America/New_York"));
      std::vector<std::string> there;
      for (const auto& n : center->scheduledLocalNotifications()) {
        there.push_back(wallIn(*n->fireDate(), newYork));
        EXPECT_EQ(n->timeZone()->name(), "America/New_York");
      }
      // The session's 12:30 in New York gives 13:30 reminders, which keep that time across New
      // York's own change on 14 March. The summary is at 11:37 local time again, a different
      // instant from before. The texts come from wallIn, so the last entry has no monthly suffix.
      EXPECT_EQ(there, (std::vector<std::string>{"2027-03-07 11:37:00", "2027-03-10 13:30:00",
                                                 "2027-03-17 13:30:00", "2027-04-17 13:30:00"}));
      // Switched off while New York is still in force, so that the return to Berlin below is a
      // real zone change with reminders off.
      VXSettings::settings()->set(settings::localNotificationsEnabled, false);
    }
    // Switched off, a zone change schedules nothing.
    platform::TimeZone::resetSystemTimeZone();
    EXPECT_TRUE(center->scheduledLocalNotifications().empty());
  }
  // TZ has its outer value again only after the block ends, so this last reset keeps the Berlin
  // zone from reaching later tests.
  platform::TimeZone::resetSystemTimeZone();
}

TEST_F(LocalNotificationTest, OutsideTheAppStoreTheSummaryFiresAtElevenSharp) {
  appStore = false;
  finishSession(at(2027, 3, 3, 18, 30));
  EXPECT_EQ(schedule().front(), "2027-03-07 11:00:00");
  // The minute is not even drawn: no request with a bound of 60 was made.
  EXPECT_EQ(std::count(bounds.begin(), bounds.end(), 60u), 0);
}

TEST_F(LocalNotificationTest, DefaultRemindersStartFromNextSunday) {
  clock->setWallTime(at(2027, 3, 3, 18, 30).secondsSince1970);
  VXSettings::settings()->set(settings::localNotificationsEnabled, false);  // not consulted
  // There is no session to count from, so the dates start at the coming Sunday, 7 March, at an
  // hour after the clock's 18:30. No summary is scheduled.
  manager->startDefaultNotifications();
  EXPECT_EQ(schedule(), (std::vector<std::string>{"2027-03-07 19:30:00", "2027-03-14 19:30:00",
                                                  "2027-04-14 19:30:00 monthly"}));
}

TEST_F(LocalNotificationTest, SummaryTextsNameTheCountAndTheUserWithoutFormatting) {
  sessions->starts = {at(2027, 3, 1, 9, 0)};
  struct Case {
    std::int64_t count;
    std::uint32_t index;
    std::optional<std::string> name;
    std::string text;
  };
  // A count of 0 yields no text, which value_or turns into the empty string. The name made of
  // format specifiers must come out unchanged, which shows that names are inserted as data and not
  // read as a format.
  const std::vector<Case> cases = {
      {0, 0, std::nullopt, ""},
      {2, 0, std::nullopt,
       "2 activities this week, awesome! Check out your weekly statistics now!"},
      {2, 2, std::nullopt, "2 activities this week is really something to be proud of!"},
      {3, 2, "Ana", "3 activities this week is really something to be proud of, Ana!"},
      {5, 0, "%d%s%n%@",
       "5 activities this week! Great job, %d%s%n%@. Check out your weekly statistics now!"},
      {1, 1, std::string(), "Nice work... Let's see if you can add another activity next week!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pickIndex = c.index;
    sessions->firstName = c.name;
    auto text = manager->textForSummaryNotificationWithNumberOfSessions(c.count);
    EXPECT_EQ(text.value_or(""), c.text);
  }
  // The last case asked for a count of 1, so the latest recorded bound is the size of that group
  // of texts.
  EXPECT_EQ(bounds.back(), 3u);  // picked from the three texts for one
  pickIndex = 2;
  sessions->firstName = "Ana";
  EXPECT_EQ(manager->textForIdleNotificationWithNumberOfWeeks(5),
            "Don't forget to start Kestravon before your next workout, Ana!");
  // Zero weeks idle gives no text at all.
  EXPECT_FALSE(manager->textForIdleNotificationWithNumberOfWeeks(0));
}

}  // namespace
}  // namespace kv::test
