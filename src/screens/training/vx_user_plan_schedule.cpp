/*
 * Groups a plan's training days into weeks, counts them by state and turns table sections into
 * week numbers, headings and dates. setPlan comes first: it fetches the weeks and takes the
 * counts, and the other methods then read that stored result. Two sources are in use: the counters
 * walk the plan's own days, while everything about sections reads the fetched weeks. Without a
 * plan the queries give zero, null or empty text, or the section number itself for the week.
 */
#include "src/screens/training/vx_user_plan_schedule.h"

#include <utility>

#include "platform/coredata/fetched_results_controller.h"
#include "platform/foundation/text.h"
#include "src/database/objects/vx_database_training_plan.h"
#include "src/screens/training/vx_training_plan_look.h"
#include "src/screens/training/vx_training_plan_progress.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/workouts/vx_training_plan_module.h"

using platform::ui::IndexPath;

namespace {

constexpr double kScheduleSecondsPerWeek = 604800;
constexpr double kScheduleSecondsPerDay = 86400;

}  // namespace

void VXUserPlanSchedule::setPlan(std::shared_ptr<VXDatabaseUserTrainingPlan> plan) {
  plan_ = std::move(plan);
  // Replaces the weeks together with the plan; with a null plan both are empty, and the count
  // below resets the figures to zero days.
  weeks_ = plan_ ? fetchWeeksFromTrainingDays(*plan_) : nullptr;
  count(platform::Date::now());
}

int VXUserPlanSchedule::weekCount() const {
  return weeks_ ? static_cast<int>(weeks_->sections().size()) : 0;
}

int VXUserPlanSchedule::dayCount(int section) const {
  // Section 1 is index 0 of the fetched weeks. Section 0 and sections past the last week have no
  // days here.
  if (!weeks_ || section < 1 || section - 1 >= weekCount())
    return 0;
  return static_cast<int>(weeks_->sections()[static_cast<size_t>(section - 1)].numberOfObjects());
}

void VXUserPlanSchedule::count(platform::Date now) {
  // Starting from zero lets this be called again with a later time without adding to the old
  // figures.
  completedDays = missedDays = remainingDays = 0;
  if (plan_)
    for (const auto& day : plan_->trainingDays()) {
      switch (VXClassifyTrainingDay(*day, now)) {
        case VXTrainingDayClass::Completed:
          ++completedDays;
          break;
        case VXTrainingDayClass::Missed:
          ++missedDays;
          break;
        case VXTrainingDayClass::Remaining:
          ++remainingDays;
          break;
      }
    }
  // The share is computed from the days still remaining and the plan's own total, not from the sum
  // of the three counters.
  progress = VXTrainingPlanProgress(remainingDays, plan_ ? plan_->sumTrainingDays() : 0);
}

// Walks all weeks in order and overwrites the target at each match, so the last one in table order
// remains. Index 1 of the weeks with row 2 becomes section 2, row 2, because section 0 is taken by
// the statistics.
std::optional<IndexPath> VXUserPlanSchedule::lastActiveDay(platform::Date now) const {
  if (!weeks_)
    return std::nullopt;
  std::optional<IndexPath> target;
  const auto& sections = weeks_->sections();
  for (size_t s = 0; s < sections.size(); ++s)
    for (size_t r = 0; r < sections[s].objects.size(); ++r) {
      auto day = std::dynamic_pointer_cast<VXDatabaseTrainingPlanDay>(sections[s].objects[r]);
      if (day && VXClassifyTrainingDay(*day, now) != VXTrainingDayClass::Remaining)
        target = IndexPath::forRow(static_cast<int>(r), static_cast<int>(s) + 1);
    }
  return target;
}

std::shared_ptr<VXDatabaseTrainingPlanDay> VXUserPlanSchedule::dayAt(const IndexPath& p) const {
  // Negative values are refused before the casts below, which would turn them into huge indices.
  if (!weeks_ || p.section < 1 || p.row < 0)
    return nullptr;
  const auto& sections = weeks_->sections();
  const size_t s = static_cast<size_t>(p.section - 1);
  if (s >= sections.size() || static_cast<size_t>(p.row) >= sections[s].objects.size())
    return nullptr;
  return std::dynamic_pointer_cast<VXDatabaseTrainingPlanDay>(
      sections[s].objects[static_cast<size_t>(p.row)]);
}

// Each week is headed by its own number and dates, so a plan with a week without training days
// lists every day under the week it lies in.
std::int64_t VXUserPlanSchedule::weekNumber(int section) const {
  // The first day speaks for its whole section. If weeks 1, 2 and 4 have training days, section 3
  // gives 4; with no day or no positive number, the section number is used.
  auto day = dayAt(IndexPath::forRow(0, section));
  return day && day->weekNumber() > 0 ? day->weekNumber() : section;
}

std::string VXUserPlanSchedule::weekText(int section) const {
  return platform::text::uppercased(VXTrainingLocalized("Week") + " " +
                                    std::to_string(weekNumber(section)));
}

// Week n runs from (n − 1) whole weeks after the plan's begin to its seventh day.
std::string VXUserPlanSchedule::weekDatesText(int section) const {
  auto begin = plan_ ? plan_->beginDate() : std::nullopt;
  if (!begin)
    return {};
  const auto week = static_cast<double>(weekNumber(section));
  // For week 4 and a begin on 1 March, three weeks are added, giving 22 March; the end lies six
  // days later, on 28 March.
  const platform::Date start(begin->timeIntervalSince1970() + (week - 1) * kScheduleSecondsPerWeek);
  const platform::Date end(start.timeIntervalSince1970() + kScheduleSecondsPerWeek -
                           kScheduleSecondsPerDay);
  return VXTrainingPlanShortDate(start) + " - " + VXTrainingPlanShortDate(end);
}
