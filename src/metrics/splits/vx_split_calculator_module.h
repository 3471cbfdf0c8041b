#pragma once

#include <memory>
#include <vector>

#include "src/metrics/splits/vx_split_calculator_manager.h"
#include "src/session/vx_session_aware_object.h"

// Owns the live split calculator of the running session: 1000 m splits in metric units, one
// mile otherwise; a unit change rebuilds it. Main thread.
class VXSplitCalculatorModule : public VXSessionAwareObject {
  VX_MODULE(VXSplitCalculatorModule)

 public:
  VXSplitCalculatorModule();
  ~VXSplitCalculatorModule() override;

  void frameworkDidFinishStartup() override;
  // A new manager of the split distance; a session under way keeps its splits.
  void initializeSplitCalculatorManager();
  static float defaultSplitDistance();
  void onIsMetricSettingChanged(bool isMetric);
  void updateSplitCalculator();
  // The live calculator screens read.
  std::shared_ptr<VXSplitCalculator> calculator() const;
  void switchSplitTypeTo(unsigned splitType);

  float splitDistance() const { return splitDistance_; }
  void setSplitDistance(float metres) { splitDistance_ = metres; }
  float splitDuration() const { return splitDuration_; }
  void setSplitDuration(float millis) { splitDuration_ = millis; }
  const std::vector<VXSplitCalculationClass>& splitCalculationClasses() const {
    return splitCalculationClasses_;
  }
  void setSplitCalculationClasses(std::vector<VXSplitCalculationClass> classes) {
    splitCalculationClasses_ = std::move(classes);
  }
  const std::shared_ptr<VXSplitCalculatorManager>& calculatorManager() const {
    return calculatorManager_;
  }
  void setCalculatorManager(std::shared_ptr<VXSplitCalculatorManager> manager) {
    calculatorManager_ = std::move(manager);
  }

 private:
  float splitDistance_;
  float splitDuration_ = 60000;
  std::vector<VXSplitCalculationClass> splitCalculationClasses_;
  std::shared_ptr<VXSplitCalculatorManager> calculatorManager_;
};
