#pragma once

// The target-pace band of the workout page: five zones side by side (red, yellow, green,
// yellow, red) with a marker that stands off the middle by how far the speed is from the target.
struct VXPaceBandPlacement {
  enum class Zone { Green, Yellow, Red };
  Zone zone = Zone::Green;
  // The marker's leading edge from the page's.
  float leading = 0;
};

// The deviation is the speed over the target minus one (−0.1 is 10 % slow); the band is
// pageWidth wide, each zone zoneWidth, the marker markerWidth.
VXPaceBandPlacement VXPlacePaceMarker(float deviation,
                                      float pageWidth,
                                      float markerWidth,
                                      float zoneWidth);
