/*
 * Turns workout figures into the localized lines shown during a workout and at its end. The texts
 * share a set of formatters that reset() builds for a workout type and unit system, so it has to
 * run first; without a formatter a value comes out empty. The methods for running texts only read
 * that set, whereas result() replaces two of its members, so reset() is needed again before the
 * next workout. Durations arrive in milliseconds and are divided by 1000 before formatting.
 */
#include "src/screens/training/vx_workout_page_texts.h"

#include <cmath>

#include "src/database/objects/vx_database_training_plan.h"
#include "src/database/objects/vx_database_workout.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/screens/training/vx_training_texts.h"
#include "src/workouts/vx_workout_constants.h"
#include "src/workouts/vx_workout_helper.h"
#include "src/workouts/vx_workout_progress.h"

namespace {

// A missing formatter and a formatter that yields no text both give an empty string, so callers
// can join the parts without checks.
std::string formattedPageValue(VXNumberFormatterBase* formatter, double value) {
  if (!formatter)
    return {};
  return formatter->stringForObjectValue(platform::Value(value)).value_or("");
}

}  // namespace

// Constructor and destructor are defined here, where the formatter headers are included, so the
// formatter classes are complete types when the members are destroyed.
VXWorkoutPageTexts::VXWorkoutPageTexts() = default;
VXWorkoutPageTexts::~VXWorkoutPageTexts() = default;

void VXWorkoutPageTexts::reset(std::int64_t workoutType, bool metric) {
  // Workouts that set a time against a distance use a different duration style from the rest.
  const bool clock =
      workoutType == VXWorkoutTypeDistanceAndDuration || workoutType == VXWorkoutTypeGhostRun;
  duration_ = std::make_unique<VXDurationFormatter>(clock ? 1 : 0, metric);
  // The two distance formatters differ only in the last argument: one prints the unit, for targets
  // and sentences, the other the bare number, for the large remaining value.
  distance_ = std::make_unique<VXDistanceFormatter>(2, metric, true);
  distance_->setShowInLargeUnitOnly(true);
  distanceWithoutUnit_ = std::make_unique<VXDistanceFormatter>(2, metric);
  distanceWithoutUnit_->setShowInLargeUnitOnly(true);
  calories_ = std::make_unique<VXCaloriesFormatter>(0, metric);
  pace_ = std::make_unique<VXPaceFormatter>(0, metric);
}

// The lower line names the goal with its target and the upper line holds what remains. An item
// type other than the three handled leaves both lines empty.
VXWorkoutPageTexts::Lines VXWorkoutPageTexts::goal(std::int64_t itemType,
                                                   float target,
                                                   float remaining) const {
  Lines lines;
  switch (itemType) {
    case VXWorkoutItemTypeDistance:
      lines.lower = VXTrainingLocalized("Distance Goal") +
                    VXTrainingFormat(" %@", {formattedPageValue(distance_.get(), target)});
      lines.upper = formattedPageValue(distanceWithoutUnit_.get(), remaining);
      break;
    case VXWorkoutItemTypeCalories:
      lines.lower = VXTrainingLocalized("Calorie Goal") +
                    VXTrainingFormat(" %@", {formattedPageValue(calories_.get(), target)});
      lines.upper = formattedPageValue(calories_.get(), remaining);
      break;
    case VXWorkoutItemTypeDuration:
      // Milliseconds to seconds: a target of 1800000 is formatted as 1800. The remaining time is
      // converted alike, without the rounding up that timeLeft() applies.
      lines.lower = VXTrainingLocalized("Time Goal") +
                    VXTrainingFormat(" %@", {formattedPageValue(duration_.get(), target / 1000)});
      lines.upper = formattedPageValue(duration_.get(), remaining / 1000);
      break;
    default:
      break;
  }
  return lines;
}

std::string VXWorkoutPageTexts::timeLeft(double milliseconds) const {
  // Rounds up to whole seconds, so 59200 ms shows as 60 s and zero appears only once no time is
  // left.
  return formattedPageValue(duration_.get(), std::ceil(milliseconds / 1000));
}

std::string VXWorkoutPageTexts::distance(double metres) const {
  return formattedPageValue(distance_.get(), metres);
}

VXWorkoutPageTexts::Lines VXWorkoutPageTexts::pace(float targetSpeed,
                                                   std::optional<double> currentPace) const {
  // Pace is the reciprocal of speed: 4 m/s gives 0.25 s per metre. The speed must not be zero for
  // this to be finite, and currentPace has to be in the same seconds per metre, as one formatter
  // serves both.
  const float targetPace = 1 / targetSpeed;
  const auto target = formattedPageValue(pace_.get(), targetPace);
  const auto unit = pace_ ? pace_->unit(platform::Value(targetPace)).value_or("") : "";
  // Until a current pace is known, the target stands in for it, so the first line is not blank.
  return {currentPace ? formattedPageValue(pace_.get(), *currentPace) : target,
          VXTrainingLocalized("Target Pace") + VXTrainingFormat(" %@ %@", {target, unit})};
}

std::string VXWorkoutPageTexts::intervalPaceRange(const VXDatabaseWorkout& workout,
                                                  const VXWorkoutProgress& progress,
                                                  const VXDatabaseWorkoutItem& item,
                                                  bool metric) {
  const auto intensity = item.intensity();
  // Only these intensities carry a pace range: four named ones and whatever is numerically above
  // the test race value. The comparison relies on the order of the constants, so a new one added
  // above that value counts as ranged.
  const bool ranged =
      intensity == VXWorkoutIntensitySlow || intensity == VXWorkoutIntensitySteady ||
      intensity == VXWorkoutIntensityFast || intensity == VXWorkoutIntensityComfortable ||
      intensity > VXWorkoutIntensityTestRace;
  if (!ranged)
    return {};
  // The constraint of the item in progress takes precedence; the first constraint of the given
  // item is the fallback. With neither, the text is empty.
  auto constraint =
      progress.currentWorkoutItem ? progress.currentWorkoutItem->anyConstraint() : nullptr;
  if (!constraint) {
    auto all = item.constraints();
    if (!all.empty())
      constraint = all.front();
  }
  if (!constraint)
    return {};
  const bool plan = workout.trainingPlanWorkout() != nullptr;
  // Gives the pace text for one bound; a missing bound counts as 0.
  auto pace = [&](std::optional<double> value) {
    float speed = static_cast<float>(value.value_or(0));
    // Plan items keep paces in seconds per metre.
    if (plan)
      speed = VXUnitConverter::pacePerKMToMeterPerSeconds(speed * 1000);
    return VXUnitConverter::meterPerSecondToPaceString(speed, metric);
  };
  // The leading space lets the range be appended directly to other text. The maximum comes first,
  // so outside a plan a range of 3 to 4 m/s starts with the 4 m/s bound, 4:10 per kilometre, and
  // ends with 5:33.
  return VXTrainingFormat(" (%@ - %@)",
                          {pace(constraint->maxValue()), pace(constraint->minValue())});
}

VXWorkoutPageTexts::Result VXWorkoutPageTexts::result(const VXDatabaseWorkout& workout,
                                                      bool succeeded,
                                                      const VXDatabaseWorkoutItem* item,
                                                      double ranMilliseconds,
                                                      bool metric) {
  // The closing sentences use their own duration and calorie styles, which stay in place after
  // this call. The distance formatter is still the one from reset().
  duration_ = std::make_unique<VXDurationFormatter>(2, metric);
  calories_ = std::make_unique<VXCaloriesFormatter>(0, metric, true);
  Result r;
  const std::string distance = formattedPageValue(distance_.get(), workout.totalDistance());
  // A workout without a duration constraint counts as 0 ms here.
  const double totalDuration = static_cast<double>(workout.totalConstraintsDuration().value_or(0));
  const std::string duration = formattedPageValue(duration_.get(), totalDuration / 1000);
  const auto type = workout.workoutType();
  // Tested before the type, so a plan workout gets this text whatever its type and whatever
  // succeeded says.
  if (auto planWorkout = workout.trainingPlanWorkout()) {
    r.headline = VXTrainingLocalized("Congratulations!");
    r.sentence = VXTrainingFormat(VXTrainingLocalized("You completed %@!"),
                                  {VXTrainingPlanWorkoutTitle(*planWorkout)});
    r.color = ResultColor::PageGreenLight;
  } else if (type == VXWorkoutTypeDistanceAndDuration) {
    r.headline = VXTrainingLocalized(succeeded ? "Workout Goal reached" : "Better luck next time");
    r.sentence = VXTrainingFormat(
        VXTrainingLocalized(succeeded ? "You finished %@ in %@" : "You didn't finish %@ in %@"),
        {distance, duration});
    r.color = succeeded ? ResultColor::BarGreen : ResultColor::BarRed;
  } else if (type == VXWorkoutTypeInterval) {
    r.headline = VXTrainingLocalized("Interval Training done");
    const auto title = VXWorkoutTitle(workout);
    // An untitled workout keeps its headline and leaves the sentence unset.
    if (!title.empty())
      r.sentence = VXTrainingFormat(VXTrainingLocalized("You have completed %@"), {title});
    r.color = ResultColor::PageGreenLight;
  } else if (type == VXWorkoutTypeGhostRun && succeeded) {
    r.headline = VXTrainingLocalized("Congratulations, you did it!");
    // Whole seconds ahead, rounded up: a win by 243.0 s shows 243 s, by 242.4 s 243 s.
    const double margin = std::ceil((totalDuration - ranMilliseconds) / 1000);
    // Finishing 400 ms behind gives -0.4, which rounds up to zero and so takes the other branch,
    // as an exact tie does.
    if (margin > 0) {
      VXDurationFormatter marginFormatter(2, metric);
      r.sentence = VXTrainingFormat(VXTrainingLocalized("You beat your goal of %@ by %@."),
                                    {distance, formattedPageValue(&marginFormatter, margin)});
    } else {
      // A success without a lead has no margin to tell: the plain success sentence.
      r.sentence =
          VXTrainingFormat(VXTrainingLocalized("You finished %@ in %@"), {distance, duration});
    }
    r.color = ResultColor::BarGreen;
  } else if (type == VXWorkoutTypeGhostRun) {
    r.headline = VXTrainingLocalized("Strive for progress...");
    r.sentence = VXTrainingFormat(VXTrainingLocalized("Your goal was %@ in %@. Keep at it!"),
                                  {distance, duration});
    r.color = ResultColor::BarRed;
    // Among the outcomes, only this one overrides the default line spacing.
    r.lineSpace = 0;
  } else {
    r.headline = VXTrainingLocalized("Workout done");
    // The item may be null; value and type then fall back to 0 and none, and only the headline is
    // shown.
    const double value = item ? item->value().value_or(0) : 0;
    std::string reached;
    switch (item ? item->itemType() : VXWorkoutItemTypeNone) {
      case VXWorkoutItemTypeDistance:
        reached = formattedPageValue(distance_.get(), value);
        break;
      case VXWorkoutItemTypeCalories:
        reached = formattedPageValue(calories_.get(), value);
        break;
      case VXWorkoutItemTypeDuration:
        // Only durations are scaled, because the item value is in milliseconds for this type
        // alone.
        reached = formattedPageValue(duration_.get(), value / 1000);
        break;
      default:
        break;
    }
    // Skips the sentence when no value could be formatted, so it never ends without its figure.
    if (!reached.empty())
      r.sentence = VXTrainingFormat(VXTrainingLocalized("You reached %@"), {reached});
    r.color = ResultColor::BarGreen;
  }
  return r;
}
