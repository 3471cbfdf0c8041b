#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "src/maps/coloredtraces/vx_colored_trace_session.h"

class VXSplitCalculatorModel;

// Bounds, names and icons of the colored-trace measures for the map screen.
class VXColoredTracesHelper {
 public:
  // Type 0: null; 1, 2, 5: the session's speed, pace, heart-rate bound; 3: the
  // model's elevation bound; 4: the grade bound as a whole percentage; any
  // other: the integer 0.
  static platform::Value minValueFromSplitCalculatorModel(
      const VXSplitCalculatorModel& model,
      const VXColoredTraceSessionValues& session,
      int type);
  static platform::Value maxValueFromSplitCalculatorModel(
      const VXSplitCalculatorModel& model,
      const VXColoredTraceSessionValues& session,
      int type);
  static std::string stringForMinValueFromSplitCalculatorModel(
      const VXSplitCalculatorModel& model,
      const VXColoredTraceSessionValues& session,
      int type,
      bool metric);
  static std::string stringForMaxValueFromSplitCalculatorModel(
      const VXSplitCalculatorModel& model,
      const VXColoredTraceSessionValues& session,
      int type,
      bool metric);
  static std::string stringFromNumber(const platform::Value& number, int type, bool metric);
  // The measure's upper-case name; none for type 0, empty for unknown types.
  static std::optional<std::string> stringForTrackDisplayOptions(int type);
  static std::shared_ptr<platform::graphics::Image> imageForTrackDisplayOptions(int type);
};
