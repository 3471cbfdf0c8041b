#pragma once

#include <cstdint>
#include <string>

// Durations and distances as word phrases for the voice coach and the workout cues.
struct VXVoiceFeedbackControllerHelper {
  // "1 hour 2 minutes 5 seconds"; whole hours or minutes keep a trailing space.
  static std::string getDurationText(std::int32_t seconds);
  // "5.3 kilometers", "1.0 mile".
  static std::string getDistanceText(float meters, bool isMetric);
};
