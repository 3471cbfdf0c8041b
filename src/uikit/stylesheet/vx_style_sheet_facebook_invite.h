/*
 * Expands one short list into optional-valued getters and the table that probes them by name.
 */
#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// Values of the friend invite screen.
#define VX_STYLE_SHEET_FACEBOOK_INVITE_VALUES(X) \
  X(long, facebookInviteStatusBarStyle) \
  X(bool, facebookInviteTranslucentBar)

class VXStyleSheetFacebookInvite {
 public:
  virtual ~VXStyleSheetFacebookInvite() = default;
  // facebookInviteTranslucentBar() answers std::optional<bool>: testing the result itself only
  // says whether the sheet answered, and an answered false still tests true.
  VX_STYLE_SHEET_FACEBOOK_INVITE_VALUES(VX_STYLE_VALUE_DECLARE)

  static const std::vector<VXStyleValueName<VXStyleSheetFacebookInvite>>& facebookInviteValueNames() {
    static const std::vector<VXStyleValueName<VXStyleSheetFacebookInvite>> names = {VX_STYLE_SHEET_FACEBOOK_INVITE_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
