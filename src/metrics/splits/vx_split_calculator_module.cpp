/*
 * Keeps the manager of the live splits and replaces it when the unit setting changes their
 * distance. Startup builds the first manager and then begins to watch the setting. Switching
 * between distance and duration splits keeps the manager and has its calculator work out the
 * splits anew.
 */
#include "src/metrics/splits/vx_split_calculator_module.h"

#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/metrics/splits/vx_split_calculations.h"

VXSplitCalculatorModule::VXSplitCalculatorModule()
    : splitDistance_(defaultSplitDistance()),
      splitCalculationClasses_{VXSplitCalculationClass::of<VXSpeedAndPaceSplitCalculation>(),
                               VXSplitCalculationClass::of<VXElevationSplitCalculation>(),
                               VXSplitCalculationClass::of<VXGradeSplitCalculation>(),
                               VXSplitCalculationClass::of<VXHeartRateSplitCalculation>()} {}

VXSplitCalculatorModule::~VXSplitCalculatorModule() {
  VXSettings::settings()->removeObserverWithTarget(this);
}

void VXSplitCalculatorModule::frameworkDidFinishStartup() {
  initializeSplitCalculatorManager();
  VXSettings::settings()->addObserverForSetting(settings::isMetric,
                                                sharedAs<VXSplitCalculatorModule>(),
                                                &VXSplitCalculatorModule::onIsMetricSettingChanged);
}

void VXSplitCalculatorModule::initializeSplitCalculatorManager() {
  auto manager = std::make_shared<VXSplitCalculatorManager>(splitDistance_, VXSplitTypeDistance,
                                                            splitCalculationClasses_);
  if (auto module = sessionModule())
    manager->setSessionModule(module);
  // Without this a unit change mid-session would leave the live splits empty.
  manager->recoverRunningSession();
  // Stored only once recovery is done, so calculator() hands out the previous calculator until
  // then.
  calculatorManager_ = std::move(manager);
}

float VXSplitCalculatorModule::defaultSplitDistance() {
  return VXSettings::settings()->get(settings::isMetric) ? 1000.0f
                                                         : VXUnitConverter::milesToMeter(1.0f);
}

void VXSplitCalculatorModule::onIsMetricSettingChanged(bool) {
  updateSplitCalculator();
}

// Setting the same unit again costs nothing, as the distance has not moved. A distance given
// through setSplitDistance() lasts until the next setting change, which puts the unit's default
// back.
void VXSplitCalculatorModule::updateSplitCalculator() {
  const float distance = defaultSplitDistance();
  if (distance == splitDistance_)
    return;
  splitDistance_ = distance;
  initializeSplitCalculatorManager();
}

// Null until a manager has been built or set.
std::shared_ptr<VXSplitCalculator> VXSplitCalculatorModule::calculator() const {
  return calculatorManager_ ? calculatorManager_->calculator() : nullptr;
}

// Uses the stored value of the wanted type, 60000 ms or one minute by default for duration. The
// choice lives in the calculator alone: a manager built after a unit change starts with distance
// splits again.
void VXSplitCalculatorModule::switchSplitTypeTo(unsigned splitType) {
  auto live = calculator();
  if (!live || live->splitType() == splitType)
    return;
  live->recalculateSplitsForSplitValue(
      splitType == VXSplitTypeDuration ? splitDuration_ : splitDistance_, splitType);
}
