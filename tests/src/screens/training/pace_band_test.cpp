/*
 * Checks, without any view, which zone and which leading edge a pace deviation gives the marker,
 * including the zone border and both clamped ends.
 */
#include <gtest/gtest.h>

#include "src/screens/training/vx_pace_band.h"

namespace kv::test {
namespace {

struct PaceBandCase {
  const char* name;
  float deviation;
  VXPaceBandPlacement::Zone zone;
  float leading;
};

// A page of 375 points: zones of 75, a marker of 8 whose middle stands at 187.5 on target.
TEST(PaceBandTest, TheMarkerMovesAwayFromTheMiddleZoneByZone) {
  using Zone = VXPaceBandPlacement::Zone;
  // At -0.025 the marker covers half of the 37.5 points to the edge of green: 183.5 - 18.75 =
  // 164.75. At 0.075 it stands 37.5 + 37.5 points to the right: 258.5.
  const PaceBandCase cases[] = {
      {"on target", 0, Zone::Green, 183.5f},
      {"half the green, slow", -0.025f, Zone::Green, 164.75f},
      {"green ends at 5 %", 0.05f, Zone::Yellow, 221.0f},
      {"mid yellow, fast", 0.075f, Zone::Yellow, 258.5f},
      {"mid red, slow", -0.15f, Zone::Red, 33.5f},
      {"twice the speed: the far end", 1.0f, Zone::Red, 369.0f},
      {"far too slow: the other end", -0.5f, Zone::Red, -2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto place = VXPlacePaceMarker(c.deviation, 375, 8, 75);
    EXPECT_EQ(place.zone, c.zone);
    EXPECT_NEAR(place.leading, c.leading, 1e-3);
  }
}

}  // namespace
}  // namespace kv::test
