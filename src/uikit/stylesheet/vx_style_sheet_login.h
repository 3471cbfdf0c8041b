/*
 * Generates a group of getters and their probe table from one list, so that the two cannot hold
 * different names.
 */
#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// Values of the login and onboarding screens.
#define VX_STYLE_SHEET_LOGIN_VALUES(X) \
  X(platform::graphics::Color, loginFacebookColor) \
  X(platform::graphics::Color, loginLoginButtonColor) \
  X(platform::graphics::Color, loginRegisterButtonBackgroundColor) \
  X(platform::graphics::Color, loginTryoutButtonColor) \
  X(platform::graphics::Color, loginMaleColor) \
  X(platform::graphics::Color, loginFemaleColor) \
  X(platform::graphics::Color, loginMainBackgroundColor) \
  X(VXStyleSheetFont, loginCellTitleFont) \
  X(VXStyleSheetFont, loginBigHeadlineFont) \
  X(VXStyleSheetFont, loginNavigationButtonFont) \
  X(VXStyleSheetFont, loginLoginButtonFont) \
  X(VXStyleSheetFont, loginRegisterButtonFont) \
  X(VXStyleSheetFont, loginTryoutButtonFont)

class VXStyleSheetLogin {
 public:
  virtual ~VXStyleSheetLogin() = default;
  // A name used here must not occur in another group: VXStyleSheet inherits them all, and a getter
  // found in two bases would be ambiguous when called on it. The login prefix keeps the names
  // apart, even where it doubles a word as in loginLoginButtonFont.
  VX_STYLE_SHEET_LOGIN_VALUES(VX_STYLE_VALUE_DECLARE)

  static const std::vector<VXStyleValueName<VXStyleSheetLogin>>& loginValueNames() {
    static const std::vector<VXStyleValueName<VXStyleSheetLogin>> names = {VX_STYLE_SHEET_LOGIN_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
