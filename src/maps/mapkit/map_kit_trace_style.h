#pragma once

#include "platform/graphics/color.h"

// The line colour of a trace without a colour of its own.
inline platform::graphics::Color kMapKitDefaultTraceColor() {
  return platform::graphics::Color::rgba(0.07, 0.579, 0.936, 0.9);
}

// The factor on the road width of a one-colour trace: thicker when zoomed out.
inline double mapKitTraceWidthFactor(double zoomScale) {
  if (zoomScale < 0.5)
    return 1.3;
  if (zoomScale < 1)
    return 1.2;
  return 0.8;
}

// Colored traces always use this factor.
inline constexpr double kMapKitColoredTraceWidthFactor = 1.2;
// Their dark outline is this much wider than the line.
inline constexpr double kMapKitColoredTraceOutlineFactor = 1.6;
// Points closer than this (screen points) to the last drawn one are skipped.
inline constexpr double kMapKitTraceThinningPoints = 5.0;
// Colored segments shorter than this (screen points, a pixel at scale 2) are
// drawn joined with the next one.
inline constexpr double kMapKitColoredTraceJoinPoints = 0.5;
