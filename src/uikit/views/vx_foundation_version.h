#pragma once

// Code that differs between the phone's system generations asks whether the
// Foundation version number is above 1047.25; the Linux platform counts as the
// later generation.
inline constexpr double kVXFoundationVersionNumber = 1240.1;
inline constexpr bool VXFoundationAbove1047_25() {
  return kVXFoundationVersionNumber > 1047.25;
}
