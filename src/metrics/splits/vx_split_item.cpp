/*
 * Turns a split into one line of text for logs and debugging.
 */
#include "src/metrics/splits/vx_split_item.h"

#include <cstdio>

std::string VXSplitItem::description() const {
  // Without a reference location the text shows 0, 0.
  const double latitude = referenceLocation ? referenceLocation->latitude() : 0.0;
  const double longitude = referenceLocation ? referenceLocation->longitude() : 0.0;
  char text[640];
  // The arguments must keep the order and types of the format. Speed goes from m/s to km/h, 3
  // becoming 10.8; pace goes from s/m to min/km by 1000 / 60, 0.3 becoming 5. Unset values appear
  // as their markers, such as -1, and text beyond the buffer is cut.
  std::snprintf(
      text, sizeof text,
      "<VXSplitItem: %.2f m (%.2f m), %.1fs (%.1fs), ele = %.2f m (%.2f | %.2f), lat %f, lon %f, "
      "%.3f km/h, pace = %.3f min/km, HR = %d (Zone %d, idx %d), RPM = %d (Zone %d, crankRevs %d, "
      "idx %d), grade = %f (Zone %d), gpsTraceIndex = %lld - %lld, hrTraceIndex = %d, "
      "isFastesetSplit = %d, isSlowestSplit = %d>",
      static_cast<double>(overallDistance), static_cast<double>(splitDistance),
      overallDuration * 0.001, splitDuration * 0.001, static_cast<double>(elevation),
      static_cast<double>(elevationGain), static_cast<double>(elevationLoss), latitude, longitude,
      static_cast<double>(speed * 3.6f), static_cast<double>(pace * 16.666668f), heartRate,
      heartRateZone, heartRateTraceIndex, cadence, cadenceZone, splitCrankRevolutions,
      cadenceTraceIndex, static_cast<double>(grade), gradeZone,
      static_cast<long long>(startGpsTraceIndex), static_cast<long long>(endGpsTraceIndex),
      heartRateTraceIndex, isFastestSplit ? 1 : 0, isSlowestSplit ? 1 : 0);
  return text;
}
