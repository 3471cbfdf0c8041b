#pragma once

#include <functional>

#include "platform/graphics/geometry.h"

// Which section of the history list the header's title stands over while the list scrolls. A
// section holds the title a little past its edges, so the title does not flicker between two.
class VXHistorySectionFollower {
 public:
  static constexpr double kTopTolerance = 35;
  static constexpr double kBottomTolerance = 26.25;

  // The section to show once the title is at point (in the list's coordinates), given the
  // section shown now, the number of sections and each section's rectangle.
  static long sectionAtTitle(long current,
                             platform::graphics::Point point,
                             long count,
                             const std::function<platform::graphics::Rect(int)>& rectForSection);
};
