/*
 * Runs the local notification center on a virtual clock with its schedule file in a temporary
 * folder. A test opens a center, registers the wanted types, schedules notifications and advances
 * the clock; what falls due reaches the recording presenter or the recording delegate. Opening
 * another center on the same path plays a restart, since it reads the schedule back from the file.
 * The app's state and the allowed-types setting are shared by the process, so the fixture sets
 * both before each test. One test without the fixture gives the schedule parser texts it must
 * refuse.
 */
#include "platform/notifications/local_notification_center.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/notifications/notification_presenter.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

// The time is the clock's at the moment of presenting, not the notification's own fire date, so
// the tests see when it really appeared.
struct Shown {
  std::string body;
  Date at;
};

class RecordingPresenter : public NotificationPresenter {
 public:
  void present(const LocalNotification& n, unsigned) override { shown.push_back({n.alertBody(), Date::now()}); }
  std::vector<Shown> shown;
};

// The registered types stay empty until the callback comes, which keeps "not answered yet" apart
// from an answer of 0, where nothing was granted.
class RecordingDelegate : public LocalNotificationDelegate {
 public:
  void applicationDidReceiveLocalNotification(const std::shared_ptr<LocalNotification>& n) override {
    received.push_back(n->alertBody());
  }
  void applicationDidRegisterUserNotificationSettings(unsigned types) override { registered = types; }
  std::vector<std::string> received;
  std::optional<unsigned> registered;
};

// The result is used unchecked, so the tests need time zone data that knows this name.
TimeZone berlin() { return *TimeZone::named("Europe/Berlin"); }

// The zone decides the instant: 09:00 in Berlin is 08:00 UTC on 2026-03-28 and 07:00 UTC one day
// later. Seconds are set to 0 so that dates fall on the full minute.
Date wallTime(int y, int mo, int d, int h, int mi, const TimeZone& zone) {
  Calendar cal(Locale("en_US"), zone);
  DateComponents c;
  c.year = y, c.month = mo, c.day = d, c.hour = h, c.minute = mi, c.second = 0;
  return *cal.dateFromComponents(c);
}

// The way back from wallTime, cut to the minute: a firing some seconds late gives the same text.
std::string wallText(Date date, const TimeZone& zone) {
  auto c = Calendar(Locale("en_US"), zone).components(
      kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay | kCalendarUnitHour | kCalendarUnitMinute, date);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld %02lld:%02lld", static_cast<long long>(c.year),
                static_cast<long long>(c.month), static_cast<long long>(c.day),
                static_cast<long long>(c.hour), static_cast<long long>(c.minute));
  return buffer;
}

// An empty repeat, written {} by the callers, makes a one-time notification. The zone is Berlin
// unless given, so repeats do not depend on the machine's own zone.
std::shared_ptr<LocalNotification> makeNotification(std::string body, Date fire, CalendarUnit repeat,
                                                    std::optional<TimeZone> zone = berlin()) {
  auto n = std::make_shared<LocalNotification>();
  n->setAlertBody(std::move(body));
  n->setFireDate(fire);
  n->setTimeZone(std::move(zone));
  n->setRepeatInterval(repeat);
  n->setSoundName(kLocalNotificationDefaultSoundName);
  return n;
}

class LocalNotificationCenterTest : public testing::Test {
 protected:
  void SetUp() override {
    // Tests start in the background, because an active app gets a notification through its
    // delegate and the presenter shows nothing.
    setActive(false);
    UserDefaults::standardUserDefaults()->removeObjectForKey(LocalNotificationCenter::kAllowedTypesSettingKey);
  }
  void TearDown() override { setActive(false); }

  static void setActive(bool active) {
    auto app = Application::sharedApplication();
    if (active) {
      app->finishLaunching();
      app->becomeActive();
    } else {
      app->enterBackground();
    }
    // Lets work queued by the change of state finish before the caller goes on.
    RunLoop::main().runUntilIdle();
  }

  // Registers no types, so a test can see which settings and notifications a new center takes over
  // from the one before.
  std::shared_ptr<LocalNotificationCenter> open() {
    auto center = LocalNotificationCenter::create(path_, presenter_);
    center->setDelegate(delegate_);
    return center;
  }

  std::shared_ptr<LocalNotificationCenter> openAllowingAlerts() {
    auto center = open();
    center->registerUserNotificationSettings(kUserNotificationTypeAlert | kUserNotificationTypeSound);
    // The loop is drained so that the registration has been answered before the test schedules
    // anything.
    RunLoop::main().runUntilIdle();
    return center;
  }

  kv::test::TempDir dir_{"kv-notifications"};
  // Members are initialised in the order they are declared, so dir_ has to stay above this line.
  std::string path_ = (dir_ / "Schedule.plist").string();
  std::shared_ptr<RecordingPresenter> presenter_ = std::make_shared<RecordingPresenter>();
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
};

TEST_F(LocalNotificationCenterTest, RepeatsFollowTheWallClockAndComeBackToTheOriginalDay) {
  struct Case {
    const char* name;
    Date fire;
    CalendarUnit repeat;
    // Seconds to advance, counted from one minute before the first date. It must cover the last
    // expected date and stop short of the next: 130 days from January 31 end on June 10, after May
    // 31 and before June 30.
    double span;
    std::vector<std::string> expected;
  };
  // February 28 must be followed by March 31, not March 28, so a repeat is counted from the
  // original day and not from the shortened one; February 29 comes back in 2032 the same way. On
  // 2026-10-25 the time 02:30 occurs twice in Berlin and must fire once.
  const std::vector<Case> cases = {
      {"monthly on the 31st", wallTime(2026, 1, 31, 9, 0, berlin()), kCalendarUnitMonth, 130 * 86400.0,
       {"2026-01-31 09:00", "2026-02-28 09:00", "2026-03-31 09:00", "2026-04-30 09:00",
        "2026-05-31 09:00"}},
      {"daily across the spring change", wallTime(2026, 3, 28, 9, 0, berlin()), kCalendarUnitDay,
       2.5 * 86400.0, {"2026-03-28 09:00", "2026-03-29 09:00", "2026-03-30 09:00"}},
      {"daily across the autumn change", wallTime(2026, 10, 24, 2, 30, berlin()), kCalendarUnitDay,
       2.5 * 86400.0, {"2026-10-24 02:30", "2026-10-25 02:30", "2026-10-26 02:30"}},
      {"yearly on Feb 29", wallTime(2028, 2, 29, 12, 0, berlin()), kCalendarUnitYear, 4.1 * 366 * 86400.0,
       {"2028-02-29 12:00", "2029-02-28 12:00", "2030-02-28 12:00", "2031-02-28 12:00",
        "2032-02-29 12:00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualClock clock(c.fire.timeIntervalSince1970() - 60);
    presenter_->shown.clear();
    // The previous case left its repeating notification in the file, and a new center would load
    // and fire it too.
    std::filesystem::remove(path_);
    auto center = openAllowingAlerts();
    center->scheduleLocalNotification(makeNotification("ping", c.fire, c.repeat));
    clock.advance(c.span);
    std::vector<std::string> fired;
    for (const auto& s : presenter_->shown) fired.push_back(wallText(s.at, berlin()));
    EXPECT_EQ(fired, c.expected);
  }
}

TEST_F(LocalNotificationCenterTest, SpringChangeKeepsNineInTheMorningAsAnHourLessOfUtc) {
  Date before = wallTime(2026, 3, 28, 9, 0, berlin());
  ScopedVirtualClock clock(before.timeIntervalSince1970() - 1);
  auto center = openAllowingAlerts();
  center->scheduleLocalNotification(makeNotification("ping", before, kCalendarUnitDay));
  // The extra second reaches the first firing. The 86400 after it cover the second, due 23 * 3600
  // = 82800 seconds later, but not a third.
  clock.advance(86400 + 1);
  ASSERT_EQ(presenter_->shown.size(), 2u);
  // 08:00 UTC in winter time, 07:00 UTC in summer time: 23 hours apart.
  EXPECT_DOUBLE_EQ(presenter_->shown[1].at.timeIntervalSince(presenter_->shown[0].at), 23 * 3600.0);
}

TEST_F(LocalNotificationCenterTest, ScheduleSurvivesARestartAndFiresThen) {
  Date fire = wallTime(2026, 6, 1, 10, 0, berlin());
  ScopedVirtualClock clock(fire.timeIntervalSince1970() - 3600);
  {
    // The center lives only in this block, so the one opened below can know the schedule only from
    // what was stored.
    auto center = openAllowingAlerts();
    auto n = makeNotification("weekly", fire, kCalendarUnitWeekOfYear);
    n->setUserInfo(Value::dictionary({{"kind", "summary"}}));
    center->scheduleLocalNotification(n);
    center->scheduleLocalNotification(makeNotification("once", fire.addingTimeInterval(60), {}));
  }
  auto center = open();
  auto list = center->scheduledLocalNotifications();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->alertBody(), "weekly");
  EXPECT_EQ(list[0]->userInfo()["kind"].asString(), "summary");
  EXPECT_EQ(list[0]->repeatInterval(), kCalendarUnitWeekOfYear);
  // The second center registered nothing, so these types were carried over as well.
  EXPECT_EQ(center->currentUserNotificationSettings(),
            unsigned{kUserNotificationTypeAlert | kUserNotificationTypeSound});
  // The weekly one fires after 3600 seconds and the one-time one 60 later, so 61 passes both. The
  // weekly one stays scheduled for its next date.
  clock.advance(3600 + 61);
  ASSERT_EQ(presenter_->shown.size(), 2u);
  EXPECT_EQ(center->scheduledLocalNotifications().size(), 1u);  // the one-time one is gone
}

TEST_F(LocalNotificationCenterTest, DatesMissedWhileClosedAreNotShownLate) {
  Date fire = wallTime(2026, 6, 1, 10, 0, berlin());
  ScopedVirtualClock clock(fire.timeIntervalSince1970() - 60);
  {
    auto center = openAllowingAlerts();
    center->scheduleLocalNotification(makeNotification("daily", fire, kCalendarUnitDay));
    center->scheduleLocalNotification(makeNotification("once", fire.addingTimeInterval(3600), {}));
  }
  // The clock jumps from June 1 to June 4, 22:00, while no center exists. The daily dates of June
  // 1 to 4 are missed, which makes June 5, 10:00 the next.
  clock->setWallTime(fire.timeIntervalSince1970() + 3.5 * 86400);  // closed for three and a half days
  auto center = open();
  RunLoop::main().runUntilIdle();
  EXPECT_TRUE(presenter_->shown.empty());
  // The one-time notification was due on June 1 at 11:00 and is dropped; the daily one stays.
  ASSERT_EQ(center->scheduledLocalNotifications().size(), 1u);
  EXPECT_EQ(wallText(*center->nextFireDate(), berlin()), "2026-06-05 10:00");
  // This ends on June 5 at 22:00, past that day's date and short of the one on June 6.
  clock.advance(86400);
  ASSERT_EQ(presenter_->shown.size(), 1u);
  EXPECT_EQ(wallText(presenter_->shown[0].at, berlin()), "2026-06-05 10:00");
}

TEST_F(LocalNotificationCenterTest, PermissionAndAppStateDecideWhoHearsIt) {
  struct Case {
    const char* name;
    std::optional<int> setting;  // the allowed-types setting, absent: not set
    bool active;
    size_t shown;
    size_t received;
    unsigned registered;
  };
  // Each case asks for alerts only, and the answer holds what is both asked for and allowed: with
  // just badges allowed it is 0. In the background a notification without permission reaches
  // nobody, while an active app hears it through its delegate even then.
  const std::vector<Case> cases = {
      {"allowed, in the background", std::nullopt, false, 1, 0, kUserNotificationTypeAlert},
      {"no permission", 0, false, 0, 0, 0},
      {"only badges allowed", kUserNotificationTypeBadge, false, 0, 0, 0},
      {"active app", std::nullopt, true, 0, 1, kUserNotificationTypeAlert},
      {"active app without permission", 0, true, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVirtualClock clock;
    presenter_->shown.clear();
    delegate_->received.clear();
    std::filesystem::remove(path_);
    auto defaults = UserDefaults::standardUserDefaults();
    // An absent setting is not the same as 0: absent lets the alert through, 0 allows nothing. The
    // key is therefore removed, not zeroed.
    if (c.setting) {
      defaults->setInteger(*c.setting, LocalNotificationCenter::kAllowedTypesSettingKey);
    } else {
      defaults->removeObjectForKey(LocalNotificationCenter::kAllowedTypesSettingKey);
    }
    // The state is set before the center is made and the notification falls due, as it decides
    // between presenter and delegate.
    setActive(c.active);
    auto center = open();
    center->registerUserNotificationSettings(kUserNotificationTypeAlert);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate_->registered, c.registered);
    center->scheduleLocalNotification(makeNotification("hello", Date::now().addingTimeInterval(30), {}));
    clock.advance(31);
    EXPECT_EQ(presenter_->shown.size(), c.shown);
    EXPECT_EQ(delegate_->received.size(), c.received);
    EXPECT_TRUE(center->scheduledLocalNotifications().empty());  // fired either way
  }
}

TEST_F(LocalNotificationCenterTest, CancelOneOrAllAndPresentNow) {
  ScopedVirtualClock clock;
  auto center = openAllowingAlerts();
  // The first one scheduled fires last, so the list below shows sorting by date and not by order
  // of arrival.
  auto a = makeNotification("a", Date::now().addingTimeInterval(100), {});
  auto b = makeNotification("b", Date::now().addingTimeInterval(50), kCalendarUnitDay);
  center->scheduleLocalNotification(a);
  center->scheduleLocalNotification(b);
  auto list = center->scheduledLocalNotifications();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->alertBody(), "b");  // fire order
  // Cancels with the object taken from the list, not with the one that was scheduled.
  center->cancelLocalNotification(list[0]);
  ASSERT_EQ(center->scheduledLocalNotifications().size(), 1u);
  EXPECT_EQ(center->scheduledLocalNotifications()[0]->alertBody(), "a");
  center->cancelAllLocalNotifications();
  // Moves past both original dates, at 50 and 100 seconds, so a timer still running would show its
  // notification.
  clock.advance(200);
  EXPECT_TRUE(presenter_->shown.empty());
  // Another center on the same file finds nothing either, so cancelling also changed what was
  // stored.
  EXPECT_TRUE(open()->scheduledLocalNotifications().empty());

  // Shown within the call: the check follows without moving the clock or running the loop.
  center->presentLocalNotificationNow(makeNotification("now", Date::now(), {}));
  ASSERT_EQ(presenter_->shown.size(), 1u);
  EXPECT_EQ(presenter_->shown[0].body, "now");
}

TEST_F(LocalNotificationCenterTest, DamagedScheduleIsMovedAsideAndLogged) {
  {
    // The inner block closes the stream, so the broken text is on disk before the center opens it.
    // It stops inside the dictionary, as a write cut short would.
    std::ofstream out(path_);
    out << "<?xml version=\"1.0\"?><plist><dict><key>version</key>";
  }
  std::vector<std::string> lines;
  setLogSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
  auto center = open();
  // The sink refers to the local list of lines, so it is taken out before a failed assertion could
  // end the test and leave it in place.
  setLogSink({});
  EXPECT_TRUE(center->scheduledLocalNotifications().empty());
  EXPECT_TRUE(std::filesystem::exists(path_ + ".damaged"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("damaged"), std::string::npos);
}

TEST(LocalNotificationScheduleTest, ParserRefusesWhatIsNotASchedule) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The last three have version 1 and a notifications array, so what is wrong lies inside the
  // entry: no next date, a repeat unit of 3, a zone that does not exist. One such entry is enough
  // to refuse the whole schedule.
  const std::vector<Case> cases = {
      {"not a plist", "hello"},
      {"an array", "<plist><array/></plist>"},
      {"other version", "<plist><dict><key>version</key><integer>9</integer><key>notifications</key><array/></dict></plist>"},
      {"entry without next date",
       "<plist><dict><key>version</key><integer>1</integer><key>notifications</key><array><dict>"
       "<key>alertBody</key><string>x</string></dict></array></dict></plist>"},
      {"unknown repeat unit",
       "<plist><dict><key>version</key><integer>1</integer><key>notifications</key><array><dict>"
       "<key>repeatInterval</key><integer>3</integer><key>nextFireDate</key><date>2026-01-01T00:00:00Z</date>"
       "</dict></array></dict></plist>"},
      {"unknown zone",
       "<plist><dict><key>version</key><integer>1</integer><key>notifications</key><array><dict>"
       "<key>timeZone</key><string>Mars/Olympus</string><key>nextFireDate</key><date>2026-01-01T00:00:00Z</date>"
       "</dict></array></dict></plist>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(LocalNotificationCenter::parseSchedule(Data(c.text.begin(), c.text.end())).ok());
  }
}

}  // namespace
}  // namespace platform
