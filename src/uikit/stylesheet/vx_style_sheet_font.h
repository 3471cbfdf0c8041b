#pragma once

#include <optional>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// A font together with the colour of its text. Both are required: there is no
// pair without them.
class VXStyleSheetFont {
 public:
  VXStyleSheetFont(platform::graphics::Font font, platform::graphics::Color fontColor)
      : font_(std::move(font)), fontColor_(fontColor) {}
  // nullopt when either part is missing.
  static std::optional<VXStyleSheetFont> fontWithFont(
      const std::optional<platform::graphics::Font>& font,
      const std::optional<platform::graphics::Color>& color);

  const platform::graphics::Font& font() const { return font_; }
  const platform::graphics::Color& fontColor() const { return fontColor_; }

 private:
  platform::graphics::Font font_;
  platform::graphics::Color fontColor_;
};

// The label's font and text colour become the pair's; nothing happens without a pair.
void setStyleSheetFont(platform::ui::Label& label, const std::optional<VXStyleSheetFont>& font);
// The title label's font and the normal-state title colour become the pair's;
// the other states keep their colours.
void setStyleSheetFont(platform::ui::Button& button, const std::optional<VXStyleSheetFont>& font);
