#pragma once

// Internal to the history screen's files (vx_history_view_controller.cpp and its list, editing
// and sync files): the log and the style colours they share.

#include <cstdio>
#include <optional>
#include <string>

#include "platform/graphics/color.h"

inline void historyLog(const std::string& message) {
  std::fprintf(stderr, "history: %s\n", message.c_str());
}

inline platform::graphics::Color historySheetColor(
    const std::optional<platform::graphics::Color>& c,
    const platform::graphics::Color& fallback) {
  return c.value_or(fallback);
}
