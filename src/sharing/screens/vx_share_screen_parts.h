#pragma once

// Internal to the share screen's files (vx_share_view_controller.cpp, vx_share_screen_*.cpp):
// the rows' tags and sizes, the feelings in their shown order, the style sheet and the nib.

#include <cstdint>
#include <memory>

#include "platform/ui/nib_registry.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

inline constexpr int kShareFeelingRowTag = 0;
inline constexpr int kShareExternalStripTag = 1;
inline constexpr double kShareFeelingRowHeight = 50;
inline constexpr double kShareRowHeight = 62;
// The card fills what the rows below leave of the screen, below what the layout needs.
inline constexpr double kShareFillPriority = 700;

struct ShareFeelingEntry {
  std::int32_t value;
  const char* name;
};
// Display order differs from the stored values.
inline constexpr ShareFeelingEntry kShareFeelings[] = {{1, "Awesome"},
                                                       {5, "Good"},
                                                       {2, "SoSo"},
                                                       {3, "Sluggish"},
                                                       {4, "Injured"}};

inline std::shared_ptr<VXStyleSheet> shareSheet() {
  return VXStyleSheet::globalStyleSheet();
}

// The screen's interface, registered as its nib.
platform::ui::NibContents shareScreenNib(const std::shared_ptr<platform::Object>& owner);
