/*
 * Turns the start of a session into a schedule of local notifications: a summary for a Sunday and
 * three idle reminders, the last repeating monthly. Events from the done button, syncs, the
 * setting and the time zone lead to a rebuild, which first cancels everything and then schedules
 * only dates still ahead. Dates are computed through a calendar in the default time zone. Texts
 * are drawn at random from fixed lists, translated, then filled with the count and the user's
 * first name.
 */
#include "src/rules/localnotifications/vx_local_notification_manager.h"

#include <mutex>
#include <random>

#include "platform/crash/crash_reporter.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/time_zone.h"
#include "platform/notifications/local_notification.h"
#include "platform/notifications/local_notification_center.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/units/vx_text_format.h"

using namespace platform;

namespace {

constexpr const char* kAfterSessionDoneButtonTapped =
    "kNotifyVXAfterSessionViewControllerDoneButtonTapped";
// A week is seven calendar days of the user's calendar, not 604,800 seconds: across a
// daylight-saving change the reminder keeps its wall-clock time and its day.
constexpr std::int64_t kDaysInAWeek = 7;

// One text: its localization key, and the key of the variant that names the user.
struct ReminderText {
  const char* key;
  // When null, the key itself is passed to vxLocalized as the comment.
  const char* comment = nullptr;
  // When null, the plain key is used even if the user's name is known.
  const char* namedKey = nullptr;
  const char* namedComment = nullptr;
};

// Used for a count of exactly one, so the texts hold no %d. The list is built on first use and
// lives until the program ends, which lets callers keep the returned reference.
const std::vector<ReminderText>& summaryTextsForOne() {
  static const std::vector<ReminderText> texts = {
      {"One activity is great, go for two next week!"},
      {"Nice work... Let's see if you can add another activity next week!", nullptr,
       "Nice work, %@... Let's see if you can add another activity next week!",
       "Nice work, <Username>... Let's see if you can add another activity next week!"},
      {"Your effort didn't go unnoticed! Go for two activities next week!"},
  };
  return texts;
}

const std::vector<ReminderText>& summaryTextsForFew() {
  static const std::vector<ReminderText> texts = {
      {"%d activities this week, awesome! Check out your weekly statistics now!",
       "<Number of Activities> activities this week, awesome! Check out your weekly statistics "
       "now!"},
      {"You deserve a pat on the back! %d activities this week is excellent!",
       "You deserve a pat on the back! <Number of Activities> activities this week is excellent!"},
      {"%d activities this week is really something to be proud of!",
       "<Number of Activities> activities this week is really something to be proud of!",
       "%d activities this week is really something to be proud of, %@!",
       "<Number of Activities> activities this week is really something to be proud of, "
       "<Username>!"},
      {"%d activities this week is great! Check out your stats now!",
       "<Number of Activities> activities this week is great! Check out your stats now!"},
  };
  return texts;
}

const std::vector<ReminderText>& summaryTextsForMany() {
  static const std::vector<ReminderText> texts = {
      {"%d activities this week! Great job. Check out your weekly statistics now!",
       "<Number of Activities> activities this week! Great job. Check out your weekly statistics "
       "now!",
       "%d activities this week! Great job, %@. Check out your weekly statistics now!",
       "<Number of Activities> activities this week! Great job, <Username>. Check out your weekly "
       "statistics now!"},
      {"Wow, %d activities shows incredible dedication! Check out your weekly stats!",
       "Wow, <Number of Activities> activities shows incredible dedication! Check out your weekly "
       "stats!"},
      {"%d activities this week?! Sending you a virtual high five for your efforts!",
       "<Number of Activities> activities this week?! Sending you a virtual high five for your "
       "efforts!"},
      {"Completing %d activities per week is a sure way to achieve success! Keep it up!",
       "Completing <Number of Activities> activities per week is a sure way to achieve success! "
       "Keep it up!",
       "Completing %d activities per week is a sure way to achieve success! Keep it up, %@!",
       "Completing <Number of Activities> activities per week is a sure way to achieve success! "
       "Keep it up, <Username>!"},
  };
  return texts;
}

// Week 1 and week 2 have their own lists and any other number gets the third, so 3 and 5 draw from
// the same texts. Numbers below 1 are turned away by the caller.
const std::vector<ReminderText>& idleTexts(std::int64_t weeks) {
  static const std::vector<ReminderText> one = {
      {"Start kestravon and get moving!"},
      {"Make time for a Kestravon activity or two this week!"},
      {"A few minutes of movement is better than nothing! Start Kestravon now!"},
      {"Make your health a priority this week! Start Kestravon now!", nullptr,
       "Make your health a priority this week, %@! Start Kestravon now!",
       "Make your health a priority this week, <Username>! Start Kestravon now!"},
  };
  static const std::vector<ReminderText> two = {
      {"Log your activities and track your progress on kestravon!"},
      {"There's no time like the present! Start Kestravon & move it!"},
      {"Invest a little time in YOU this week! Hop to it with Kestravon!", nullptr,
       "Invest a little time in YOU this week, %@! Hop to it with Kestravon!",
       "Invest a little time in YOU this week, <Username>! Hop to it with Kestravon!"},
      {"Nothing is more important than your health. We're here to support your efforts!"},
  };
  static const std::vector<ReminderText> three = {
      {"Get fit and feel terrific this week with Kestravon!"},
      {"Track your progress & see results with Kestravon!"},
      {"Don't forget to start Kestravon before your next workout!", nullptr,
       "Don't forget to start Kestravon before your next workout, %@!",
       "Don't forget to start Kestravon before your next workout, <Username>!"},
      {"The only bad workout is the one that doesn't happen... Start Kestravon now!"},
  };
  return weeks == 1 ? one : weeks == 2 ? two : three;
}

// Fills a name placeholder ("%@", "%1$@" ...) without printf: translations are
// outside input.
std::string fillName(const std::string& text, const std::string& name) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      size_t j = i + 1;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
        ++j;
      // A position counts only with at least one digit and a $. In "%1$@" j passes the 1 and the $
      // and lands on @; in "%5@" there is no $, so j goes back to the 5 and the percent sign is
      // copied as plain text. The position's value is ignored, as there is just one name to
      // insert.
      if (j < text.size() && text[j] == '$' && j > i + 1)
        ++j;
      else
        j = i + 1;
      if (j < text.size() && text[j] == '@') {
        out += name;
        i = j;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// The engine is shared by all callers, and drawing changes its state, hence the lock. The
// distribution includes its upper end, so bound 60 gives 0 to 59; bound 0 is answered separately
// because 0 - 1 would wrap to the largest 32-bit value.
std::uint32_t seededRandom(std::uint32_t bound) {
  static std::mutex mutex;
  static std::mt19937 engine{std::random_device{}()};
  std::lock_guard lock(mutex);
  return bound == 0 ? 0 : std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(engine);
}

}  // namespace

std::shared_ptr<VXLocalNotificationManager> VXLocalNotificationManager::sharedInstance() {
  static std::shared_ptr<VXLocalNotificationManager> manager = create({});
  return manager;
}

std::shared_ptr<VXLocalNotificationManager> VXLocalNotificationManager::create(Services services) {
  // The constructor is private, which rules out make_shared. start() runs afterwards because it
  // needs a shared pointer to the manager, and none exists while the constructor is running.
  auto manager = std::shared_ptr<VXLocalNotificationManager>(
      new VXLocalNotificationManager(std::move(services)));
  manager->start();
  return manager;
}

// Fills only the services the caller left empty. The sync module is not handled here but in
// start().
VXLocalNotificationManager::VXLocalNotificationManager(Services services)
    : services_(std::move(services)) {
  if (!services_.center)
    services_.center = LocalNotificationCenter::sharedCenter();
  if (!services_.sessions)
    services_.sessions = VXLocalNotificationSessionSource::databaseSource();
  if (!services_.random)
    services_.random = seededRandom;
  if (!services_.isAppStoreInstallation)
    services_.isAppStoreInstallation = [] { return CrashReporter::isAppStoreEnvironment(); };
}

void VXLocalNotificationManager::start() {
  // Callbacks hold a weak pointer, so a registration does not keep the manager alive and a late
  // call after its end does nothing.
  std::weak_ptr<VXLocalNotificationManager> weak = sharedAs<VXLocalNotificationManager>();
  settingToken_ = VXSettings::settings()->addObserverForSetting(
      settings::localNotificationsEnabled, std::function<void()>([weak] {
        if (auto self = weak.lock())
          self->notificationSettingChanged();
      }));
  auto sync = services_.syncModule ? services_.syncModule : VXSessionSyncModule::sharedModule();
  if (sync) {
    sync->addDelegate(sharedAs<VXLocalNotificationManager>());
    syncModule_ = sync;
  }
  registerNotifications();
}

VXLocalNotificationManager::~VXLocalNotificationManager() {
  NotificationCenter::defaultCenter().removeObserver(this);
  if (auto sync = syncModule_.lock())
    sync->removeDelegate(this);
}

void VXLocalNotificationManager::registerNotifications() {
  std::weak_ptr<VXLocalNotificationManager> weak = sharedAs<VXLocalNotificationManager>();
  NotificationCenter::defaultCenter().addObserver(
      this, kAfterSessionDoneButtonTapped, nullptr, [weak](const Notification& notification) {
        if (auto self = weak.lock())
          self->notifiedAfterSessionDoneButtonTapped(notification);
      });
  // The schedule is wall-clock time of the zone it was made in: a new zone needs a new one.
  NotificationCenter::defaultCenter().addObserver(this, kNSSystemTimeZoneDidChangeNotification,
                                                  nullptr, [weak](const Notification&) {
                                                    if (auto self = weak.lock())
                                                      self->systemTimeZoneDidChange();
                                                  });
}

void VXLocalNotificationManager::systemTimeZoneDidChange() {
  if (enabled())
    rescheduleLocalNotifcationsAfterLastSessionDate();
}

bool VXLocalNotificationManager::enabled() const {
  return VXSettings::settings()->get(settings::localNotificationsEnabled);
}

// Made afresh for each use, so a new default time zone is picked up without any reset.
Calendar VXLocalNotificationManager::calendar() const {
  Calendar cal;
  cal.setTimeZone(TimeZone::defaultTimeZone());
  return cal;
}

// Triggers ---------------------------------------------------------------------

void VXLocalNotificationManager::notifiedAfterSessionDoneButtonTapped(
    const Notification& notification) {
  if (!enabled())
    return;
  // The notification carries the session's start as a date or as a number of seconds. With
  // anything else the present schedule stays as it is.
  const Value& start = notifications::userObject(notification);
  if (start.isDate())
    rescheduleLocalNotifcationsAfterSessionAtDate(start.asDate());
  else if (start.isNumber())
    rescheduleLocalNotifcationsAfterSessionAtDate(Date(start.doubleValue()));
}

void VXLocalNotificationManager::syncModuleDidFinishSync(VXSessionSyncModule&) {
  if (enabled())
    rescheduleLocalNotifcationsAfterLastSessionDate();
}

void VXLocalNotificationManager::syncModuleDidDeleteSessionWithIdentifier(VXSessionSyncModule&,
                                                                          const std::string&) {
  if (enabled())
    rescheduleLocalNotifcationsAfterLastSessionDate();
}

void VXLocalNotificationManager::notificationSettingChanged() {
  if (enabled())
    rescheduleLocalNotifcationsAfterLastSessionDate();
  else
    removeAllLocalNotifications();
}

void VXLocalNotificationManager::startDefaultNotifications() {
  removeAllLocalNotifications();
  // Needs no session: called on a Wednesday at 14:20, it starts from Sunday 14:20, and the first
  // idle reminder falls on that Sunday at 15:20.
  startIdleNotificationsAtDate(calcNextSundayFromDate(Date(Clock::current().now())));
}

// The schedule -----------------------------------------------------------------

void VXLocalNotificationManager::rescheduleLocalNotifcationsAfterLastSessionDate() {
  // Without a session nothing is cancelled either, so the reminders made by
  // startDefaultNotifications outlive a sync that brings no sessions.
  if (auto last = lastSessionDate())
    rescheduleLocalNotifcationsAfterSessionAtDate(*last);
}

void VXLocalNotificationManager::rescheduleLocalNotifcationsAfterSessionAtDate(Date session) {
  // Cancelling comes before the check, so a call with reminders switched off still leaves an empty
  // schedule.
  removeAllLocalNotifications();
  if (!enabled())
    return;
  Calendar cal = calendar();
  auto d = cal.components(kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay |
                              kCalendarUnitHour | kCalendarUnitWeekday,
                          session);
  DateComponents s;
  s.year = d.year;
  s.month = d.month;
  s.day = d.day;
  s.hour = 11;
  // An App Store installation gets a random minute from 11:00 to 11:59, any other exactly 11:00.
  s.minute = services_.isAppStoreInstallation() ? services_.random(60) : 0;
  s.second = 0;
  auto summary = cal.dateFromComponents(s);
  if (summary) {
    Date when = *summary;
    // Weekday 1 is Sunday. A Sunday session keeps its own day; from any other day the summary
    // moves on to the next Sunday at the same time.
    if (d.weekday != 1)
      when = calcNextSundayFromDate(when);
    auto w = cal.components(kCalendarUnitMonth | kCalendarUnitDay, when);
    // Only a Sunday session can share its day with the summary. One at 10:30 is still covered that
    // day, while one at 11:00 or later belongs to the week that starts then, so its summary moves
    // seven days on. The hour must agree with the window start in
    // numberOfSessionsWithinAWeekContainingDate, or sessions would fall into the wrong week.
    if (w.day == d.day && w.month == d.month && d.hour >= 11)
      when = *cal.dateByAddingUnit(kCalendarUnitDay, kDaysInAWeek, when);
    std::int64_t n = numberOfSessionsWithinAWeekContainingDate(when);
    if (n > 0) {
      if (auto text = textForSummaryNotificationWithNumberOfSessions(n))
        scheduleLocalNotification(makeNotification(when, *text), when);
    }
  }
  // Idle reminders count from the session itself, whether or not a summary was scheduled. The
  // fixed number of seconds is used only if the calendar gives no date.
  startIdleNotificationsAtDate(cal.dateByAddingUnit(kCalendarUnitDay, kDaysInAWeek, session)
                                   .value_or(session.addingTimeInterval(kDaysInAWeek * 86400)));
}

void VXLocalNotificationManager::startIdleNotificationsAtDate(Date date) {
  Calendar cal = calendar();
  auto x = cal.components(kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay |
                              kCalendarUnitHour | kCalendarUnitMinute,
                          date);
  DateComponents r;
  r.year = x.year;
  r.month = x.month;
  r.day = x.day;
  // Hours 8 to 20 move one hour later and the rest become 17, so reminders fall between 9:00 and
  // 21:59. For example 20:45 gives 21:45, while 7:30 and 23:30 both give 17:30 on the same day.
  r.hour = (x.hour >= 8 && x.hour <= 20) ? x.hour + 1 : 17;
  r.minute = x.minute;
  r.second = 0;
  auto r1 = cal.dateFromComponents(r);
  if (!r1)
    return;
  // For a first reminder on the 12th at 19:30, this one is due on the 19th at 19:30 and the
  // monthly one on the 19th of the following month.
  Date r2 = cal.dateByAddingUnit(kCalendarUnitDay, kDaysInAWeek, *r1)
                .value_or(r1->addingTimeInterval(kDaysInAWeek * 86400));
  auto c2 = cal.components(kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay |
                               kCalendarUnitHour | kCalendarUnitMinute | kCalendarUnitSecond,
                           r2);
  c2.month += 1;  // the calendar normalises a day the next month lacks (31 Jan -> 3 Mar)
  // In December the month becomes 13, which the calendar has to carry into January of the next
  // year.
  auto r3 = cal.dateFromComponents(c2);

  if (auto text = textForIdleNotificationWithNumberOfWeeks(1))
    scheduleLocalNotification(makeNotification(*r1, *text), *r1);
  if (auto text = textForIdleNotificationWithNumberOfWeeks(2))
    scheduleLocalNotification(makeNotification(r2, *text), r2);
  if (r3) {
    if (auto text = textForIdleNotificationWithNumberOfWeeks(3)) {
      auto monthly = makeNotification(*r3, *text);
      monthly->setRepeatInterval(kCalendarUnitMonth);
      // The monthly reminder repeats: after a long absence it starts at its first
      // date still to come instead of being dropped.
      Date now(Clock::current().now());
      // Equality counts as past, in line with the check in scheduleLocalNotification. If no next
      // date is found the old one stays, and that check drops the reminder.
      if (!(now < *r3)) {
        if (auto next = monthly->nextFireDateAfter(now))
          monthly->setFireDate(*next);
      }
      if (auto fire = monthly->fireDate())
        scheduleLocalNotification(monthly, *fire);
    }
  }
}

void VXLocalNotificationManager::removeAllLocalNotifications() {
  services_.center->cancelAllLocalNotifications();
}

void VXLocalNotificationManager::scheduleLocalNotification(
    const std::shared_ptr<LocalNotification>& notification,
    Date untilDate) {
  // The comparison is strict: a date equal to now or earlier is silently dropped. When the last
  // session is three weeks old, the first two idle reminders are skipped this way.
  if (Date(Clock::current().now()) < untilDate)
    services_.center->scheduleLocalNotification(notification);
}

std::shared_ptr<LocalNotification> VXLocalNotificationManager::makeNotification(
    Date fireDate,
    const std::string& text) const {
  auto n = std::make_shared<LocalNotification>();
  n->setFireDate(fireDate);
  n->setTimeZone(TimeZone::defaultTimeZone());
  n->setAlertBody(text);
  n->setSoundName(kLocalNotificationDefaultSoundName);
  return n;
}

Date VXLocalNotificationManager::calcNextSundayFromDate(Date date) const {
  Calendar cal = calendar();
  auto weekday = cal.component(kCalendarUnitWeekday, date);
  // Weekdays run from 1 for Sunday to 7 for Saturday: Monday gives (8 - 2) % 7 = 6 days, Saturday
  // 1. Sunday gives 0, raised to 7 below, so the result is a week ahead and not the same day.
  std::int64_t days = (8 - weekday) % 7;
  if (days == 0)
    days = 7;
  return cal.dateByAddingUnit(kCalendarUnitDay, days, date).value_or(date);
}

std::int64_t VXLocalNotificationManager::numberOfSessionsWithinAWeekContainingDate(Date date) {
  Calendar cal = calendar();
  auto c = cal.components(
      kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay | kCalendarUnitWeekday, date);
  DateComponents start;
  start.year = c.year;
  start.month = c.month;
  // Goes back to the Sunday before: Wednesday (4) gives 4 - 7 = -3 days, a Sunday 0 - 7 = -7. The
  // day may drop below 1, as with the 3rd, where 3 - 7 = -4, and the calendar has to carry that
  // into the previous month.
  start.day = c.day + ((8 - c.weekday) % 7 - 7);
  start.hour = 11;
  start.minute = 0;
  start.second = 0;
  auto from = cal.dateFromComponents(start);
  if (!from)
    return 0;
  return services_.sessions->numberOfSessionsSince(*from);
}

std::optional<Date> VXLocalNotificationManager::lastSessionDate() {
  return services_.sessions->lastSessionDate();
}

std::optional<std::string> VXLocalNotificationManager::usersFirstName() {
  auto name = services_.sessions->usersFirstName();
  // An empty name counts as none, whatever the source returns; otherwise a named text would be
  // picked and filled with nothing.
  if (name && name->empty())
    return std::nullopt;
  return name;
}

// Texts --------------------------------------------------------------------------

std::string VXLocalNotificationManager::pick(const std::vector<std::string>& texts) {
  if (texts.empty())
    return {};
  std::uint32_t index = services_.random(static_cast<std::uint32_t>(texts.size()));
  // Caps the index, so a supplied random source that returns too large a number yields the last
  // text instead of reading past the end.
  return texts[std::min<size_t>(index, texts.size() - 1)];
}

namespace {

std::vector<std::string> localizedTexts(const std::vector<ReminderText>& texts,
                                        const std::optional<std::string>& name) {
  std::vector<std::string> out;
  for (const auto& t : texts) {
    if (name && t.namedKey) {
      out.push_back(vxLocalized(t.namedKey, t.namedComment ? t.namedComment : t.namedKey));
    } else {
      out.push_back(vxLocalized(t.key, t.comment ? t.comment : t.key));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string>
VXLocalNotificationManager::textForSummaryNotificationWithNumberOfSessions(std::int64_t count) {
  if (count < 1)
    return std::nullopt;
  auto name = usersFirstName();
  const auto& set = count == 1   ? summaryTextsForOne()
                    : count <= 3 ? summaryTextsForFew()
                                 : summaryTextsForMany();
  // The count goes in before the name, so a percent sign in the name is never taken for a number
  // placeholder. This relies on vxFormatInt leaving %@ in place.
  std::string text = vxFormatInt(pick(localizedTexts(set, name)), count);
  return name ? fillName(text, *name) : text;
}

std::optional<std::string> VXLocalNotificationManager::textForIdleNotificationWithNumberOfWeeks(
    std::int64_t weeks) {
  if (weeks < 1)
    return std::nullopt;
  auto name = usersFirstName();
  std::string text = pick(localizedTexts(idleTexts(weeks), name));
  return name ? fillName(text, *name) : text;
}
