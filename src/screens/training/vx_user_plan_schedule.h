#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/ui/lists/index_path.h"

namespace platform::coredata {
class FetchedResultsController;
}
class VXDatabaseTrainingPlanDay;
class VXDatabaseUserTrainingPlan;

// The days of a plan the user follows by plan week, and how far the user is: days completed,
// missed and remaining and the share behind. Weeks are table sections from 1 on (the screen's
// section 0 holds the statistics).
class VXUserPlanSchedule {
 public:
  // Reads the plan's weeks and counts its days as of now.
  void setPlan(std::shared_ptr<VXDatabaseUserTrainingPlan> plan);
  void count(platform::Date now);

  int weekCount() const;
  int dayCount(int section) const;
  std::shared_ptr<VXDatabaseTrainingPlanDay> dayAt(const platform::ui::IndexPath& p) const;
  // The last day completed or missed.
  std::optional<platform::ui::IndexPath> lastActiveDay(platform::Date now) const;
  // The plan week a section shows (its days' week number), "WEEK n" and the dates of its days.
  std::int64_t weekNumber(int section) const;
  std::string weekText(int section) const;
  std::string weekDatesText(int section) const;

  int completedDays = 0;
  int missedDays = 0;
  int remainingDays = 0;
  float progress = 0;

 private:
  std::shared_ptr<VXDatabaseUserTrainingPlan> plan_;
  std::shared_ptr<platform::coredata::FetchedResultsController> weeks_;
};
