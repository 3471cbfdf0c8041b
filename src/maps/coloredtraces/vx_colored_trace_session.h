#pragma once

#include <cstdint>
#include <memory>

class VXDatabaseSession;
class VXSplitCalculatorModel;

// What the colored trace reads of a session: its average speed (m/s) and its
// average and maximum heart rate (bpm).
struct VXColoredTraceSessionValues {
  float avgSpeed = 0;
  float avgHeartRate = 0;
  std::int32_t maxHeartRate = 0;

  static VXColoredTraceSessionValues fromSession(VXDatabaseSession& session);
};

// The bounds of the colored trace's measures for a session, in single
// precision: speeds in m/s, paces in s/m, heart rates in bpm.
namespace colored_trace_bounds {
float minSpeedForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                       const VXSplitCalculatorModel& model);
float maxSpeedForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                       const VXSplitCalculatorModel& model);
float minPaceForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                      const VXSplitCalculatorModel& model);
float maxPaceForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                      const VXSplitCalculatorModel& model);
float minHeartRateForColoredTrace(const VXColoredTraceSessionValues& s);
float maxHeartRateForColoredTrace(const VXColoredTraceSessionValues& s);
float avgPaceForColoredTrace(const VXColoredTraceSessionValues& s);
float minPaceForColoredTrace(const VXColoredTraceSessionValues& s);
float maxPaceForColoredTrace(const VXColoredTraceSessionValues& s);
// Whole seconds per kilometre.
float avgPaceInSecondsPerKilometer(const VXColoredTraceSessionValues& s);
float maxPaceBasedOnAveragePace(const VXColoredTraceSessionValues& s);
float minPaceBasedOnAveragePace(const VXColoredTraceSessionValues& s);
float maxSpeedBasedOnAveragePace(const VXColoredTraceSessionValues& s);
float minSpeedBasedOnAveragePace(const VXColoredTraceSessionValues& s);
}  // namespace colored_trace_bounds
