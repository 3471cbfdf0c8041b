#include "src/screens/training/vx_pace_band.h"

#include <cmath>

namespace {

// Deviations from the target pace that end the green, yellow and red zones.
constexpr float kPaceGreenLimit = 0.05f;
constexpr float kPaceYellowLimit = 0.10f;
constexpr float kPaceRedLimit = 0.20f;

}  // namespace

VXPaceBandPlacement VXPlacePaceMarker(float deviation,
                                      float pageWidth,
                                      float markerWidth,
                                      float zoneWidth) {
  const float W = pageWidth;
  const float w = markerWidth;
  const float b = zoneWidth;
  const float a = std::fabs(deviation);
  VXPaceBandPlacement out;
  float m = 0;
  if (a < kPaceGreenLimit) {
    out.zone = VXPaceBandPlacement::Zone::Green;
    m = b * (a / kPaceGreenLimit) * 0.5f;
  } else if (a < kPaceYellowLimit) {
    out.zone = VXPaceBandPlacement::Zone::Yellow;
    m = 0.5f * b + b * (a - kPaceGreenLimit) / kPaceGreenLimit;
  } else if (a < kPaceRedLimit) {
    out.zone = VXPaceBandPlacement::Zone::Red;
    m = 1.5f * b + b * (a - kPaceYellowLimit) / kPaceYellowLimit;
  } else {
    // Twice the target speed (+1.0) or more is as far off as any deviation from 0.20 up.
    out.zone = VXPaceBandPlacement::Zone::Red;
    m = (W - 0.5f * w) * 0.5f;
  }
  if (deviation < 0)
    m = -m;
  out.leading = m + 0.5f * W - 0.5f * w;
  return out;
}
