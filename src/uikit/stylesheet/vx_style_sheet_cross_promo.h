/*
 * Declares the cross-promotion getters and a table for probing them, both expanded from one list,
 * so a new entry reaches the two at once.
 */
#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// Values of the cross-promotion list.
#define VX_STYLE_SHEET_CROSS_PROMO_VALUES(X) \
  X(platform::graphics::Size, crossPromoDownloadIconSize) \
  X(platform::graphics::Size, crossPromoCloseIconSize) \
  X(VXStyleSheetFont, crossPromoDownloadTitleFont) \
  X(platform::graphics::Size, crossPromoAppIconSize) \
  X(VXStyleSheetFont, crossPromoHeadlineFont) \
  X(VXStyleSheetFont, crossPromoFooterFont) \
  X(VXStyleSheetFont, crossPromoAppNameFont)

class VXStyleSheetCrossPromo {
 public:
  virtual ~VXStyleSheetCrossPromo() = default;
  // Icon sizes and fonts are answered separately, so a layout has to cope with one being present
  // and the other missing.
  VX_STYLE_SHEET_CROSS_PROMO_VALUES(VX_STYLE_VALUE_DECLARE)

  static const std::vector<VXStyleValueName<VXStyleSheetCrossPromo>>& crossPromoValueNames() {
    static const std::vector<VXStyleValueName<VXStyleSheetCrossPromo>> names = {VX_STYLE_SHEET_CROSS_PROMO_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
