#pragma once

// The style of the Activity screens and the sport type chooser: the sheet's values with the
// fallbacks a missing value gets, so that a view never draws with an unset colour.
#include <memory>
#include <optional>

#include "platform/graphics/color.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

inline std::shared_ptr<VXStyleSheet> activitySheet() {
  return VXStyleSheet::globalStyleSheet();
}
// The app's sheet for the values only the app's screens read; nullptr under another sheet.
inline std::shared_ptr<VXKestravonStyleSheet> activityAppSheet() {
  return std::dynamic_pointer_cast<VXKestravonStyleSheet>(VXStyleSheet::globalStyleSheet());
}
inline platform::graphics::Color activityColor(
    const std::optional<platform::graphics::Color>& color,
    platform::graphics::Color fallback = platform::graphics::Color::blackColor()) {
  return color.value_or(fallback);
}
