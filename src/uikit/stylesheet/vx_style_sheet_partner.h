/*
 * Generates the partner getters and their probe table from one list and adds a hand-written button
 * operation, for which the table has no entry.
 */
#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/controls/button.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// Values of the partner-account screens, and their button style.
#define VX_STYLE_SHEET_PARTNER_VALUES(X) \
  X(platform::graphics::Color, partnerBackgroundColor) \
  X(platform::graphics::Color, partnerCellBackgroundColor) \
  X(platform::graphics::Color, partnerCellTitleFontColor) \
  X(platform::graphics::Color, partnerCellDetailFontColor) \
  X(platform::graphics::Color, partnerConnectButtonColor) \
  X(platform::graphics::Color, partnerConnectButtonTitleColor) \
  X(platform::graphics::Font, partnerCellTitleFont) \
  X(platform::graphics::Font, partnerCellDetailFont) \
  X(long, partnerAccountsVCPreferredStatusBarStyle)

class VXStyleSheetPartner {
 public:
  virtual ~VXStyleSheetPartner() = default;
  // The two fonts are plain platform fonts without a colour. To use them with setStyleSheetFont(),
  // pair partnerCellTitleFont() with partnerCellTitleFontColor() through
  // VXStyleSheetFont::fontWithFont(); if either is missing, the pair is nullopt and the label
  // stays as it was.
  VX_STYLE_SHEET_PARTNER_VALUES(VX_STYLE_VALUE_DECLARE)
  // Does nothing until a concrete sheet styles the button.
  virtual void stylePartnerConnectButton(platform::ui::Button&) const {}

  static const std::vector<VXStyleValueName<VXStyleSheetPartner>>& partnerValueNames() {
    static const std::vector<VXStyleValueName<VXStyleSheetPartner>> names = {VX_STYLE_SHEET_PARTNER_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
