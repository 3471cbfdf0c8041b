#pragma once

#include "platform/graphics/color.h"

// Text colours that read on what lies under them, measured as the accessibility
// rules measure contrast: 4.5:1 for body text, 3:1 for large text.

// The contrast between two opaque colours, 1...21.
double VXStyleContrastRatio(const platform::graphics::Color& a, const platform::graphics::Color& b);

// White where white text reads on `surface` at `ratio`, else a near-black.
platform::graphics::Color VXStyleTextColorOn(const platform::graphics::Color& surface,
                                             double ratio = 4.5);

// `color` unchanged where it contrasts with `other` at `ratio`, else the nearest shade of
// its hue that does: darker against a light colour, lighter against a dark one. Text on a
// ground, or a surface under white text.
platform::graphics::Color VXStyleReadableShade(const platform::graphics::Color& color,
                                               const platform::graphics::Color& other,
                                               double ratio = 4.5);

// `text` as see-through as it can be over `ground` and still read at `ratio`: a dimmed
// title (an unchosen option) that stays readable. Opaque where even that does not read.
platform::graphics::Color VXStyleDimmedTextColor(const platform::graphics::Color& text,
                                                 const platform::graphics::Color& ground,
                                                 double ratio = 4.5);

// The brand green's dark shade, for surfaces that carry white text (5:1, where the light
// green gives 1.9:1) and for green text on light grounds.
platform::graphics::Color VXStyleColorGreenDark();
