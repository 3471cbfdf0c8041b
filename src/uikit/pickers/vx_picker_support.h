#pragma once

#include <string>

#include "platform/graphics/geometry.h"

// Texts and small sums the concrete pickers share.
std::string VXPickerLocalized(const std::string& key, const std::string& comment);
std::string VXPickerDecimalSeparator();
// "%02ld".
std::string VXPickerTwoDigits(long value);
// The nearest whole number, halves away from zero, NaN as 0.
long VXPickerNearest(double value);
// A row index from a long computation: negative rows become 0.
int VXPickerRow(long row);
// Frames of two pickers side by side in the bounds: the left one ends 30 points before the
// middle, the right one takes the rest.
struct VXPickerSideBySide {
  platform::graphics::Rect left;
  platform::graphics::Rect right;
};
VXPickerSideBySide VXPickerSideBySideFrames(const platform::graphics::Rect& bounds);
