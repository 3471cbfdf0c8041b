#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/metrics/splits/vx_split_calculator.h"
#include "src/session/vx_session_aware_object.h"

// The live splits of the running session: one calculator started, recovered and reset with the
// session and fed the newest stored location on each one-second duration tick. Main thread.
class VXSplitCalculatorManager : public VXSessionAwareObject {
 public:
  VXSplitCalculatorManager(float splitValue,
                           unsigned splitType,
                           const std::vector<VXSplitCalculationClass>& calculationClasses);
  ~VXSplitCalculatorManager() override;

  const std::shared_ptr<VXSplitCalculator>& calculator() const { return splitCalculator_; }
  const std::shared_ptr<VXSplitCalculator>& splitCalculator() const { return splitCalculator_; }
  std::shared_ptr<VXSplitCalculatorModel> model() const { return splitCalculator_->model(); }
  std::shared_ptr<VXSplitItem> currentSplitItem() const {
    return splitCalculator_->currentSplitItem();
  }

  void sessionWillStart(const platform::Notification& n) override;
  void sessionWillResumeOld(const platform::Notification& n) override;
  void sessionDidReset(const platform::Notification& n) override;
  // Binds a session already under way and rebuilds its completed splits silently.
  void recoverRunningSession();

  void onDurationUpdate(const platform::Notification& n);
  void processLocation(const VXSplitCalculator::Location& location, std::int64_t gpsTraceIndex);

 private:
  std::shared_ptr<VXSplitCalculator> splitCalculator_;
};
