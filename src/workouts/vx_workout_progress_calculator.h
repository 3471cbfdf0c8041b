#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/object.h"

class VXDatabaseSession;
class VXDatabaseWorkoutItem;
class VXSpeedModule;
class VXWorkoutProgressController;

// Turns the session's values into the progress of one workout item. The base measures the
// session value at sessionValueKeyPath() against the item's value.
class VXWorkoutProgressCalculator : public platform::Object {
 public:
  using Item = VXDatabaseWorkoutItem;
  using Session = VXDatabaseSession;

  virtual std::string sessionValueKeyPath() const { return {}; }
  virtual float calculateCurrentProgress(const Item& item, const Session& session);
  virtual float calculateGhostProgress(const Item& item, const Session& session);
  virtual float calculateCurrentUserValue(const Item& item, const Session& session);
  virtual float calculateRemainingUserValue(const Item& item, float userValue, const Session& s);
  virtual float calculateSecondaryCurrentUserValue(const Item& item, const Session& session);
  virtual float calculateSecondaryRemainingUserValue(const Item& item,
                                                     float secondaryValue,
                                                     const Session& session);
  virtual bool isEndlessWorkoutItem(const Item& item);
  virtual bool checkWorkoutSuccess(const Item& item, const Session& session);
  virtual void createWorkoutEventsArray() {}
  // The start value of the item at newIndex, asked with the item just completed.
  virtual float setNextWorkoutItemTargetValue(const Item& completed,
                                              const Session& session,
                                              int newIndex);
  virtual bool shouldPlayWorkoutSuccessVFB() { return false; }
  float sessionValue(const Session& session) const;

  static float itemValue(const Item& item);
  // The maximum of any one constraint of the item; nullopt without constraints or bound.
  static std::optional<float> anyConstraintMax(const Item& item);
};

class VXWorkoutProgressDistanceCalculator : public VXWorkoutProgressCalculator {
 public:
  std::string sessionValueKeyPath() const override { return "distance"; }
};

class VXWorkoutProgressDurationCalculator : public VXWorkoutProgressCalculator {
 public:
  std::string sessionValueKeyPath() const override { return "duration"; }
};

class VXWorkoutProgressCaloriesCalculator : public VXWorkoutProgressCalculator {
 public:
  std::string sessionValueKeyPath() const override { return "calories"; }
};

// A distance to cover within a time limit (the item's duration constraint). Without a limit
// there is no comparison runner and time never ends the item.
class VXWorkoutProgressDistanceAndDurationCalculator : public VXWorkoutProgressCalculator {
 public:
  float calculateCurrentProgress(const Item& item, const Session& session) override;
  float calculateGhostProgress(const Item& item, const Session& session) override;
  float calculateCurrentUserValue(const Item& item, const Session& session) override;
  float calculateSecondaryCurrentUserValue(const Item& item, const Session& session) override;
  float calculateSecondaryRemainingUserValue(const Item& item,
                                             float secondaryValue,
                                             const Session& session) override;
  bool checkWorkoutSuccess(const Item& item, const Session& session) override;
  bool shouldPlayWorkoutSuccessVFB() override { return true; }
};

// Current against target speed; never completes.
class VXWorkoutProgressPaceCalculator : public VXWorkoutProgressCalculator {
 public:
  std::weak_ptr<VXSpeedModule> speedModule;

  float calculateCurrentProgress(const Item& item, const Session& session) override;
  float calculateCurrentUserValue(const Item& item, const Session& session) override;
  float calculateRemainingUserValue(const Item&, float, const Session&) override { return 0; }
  bool isEndlessWorkoutItem(const Item&) override { return true; }
  bool checkWorkoutSuccess(const Item&, const Session&) override { return true; }

 private:
  float currentSpeed() const;
};

// Each item measured from where it began: consecutive items of one kind chain at their nominal
// lengths, a change between distance and duration restarts at the measured value.
class VXWorkoutProgressIntervalCalculator : public VXWorkoutProgressCalculator {
 public:
  explicit VXWorkoutProgressIntervalCalculator(std::weak_ptr<VXWorkoutProgressController> c)
      : controller_(std::move(c)) {}

  float lastItemTargetValue = 0;

  float calculateCurrentProgress(const Item& item, const Session& session) override;
  float calculateCurrentUserValue(const Item& item, const Session& session) override;
  bool checkWorkoutSuccess(const Item&, const Session&) override { return true; }
  float setNextWorkoutItemTargetValue(const Item& completed,
                                      const Session& session,
                                      int newIndex) override;
  // Item types the interval measures: distance and duration.
  static bool isMeasurable(const Item& item);

 private:
  std::weak_ptr<VXWorkoutProgressController> controller_;
};

// One calculator per workout type until the controller resets.
class VXWorkoutProgressCalculatorFactory : public platform::Object {
 public:
  std::shared_ptr<VXWorkoutProgressCalculator> calculatorForWorkoutType(
      std::int64_t workoutType,
      const std::shared_ptr<VXWorkoutProgressController>& progressController);
  void clearCache() { cache_.clear(); }
  const std::map<std::int64_t, std::shared_ptr<VXWorkoutProgressCalculator>>& cache() const {
    return cache_;
  }

 private:
  std::map<std::int64_t, std::shared_ptr<VXWorkoutProgressCalculator>> cache_;
};
