/*
 * Builds the phrase for the start of a workout item by placing cue words around a distance or
 * duration text. The item type is checked first and yields the value text, then the intensity
 * picks the words around it, so a silent type returns before the intensity is read. No state is
 * kept between calls.
 */
#include "src/workouts/vx_workout_voice_feedback_helper.h"

#include <cstdint>

#include "src/database/objects/vx_database_workout.h"
#include "src/voice/vx_voice_feedback_controller_helper.h"
#include "src/workouts/vx_workout_constants.h"

std::string VXWorkoutVoiceFeedbackHelper::vfbDurationStringForWorkoutItem(
    const VXDatabaseWorkoutItem& item) {
  // Dividing by 1000 and cutting off the fraction turns 90500 into 90 seconds; a missing value
  // counts as 0.
  const auto seconds = static_cast<std::int32_t>(item.value().value_or(0) / 1000.0);
  return VXVoiceFeedbackControllerHelper::getDurationText(seconds);
}

std::optional<std::string> VXWorkoutVoiceFeedbackHelper::voiceFeedbackStringForWorkoutItem(
    const VXDatabaseWorkoutItem& item,
    bool isMetric) {
  std::string valueText;
  switch (item.itemType()) {
    case VXWorkoutItemTypeDistance:
      valueText = VXVoiceFeedbackControllerHelper::getDistanceText(
          static_cast<float>(item.value().value_or(0)), isMetric);
      break;
    case VXWorkoutItemTypeDuration:
      valueText = vfbDurationStringForWorkoutItem(item);
      break;
    case VXWorkoutItemTypeNone:
    case VXWorkoutItemTypeDistanceAndDuration:
    case VXWorkoutItemTypePace:
    case VXWorkoutItemTypeCalories:
      return std::nullopt;
    // A type not listed above still gets a phrase, but with valueText empty: slow then gives
    // "newInterval", two spaces and "slow".
    default:
      break;
  }
  auto newInterval = [&](const char* word) { return "newInterval " + valueText + " " + word; };
  switch (item.intensity()) {
    case VXWorkoutIntensityNone:
      return std::nullopt;
    case VXWorkoutIntensitySlow:
      return newInterval("slow");
    case VXWorkoutIntensitySteady:
      return newInterval("steady");
    case VXWorkoutIntensityFast:
      return newInterval("fast");
    case VXWorkoutIntensityWarmUp:
      return "warmup " + valueText;
    case VXWorkoutIntensityCoolDown:
      return "cooldown " + valueText;
    case VXWorkoutIntensityActiveBreak:
      return newInterval("activeBreak");
    case VXWorkoutIntensityRaceDistance:
    case VXWorkoutIntensityRaceDuration:
      return "race1 " + valueText + " race2";
    case VXWorkoutIntensityWalk:
      return newInterval("walk");
    case VXWorkoutIntensityComfortable:
      return newInterval("runComfortablePace");
    case VXWorkoutIntensityTestRace:
      return newInterval("testRace");
    // An unlisted intensity still announces the value; the empty word leaves a trailing space.
    default:
      return newInterval("");
  }
}
