#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "src/database/traces/vx_trace_protocols.h"

class VXSplitCalculator;
class VXSplitItem;
class VXSplitCalculationProtocol;

// A kind of split calculation: how to make one and how to recognise one.
struct VXSplitCalculationClass {
  std::string name;
  std::function<std::shared_ptr<VXSplitCalculationProtocol>()> create;
  std::function<bool(const VXSplitCalculationProtocol&)> isKindOf;

  template <typename T>
  static VXSplitCalculationClass of() {
    return {
        T::kClassName, [] { return std::make_shared<T>(); },
        [](const VXSplitCalculationProtocol& c) { return dynamic_cast<const T*>(&c) != nullptr; }};
  }
};

// Fills a split's values beyond distance and time. The last split location is the calculator's
// split point before this split (nullptr for the first); the new one is the split point of a
// completed split or the newest location of the running split.
class VXSplitCalculationProtocol : public platform::Object {
 public:
  // A completed split, before it is added to the model.
  virtual void splitCalculatorCalculateSplitItemValuesWithLastLocation(
      VXSplitCalculator& calculator,
      const VXSessionLocationProtocol* lastSplitLocation,
      const VXSessionLocationProtocol& newSplitLocation,
      VXSplitItem& item) = 0;
  // The running split.
  virtual void splitCalculatorUpdateSplitItemValuesWithLastLocation(
      VXSplitCalculator& calculator,
      const VXSessionLocationProtocol* lastSplitLocation,
      const VXSessionLocationProtocol& newSplitLocation,
      VXSplitItem& item) = 0;
  // Kinds that must have been added before this one; none by default.
  virtual std::optional<std::vector<VXSplitCalculationClass>> dependencyClasses() const {
    return std::nullopt;
  }
  // After a whole-session calculation that was not a recovery.
  virtual void splitCalculatorDidFinishCalculationWithSplitItems(
      VXSplitCalculator& /*calculator*/,
      const std::vector<std::shared_ptr<VXSplitItem>>& /*items*/) {}
};
