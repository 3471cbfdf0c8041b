/*
 * Answers, for a colored-trace type, what the map screen shows: the lower and upper bound, those
 * bounds as text, the name and the icon. Both bound methods run through one internal switch, which
 * asks the split model or the session-based bound functions. The text versions hand the result to
 * stringFromNumber with the same type, because the type fixes both the unit of the number and the
 * formatter that fits it. No state is kept, so calls may come in any order.
 */
#include "src/maps/coloredtraces/vx_colored_traces_helper.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/number_formatter.h"
#include "platform/foundation/text.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/localization/vx_localization.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"

namespace bounds = colored_trace_bounds;

namespace {

// Turns a slope in degrees into rise over run in percent, cut to a whole number towards zero: 10
// degrees has the tangent 0.1763 and gives 17, -10 degrees gives -17.
platform::Value gradePercent(float degrees) {
  return platform::Value(
      std::int64_t(std::tan(double(degrees) * std::numbers::pi / 180.0) * 100.0));
}

// Serves both ends of the range, with upper choosing the end, so that the minimum and the maximum
// support the same types and use the same units. A new type needs a case here and one in
// stringFromNumber.
platform::Value boundFromSplitCalculatorModel(const VXSplitCalculatorModel& model,
                                              const VXColoredTraceSessionValues& session,
                                              int type,
                                              bool upper) {
  switch (type) {
    case kVXColoredTraceNone:
      return {};
    case kVXColoredTraceSpeed:
      return platform::Value(
          upper ? bounds::maxSpeedForColoredTraceWithSplitCalculationModel(session, model)
                : bounds::minSpeedForColoredTraceWithSplitCalculationModel(session, model));
    case kVXColoredTracePace:
      return platform::Value(
          upper ? bounds::maxPaceForColoredTraceWithSplitCalculationModel(session, model)
                : bounds::minPaceForColoredTraceWithSplitCalculationModel(session, model));
    case kVXColoredTraceElevation:
      return platform::Value(upper ? model.maxElevationForColoredTrace()
                                   : model.minElevationForColoredTrace());
    case kVXColoredTraceGrade:
      // The model holds grades in degrees but the legend shows percent, so this bound is converted
      // before it leaves.
      return gradePercent(upper ? model.maxGradeInDegreeForColoredTrace()
                                : model.minGradeInDegreeForColoredTrace());
    case kVXColoredTraceHeartRate:
      return platform::Value(upper ? bounds::maxHeartRateForColoredTrace(session)
                                   : bounds::minHeartRateForColoredTrace(session));
    // Cadence has no case of its own and lands here: both its bounds are the integer 0, not the
    // null of kVXColoredTraceNone.
    default:
      return platform::Value(std::int64_t(0));
  }
}

}  // namespace

platform::Value VXColoredTracesHelper::minValueFromSplitCalculatorModel(
    const VXSplitCalculatorModel& model,
    const VXColoredTraceSessionValues& session,
    int type) {
  return boundFromSplitCalculatorModel(model, session, type, false);
}

platform::Value VXColoredTracesHelper::maxValueFromSplitCalculatorModel(
    const VXSplitCalculatorModel& model,
    const VXColoredTraceSessionValues& session,
    int type) {
  return boundFromSplitCalculatorModel(model, session, type, true);
}

std::string VXColoredTracesHelper::stringForMinValueFromSplitCalculatorModel(
    const VXSplitCalculatorModel& model,
    const VXColoredTraceSessionValues& session,
    int type,
    bool metric) {
  return stringFromNumber(minValueFromSplitCalculatorModel(model, session, type), type, metric);
}

std::string VXColoredTracesHelper::stringForMaxValueFromSplitCalculatorModel(
    const VXSplitCalculatorModel& model,
    const VXColoredTraceSessionValues& session,
    int type,
    bool metric) {
  return stringFromNumber(maxValueFromSplitCalculatorModel(model, session, type), type, metric);
}

// Expects the number in the unit the bound methods use for the same type, so a grade must already
// be a percentage. A formatter that yields no text leads to an empty string.
std::string VXColoredTracesHelper::stringFromNumber(const platform::Value& number,
                                                    int type,
                                                    bool metric) {
  std::optional<std::string> text;
  switch (type) {
    case kVXColoredTraceSpeed:
      text = VXSpeedFormatter(0, metric, true).stringForObjectValue(number);
      break;
    case kVXColoredTracePace:
      text = VXPaceFormatter(0, metric, true).stringForObjectValue(number);
      break;
    case kVXColoredTraceElevation:
      text = VXElevationFormatter(0, metric, true).stringForObjectValue(number);
      break;
    case kVXColoredTraceHeartRate:
      text = VXHeartrateFormatter(0, metric, true).stringForObjectValue(number);
      break;
    case kVXColoredTraceCadence:
      text = VXCadenceFormatter(0, metric, true).stringForObjectValue(number);
      break;
    case kVXColoredTraceGrade: {
      std::string value = std::to_string(number.integerValue());
      // The sign ± fits because the trace colours a slope by its size, whether up or down. A bound
      // of 17 reads "± 17%", while 0 stays "0%".
      return number.doubleValue() > 0 ? "± " + value + "%" : value + "%";
    }
    default:
      // The null bound of kVXColoredTraceNone becomes an empty text, whereas the 0 of an unknown
      // type is printed as "0".
      return number.isNull() ? std::string() : std::to_string(number.integerValue());
  }
  return text.value_or(std::string());
}

std::optional<std::string> VXColoredTracesHelper::stringForTrackDisplayOptions(int type) {
  const char* key = nullptr;
  switch (type) {
    case kVXColoredTraceNone:
      return std::nullopt;
    case kVXColoredTraceSpeed:
      key = "Speed";
      break;
    case kVXColoredTracePace:
      key = "Pace";
      break;
    case kVXColoredTraceElevation:
      key = "Elevation";
      break;
    case kVXColoredTraceGrade:
      key = "Grade";
      break;
    case kVXColoredTraceHeartRate:
      key = "Heart Rate";
      break;
    case kVXColoredTraceCadence:
      key = "Cadence";
      break;
    default:
      return std::string();
  }
  // Upper-casing comes after the lookup, since the keys are in mixed case and it is the localized
  // word that must be capitalised.
  return platform::text::uppercased(
      VXLocalization::sharedLocalization()->localizedStringWithKey(key, key));
}

std::shared_ptr<platform::graphics::Image> VXColoredTracesHelper::imageForTrackDisplayOptions(
    int type) {
  const char* name = nullptr;
  switch (type) {
    case kVXColoredTraceSpeed:
      name = "coloredTrace_speedIcon";
      break;
    case kVXColoredTracePace:
      name = "coloredTrace_paceIcon";
      break;
    case kVXColoredTraceElevation:
      name = "coloredTrace_elevationUpIcon";
      break;
    case kVXColoredTraceGrade:
      name = "coloredTrace_grade";
      break;
    case kVXColoredTraceHeartRate:
      name = "coloredTrace_heartrateIcon";
      break;
    case kVXColoredTraceCadence:
      name = "coloredTrace_cadenceIcon";
      break;
    default:
      // No icon for kVXColoredTraceNone or an unknown type; unlike stringForTrackDisplayOptions,
      // the two can't be told apart by the result.
      return nullptr;
  }
  return platform::graphics::Image::imageNamed(name);
}
