#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "src/metrics/splits/vx_split_item.h"
#include "src/session/zones/vx_f_grade_zones_helper.h"

inline constexpr const char* kSplitCalculatorNewSplitAvailable =
    "kSplitCalculatorNewSplitAvailable";

// Split types of a calculation.
enum : unsigned {
  VXSplitTypeDistance = 0,  // metres
  VXSplitTypeDuration = 1,  // milliseconds of session time
};

// The ordered completed splits of one calculation with their extremes, the fastest and the
// slowest split and the grade-zone totals. Filled by one thread at a time; only the new-split
// notification goes to the main queue.
class VXSplitCalculatorModel : public platform::Object {
 public:
  VXSplitCalculatorModel(unsigned splitType, float splitValue);

  unsigned splitType() const { return splitType_; }
  float splitValue() const { return splitValue_; }

  bool enableNotifications = false;
  float minSpeed = std::numeric_limits<float>::max();
  float maxSpeed = -std::numeric_limits<float>::max();
  float minPace = std::numeric_limits<float>::max();
  float maxPace = -std::numeric_limits<float>::max();
  float minElevation = std::numeric_limits<float>::max();
  float maxElevation = -std::numeric_limits<float>::max();
  std::int32_t minHeartRate = std::numeric_limits<std::int32_t>::max();
  std::int32_t maxHeartRate = -std::numeric_limits<std::int32_t>::max();
  std::int32_t minCadence = std::numeric_limits<std::int32_t>::max();
  std::int32_t maxCadence = -std::numeric_limits<std::int32_t>::max();
  std::vector<std::shared_ptr<VXSplitItem>> splitItems;
  std::shared_ptr<VXSplitItem> fastestSplitItem;
  std::shared_ptr<VXSplitItem> slowestSplitItem;
  VXGradeData gradeData;

  // Appends the item; with notifications on, kSplitCalculatorNewSplitAvailable (object: this
  // model, user object: the item) is posted later from the main queue. A null item is ignored.
  void addSplitItem(const std::shared_ptr<VXSplitItem>& item);
  // A split below 10 % of the split value does not count for the extremes.
  bool shouldIgnoreSplitItem(const VXSplitItem* item) const;

  // Splits joined in groups of (value / splitValue) items: this very model for a group of one,
  // nullptr for a value of 0 or less or below the split value. Averages and extremes use the
  // items that have a value; a group without any keeps the unset marker.
  std::shared_ptr<VXSplitCalculatorModel> modelWithSummedSplitItemsForSplitValue(float value);

  // The value ranges a coloured trace maps onto its colour scale.
  float minCadenceForColoredTrace() const { return static_cast<float>(minCadence); }
  float maxCadenceForColoredTrace() const { return static_cast<float>(maxCadence); }
  float minElevationForColoredTrace() const { return minElevation; }
  // At least 100 m above the minimum.
  float maxElevationForColoredTrace() const;
  float minGradeInDegreeForColoredTrace() const { return 0.0f; }
  // The angle of a 20 % grade.
  float maxGradeInDegreeForColoredTrace() const { return 11.309933f; }

 private:
  unsigned splitType_;
  float splitValue_;
};
