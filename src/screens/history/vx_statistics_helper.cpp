/*
 * Works out the totals of a period and of the one before it, and turns them into rows of text with
 * a comparison code. calculateStatisticsForPeriod gets its time ranges from boundsForPeriod, loads
 * the sessions of each range, has them summed by VXHistoryStatisticsHelper, then formats and
 * compares the sums. Nothing is cached, so each call reads the store again. The shared helper also
 * posts a notification when a sync ends or the after-session screen reports its done button,
 * telling listeners to ask anew. The mutex guards only the calendar provider and the registration
 * flag.
 */
#include "src/screens/history/vx_statistics_helper.h"

#include <cmath>
#include <cstdio>

#include "platform/coredata/predicate.h"
#include "platform/foundation/notification_center.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/screens/history/vx_history_statistics.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/sessiondetail/vx_after_session_view_controller.h"
#include "src/user/vx_user_module.h"

using platform::Value;

namespace {

// These strings are the archive's format: after a rename, the fields of rows archived earlier
// would read as absent.
constexpr const char* kNameKey = "kNameKey";
constexpr const char* kIconNameKey = "kIconNameKey";
constexpr const char* kOldValueKey = "kOldValueKey";
constexpr const char* kCurrentValueKey = "kCurrentValueKey";
constexpr const char* kStatisticComparisonKey = "kStatisticComparisonKey";

// Rounds down to the whole second before scaling: 1000.9 s becomes 1000000 ms. Used for now, which
// is an excluded end, this leaves out sessions begun within the running second.
std::int64_t periodMillis(platform::Date date) {
  return static_cast<std::int64_t>(std::floor(date.timeIntervalSince1970())) * 1000;
}

// Midnight of the day made from the date's year, month and day.
platform::Date midnight(const platform::Calendar& calendar, platform::Date date) {
  auto c = calendar.components(
      platform::kCalendarUnitYear | platform::kCalendarUnitMonth | platform::kCalendarUnitDay,
      date);
  platform::DateComponents day;
  day.year = c.year;
  day.month = c.month;
  day.day = c.day;
  // If the calendar can make no date from the three parts, its own start of day is used, so there
  // is always a result.
  return calendar.dateFromComponents(day).value_or(calendar.startOfDay(date));
}

// 0 equal, 1 greater, 2 not greater; whole values compare as whole values, so 100.2 m against
// 100.7 m is equal, as the texts show it.
std::int64_t compareWhole(std::int64_t previous, std::int64_t current) {
  if (previous == current)
    return 0;
  return current > previous ? 1 : 2;
}

// Compares without rounding: 100.2 against 100.7 gives 1 here, while compareWhole on the whole
// parts gives 0. A NaN on either side gives 2, as both tests fail.
std::int64_t compareFloat(double previous, double current) {
  if (previous == current)
    return 0;
  return current > previous ? 1 : 2;
}

// Cuts off the fraction, 100.7 becoming 100. NaN and infinity become 0, because casting them to an
// integer is undefined.
std::int64_t whole(double v) {
  return std::isfinite(v) ? static_cast<std::int64_t>(v) : 0;
}

}  // namespace

void VXStatisticItem::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // An unset string is written as an empty Value, not as empty text, which keeps "no name" apart
  // from a name without characters.
  auto object = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
  coder.encodeObject(object(name), kNameKey);
  coder.encodeObject(object(iconName), kIconNameKey);
  coder.encodeObject(object(oldValue), kOldValueKey);
  coder.encodeObject(object(currentValue), kCurrentValueKey);
  coder.encodeInteger(statisticComparison, kStatisticComparisonKey);
}

std::shared_ptr<VXStatisticItem> VXStatisticItem::initWithCoder(
    const platform::KeyedUnarchiver& coder) {
  auto item = std::make_shared<VXStatisticItem>();
  item->name = coder.decodeStringForKey(kNameKey);
  item->iconName = coder.decodeStringForKey(kIconNameKey);
  item->oldValue = coder.decodeStringForKey(kOldValueKey);
  item->currentValue = coder.decodeStringForKey(kCurrentValueKey);
  // Taken as stored, without a range check, so users of the code need a default case, as
  // comparisonColor has.
  item->statisticComparison = coder.decodeIntegerForKey(kStatisticComparisonKey);
  return item;
}

void VXStatisticItem::registerArchiveClass() {
  // The check lets this be called again after the first registration.
  if (!platform::ArchiveClassRegistry::isRegistered(kArchiveTag))
    platform::ArchiveClassRegistry::registerClass<VXStatisticItem>(kArchiveTag);
}

std::shared_ptr<VXStatisticsHelper> VXStatisticsHelper::sharedInstance() {
  // Built once, even if several threads ask first at the same time. The archive class is
  // registered before the helper exists.
  static const std::shared_ptr<VXStatisticsHelper> instance = [] {
    VXStatisticItem::registerArchiveClass();
    return std::make_shared<VXStatisticsHelper>();
  }();
  // The sync module may come after the first use: the delegate is added once it exists.
  instance->registerNotifications();
  return instance;
}

VXStatisticsHelper::~VXStatisticsHelper() {
  // The observer was added under this pointer, so the same pointer takes it out again.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (auto sync = VXSessionSyncModule::sharedModule())
    sync->removeDelegate(this);
}

void VXStatisticsHelper::registerNotifications() {
  // Held for the whole registration, so two threads cannot both find the flag unset and register
  // twice.
  std::lock_guard lock(mutex_);
  if (registered_)
    return;
  // With no sync module yet, the flag stays false and the next sharedInstance call tries again.
  // Until then the done button is not observed either.
  auto sync = VXSessionSyncModule::sharedModule();
  if (!sync)
    return;
  registered_ = true;
  // shared_from_this needs a shared_ptr that already owns the helper, so this cannot be moved into
  // the constructor.
  sync->addDelegate(std::static_pointer_cast<VXStatisticsHelper>(shared_from_this()));
  // The handler holds a weak pointer, so the notification centre does not keep the helper alive;
  // locking it keeps the helper alive during the call.
  std::weak_ptr<VXStatisticsHelper> weak = sharedAs<VXStatisticsHelper>();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, kNotifyVXAfterSessionViewControllerDoneButtonTapped, nullptr,
      [weak](const platform::Notification&) {
        if (auto self = weak.lock())
          self->notifiedAfterSessionDoneButtonTapped();
      });
}

void VXStatisticsHelper::syncModuleDidFinishSync(VXSessionSyncModule&) {
  platform::NotificationCenter::defaultCenter().post(kNotifyStatisticsHelperNewValuesAvailable);
}

// Posts the same notification as a finished sync, so listeners need not tell the two causes apart.
void VXStatisticsHelper::notifiedAfterSessionDoneButtonTapped() {
  platform::NotificationCenter::defaultCenter().post(kNotifyStatisticsHelperNewValuesAvailable);
}

// An empty function brings back the current calendar.
void VXStatisticsHelper::setCalendarProvider(std::function<platform::Calendar()> provider) {
  std::lock_guard lock(mutex_);
  calendarProvider_ = std::move(provider);
}

platform::Calendar VXStatisticsHelper::calendar() const {
  // The provider is copied under the lock and called after it is released; a provider that called
  // back into the helper would otherwise block on the mutex.
  std::function<platform::Calendar()> provider;
  {
    std::lock_guard lock(mutex_);
    provider = calendarProvider_;
  }
  return provider ? provider() : platform::Calendar::current();
}

VXStatisticPeriodBounds VXStatisticsHelper::boundsForPeriod(unsigned period,
                                                            platform::Date now,
                                                            const platform::Calendar& calendar) {
  VXStatisticPeriodBounds bounds;
  bounds.now = periodMillis(now);
  const platform::Date today = midnight(calendar, now);
  std::optional<platform::Date> start, previous;
  switch (period) {
    case 0: {
      const auto weekday = calendar.component(platform::kCalendarUnitWeekday, now);
      // Days since the week began; adding 7 avoids a negative remainder. With first weekday 2 and
      // weekday 1 it is (1 - 2 + 7) % 7 = 6 days back, with weekday 4 it is 2.
      const auto back = (weekday - calendar.firstWeekday() + 7) % 7;
      start = calendar.dateByAddingUnit(platform::kCalendarUnitDay, -back, today);
      // If today starts at 1:00 because the clocks skipped midnight, the step back may land on
      // 1:00 as well, so midnight is taken again.
      if (start)
        start = midnight(calendar, *start);
      // Seven calendar days, not 7 * 24 hours: a week with a clock change is an hour shorter or
      // longer.
      if (start)
        previous = calendar.dateByAddingUnit(platform::kCalendarUnitDay, -7, *start);
      break;
    }
    case 1: {
      auto c = calendar.components(platform::kCalendarUnitYear | platform::kCalendarUnitMonth, now);
      platform::DateComponents first;
      first.year = c.year;
      first.month = c.month;
      first.day = 1;
      start = calendar.dateFromComponents(first);
      // Stepping from the first of the month works for every month: 1 March gives 1 February and 1
      // January gives 1 December of the year before. From 31 March there would be no matching day.
      if (start)
        previous = calendar.dateByAddingUnit(platform::kCalendarUnitMonth, -1, *start);
      break;
    }
    case 2: {
      platform::DateComponents first;
      first.year = calendar.component(platform::kCalendarUnitYear, now);
      first.month = 1;
      first.day = 1;
      start = calendar.dateFromComponents(first);
      if (start)
        previous = calendar.dateByAddingUnit(platform::kCalendarUnitYear, -1, *start);
      break;
    }
    default:
      return bounds;
  }
  // Either both starts are set or neither is. With both at 0, the current range runs from 0 and
  // the previous one, from 0 to 0, matches nothing.
  if (!start || !previous)
    return bounds;
  bounds.start = periodMillis(*start);
  bounds.previousStart = periodMillis(*previous);
  return bounds;
}

std::vector<std::shared_ptr<VXDatabaseSession>> VXStatisticsHelper::sessionsBetweenStartTimestamp(
    std::int64_t start,
    std::int64_t end) {
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  // Without a signed-in user there are no sessions to sum; the user id in the predicate keeps out
  // those of other accounts in the store.
  if (!user)
    return {};
  // Sessions marked deleted wait for their upload: the list hides them, so the sums do too.
  auto predicate = platform::coredata::Predicate::parse(
      "startUnixTimestamp >= %@ && startUnixTimestamp < %@ && deletedUnixTimestamp = nil && "
      "sessionInfo.userId == %@",
      {Value(static_cast<long long>(start)), Value(static_cast<long long>(end)),
       Value(user->objectId())});
  if (!predicate)
    return {};
  auto found = VXDatabaseSession::findAllByPredicate(*predicate);
  // A failed fetch looks the same to the caller as a range without sessions.
  if (!found)
    return {};
  return *found;
}

std::vector<std::shared_ptr<VXStatisticItem>> VXStatisticsHelper::calculateStatisticsForPeriod(
    unsigned period) {
  // Now is read once, so both ranges come from the same moment. The previous range ends at the
  // excluded start of the current one, and a session on the boundary is counted once.
  const auto bounds = boundsForPeriod(period, platform::Date::now(), calendar());
  const std::int64_t currentStart = period <= 2 ? bounds.start : 0;
  auto current = VXHistoryStatisticsHelper::calculateStatisticsForSessions(
      sessionsBetweenStartTimestamp(currentStart, bounds.now));
  VXHistoryStatisticsModel previous;
  // For all time there is no earlier period, so the previous model keeps its defaults.
  if (period <= 2)
    previous = VXHistoryStatisticsHelper::calculateStatisticsForSessions(
        sessionsBetweenStartTimestamp(bounds.previousStart, bounds.start));

  // Read once, so that all rows use the same units even if the setting changes meanwhile. The
  // formatters are local to the call and not shared between threads.
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  VXDistanceFormatter distance(1, metric, true);
  VXDurationFormatter duration(1, metric);
  VXElevationFormatter elevation(1, metric, true);
  VXCaloriesFormatter calories(1, metric, true);

  std::vector<std::shared_ptr<VXStatisticItem>> rows;
  // Appends one row, so the order of the calls below is the order of the rows.
  auto row = [&rows](std::optional<std::string> name, std::optional<std::string> icon,
                     std::string oldValue, std::string currentValue, std::int64_t comparison) {
    auto item = std::make_shared<VXStatisticItem>();
    item->name = std::move(name);
    item->iconName = std::move(icon);
    item->oldValue = std::move(oldValue);
    item->currentValue = std::move(currentValue);
    item->statisticComparison = comparison;
    rows.push_back(item);
  };
  // A value the formatter cannot turn into text gives an empty string, not a missing one.
  auto text = [](VXNumberFormatterBase& f, double v) {
    return f.stringForObjectValue(Value(v)).value_or("");
  };
  row(historyLocalized("Distance"), std::string("ic_values_distance"),
      text(distance, previous.distance), text(distance, current.distance),
      compareFloat(previous.distance, current.distance));
  // Integer division drops the milliseconds before comparing: 61200 and 61900 both become 61 and
  // count as equal.
  const std::int64_t oldSeconds = previous.duration / 1000;
  const std::int64_t newSeconds = current.duration / 1000;
  row(historyLocalized("Duration"), std::string("ic_values_duration"),
      VXHistoryStatisticsHelper::durationText(oldSeconds, duration),
      VXHistoryStatisticsHelper::durationText(newSeconds, duration),
      compareWhole(oldSeconds, newSeconds));
  // The texts get the exact values and only the comparison the whole ones: 120.9 against 121.1
  // compares 120 with 121 and gives 1.
  row(historyLocalized("Elevation Gain"), std::string("ic_values_elevation_asc"),
      text(elevation, previous.elevationGain), text(elevation, current.elevationGain),
      compareWhole(whole(previous.elevationGain), whole(current.elevationGain)));
  row(historyLocalized("Elevation Loss"), std::string("ic_values_elevation_desc"),
      text(elevation, previous.elevationLoss), text(elevation, current.elevationLoss),
      compareWhole(whole(previous.elevationLoss), whole(current.elevationLoss)));
  row(historyLocalized("Calories"), std::string("ic_values_calories"),
      text(calories, previous.calories), text(calories, current.calories),
      compareWhole(whole(previous.calories), whole(current.calories)));
  row(historyLocalized("Cheers"), std::string("ic_cheers"), std::to_string(previous.numberOfCheers),
      std::to_string(current.numberOfCheers),
      compareWhole(previous.numberOfCheers, current.numberOfCheers));
  // This row has neither name nor icon, so code that reads the rows must expect both to be unset.
  row(std::nullopt, std::nullopt, std::to_string(previous.numberOfSessions),
      std::to_string(current.numberOfSessions),
      compareWhole(static_cast<std::int64_t>(previous.numberOfSessions),
                   static_cast<std::int64_t>(current.numberOfSessions)));
  return rows;
}

std::vector<std::shared_ptr<platform::Object>>
VXStatisticsWidgetSource::calculateStatisticsForPeriod(int period) {
  std::vector<std::shared_ptr<platform::Object>> out;
  // A negative period becomes 3, which is all. The rows go out as plain objects, to be read back
  // through currentValueOfStatisticItem.
  for (auto& item : VXStatisticsHelper::sharedInstance()->calculateStatisticsForPeriod(
           static_cast<unsigned>(period < 0 ? 3 : period)))
    out.push_back(item);
  return out;
}

std::string VXStatisticsWidgetSource::currentValueOfStatisticItem(const platform::Object& item) {
  // An object of another type gives a null pointer here, and so an empty string, as does a row
  // without a current value.
  auto row = dynamic_cast<const VXStatisticItem*>(&item);
  return row && row->currentValue ? *row->currentValue : std::string();
}
