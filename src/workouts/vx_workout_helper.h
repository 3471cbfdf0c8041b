#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "src/framework/settings/vx_settings.h"

class VXDatabaseTrainingPlanWorkout;
class VXDatabaseWorkout;
class VXDatabaseWorkoutItem;
class VXDatabaseWorkoutItemConstraint;
class VXNumberFormatterBase;

// The default workouts of a first start, the preset interval workout and the one-line texts
// of the workout lists. The formatters are cached and dropped when the unit setting changes.
class VXWorkoutHelper : public platform::Object {
 public:
  static std::shared_ptr<VXWorkoutHelper> sharedInstance();

  void clearFormatterCache();
  std::string titleValueStringForWorkout(const VXDatabaseWorkout& workout);
  std::optional<std::string> descriptionValueStringForWorkout(const VXDatabaseWorkout& workout);
  // nullptr for interval, none and unknown types.
  std::shared_ptr<VXNumberFormatterBase> formatterForWorkoutType(std::int64_t type);
  // The counts of slow, steady and fast items.
  static std::array<int, 3> intervalIntensityCountForWorkout(const VXDatabaseWorkout& workout);

  // Creates the catalogue (each group saved once); the caller keeps hasCreatedDefaultWorkouts.
  void createDefaultWorkouts();
  void createDefaultIntervalWorkouts();
  void createDefaultDistanceWorkouts();
  void createDefaultDurationWorkouts();
  void createDefaultDistanceAndDurationWorkouts();
  void createDefaultPaceWorkouts();
  void createDefaultCaloriesWorkouts();
  // Four minutes of slow, steady, fast, slow; inserted, not saved.
  static std::shared_ptr<VXDatabaseWorkout> createNewIntervalWorkoutWithPresets();

  size_t cachedFormatterCount();

 private:
  VXWorkoutHelper() = default;
  void registerNotifications();
  std::shared_ptr<VXNumberFormatterBase> cached(
      const std::string& key,
      const std::function<std::shared_ptr<VXNumberFormatterBase>()>& make);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<VXNumberFormatterBase>> cache_;
  std::optional<bool> cacheIsMetric_;
  VXSettingsObserverToken metricObserver_;
};

// Texts of the stored workout classes, built on the shared helper.
std::string VXWorkoutTitle(const VXDatabaseWorkout& workout);
std::optional<std::string> VXWorkoutDescriptionText(const VXDatabaseWorkout& workout);
std::string VXWorkoutTitleWithIntensity(const VXDatabaseWorkout& workout);
bool VXWorkoutIsDistanceWorkout(const VXDatabaseWorkout& workout);
bool VXWorkoutIsDurationWorkout(const VXDatabaseWorkout& workout);
std::string VXTrainingPlanWorkoutTitle(const VXDatabaseTrainingPlanWorkout& planWorkout);
std::string VXWorkoutItemIntensityString(const VXDatabaseWorkoutItem& item);
std::optional<platform::graphics::Color> VXWorkoutItemIntensityColor(
    const VXDatabaseWorkoutItem& item);
std::string VXWorkoutItemDescriptionString(const VXDatabaseWorkoutItem& item);
std::string VXWorkoutItemConstraintDescriptionString(const VXDatabaseWorkoutItemConstraint& c);
// Whole seconds in style 0 short, 1 medium, 2 long; nullopt for other styles.
std::optional<std::string> VXDurationStringForWorkoutValue(std::int64_t seconds, int style);
