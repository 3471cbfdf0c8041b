#pragma once

#include <optional>

#include "platform/graphics/geometry.h"

namespace platform::ui {

class NavigationBar;

// Where a navigation bar's top item shows its title (or title view): centred on the
// bar where it fits between the bar items there, else moved into the room between
// them, and no wider than that room (a longer title is cut short with an ellipsis).
std::optional<graphics::Rect> navigationBarTitleFrame(const NavigationBar& bar);

}  // namespace platform::ui
