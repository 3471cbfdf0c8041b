/*
 * Declares the app's theme and two colours that need no sheet. The feature groups are declared by
 * macro as overrides and can be read through the base class, while the screen values further down
 * are ordinary methods that need this type. An optional result may be unset and the caller must
 * allow for it; plain sizes, numbers and colour lists come back filled.
 */
#pragma once

#include <string>
#include <vector>

#include "src/uikit/stylesheet/vx_default_style_sheet.h"

// Hands X on to each group's own list. Expanded with VX_STYLE_VALUE_OVERRIDE it declares one
// override per value, so a value added to a group must also be defined in the source file or the
// program does not link.
#define VX_KESTRAVON_FEATURE_VALUES(X)    \
  VX_STYLE_SHEET_LOGIN_VALUES(X)          \
  VX_STYLE_SHEET_CROSS_PROMO_VALUES(X)    \
  VX_STYLE_SHEET_FACEBOOK_INVITE_VALUES(X) \
  VX_STYLE_SHEET_FEATURE_PRESENTATION_VALUES(X) \
  VX_STYLE_SHEET_HINT_VALUES(X)           \
  VX_STYLE_SHEET_PARTNER_VALUES(X)        \
  VX_STYLE_SHEET_UI_ROUTES_VALUES(X)

// The app's theme, installed at launch: the default sheet with a lower drawer
// row, the seven feature groups, the values only the app's screens read, and the
// appearance of navigation bars and toolbars.
class VXKestravonStyleSheet : public VXDefaultStyleSheet {
 public:
  using Color = platform::graphics::Color;
  using Size = platform::graphics::Size;
  using Fnt = std::optional<VXStyleSheetFont>;
  using Col = std::optional<Color>;

  std::string className() const override { return "VXKestravonStyleSheet"; }
  // Replaces the base answer for a common value; anything computed from the row height through the
  // virtual call follows it.
  std::optional<double> drawerCellHeight() const override { return 48; }
  VX_KESTRAVON_FEATURE_VALUES(VX_STYLE_VALUE_OVERRIDE)
  void stylePartnerConnectButton(platform::ui::Button& button) const override;
  void styleUIAppearances() override;

  // Shared.
  std::vector<Color> circleColors() const;
  // A plain Size needs no fallback. routesSlidingTabIconSize() gives the same 21 by 21 as an
  // optional, and neither reads the other, so change both together.
  Size iconSizeSlidingTab() const { return {21, 21}; }
  Col activeTraceColor() const;
  Col inactiveTraceColor() const;
  Col alertViewCloseIconColor() const;
  Size hintBubbleBarButtonSize() const { return {30, 30}; }
  // Activity screen.
  Size iconSizeSetupCategories() const { return {17, 17}; }
  Size iconSizeSetupToggles() const { return {25, 25}; }
  Col mainTopAreaBgColor() const;
  Col mainTopAreaSeparatorColor() const;
  // This colour and the active one come from the palette and change with it, while the area's
  // background and separator are fixed numbers.
  Col mainTopAreaHRColorInactive() const { return colorGreyLight(); }
  Col mainTopAreaHRColorActive() const { return colorRed(); }
  Fnt mainMainValueLabelIPhone4Font() const;
  Fnt mainMainValueLabelIPhone5Font() const;
  Fnt mainSubValueLabelFont() const;
  Col configureMainHeadlineBgColor() const;
  Fnt configureMainHeadlineFont() const;
  Fnt startButtonFont() const;
  Col pauseAnimationLightColor() const;
  Col pauseAnimationDarkColor() const;
  // Pace table.
  Col paceTableBarBgColor() const;
  Fnt paceTableActualPaceFont() const;
  Fnt paceTablePaceFont() const;
  Size paceTableIconSize() const { return {16, 16}; }
  // Session detail.
  Fnt sessionDetailTopValueFont() const;
  Fnt sessionDetailTopUnitFont() const;
  Fnt sessionDetailListValueFont() const;
  Fnt sessionDetailBigLabelFont() const;
  Col sessionDetailElevationGreen() const;
  Fnt sessionDetailHeartrateZoneFont() const;
  Fnt sessionDetailHeartrateChartValueFont() const;
  Fnt sessionDetailHeartrateLabelFont() const;
  Fnt sessionDetailHeartrateValueFont() const;
  Col sessionDetailWindColor() const;
  Fnt sessionDetailAdditionalInfoNoteFont() const;
  Size sessionDetailAccordionIconSize() const { return {17, 17}; }
  Col sessionDetailAccordionHairlineColor() const;
  Col sessionDetailAccordionInactiveElementColor() const;
  Fnt sessionDetailAccordionTitleFont() const;
  // History.
  Size manualActivityIconSize() const { return {20, 20}; }
  // Training plans.
  Fnt trainingPlanTitleFont() const;
  Fnt trainingPlanSubtitleFont() const;
  Fnt trainingPlanDescriptionFont() const;
  Fnt trainingPlanSmallDetailFont() const;
  // Music.
  Fnt musicTitleLabelFont() const;
  // An opacity from 0 to 1 that the caller has to apply; no colour or image from the sheet carries
  // it.
  double musicIconAlpha() const { return 0.65; }
  // Settings.
  std::vector<Color> settingsCategoriesColors() const;
};

// Two fixed brand colours.
class Constants {
 public:
  // Static, so both can be read without a sheet and stay the same whichever one is installed.
  static platform::graphics::Color kestravonOrangeColor();
  static platform::graphics::Color kestravonBlueColor();
};
