/*
 * Declares four calculations that plug into the split calculator through one protocol and write
 * their results into the split item. A completed split arrives through the Calculate call, the
 * running one through the Update call, which leaves the model alone. Elevation and heart rate send
 * both calls through a private calculate whose completed flag guards the model's extremes. Results
 * live in the item and the model; the grade calculation alone declares a member, its zone helper.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "src/metrics/splits/vx_split_calculation.h"
#include "src/session/zones/vx_f_grade_zones_helper.h"

// References and shared pointers are all this header needs of the type, so a forward declaration
// is enough.
class VXSplitItem;

// Speed (m/s) and pace (s/m) of each split; the model's speed and pace extremes and its fastest
// and slowest split.
class VXSpeedAndPaceSplitCalculation : public VXSplitCalculationProtocol {
 public:
  static constexpr const char* kClassName = "VXSpeedAndPaceSplitCalculation";
  // Below 1 km/h a split counts as standing: speed and pace 0.
  static void updateSpeedAndPaceForSplitItem(VXSplitItem& item);

  // Takes the item by reference but may store a shared pointer to it in the model, so the item
  // must be owned by a shared_ptr, as those from the calculator are.
  void splitCalculatorCalculateSplitItemValuesWithLastLocation(VXSplitCalculator& calculator,
                                                               const VXSessionLocationProtocol*,
                                                               const VXSessionLocationProtocol&,
                                                               VXSplitItem& item) override;
  void splitCalculatorUpdateSplitItemValuesWithLastLocation(VXSplitCalculator&,
                                                            const VXSessionLocationProtocol*,
                                                            const VXSessionLocationProtocol&,
                                                            VXSplitItem& item) override;
};

// Average elevation, gain and loss of each split; the model's elevation extremes.
class VXElevationSplitCalculation : public VXSplitCalculationProtocol {
 public:
  static constexpr const char* kClassName = "VXElevationSplitCalculation";

  // lastSplitLocation is null for the first split; gain and loss then count from 0. The item's
  // endGpsTraceIndex must be set before the call.
  void splitCalculatorCalculateSplitItemValuesWithLastLocation(
      VXSplitCalculator& calculator,
      const VXSessionLocationProtocol* lastSplitLocation,
      const VXSessionLocationProtocol& newSplitLocation,
      VXSplitItem& item) override;
  void splitCalculatorUpdateSplitItemValuesWithLastLocation(
      VXSplitCalculator& calculator,
      const VXSessionLocationProtocol* lastSplitLocation,
      const VXSessionLocationProtocol& newSplitLocation,
      VXSplitItem& item) override;

 private:
  // With completed false the item is filled in the same way, but minElevation and maxElevation of
  // the model stay unchanged.
  void calculate(VXSplitCalculator& calculator,
                 const VXSessionLocationProtocol* lastSplitLocation,
                 const VXSessionLocationProtocol& newSplitLocation,
                 VXSplitItem& item,
                 bool completed);
};

// Grade and grade zone of each split from its gain and loss; needs the elevation calculation
// before it. The model's grade-zone totals.
class VXGradeSplitCalculation : public VXSplitCalculationProtocol {
 public:
  static constexpr const char* kClassName = "VXGradeSplitCalculation";

  // Adds the split's distance and duration to its zone, so it must run once per completed split; a
  // second call would count the split twice.
  void splitCalculatorCalculateSplitItemValuesWithLastLocation(VXSplitCalculator& calculator,
                                                               const VXSessionLocationProtocol*,
                                                               const VXSessionLocationProtocol&,
                                                               VXSplitItem& item) override;
  // Can be repeated for the same running split, since it recomputes the grade and adds to no
  // total.
  void splitCalculatorUpdateSplitItemValuesWithLastLocation(VXSplitCalculator&,
                                                            const VXSessionLocationProtocol*,
                                                            const VXSessionLocationProtocol&,
                                                            VXSplitItem& item) override;
  // Read by addCalculations, which drops this calculation unless the elevation calculation is
  // already held.
  std::optional<std::vector<VXSplitCalculationClass>> dependencyClasses() const override;
  // Sets the zone averages once all splits are known. A recovery pass does not make this call, so
  // it leaves the averages unset.
  void splitCalculatorDidFinishCalculationWithSplitItems(
      VXSplitCalculator& calculator,
      const std::vector<std::shared_ptr<VXSplitItem>>& items) override;

 private:
  VXFGradeZonesHelper& zones();
  // Reads elevationGain, elevationLoss and splitDistance, so these must be filled in first.
  void calculateGrade(VXSplitItem& item);

  // Empty until zones() is first called; go through zones() rather than this pointer.
  std::unique_ptr<VXFGradeZonesHelper> zones_;
};

// Average heart rate, its zone and the heart-rate series index of each split; the model's
// heart-rate extremes.
class VXHeartRateSplitCalculation : public VXSplitCalculationProtocol {
 public:
  static constexpr const char* kClassName = "VXHeartRateSplitCalculation";

  void splitCalculatorCalculateSplitItemValuesWithLastLocation(VXSplitCalculator& calculator,
                                                               const VXSessionLocationProtocol*,
                                                               const VXSessionLocationProtocol&,
                                                               VXSplitItem& item) override;
  // Ignores both locations: the span of samples follows from the previous split's
  // heartRateTraceIndex and the item's overallDuration.
  void splitCalculatorUpdateSplitItemValuesWithLastLocation(VXSplitCalculator& calculator,
                                                            const VXSessionLocationProtocol*,
                                                            const VXSessionLocationProtocol&,
                                                            VXSplitItem& item) override;

 private:
  // With an empty heart-rate series the item is left unchanged; with samples but no usable reading
  // in the span it takes over the previous split's values, or 0.
  void calculate(VXSplitCalculator& calculator, VXSplitItem& item, bool completed);
};
