#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VXCaloriesFormatter;
class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;
class VXDistanceFormatter;
class VXDurationFormatter;
class VXPaceFormatter;
class VXWorkoutProgress;

// The texts of the live workout page in the user's units: the goal, the amounts left, the
// target pace and, once the workout is done, the result. It keeps the formatters the workout
// type asks for (a clock for the timed-distance kinds) until it is reset.
class VXWorkoutPageTexts {
 public:
  // The large line and the one under it.
  struct Lines {
    std::string upper, lower;
  };
  // What the result paints besides its texts.
  enum class ResultColor { None, PageGreenLight, BarGreen, BarRed };
  struct Result {
    std::string headline, sentence;
    ResultColor color = ResultColor::None;
    // The space between headline and sentence.
    double lineSpace = 2;
  };

  VXWorkoutPageTexts();
  ~VXWorkoutPageTexts();
  VXWorkoutPageTexts(const VXWorkoutPageTexts&) = delete;
  VXWorkoutPageTexts& operator=(const VXWorkoutPageTexts&) = delete;

  void reset(std::int64_t workoutType, bool metric);
  // A goal workout: the amount left (of the target before the start) over the goal itself.
  Lines goal(std::int64_t itemType, float target, float remaining) const;
  // A time left in whole seconds, rounded up.
  std::string timeLeft(double milliseconds) const;
  std::string distance(double metres) const;
  // The pace run (the target's before the start, currentPace unset) over the target pace.
  Lines pace(float targetSpeed, std::optional<double> currentPace) const;
  // " (fast - slow)" for an interval of a ranged intensity with a pace constraint, else "".
  static std::string intervalPaceRange(const VXDatabaseWorkout& workout,
                                       const VXWorkoutProgress& progress,
                                       const VXDatabaseWorkoutItem& item,
                                       bool metric);
  // The result of the finished workout; item is the current one, ranMilliseconds the session's
  // length. Durations and calories keep the result's form until the next reset.
  Result result(const VXDatabaseWorkout& workout,
                bool succeeded,
                const VXDatabaseWorkoutItem* item,
                double ranMilliseconds,
                bool metric);

 private:
  std::unique_ptr<VXDurationFormatter> duration_;
  std::unique_ptr<VXDistanceFormatter> distance_;
  std::unique_ptr<VXDistanceFormatter> distanceWithoutUnit_;
  std::unique_ptr<VXCaloriesFormatter> calories_;
  std::unique_ptr<VXPaceFormatter> pace_;
};
