/*
 * Produces the titles, descriptions, colours and number formatters for workouts, and creates the
 * default workouts. A text is resolved in order: the workout's custom text, its localization key,
 * then a string the shared helper builds from the first item or the totals. Those strings use
 * formatters cached per workout type and dropped when the unit setting changes. Stored durations
 * are in milliseconds and distances in metres, so values are converted just before formatting.
 * Each default creator inserts one group and then saves it once.
 */
#include "src/workouts/vx_workout_helper.h"

#include <cmath>
#include <cstdio>

#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/localization/vx_localization.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_log.h"

namespace {

// These entries share the cache with the per-type formatters, whose keys are plain decimal
// numbers, so the two kinds cannot collide. They serve types that need a second formatter.
constexpr const char* kDistanceAndDurationDurationKey =
    "VXDatabaseWorkoutTypeDistanceAndDuration+DurationFormatter";
constexpr const char* kIntervalDistanceKey = "VXDatabaseWorkoutTypeInterval+DistanceFormatter";
constexpr const char* kIntervalDurationKey = "VXDatabaseWorkoutTypeInterval+DurationFormatter";

std::string localized(const std::string& key, const std::string& comment) {
  auto localization = VXLocalization::sharedLocalization();
  // Without a localization the key itself is shown, which is readable where the key is the English
  // text.
  return localization ? localization->localizedStringWithKey(key, comment) : key;
}
std::string localized(const std::string& key) {
  return localized(key, key);
}

bool metric() {
  return VXSettings::settings()->get(settings::isMetric);
}

// "%@" replaced in turn by the arguments.
std::string fill(const std::string& format, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    // Inserted text is not scanned again, so an argument may itself contain the marker. Markers
    // left over when the arguments run out are copied as they are, and surplus arguments are
    // dropped. "%@ in %@" with "5K" and "30min" gives "5K in 30min".
    if (format.compare(i, 2, "%@") == 0 && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string formatted(const std::shared_ptr<VXNumberFormatterBase>& f, platform::Value v) {
  // A type without a formatter and a value the formatter rejects both end as an empty string, so
  // callers can join the result without checks.
  if (!f)
    return {};
  return f->stringForObjectValue(v).value_or(std::string());
}

double firstValue(const VXDatabaseWorkout& workout) {
  auto item = workout.firstWorkoutItem();
  // A workout without items and an item without a value both count as 0.
  return item ? item->value().value_or(0) : 0;
}

void saveGroup(const std::shared_ptr<VXDatabaseWorkout>& any, const char* group) {
  // Null means that the group made no workout. A failed save is only logged, so the caller goes on
  // with its next group.
  if (!any)
    return;
  if (auto saved = any->save(); !saved)
    VXWorkoutLogWarning(std::string("default ") + group +
                        " workouts not saved: " + saved.error().localizedDescription());
}

void markDefault(const std::shared_ptr<VXDatabaseWorkout>& w,
                 std::int64_t sortOrder,
                 std::int64_t measurementSystem = 0) {
  if (!w)
    return;
  // The pace and distance lists use system 1 for metric and 2 for imperial entries. The default of
  // 0 is for workouts that belong to neither list.
  w->setIsDefault(true);
  w->setSortOrder(sortOrder);
  w->setMeasurementSystem(measurementSystem);
}

}  // namespace

std::shared_ptr<VXWorkoutHelper> VXWorkoutHelper::sharedInstance() {
  static std::once_flag once;
  static std::shared_ptr<VXWorkoutHelper> shared;
  std::call_once(once, [] {
    // The observer is registered only once the shared pointer owns the object, because
    // registerNotifications takes a weak pointer to it. call_once makes other threads wait until
    // both steps are done.
    shared.reset(new VXWorkoutHelper());
    shared->registerNotifications();
  });
  return shared;
}

void VXWorkoutHelper::registerNotifications() {
  // The callback holds a weak pointer, so the settings observer does not keep the helper alive and
  // does nothing once it is gone.
  std::weak_ptr<VXWorkoutHelper> weak = sharedAs<VXWorkoutHelper>();
  metricObserver_ = VXSettings::settings()->addObserverForSetting(settings::isMetric,
                                                                  std::function<void()>([weak] {
                                                                    if (auto self = weak.lock())
                                                                      self->clearFormatterCache();
                                                                  }));
}

void VXWorkoutHelper::clearFormatterCache() {
  std::lock_guard lock(mutex_);
  cache_.clear();
}

size_t VXWorkoutHelper::cachedFormatterCount() {
  std::lock_guard lock(mutex_);
  return cache_.size();
}

std::shared_ptr<VXNumberFormatterBase> VXWorkoutHelper::cached(
    const std::string& key,
    const std::function<std::shared_ptr<VXNumberFormatterBase>()>& make) {
  // Read before locking, so the mutex is not held during a call into the settings, whose observer
  // locks it too. Comparing the unit here also covers a request that arrives after the setting
  // changed but before the observer has cleared the cache.
  const bool m = metric();
  std::lock_guard lock(mutex_);
  // Formatters carry the unit system they were made with.
  if (cacheIsMetric_ != m) {
    cache_.clear();
    cacheIsMetric_ = m;
  }
  auto& slot = cache_[key];
  // The formatter is made with the mutex held, so two threads cannot build the same entry, and
  // make should do no more than construct. A null result is not remembered, and the next call
  // tries again.
  if (!slot)
    slot = make();
  return slot;
}

std::shared_ptr<VXNumberFormatterBase> VXWorkoutHelper::formatterForWorkoutType(std::int64_t type) {
  const bool m = metric();
  std::function<std::shared_ptr<VXNumberFormatterBase>()> make;
  switch (type) {
    case VXWorkoutTypeDistance:
    // Ghost runs use the same settings as distance workouts but get their own cache entry, since
    // the key is the type number.
    case VXWorkoutTypeGhostRun:
      make = [m] {
        auto f = std::make_shared<VXDistanceFormatter>(2, m, platform::Locale::current(), true);
        f->setShowInLargeUnitOnly(true);
        return f;
      };
      break;
    case VXWorkoutTypeDuration:
      make = [m] { return std::make_shared<VXDurationFormatter>(1, m); };
      break;
    case VXWorkoutTypeDistanceAndDuration:
      make = [m] {
        auto f = std::make_shared<VXDistanceFormatter>(1, m, platform::Locale::current(), true);
        f->setShowInLargeUnitOnly(true);
        return f;
      };
      break;
    case VXWorkoutTypePace:
      make = [m] { return std::make_shared<VXPaceFormatter>(0, m); };
      break;
    case VXWorkoutTypeCalories:
      make = [m] {
        return std::make_shared<VXCaloriesFormatter>(2, m, platform::Locale::current(), true);
      };
      break;
    default:
      // Interval workouts end here too. Their title is put together from counts and needs no
      // formatter.
      return nullptr;
  }
  return cached(std::to_string(type), make);
}

std::array<int, 3> VXWorkoutHelper::intervalIntensityCountForWorkout(
    const VXDatabaseWorkout& workout) {
  std::array<int, 3> counts{0, 0, 0};
  for (const auto& item : workout.workoutItems()) {
    const auto i = item->intensity();
    // Only slow, medium and fast items are counted. Others, such as warm up (3) and cool down (4),
    // are left out, and the check also keeps the array index in range.
    if (i >= 0 && i <= 2)
      ++counts[static_cast<size_t>(i)];
  }
  return counts;
}

std::string VXWorkoutHelper::titleValueStringForWorkout(const VXDatabaseWorkout& workout) {
  const auto type = workout.workoutType();
  auto f = formatterForWorkoutType(type);
  const double v = firstValue(workout);
  const bool m = metric();
  // Fetched only by the types that show a time beside a distance. Both of them share the one
  // entry.
  auto durationFormatter = [&] {
    return cached(kDistanceAndDurationDurationKey,
                  [m] { return std::make_shared<VXDurationFormatter>(1, m); });
  };
  switch (type) {
    case VXWorkoutTypeDistance:
    case VXWorkoutTypeCalories:
      return formatted(f, platform::Value(v));
    case VXWorkoutTypeDuration:
      // The value is cut to whole milliseconds and then turned into seconds, so 1800000 is
      // formatted as 1800.
      return formatted(f,
                       platform::Value(static_cast<double>(static_cast<std::int64_t>(v)) * 0.001));
    case VXWorkoutTypeDistanceAndDuration: {
      std::string name;
      // In imperial units the default 5000 m and 10000 m races keep their usual names instead of a
      // mile figure. The 1 m tolerance absorbs rounding in the stored value. A user's own 5000 m
      // workout is not a default and is shown in miles.
      if (!m && workout.isDefault()) {
        const float value = static_cast<float>(v);
        if (std::fabs(value - 5000) <= 1)
          name = localized("5K");
        else if (std::fabs(value - 10000) <= 1)
          name = localized("10K");
      }
      if (name.empty())
        name = formatted(f, platform::Value(v));
      auto item = workout.firstWorkoutItem();
      auto c = item ? item->anyConstraint() : nullptr;
      // The time limit comes from the first item's constraint, in milliseconds. Without one, the
      // time half is formatted from 0.
      const double limit = c ? c->maxValue().value_or(0) : 0;
      return fill(localized("%@ in %@", "e.g. '10km in 1h 20min'"),
                  {name, formatted(durationFormatter(), platform::Value(limit * 0.001))});
    }
    case VXWorkoutTypePace: {
      const float speed = static_cast<float>(v);
      // A standing target has no pace to show.
      if (speed <= 0)
        return {};
      // The pace formatter takes seconds per metre, the inverse of the stored speed: 2.77777777
      // m/s becomes 0.36, which is 6 minutes per kilometre.
      return fill("%@ %@", {formatted(f, platform::Value(1.0f / speed)),
                            localized(m ? "per km" : "per mi")});
    }
    case VXWorkoutTypeInterval: {
      // A separator is written only if a later count is above 0, so no comma is left hanging.
      // Counts of 12, 0 and 10 give "12x Slow, 10x Fast".
      const auto counts = intervalIntensityCountForWorkout(workout);
      std::string out;
      if (counts[0] > 0) {
        out += fill("%@x %@", {std::to_string(counts[0]), localized("Slow")});
        if (counts[1] > 0 || counts[2] > 0)
          out += ", ";
      }
      if (counts[1] > 0) {
        out += fill("%@x %@", {std::to_string(counts[1]), localized("Medium")});
        if (counts[2] > 0)
          out += ", ";
      }
      if (counts[2] > 0)
        out += fill("%@x %@", {std::to_string(counts[2]), localized("Fast")});
      return out;
    }
    case VXWorkoutTypeGhostRun: {
      // A ghost run has one item per split, so its title uses the totals over all items where the
      // other types use the first item.
      const double total = static_cast<double>(workout.totalConstraintsDuration().value_or(0));
      return fill(localized("%@ in %@", "e.g. '10km in 1h 20min'"),
                  {formatted(f, platform::Value(workout.totalDistance())),
                   formatted(durationFormatter(), platform::Value(total * 0.001))});
    }
    default:
      return localized("Workout");
  }
}

std::optional<std::string> VXWorkoutHelper::descriptionValueStringForWorkout(
    const VXDatabaseWorkout& workout) {
  const bool m = metric();
  switch (workout.workoutType()) {
    case VXWorkoutTypeDistance:
      // Without a custom or localized title, the title already is this value, and the description
      // would only repeat it.
      if (workout.customTitle().empty() && workout.titleLocalizationKey().empty())
        return std::nullopt;
      return titleValueStringForWorkout(workout);
    case VXWorkoutTypeDistanceAndDuration:
    case VXWorkoutTypeGhostRun: {
      const float x = static_cast<float>(workout.totalDistance());
      const float t = static_cast<float>(workout.totalConstraintsDuration().value_or(0));
      // Seconds per metre over the whole workout: 5000 m in 1800000 ms gives 1800 / 5000 = 0.36. A
      // distance of 0 gives a pace of 0 and avoids the division.
      const float pace = x > 0 ? t * 0.001f / x : 0;
      VXPaceFormatter f(0, m);
      return fill("%@ %@",
                  {localized("Pace"), f.stringForObjectValue(platform::Value(pace)).value_or("")});
    }
    case VXWorkoutTypeInterval: {
      // Unlike the formatters for titles, this one is not limited to the large unit.
      auto distance = cached(kIntervalDistanceKey, [m] {
        return std::make_shared<VXDistanceFormatter>(1, m, platform::Locale::current(), true);
      });
      auto duration =
          cached(kIntervalDurationKey, [m] { return std::make_shared<VXDurationFormatter>(0, m); });
      const double total = workout.totalDistance();
      const double seconds = workout.totalDuration() / 1000.0;
      std::string out;
      if (total > 0)
        out = formatted(distance, platform::Value(total));
      // An interval workout may mix distance and duration items. The dash appears only if both
      // totals exist, and a workout with neither gives an empty string, not nullopt.
      if (total > 0 && seconds > 0)
        out += " - ";
      if (seconds > 0)
        out += formatted(duration, platform::Value(seconds));
      return out;
    }
    default:
      return std::nullopt;
  }
}

std::shared_ptr<VXDatabaseWorkout> VXWorkoutHelper::createNewIntervalWorkoutWithPresets() {
  auto workout = VXDatabaseWorkout::createIntervalWorkout();
  if (!workout)
    return nullptr;
  workout->setMeasurementSystem(0);
  // Gives the user four one-minute items to start from: slow, medium, fast, slow. The workout is
  // not saved here.
  for (std::int64_t intensity : {0, 1, 2, 0})
    workout->addWorkoutItem(VXDatabaseWorkoutItem::createDurationWorkoutItem(60000, intensity));
  return workout;
}

void VXWorkoutHelper::createDefaultWorkouts() {
  // Each group saves itself, so a failure in one does not keep the later ones from being created.
  // Nothing here looks for existing defaults, so the caller decides when they are needed.
  createDefaultIntervalWorkouts();
  createDefaultDistanceWorkouts();
  createDefaultDurationWorkouts();
  createDefaultDistanceAndDurationWorkouts();
  createDefaultPaceWorkouts();
  createDefaultCaloriesWorkouts();
}

void VXWorkoutHelper::createDefaultIntervalWorkouts() {
  using Item = VXDatabaseWorkoutItem;
  // The title and description are English texts that also serve as localization keys, so changing
  // a word here also changes the key that is looked up. The callback adds the items in the order
  // they are run.
  struct Default {
    const char* title;
    const char* description;
    std::function<void(VXDatabaseWorkout&)> fill;
  };
  const Default defaults[] = {
      {"Low Intensity Interval",
       "Alternate between fat burning and aerobic zones. Ten min. warm-up jog, followed by 5 "
       "intervals: 1 min. fat burning + 1 min. aerobic zone. Finish with a 5 min. cool down jog or "
       "walk. Total time: 25 min.",
       [](VXDatabaseWorkout& w) {
         // In milliseconds: 600000 + 5 * (60000 + 60000) + 300000 = 1500000, the 25 minutes named
         // in the description. Text and items have to be changed together.
         w.addWorkoutItem(Item::createWarmUpWorkoutItem(600000));
         for (int i = 0; i < 5; ++i) {
           w.addWorkoutItem(Item::createDurationWorkoutItem(60000, 1));
           w.addWorkoutItem(Item::createDurationWorkoutItem(60000, 0));
         }
         w.addWorkoutItem(Item::createCoolDownWorkoutItem(300000));
       }},
      {"Short Intervals",
       "Alternate between fat burning and anaerobic zones. Ten min. run to start, followed by 10 "
       "intervals: 1 min fat burning + 1 min anaerobic zone. Finish with a 10 min. cool down. "
       "Total time: 40 min.",
       [](VXDatabaseWorkout& w) {
         // 600000 + 10 * 120000 + 600000 = 2400000 ms, the 40 minutes of the description.
         w.addWorkoutItem(Item::createWarmUpWorkoutItem(600000));
         for (int i = 0; i < 10; ++i) {
           w.addWorkoutItem(Item::createDurationWorkoutItem(60000, 2));
           w.addWorkoutItem(Item::createDurationWorkoutItem(60000, 0));
         }
         w.addWorkoutItem(Item::createCoolDownWorkoutItem(600000));
       }},
      {"Medium Intervals",
       "Alternate between beginner and anaerobic zones. Run 1 km easy, followed by 10 intervals: "
       "400 m anaerobic zone + 200 m beginner zone. Finish with a 1 km cool down.",
       [](VXDatabaseWorkout& w) {
         // These items are measured in metres: 1000 + 10 * (400 + 200) + 1000 = 8000.
         w.addWorkoutItem(Item::createDistanceWorkoutItem(1000, 0));
         for (int i = 0; i < 10; ++i) {
           w.addWorkoutItem(Item::createDistanceWorkoutItem(400, 2));
           w.addWorkoutItem(Item::createDistanceWorkoutItem(200, 0));
         }
         w.addWorkoutItem(Item::createDistanceWorkoutItem(1000, 0));
       }},
      {"Long Intervals",
       "Alternate between beginner and anaerobic zones. Run 1 km easy, followed by 5 intervals: 1 "
       "km anaerobic zone + 400 m beginner zone. Finish with a 1 km cool down.",
       [](VXDatabaseWorkout& w) {
         // 1000 + 5 * (1000 + 400) + 1000 = 9000 m.
         w.addWorkoutItem(Item::createDistanceWorkoutItem(1000, 0));
         for (int i = 0; i < 5; ++i) {
           w.addWorkoutItem(Item::createDistanceWorkoutItem(1000, 2));
           w.addWorkoutItem(Item::createDistanceWorkoutItem(400, 0));
         }
         w.addWorkoutItem(Item::createDistanceWorkoutItem(1000, 0));
       }},
  };
  std::shared_ptr<VXDatabaseWorkout> last;
  std::int64_t order = 0;
  for (const auto& d : defaults) {
    auto w = VXDatabaseWorkout::createIntervalWorkout();
    // A failed creation leaves the function before the save, so the workouts already made for this
    // group are not saved here.
    if (!w)
      return;
    // The sort order follows the table, counting from 0, so moving a row moves the workout in the
    // list.
    markDefault(w, order++);
    w->setTitleLocalizationKey(d.title);
    w->setDescriptionLocalizationKey(d.description);
    d.fill(*w);
    last = w;
  }
  saveGroup(last, "interval");
}

void VXWorkoutHelper::createDefaultDistanceWorkouts() {
  struct Default {
    double metres;
    std::int64_t order;
    std::int64_t system;
    const char* title;
  };
  // The marathon is 42,200 m here, as the lists have always shown it.
  const Default defaults[] = {{5000, 0, 2, "5K"},
                              {5000, 0, 1, nullptr},
                              {10500, 1, 0, "Quarter Marathon"},
                              {21100, 2, 0, "Half Marathon"},
                              {42200, 3, 0, "Marathon"}};
  std::shared_ptr<VXDatabaseWorkout> last;
  for (const auto& d : defaults) {
    auto w = VXDatabaseWorkout::createDistanceWorkout(d.metres);
    if (!w)
      return;
    markDefault(w, d.order, d.system);
    if (d.title)
      w->setTitleLocalizationKey(d.title);
    last = w;
  }
  saveGroup(last, "distance");
}

void VXWorkoutHelper::createDefaultDurationWorkouts() {
  std::shared_ptr<VXDatabaseWorkout> last;
  std::int64_t order = 0;
  // In milliseconds, these are 12, 20, 30 and 60 minutes.
  for (double ms : {720000.0, 1200000.0, 1800000.0, 3600000.0}) {
    auto w = VXDatabaseWorkout::createDurationWorkout(ms);
    if (!w)
      return;
    markDefault(w, order++);
    last = w;
  }
  saveGroup(last, "duration");
}

void VXWorkoutHelper::createDefaultDistanceAndDurationWorkouts() {
  // Metres and milliseconds: 5 km in 30 minutes, 10 km in 60 and 5 km in 25. The list position
  // sets the sort order, not the distance.
  const std::pair<double, double> defaults[] = {{5000, 1800000}, {10000, 3600000}, {5000, 1500000}};
  std::shared_ptr<VXDatabaseWorkout> last;
  std::int64_t order = 0;
  for (const auto& [metres, ms] : defaults) {
    auto w = VXDatabaseWorkout::createDistanceAndDurationWorkoutWithDistance(metres, ms);
    if (!w)
      return;
    markDefault(w, order++);
    last = w;
  }
  saveGroup(last, "distance and duration");
}

void VXWorkoutHelper::createDefaultPaceWorkouts() {
  // Speeds in metres per second, chosen to give round paces. 1000 / 2.0833333 is 480 s, or 8:00
  // per kilometre, and the rest are 7:00, 6:30, 6:00, 5:00 and 4:00.
  const double metricSpeeds[] = {2.0833333,  2.3809524,  2.56410256,
                                 2.77777777, 3.33333333, 4.16666666};
  // The same for miles of 1609.344 m: 1609.344 / 2.06326154 is 780 s, or 13:00 per mile, followed
  // by 11:30, 10:00, 9:00, 8:00 and 6:30.
  const double imperialSpeeds[] = {2.06326154, 2.33238261, 2.68224, 2.98026667, 3.3528, 4.12652308};
  std::shared_ptr<VXDatabaseWorkout> last;
  // The arrays decay to pointers in the pairs and lose their length, so the bound of 6 below has
  // to match both lists. Each list numbers its sort order from 0, as the system value tells them
  // apart.
  for (auto [speeds, system] : {std::pair{metricSpeeds, 1}, std::pair{imperialSpeeds, 2}}) {
    for (std::int64_t i = 0; i < 6; ++i) {
      auto w = VXDatabaseWorkout::createPaceWorkoutWithSpeed(speeds[i]);
      if (!w)
        return;
      markDefault(w, i, system);
      last = w;
    }
  }
  saveGroup(last, "pace");
}

void VXWorkoutHelper::createDefaultCaloriesWorkouts() {
  const std::pair<double, const char*> defaults[] = {{200, "A glass of beer"},
                                                     {500, "A plate of spaghetti"},
                                                     {800, "A candy bar"},
                                                     {1000, "A salami pizza"}};
  std::shared_ptr<VXDatabaseWorkout> last;
  std::int64_t order = 0;
  for (const auto& [kcal, description] : defaults) {
    auto w = VXDatabaseWorkout::createCaloriesWorkout(kcal);
    if (!w)
      return;
    markDefault(w, order++);
    // Only the description is fixed. The title is left unset, so it is built from the calorie
    // value.
    w->setDescriptionLocalizationKey(description);
    last = w;
  }
  saveGroup(last, "calorie");
}

// Texts of the stored classes.

std::string VXWorkoutTitle(const VXDatabaseWorkout& workout) {
  // Custom text is returned as typed, while a title key goes through localization. The generated
  // value is the last resort, so it follows the current unit setting.
  if (auto custom = workout.customTitle(); !custom.empty())
    return custom;
  if (auto key = workout.titleLocalizationKey(); !key.empty())
    return localized(key);
  return VXWorkoutHelper::sharedInstance()->titleValueStringForWorkout(workout);
}

std::optional<std::string> VXWorkoutDescriptionText(const VXDatabaseWorkout& workout) {
  if (auto custom = workout.customDescription(); !custom.empty())
    return custom;
  if (auto key = workout.descriptionLocalizationKey(); !key.empty())
    return localized(key);
  // Unlike the title, this last step can give nullopt, for example for a duration workout that has
  // no description of its own.
  return VXWorkoutHelper::sharedInstance()->descriptionValueStringForWorkout(workout);
}

bool VXWorkoutIsDistanceWorkout(const VXDatabaseWorkout& workout) {
  switch (workout.workoutType()) {
    case VXWorkoutTypeDistance:
      return true;
    case VXWorkoutTypeInterval: {
      auto first = workout.firstWorkoutItem();
      // An interval workout counts as a distance workout only if its first item is one of these
      // two race kinds. Without items the intensity is None and the answer is false.
      const auto i = first ? first->intensity() : VXWorkoutIntensityNone;
      return i == VXWorkoutIntensityRaceDistance || i == VXWorkoutIntensityTestRace;
    }
    default:
      return false;
  }
}

bool VXWorkoutIsDurationWorkout(const VXDatabaseWorkout& workout) {
  switch (workout.workoutType()) {
    case VXWorkoutTypeDuration:
      return true;
    case VXWorkoutTypeInterval:
      // The complement of the check above, so each interval workout is exactly one of the two.
      // Types such as pace and calories are neither.
      return !VXWorkoutIsDistanceWorkout(workout);
    default:
      return false;
  }
}

std::string VXWorkoutTitleWithIntensity(const VXDatabaseWorkout& workout) {
  auto item = workout.firstWorkoutItem();
  if (!item)
    return {};
  std::string value;
  // The value is metres for a distance workout and milliseconds otherwise, and its fraction is
  // dropped. 10500 m reads "10.5 km" in metric units. For a time, the integer division below drops
  // the part of a second, so 90500 gives 90.
  const auto v = static_cast<std::int32_t>(item->value().value_or(0));
  if (VXWorkoutIsDistanceWorkout(workout)) {
    // Enough for a 32-bit value divided by 1000 with one decimal, and snprintf cuts anything
    // longer.
    char buffer[32];
    if (metric()) {
      std::snprintf(buffer, sizeof buffer, "%.1f", v / 1000.0);
      value = std::string(buffer) + " " + localized("km", "unit km (kilometer)");
    } else {
      std::snprintf(buffer, sizeof buffer, "%.1f",
                    static_cast<double>(VXUnitConverter::meterToMiles(static_cast<float>(v))));
      value = std::string(buffer) + " " + localized("mi", "unit mi (miles)");
    }
  } else {
    value = VXUnitConverter::mediumStringForTimeInSeconds(v / 1000);
  }
  return value + " " + VXWorkoutItemIntensityString(*item);
}

std::string VXTrainingPlanWorkoutTitle(const VXDatabaseTrainingPlanWorkout& planWorkout) {
  auto day = planWorkout.trainingDay();
  // A plan workout without a training day is shown as day 0.
  return fill("%@ (%@ %@)", {planWorkout.name(), localized("Day"),
                             std::to_string(day ? day->trainingDayNumber() : 0)});
}

namespace {

// Both members point to string literals, so the struct can be copied and returned freely. The
// comment goes to the localization lookup together with the key.
struct IntensityText {
  const char* key;
  const char* comment;
};

std::optional<IntensityText> intensityText(std::int64_t intensity) {
  switch (intensity) {
    case 0:
      return IntensityText{"Slow", "Indicates the interval action to run with a slow pace"};
    case 1:
      return IntensityText{"Medium", "Indicates the interval action to run with a medium pace"};
    case 2:
      return IntensityText{"Fast", "Indicates the interval action to run with a fast pace"};
    case 3:
      return IntensityText{"Warm Up", "Indicates the interval action to warm up"};
    case 4:
      return IntensityText{"Cool Down", "Indicates the interval action to cool down"};
    case 5:
      return IntensityText{"Active Break", "Indicates the interval action to take an active break"};
    case 6:
    // Two intensities share the text "Race", so the text cannot be mapped back to a number.
    case 7:
      return IntensityText{"Race", "Indicates that the interval action is a race"};
    case 8:
      return IntensityText{"Walk", "Indicates the interval action to walk"};
    case 9:
      return IntensityText{"Run", "Indicates that the interval action is a comfortable run"};
    case 10:
      return IntensityText{"Test Race", "Indicates that the interval action is a test race"};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string VXWorkoutItemIntensityString(const VXDatabaseWorkoutItem& item) {
  auto t = intensityText(item.intensity());
  // An intensity outside the table gives an empty string.
  return t ? localized(t->key, t->comment) : std::string();
}

std::optional<platform::graphics::Color> VXWorkoutItemIntensityColor(
    const VXDatabaseWorkoutItem& item) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  // A missing style sheet and an unknown intensity both give nullopt, which leaves the choice of a
  // fallback colour to the caller.
  if (!sheet)
    return std::nullopt;
  switch (item.intensity()) {
    case 0:
      return sheet->colorGreenLight();
    case 1:
    case 9:
      return sheet->colorOrange();
    case 2:
      // Warm up, cool down, active break and walk share one colour. The two race intensities and
      // the test race share another below.
      return sheet->colorRed();
    case 3:
    case 4:
    case 5:
    case 8:
      return sheet->colorBlueLight();
    case 6:
    case 7:
    case 10:
      return sheet->colorBlue();
    default:
      return std::nullopt;
  }
}

std::string VXWorkoutItemDescriptionString(const VXDatabaseWorkoutItem& item) {
  switch (item.intensity()) {
    case VXWorkoutIntensityActiveBreak:
      return localized("Stay in movement. Don't sit around. Keep your body warm.",
                       "Description for a active break workout interval.");
    case VXWorkoutIntensityComfortable:
      return localized("Target Pace: Your own comfortable pace.",
                       "Description for running at a comfortable pace.");
    // The two cases above have a fixed text and ignore any constraint. All other intensities
    // describe their constraint, and without one the text is empty.
    default: {
      auto c = item.anyConstraint();
      return c ? VXWorkoutItemConstraintDescriptionString(*c) : std::string();
    }
  }
}

std::string VXWorkoutItemConstraintDescriptionString(const VXDatabaseWorkoutItemConstraint& c) {
  if (c.constraintType() != VXWorkoutConstraintTypePace)
    return {};
  const bool m = metric();
  const std::string unit = m ? localized("min/km", "unit min/km (minutes per kilometer)")
                             : localized("min/mi", "unit min/mi (minutes per mile)");
  auto pace = [m](float secondsPerMetre) {
    // Bounds are stored in seconds per metre and pass through a speed, because the string function
    // takes metres per second. A bound of 0.36 becomes 360 seconds per kilometre, or about 2.78
    // m/s.
    return VXUnitConverter::meterPerSecondToPaceString(
        VXUnitConverter::pacePerKMToMeterPerSeconds(secondsPerMetre * 1000.0f), m);
  };
  const float min = static_cast<float>(c.minValue().value_or(0));
  const float max = static_cast<float>(c.maxValue().value_or(0));
  // A negative bound means that this side is open. After this check at least one bound is above 0,
  // so the one-sided texts below have a real pace to show.
  if (min <= 0 && max <= 0)
    return {};
  if (min < 0)
    return fill(
        localized("Pace: max. %@",
                  "format string, a maximum target pace of ... token will be replaced with pace "
                  "string, eg. 'Pace: max. 05:20 min/km'"),
        {fill("%@ %@", {pace(max), unit})});
  if (max < 0)
    return fill(
        localized("Pace: min. %@",
                  "format string, a minimum target pace of ... token will be replaced with pace "
                  "string, eg. 'Pace: min. 05:20 min/km'"),
        {fill("%@ %@", {pace(min), unit})});
  // The larger number of seconds per metre is the slower pace, and it comes first. With min 0.32
  // and max 0.36, the range runs from 6:00 to 5:20 per kilometre.
  return fill("%@: %@ - %@ %@", {localized("Pace"), pace(max), pace(min), unit});
}

// Takes whole seconds, not the milliseconds that workouts store. The style selects the unit words
// from short to full, and an unknown style gives nullopt whatever the time.
std::optional<std::string> VXDurationStringForWorkoutValue(std::int64_t seconds, int style) {
  struct Words {
    std::string h, m, s;
  };
  Words words;
  switch (style) {
    case 0:
      words = {
          localized("short_hours",
                    "short version of 'hours' for durations, limited to 1-2 characters (e.g. 'h')"),
          localized(
              "short_minutes",
              "short version of 'minutes' for durations, limited to 1-2 characters (e.g. 'm')"),
          localized(
              "short_seconds",
              "short version of 'seconds' for durations, limited to 1-2 characters (e.g. 's')")};
      break;
    case 1:
      words = {
          localized("short_hours",
                    "short version of 'hours' for durations, limited to 1-2 characters (e.g. 'h')"),
          localized("min"), localized("sec")};
      break;
    case 2:
      words = {localized("hours"), localized("minutes"), localized("seconds")};
      break;
    default:
      return std::nullopt;
  }
  // Negative times are caught first, because the floor and the remainder below round in different
  // directions for them. They read as zero minutes and zero seconds, while a time of exactly 0
  // shows only the seconds.
  if (seconds < 0)
    return "0 " + words.m + " 0 " + words.s;
  const auto h = static_cast<std::int64_t>(std::floor(static_cast<double>(seconds) / 3600.0));
  const auto m = (seconds - h * 3600) / 60;
  const auto s = seconds % 60;
  // Built from the right: seconds are always shown, and minutes and hours are put in front only
  // when they are at least 1. 3725 splits into 1, 2 and 5, while 3605 shows 1 hour and 5 seconds
  // with no minutes between.
  std::string out = std::to_string(s) + " " + words.s;
  if (m >= 1)
    out = std::to_string(m) + " " + words.m + " " + out;
  if (h >= 1)
    out = std::to_string(h) + " " + words.h + " " + out;
  return out;
}
