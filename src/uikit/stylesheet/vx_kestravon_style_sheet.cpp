/*
 * Answers the theme's fonts, colours and sizes, and paints navigation bars and toolbars through
 * the platform's shared appearance objects. The sheet keeps no fields: a request builds its value
 * afresh, from fixed numbers or from the inherited palette and font helpers, so a changed palette
 * value shows at the next read. An unset colour or face makes the font built from it unset, and
 * callers must allow for that. Some values read the global sheet instead of this one, so their
 * result depends on which sheet is installed at that moment.
 */
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/uikit/image/vx_image_extensions.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Size;
using Fnt = VXKestravonStyleSheet::Fnt;
using Col = VXKestravonStyleSheet::Col;
using Sz = std::optional<Size>;

namespace {
Col fractions(double r, double g, double b, double a = 1) {
  return Color::rgba(r, g, b, a);
}
}  // namespace

void VXKestravonStyleSheet::stylePartnerConnectButton(platform::ui::Button& button) const {
  styleSmallButton(button, true);
  // The insets come last, so 8 on each side stands whatever the small filled style has set.
  button.setContentEdgeInsets({8, 8, 8, 8});
}

// Changes appearance objects shared by the whole app. Install this sheet with
// setGlobalStyleSheet() first if the back arrow is to use its values: the bar colours come from
// this object, but the arrow's white and size come from the global sheet.
void VXKestravonStyleSheet::styleUIAppearances() {
  using platform::ui::NavigationBar;
  using platform::ui::Toolbar;
  auto& nav = NavigationBar::appearance();
  nav.barTintColor = tintColor();
  nav.tintColor = Color::whiteColor();
  auto global = VXStyleSheet::globalStyleSheet();
  // Tints first and then resizes the tinted copy. Where the picture cannot be had the result is
  // null, and that null becomes the back indicator. Values the global sheet leaves unset fall back
  // to plain white and 21 by 21.
  auto backArrow = [&]() -> std::shared_ptr<const platform::graphics::Image> {
    auto tinted =
        imageNamed("ic_arrow_left", global->colorWhite().value_or(Color::whiteColor()));
    if (!tinted)
      return nullptr;
    return resizedImageWithSize(*tinted, global->navBarIconSize().value_or(Size{21, 21}));
  };
  nav.backIndicatorImage = backArrow();
  // The platform draws no separate transition mask; the second image is made as
  // the phone's appearance set-up makes it, and dropped.
  (void)backArrow();
  platform::graphics::TextAttributes title;
  title.foregroundColor = Color::whiteColor();
  // The system font at a fixed 18 points, not a face of the sheet's family, so the title does not
  // depend on the family having a face for it.
  title.font = Font::systemFontOfSize(18);
  nav.titleTextAttributes = title;
  // Toolbars get the tint in general, then two containers opt out through entries of their own.
  // Another panel that must not take the tint needs such an entry too.
  Toolbar::appearance().barTintColor = tintColor();
  Toolbar::appearanceWhenContainedIn("VXBlurView").noBarTint = true;
  // The drawer's backdrop is a toolbar: a light panel under its dark titles, not a blue one.
  Toolbar::appearanceWhenContainedIn("VXDrawerViewController").noBarTint = true;
  // Light status bar content goes with the white titles on the tinted bar; a pale tint would need
  // all of these changed together.
  platform::ui::NavigationController::setDefaultPreferredStatusBarStyle(
      platform::ui::StatusBarStyle::LightContent);
}

// Login.
Col VXKestravonStyleSheet::loginFacebookColor() const { return fractions(0.22, 0.322, 0.537); }
// The fill is the palette blue read at the request, so a subclass that changes colorBlue() changes
// this button. The white title in loginLoginButtonFont() is fixed and does not follow.
Col VXKestravonStyleSheet::loginLoginButtonColor() const { return colorBlue(); }
Col VXKestravonStyleSheet::loginRegisterButtonBackgroundColor() const {
  return fractions(0.922, 0.929, 0.937);
}
// With no fill, whatever lies behind shows through, so the title colour has to suit that ground.
Col VXKestravonStyleSheet::loginTryoutButtonColor() const { return Color::clearColor(); }
Col VXKestravonStyleSheet::loginMaleColor() const { return VXStyleRGB(54, 164, 227); }
Col VXKestravonStyleSheet::loginFemaleColor() const { return VXStyleRGB(225, 143, 209); }
Col VXKestravonStyleSheet::loginMainBackgroundColor() const { return bgColorMain(); }
// The arguments are size step, weight and colour: the first 3 is a step that sizeForFontSize()
// turns into points, not 3 points. With the dark text grey unset, the whole font is unset.
Fnt VXKestravonStyleSheet::loginCellTitleFont() const { return font(3, 3, fontColorGreyDark()); }
Fnt VXKestravonStyleSheet::loginBigHeadlineFont() const { return font(5, 3, fontColorGreyDark()); }
Fnt VXKestravonStyleSheet::loginNavigationButtonFont() const {
  return font(0, 2, Color::whiteColor());
}
Fnt VXKestravonStyleSheet::loginLoginButtonFont() const { return font(3, 2, Color::whiteColor()); }
Fnt VXKestravonStyleSheet::loginRegisterButtonFont() const {
  return font(3, 2, fontColorGreyDark());
}
// Light: the button lies on the dark foot of the tour and of the launch picture.
Fnt VXKestravonStyleSheet::loginTryoutButtonFont() const {
  return font(3, 2, Color::white(1, 0.8));
}

// Cross promotion.
Sz VXKestravonStyleSheet::crossPromoDownloadIconSize() const { return Size{18, 18}; }
Sz VXKestravonStyleSheet::crossPromoCloseIconSize() const { return Size{19, 19}; }
Fnt VXKestravonStyleSheet::crossPromoDownloadTitleFont() const {
  // Alpha 1 makes the white opaque even if the palette's white is not. An unset white stays unset
  // and leaves the font unset; the other fonts of this group work the same way.
  return font(3, 2, VXStyleWithAlpha(colorWhite(), 1));
}
Sz VXKestravonStyleSheet::crossPromoAppIconSize() const { return Size{45, 45}; }
Fnt VXKestravonStyleSheet::crossPromoHeadlineFont() const {
  return font(6, 2, VXStyleWithAlpha(colorWhite(), 1));
}
Fnt VXKestravonStyleSheet::crossPromoFooterFont() const {
  return font(3, 2, VXStyleWithAlpha(colorWhite(), 1));
}
Fnt VXKestravonStyleSheet::crossPromoAppNameFont() const {
  return font(3, 2, VXStyleWithAlpha(colorWhite(), 1));
}

// Friend invite.
std::optional<long> VXKestravonStyleSheet::facebookInviteStatusBarStyle() const { return 1; }
std::optional<bool> VXKestravonStyleSheet::facebookInviteTranslucentBar() const { return false; }

// Feature pager: white of the global sheet.
Fnt VXKestravonStyleSheet::featurePresentationHeadlineFont() const {
  // customFont() takes points, here 26, while font() takes a step. The face comes from this sheet
  // but the white from the installed one, so this font can be unset while another sheet is global.
  return customFont(26, 0, VXStyleSheet::globalStyleSheet()->fontColorWhite());
}
Fnt VXKestravonStyleSheet::featurePresentationTitleFont() const {
  return customFont(19, 0, VXStyleSheet::globalStyleSheet()->fontColorWhite());
}
Fnt VXKestravonStyleSheet::featurePresentationDescriptionFont() const {
  return font(5, 0, VXStyleSheet::globalStyleSheet()->fontColorWhite());
}
Col VXKestravonStyleSheet::featurePresentationIconBackgroundColor() const {
  // The first number is the grey level and the second the opacity: full white, one fifth opaque.
  return Color::white(1, 0.2);
}

// Hints.
Fnt VXKestravonStyleSheet::clingMessageFont() const { return font(3, 0, fontColorWhite()); }
Fnt VXKestravonStyleSheet::clingHeadlineFont() const { return customFont(21, 0, fontColorBlueLight()); }
Col VXKestravonStyleSheet::clingBlurTintColor() const { return Color::blackColor(); }
Col VXKestravonStyleSheet::clingBlurBorderColor() const { return Color::blackColor(); }
Col VXKestravonStyleSheet::bubbleBorderColor() const { return VXStyleRGB(185, 185, 185); }
Col VXKestravonStyleSheet::bubbleBackgroundColor() const { return VXStyleRGB(249, 250, 251); }
Fnt VXKestravonStyleSheet::bubbleTitleFont() const { return font(2, 3, tintColor()); }
Fnt VXKestravonStyleSheet::bubbleMessageFont() const { return font(1, 2, fontColorGreyDark()); }

// Partner accounts.
Col VXKestravonStyleSheet::partnerBackgroundColor() const { return bgColorMain(); }
Col VXKestravonStyleSheet::partnerCellBackgroundColor() const { return tableBgColor(); }
// Title colour and title face both come from fontH2(), the detail ones from fontH1(), so a change
// to either heading changes the partner cells too. The Col(...) conversion gives both branches one
// type; a bare Color beside nullopt would not compile.
Col VXKestravonStyleSheet::partnerCellTitleFontColor() const {
  auto f = fontH2();
  return f ? Col(f->fontColor()) : std::nullopt;
}
Col VXKestravonStyleSheet::partnerCellDetailFontColor() const {
  auto f = fontH1();
  return f ? Col(f->fontColor()) : std::nullopt;
}
Col VXKestravonStyleSheet::partnerConnectButtonColor() const { return tintColor(); }
Col VXKestravonStyleSheet::partnerConnectButtonTitleColor() const { return colorWhite(); }
// Hands out the face without its colour, which partnerCellTitleFontColor() gives separately. Both
// are unset together when fontH2() is.
std::optional<Font> VXKestravonStyleSheet::partnerCellTitleFont() const {
  auto f = fontH2();
  return f ? std::optional<Font>(f->font()) : std::nullopt;
}
std::optional<Font> VXKestravonStyleSheet::partnerCellDetailFont() const {
  auto f = fontH1();
  return f ? std::optional<Font>(f->font()) : std::nullopt;
}
std::optional<long> VXKestravonStyleSheet::partnerAccountsVCPreferredStatusBarStyle() const {
  return 1;
}

// Routes.
Col VXKestravonStyleSheet::routesActiveTraceColor() const { return activeTraceColor(); }
// The two route traces are second names for the app's trace colours, so a change there reaches
// both.
Col VXKestravonStyleSheet::routesInactiveTraceColor() const { return inactiveTraceColor(); }
Col VXKestravonStyleSheet::routesSlidingTabHairlineColor() const { return Color::white(0, 0.1); }
// Inactive tabs stay readable titles: black at 0.55 reads at 4.5:1 on the tab bar.
Col VXKestravonStyleSheet::routesSlidingTabInactiveColor() const {
  return Color::white(0, 0.55);
}
Sz VXKestravonStyleSheet::routesSlidingTabIconSize() const { return Size{21, 21}; }
Sz VXKestravonStyleSheet::routesCheckmarkIconSize() const { return Size{20, 20}; }
Col VXKestravonStyleSheet::routesElevationLineColor() const {
  return fractions(0.851, 0.855, 0.859);
}

// App values.
std::vector<Color> VXKestravonStyleSheet::circleColors() const {
  // An unset colour becomes clear instead of being left out, so the list has 11 entries whatever
  // the palette lacks and later colours keep their places.
  auto c = [](const Col& v) { return v.value_or(Color::clearColor()); };
  return {c(tintColor()),          VXStyleRGB(50, 137, 219), c(colorBlueLight()),
          VXStyleRGB(14, 176, 195), VXStyleRGB(20, 189, 171), VXStyleRGB(7, 179, 124),
          VXStyleRGB(11, 176, 81),  VXStyleRGB(68, 184, 38),  VXStyleRGB(110, 187, 10),
          VXStyleRGB(129, 194, 17), c(colorGreenLight())};
}
std::vector<Color> VXKestravonStyleSheet::settingsCategoriesColors() const {
  // The same rule for five entries: with colorBlueLight() unset, entry 1 is clear and the fixed
  // colour stays at entry 2.
  auto c = [](const Col& v) { return v.value_or(Color::clearColor()); };
  return {c(tintColor()), c(colorBlueLight()), VXStyleRGB(20, 189, 163), c(colorGreen()),
          c(colorGreenLight())};
}
Col VXKestravonStyleSheet::activeTraceColor() const { return VXStyleRGB(21, 120, 251); }
Col VXKestravonStyleSheet::inactiveTraceColor() const {
  // The grey is the installed sheet's, not this one's, taken at alpha 0.7; unset there means unset
  // here.
  return VXStyleWithAlpha(VXStyleSheet::globalStyleSheet()->colorGreyDark(), 0.7);
}
Col VXKestravonStyleSheet::alertViewCloseIconColor() const {
  return VXStyleWithAlpha(colorBlack(), 0.7);
}
Col VXKestravonStyleSheet::mainTopAreaBgColor() const { return VXStyleRGB(249, 250, 251); }
Col VXKestravonStyleSheet::mainTopAreaSeparatorColor() const { return VXStyleRGB(217, 218, 219); }
// This font and the next share weight and grey and differ in size, 65 against 90 points. The
// caller picks between them; nothing here looks at the screen.
Fnt VXKestravonStyleSheet::mainMainValueLabelIPhone4Font() const {
  return customFont(65, 4, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::mainMainValueLabelIPhone5Font() const {
  return customFont(90, 4, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::mainSubValueLabelFont() const {
  return customFont(36, 5, fontColorGreyDark());
}
Col VXKestravonStyleSheet::configureMainHeadlineBgColor() const {
  return VXStyleRGB(236, 239, 242);
}
Fnt VXKestravonStyleSheet::configureMainHeadlineFont() const { return font(4, 2, tintColor()); }
Fnt VXKestravonStyleSheet::startButtonFont() const { return font(6, 2, colorWhite()); }
Col VXKestravonStyleSheet::pauseAnimationLightColor() const { return VXStyleRGB(0, 82, 153); }
Col VXKestravonStyleSheet::pauseAnimationDarkColor() const { return VXStyleRGB(0, 110, 205); }
Col VXKestravonStyleSheet::paceTableBarBgColor() const { return VXStyleRGB(214, 217, 220); }
// The actual pace stands out from paceTablePaceFont() in three ways: step 5 against 3, weight 3
// against 2, and the tint instead of grey.
Fnt VXKestravonStyleSheet::paceTableActualPaceFont() const { return font(5, 3, tintColor()); }
Fnt VXKestravonStyleSheet::paceTablePaceFont() const { return font(3, 2, colorGreyDark()); }
// Value and unit belong together: the same weight and grey, with the number at step 6 and its unit
// at step 2.
Fnt VXKestravonStyleSheet::sessionDetailTopValueFont() const {
  return font(6, 3, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::sessionDetailTopUnitFont() const {
  return font(2, 3, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::sessionDetailListValueFont() const {
  return font(3, 3, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::sessionDetailBigLabelFont() const {
  return customFont(20, 2, fontColorGreyDark());
}
Col VXKestravonStyleSheet::sessionDetailElevationGreen() const {
  return VXStyleRGB(182, 208, 156);
}
Fnt VXKestravonStyleSheet::sessionDetailHeartrateZoneFont() const {
  return font(1, 3, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::sessionDetailHeartrateChartValueFont() const {
  return customFont(35, 2, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::sessionDetailHeartrateLabelFont() const {
  return font(2, 2, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::sessionDetailHeartrateValueFont() const {
  return font(2, 3, fontColorGreyDark());
}
Col VXKestravonStyleSheet::sessionDetailWindColor() const { return VXStyleRGB(147, 208, 221); }
Fnt VXKestravonStyleSheet::sessionDetailAdditionalInfoNoteFont() const {
  return font(2, 2, fontColorGreyDark());
}
// Black at alpha 0.1, like routesSlidingTabHairlineColor(): the line darkens the ground under it
// instead of being a fixed grey.
Col VXKestravonStyleSheet::sessionDetailAccordionHairlineColor() const {
  return Color::white(0, 0.1);
}
Col VXKestravonStyleSheet::sessionDetailAccordionInactiveElementColor() const {
  return Color::white(0, 0.25);
}
Fnt VXKestravonStyleSheet::sessionDetailAccordionTitleFont() const {
  return font(2, 2, fontColorGrey());
}
// The four plan fonts share weight 2 and go down one step at a time, from 3 for the title to 0 for
// the small detail. Title and description use the dark text grey, the other two fontColorGrey().
Fnt VXKestravonStyleSheet::trainingPlanTitleFont() const { return font(3, 2, fontColorGreyDark()); }
Fnt VXKestravonStyleSheet::trainingPlanSubtitleFont() const { return font(2, 2, fontColorGrey()); }
Fnt VXKestravonStyleSheet::trainingPlanDescriptionFont() const {
  return font(1, 2, fontColorGreyDark());
}
Fnt VXKestravonStyleSheet::trainingPlanSmallDetailFont() const {
  return font(0, 2, fontColorGrey());
}
Fnt VXKestravonStyleSheet::musicTitleLabelFont() const { return font(5, 2, fontColorGreyDark()); }

Color Constants::kestravonOrangeColor() {
  // Built at the first call and kept; callers get a copy. The last number is alpha, so the orange
  // is 35 percent opaque and the ground shows through.
  static const Color c = Color::rgba(0.98, 0.69, 0.18, 0.35);
  return c;
}
Color Constants::kestravonBlueColor() {
  // Fixed in code, so no palette change reaches it: about 71, 98, 151 on the 0 to 255 scale, fully
  // opaque.
  static const Color c = Color::rgba(0.278, 0.384, 0.592, 1);
  return c;
}
