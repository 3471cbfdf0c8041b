/*
 * Builds a group of overridable getters and the table that reads them by name, both from the same
 * macro list.
 */
#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// Values of coach marks and hint bubbles.
#define VX_STYLE_SHEET_HINT_VALUES(X) \
  X(VXStyleSheetFont, clingMessageFont) \
  X(VXStyleSheetFont, clingHeadlineFont) \
  X(platform::graphics::Color, clingBlurTintColor) \
  X(platform::graphics::Color, clingBlurBorderColor) \
  X(platform::graphics::Color, bubbleBorderColor) \
  X(platform::graphics::Color, bubbleBackgroundColor) \
  X(VXStyleSheetFont, bubbleTitleFont) \
  X(VXStyleSheetFont, bubbleMessageFont)

class VXStyleSheetHint {
 public:
  virtual ~VXStyleSheetHint() = default;
  // Values are answered one by one: a sheet that overrides bubbleBorderColor but not
  // bubbleBackgroundColor gives its own answer for the first and nullopt, with the name noted, for
  // the second.
  VX_STYLE_SHEET_HINT_VALUES(VX_STYLE_VALUE_DECLARE)

  static const std::vector<VXStyleValueName<VXStyleSheetHint>>& hintValueNames() {
    static const std::vector<VXStyleValueName<VXStyleSheetHint>> names = {VX_STYLE_SHEET_HINT_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
