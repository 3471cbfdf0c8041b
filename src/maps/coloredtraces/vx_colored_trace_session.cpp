/*
 * Derives lower and upper bounds for speed, pace and heart rate from a session's averages.
 * fromSession reads the database session once, and the free functions then work on the plain
 * values alone. Some bounds are clipped by a split model, others scale the average pace or lie a
 * fixed offset from it. Pace here is in seconds per metre, the reciprocal of speed, so an upper
 * speed bound yields a lower pace bound.
 */
#include "src/maps/coloredtraces/vx_colored_trace_session.h"

#include <algorithm>

#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/metrics/splits/vx_split_calculator_model.h"

VXColoredTraceSessionValues VXColoredTraceSessionValues::fromSession(VXDatabaseSession& session) {
  // Fields whose info record is missing keep the struct's initial values.
  VXColoredTraceSessionValues values;
  if (auto speed = session.speedInfo())
    values.avgSpeed = speed->avgSpeed();
  if (auto heart = session.heartRateInfo()) {
    values.avgHeartRate = heart->avgHeartRate();
    values.maxHeartRate = heart->maxHeartRate();
  }
  return values;
}

namespace colored_trace_bounds {

float minSpeedForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                       const VXSplitCalculatorModel& model) {
  // The stricter limit wins: an average of 3 m/s gives 1.2, which a model minimum of 1.5 raises to
  // 1.5.
  return std::max(0.4f * s.avgSpeed, model.minSpeed);
}

float maxSpeedForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                       const VXSplitCalculatorModel& model) {
  return std::min(1.9f * s.avgSpeed, model.maxSpeed);
}

float minPaceForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                      const VXSplitCalculatorModel& model) {
  float upper = maxSpeedForColoredTraceWithSplitCalculationModel(s, model);
  // The highest speed gives the smallest pace; a bound of 0 gives 0 instead of an infinite pace.
  return upper == 0 ? 0.0f : 1.0f / upper;
}

float maxPaceForColoredTraceWithSplitCalculationModel(const VXColoredTraceSessionValues& s,
                                                      const VXSplitCalculatorModel& model) {
  float lower = minSpeedForColoredTraceWithSplitCalculationModel(s, model);
  return lower == 0 ? 0.0f : 1.0f / lower;
}

float minHeartRateForColoredTrace(const VXColoredTraceSessionValues& s) {
  // Mirrors the maximum around the average: average 140 and maximum 170 give 110.
  return s.avgHeartRate - (float(s.maxHeartRate) - s.avgHeartRate);
}

float maxHeartRateForColoredTrace(const VXColoredTraceSessionValues& s) {
  // Keeps the range at least 20 beats wide: average 150 and maximum 155 give a lower bound of 145,
  // so the upper one becomes 165.
  return std::max(float(s.maxHeartRate), minHeartRateForColoredTrace(s) + 20.0f);
}

float avgPaceForColoredTrace(const VXColoredTraceSessionValues& s) {
  return 1.0f / s.avgSpeed;
}

float minPaceForColoredTrace(const VXColoredTraceSessionValues& s) {
  return 0.4f * avgPaceForColoredTrace(s);
}

float maxPaceForColoredTrace(const VXColoredTraceSessionValues& s) {
  return 1.9f * avgPaceForColoredTrace(s);
}

float avgPaceInSecondsPerKilometer(const VXColoredTraceSessionValues& s) {
  return float(VXUnitConverter::meterPerSecondToSecondsPerKilometer(s.avgSpeed));
}

float maxPaceBasedOnAveragePace(const VXColoredTraceSessionValues& s) {
  // The offsets are in seconds per km, hence the division by 1000: an average of 300 gives 0.39 s
  // per metre here, and 0.24 for the lower bound.
  return (avgPaceInSecondsPerKilometer(s) + 90.0f) / 1000.0f;
}

float minPaceBasedOnAveragePace(const VXColoredTraceSessionValues& s) {
  return (avgPaceInSecondsPerKilometer(s) - 60.0f) / 1000.0f;
}

float maxSpeedBasedOnAveragePace(const VXColoredTraceSessionValues& s) {
  // The smaller pace is the faster one: 0.24 s per metre gives about 4.17 m/s.
  return 1.0f / minPaceBasedOnAveragePace(s);
}

float minSpeedBasedOnAveragePace(const VXColoredTraceSessionValues& s) {
  return 1.0f / maxPaceBasedOnAveragePace(s);
}

}  // namespace colored_trace_bounds
