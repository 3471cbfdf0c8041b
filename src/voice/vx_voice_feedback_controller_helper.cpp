/*
 * Turns durations and distances into English phrases with singular or plural units.
 */
#include "src/voice/vx_voice_feedback_controller_helper.h"

#include <cstdio>

#include "src/framework/units/vx_unit_converter.h"

std::string VXVoiceFeedbackControllerHelper::getDurationText(std::int32_t seconds) {
  const std::int32_t s = seconds < 0 ? 0 : seconds;
  const std::int32_t h = s / 3600;
  const std::int32_t m = (s / 60) % 60;
  const std::int32_t r = s % 60;
  std::string text;
  if (s >= 3600)
    text += std::to_string(h) + (s < 7200 ? " hour " : " hours ");
  if (m >= 1)
    text += std::to_string(m) + (m == 1 ? " minute " : " minutes ");
  // Zero seconds appear only when nothing else does: 0 and negative input give "0 seconds", while
  // 3600 gives "1 hour ".
  if (r >= 1 || text.empty())
    text += std::to_string(r) + (r == 1 ? " second" : " seconds");
  return text;
}

std::string VXVoiceFeedbackControllerHelper::getDistanceText(float meters, bool isMetric) {
  const float value = isMetric ? meters / 1000.0f : VXUnitConverter::meterToMiles(meters);
  char number[64];
  std::snprintf(number, sizeof number, "%.1f", static_cast<double>(value));
  // The unit follows the rounded text, so 1040 metres read "1.0 kilometer", not the plural.
  const std::string text = number;
  const char* unit =
      isMetric ? (text == "1.0" ? "kilometer" : "kilometers") : (text == "1.0" ? "mile" : "miles");
  return text + " " + unit;
}
