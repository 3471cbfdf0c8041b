#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/database/objects/vx_session_managed_object.h"

class VXDatabaseTrainingPlanWorkout;
class VXDatabaseWorkoutItem;
class VXDatabaseWorkoutItemConstraint;

// Workout types: 0 distance, 1 duration, 2 distance and duration, 3 pace, 4 calories,
// 100 interval, 200 ghost run. Item types follow the workout type (-1 for 100 and 200).
// Intensities: 0..2 slow, medium, fast; 3 warm-up; 4 cool-down; -1 none.

// A target for a session: ordered items with optional constraints. One from a training plan
// outlives the session it was run in. Nothing here saves.
class VXDatabaseWorkout : public VXSessionManagedObject<VXDatabaseWorkout> {
 public:
  static constexpr const char* kClassName = "VXDatabaseWorkout";

  // New workouts in the calling thread's context, measurement system 0; nullptr when the model
  // is not set up.
  static Ptr createWorkoutForType(std::int64_t type);
  // With one item holding the target (its type chosen by the workout type).
  static Ptr createWorkoutForType(std::int64_t type, double targetValue);
  static Ptr createDistanceWorkout(double metres) { return createWorkoutForType(0, metres); }
  static Ptr createDurationWorkout(double ms) { return createWorkoutForType(1, ms); }
  // Its item carries a duration constraint whose bounds are the duration.
  static Ptr createDistanceAndDurationWorkoutWithDistance(double metres, double ms);
  static Ptr createPaceWorkoutWithSpeed(double metresPerSecond) {
    return createWorkoutForType(3, metresPerSecond);
  }
  static Ptr createCaloriesWorkout(double kcal) { return createWorkoutForType(4, kcal); }
  static Ptr createIntervalWorkout() { return createWorkoutForType(100); }
  static std::int64_t workoutItemTypeForWorkoutType(std::int64_t type);

  std::int64_t measurementSystem() const { return int64OnQueue("measurementSystemEnum"); }
  void setMeasurementSystem(std::int64_t v) {
    setValueOnQueue("measurementSystemEnum", platform::Value(v));
  }
  std::int64_t workoutType() const { return valueOnQueue("workoutTypeEnum").intValue(); }
  void setWorkoutType(std::int64_t v) { setValueOnQueue("workoutTypeEnum", platform::Value(v)); }
  std::string name() const { return stringOnQueue("name"); }
  void setName(const std::string& v) { setStringOnQueue("name", v); }
  bool isDefault() const { return valueOnQueue("isDefault").boolValue(); }
  void setIsDefault(bool v) { setValueOnQueue("isDefault", platform::Value(v)); }
  bool belongsToTrainingPlan() const;
  // The plan workout it runs for; nullptr for a workout of no plan.
  std::shared_ptr<VXDatabaseTrainingPlanWorkout> trainingPlanWorkout() const;
  std::int64_t sortOrder() const { return int64OnQueue("sortOrder"); }
  void setSortOrder(std::int64_t v) { setValueOnQueue("sortOrder", platform::Value(v)); }
  // Texts of the workout lists; empty when unset.
  std::string titleLocalizationKey() const { return stringOnQueue("titleLocalizationKey"); }
  void setTitleLocalizationKey(const std::string& v) { setStringOnQueue("titleLocalizationKey", v); }
  std::string descriptionLocalizationKey() const {
    return stringOnQueue("descriptionLocalizationKey");
  }
  void setDescriptionLocalizationKey(const std::string& v) {
    setStringOnQueue("descriptionLocalizationKey", v);
  }
  std::string customTitle() const { return stringOnQueue("customTitle"); }
  void setCustomTitle(const std::string& v) { setStringOnQueue("customTitle", v); }
  std::string customDescription() const { return stringOnQueue("customDescription"); }
  void setCustomDescription(const std::string& v) { setStringOnQueue("customDescription", v); }

  // Sums of the items' values: distance items (types 0 and 2), duration items (type 1), and the
  // duration items of warm-up and cool-down.
  double totalDistance() const;
  double totalDuration() const;
  double warmupDuration() const;
  double cooldownDuration() const;
  // The maxima of every duration constraint of every item; nullopt when there is none.
  std::optional<std::uint64_t> totalConstraintsDuration() const;

  std::vector<std::shared_ptr<VXDatabaseWorkoutItem>> workoutItems() const;
  std::shared_ptr<VXDatabaseWorkoutItem> firstWorkoutItem() const;
  void addWorkoutItem(const std::shared_ptr<VXDatabaseWorkoutItem>& item);
  // Only below the item count (appending goes through addWorkoutItem).
  void insertWorkoutItem(const std::shared_ptr<VXDatabaseWorkoutItem>& item, size_t index);
  void removeWorkoutItemAtIndex(size_t index);
  void removeWorkoutItem(const std::shared_ptr<VXDatabaseWorkoutItem>& item);
};

// One step of a workout.
class VXDatabaseWorkoutItem : public VXManagedObjectClass<VXDatabaseWorkoutItem> {
 public:
  static constexpr const char* kClassName = "VXDatabaseWorkoutItem";
  using VXManagedObject::setValue;

  static Ptr createWorkoutItemForType(std::int64_t type,
                                      std::optional<double> targetValue,
                                      std::int64_t intensity = -1);
  static Ptr createDistanceWorkoutItem(double metres, std::int64_t intensity = -1) {
    return createWorkoutItemForType(0, metres, intensity);
  }
  static Ptr createDurationWorkoutItem(double ms, std::int64_t intensity = -1) {
    return createWorkoutItemForType(1, ms, intensity);
  }
  static Ptr createWarmUpWorkoutItem(double ms) { return createWorkoutItemForType(1, ms, 3); }
  static Ptr createCoolDownWorkoutItem(double ms) { return createWorkoutItemForType(1, ms, 4); }
  static Ptr createDistanceAndDurationWorkoutItemWithDistance(double metres, double ms);

  std::int64_t itemType() const { return valueOnQueue("itemTypeEnum").intValue(); }
  void setItemType(std::int64_t v) { setValueOnQueue("itemTypeEnum", platform::Value(v)); }
  std::int64_t intensity() const { return valueOnQueue("intensityEnum").intValue(); }
  void setIntensity(std::int64_t v) { setValueOnQueue("intensityEnum", platform::Value(v)); }
  // Metres, milliseconds or the target of the workout type.
  std::optional<double> value() const { return numberOnQueue("value"); }
  void setValue(std::optional<double> v) { setNumberOnQueue("value", v); }
  // Position in a plan's item group, the group and how often a plan repeats it.
  std::int64_t sortOrder() const { return int64OnQueue("sortOrder"); }
  void setSortOrder(std::int64_t v) { setValueOnQueue("sortOrder", platform::Value(v)); }
  std::int64_t groupNumber() const { return int64OnQueue("groupNumber"); }
  void setGroupNumber(std::int64_t v) { setValueOnQueue("groupNumber", platform::Value(v)); }
  std::int64_t groupRepeatCount() const { return int64OnQueue("groupRepeatCount"); }
  void setGroupRepeatCount(std::int64_t v) {
    setValueOnQueue("groupRepeatCount", platform::Value(v));
  }
  // The constraint type of any one constraint; 0 without constraints, where setting it does
  // nothing.
  std::int64_t intensityLevel() const;
  void setIntensityLevel(std::int64_t level);
  std::shared_ptr<VXDatabaseWorkoutItemConstraint> anyConstraint() const;
  std::vector<std::shared_ptr<VXDatabaseWorkoutItemConstraint>> constraints() const;
  void addWorkoutItemConstraint(const std::shared_ptr<VXDatabaseWorkoutItemConstraint>& c);
  void removeWorkoutItemConstraint(const std::shared_ptr<VXDatabaseWorkoutItemConstraint>& c);
  std::shared_ptr<VXDatabaseWorkout> workout() const {
    return relatedObjectOnQueue<VXDatabaseWorkout>("workout");
  }
  // A distance of at most 1000 m or a duration of at most five minutes.
  bool isShortWorkoutInterval() const;
};

// The type and bounds every stored limit has.
template <typename T>
class VXConstraintObject : public VXManagedObjectClass<T> {
 public:
  std::int64_t constraintType() const {
    return this->valueOnQueue("constraintTypeEnum").intValue();
  }
  void setConstraintType(std::int64_t v) {
    this->setValueOnQueue("constraintTypeEnum", platform::Value(v));
  }
  std::optional<double> minValue() const { return this->numberOnQueue("minValue"); }
  void setMinValue(std::optional<double> v) { this->setNumberOnQueue("minValue", v); }
  std::optional<double> maxValue() const { return this->numberOnQueue("maxValue"); }
  void setMaxValue(std::optional<double> v) { this->setNumberOnQueue("maxValue", v); }
};

// A limit on a workout item: type 1 duration (ms); the classic import uses 3 for a speed range
// in metres per second.
class VXDatabaseWorkoutItemConstraint : public VXConstraintObject<VXDatabaseWorkoutItemConstraint> {
 public:
  static constexpr const char* kClassName = "VXDatabaseWorkoutItemConstraint";

  static Ptr createConstraintWithType(std::int64_t type,
                                      std::optional<double> minValue = std::nullopt,
                                      std::optional<double> maxValue = std::nullopt);
};
