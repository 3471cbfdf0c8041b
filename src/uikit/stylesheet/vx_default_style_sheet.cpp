/*
 * Supplies the base look of the app: colours, fonts, measures and ready-styled buttons, each
 * computed afresh when asked for. Small helpers turn 0-255 channels into colours and build fonts
 * from a family name, a size step and a weight number. A few base values, such as the tint, the
 * greys and the H1, H2 and subline fonts, feed many of the getters for bars, tables, alerts and
 * drawers, so a change to one of them spreads through those chains. Most results are optional, and
 * an empty one means that the sheet has no value to offer.
 */
#include "src/uikit/stylesheet/vx_default_style_sheet.h"

#include "platform/ui/controls/label.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Size;
using platform::ui::Button;
using Fnt = std::optional<VXStyleSheetFont>;
using Col = std::optional<Color>;
using Num = std::optional<double>;
using Sz = std::optional<Size>;

// Channels run from 0 to 255 but alpha is already a fraction and is not divided: VXStyleRGB(0, 0,
// 0, 0.05) is black at five percent, and 227 becomes about 0.89.
Color VXStyleRGB(double r, double g, double b, double a) {
  return Color::rgba(r / 255.0, g / 255.0, b / 255.0, a);
}

// An empty colour stays empty, so callers can chain getters without checking each one.
Col VXStyleWithAlpha(const Col& c, double alpha) {
  if (!c)
    return std::nullopt;
  return c->withAlphaComponent(alpha);
}

// Keeps the face and size of the given style and swaps only the colour. Without a font there is
// nothing to recolour, so the result is empty as well.
Fnt VXStyleRecolor(const Fnt& font, const Col& c) {
  if (!font)
    return std::nullopt;
  return VXStyleSheetFont::fontWithFont(font->font(), c);
}

// Maps a size step to points. The steps are not even: 0 to 5 rise by one point from 11 to 16, then
// 6 jumps to 18. Any other number gets 14, the same as step 3.
double VXDefaultStyleSheet::sizeForFontSize(long size) const {
  switch (size) {
    case 0: return 11;
    case 1: return 12;
    case 2: return 13;
    case 3: return 14;
    case 4: return 15;
    case 5: return 16;
    case 6: return 18;
    default: return 14;
  }
}

// Weight 2 has no case on purpose of the result: it falls to the default and gets an empty suffix,
// which leaves the plain family name. Unknown weights end up there too.
std::string VXDefaultStyleSheet::nameForFontWeight(long weight) const {
  switch (weight) {
    case 0: return "-Light";
    case 1: return "-Thin";
    case 3: return "-Medium";
    case 4: return "-Condensed";
    case 5: return "-MediumCond";
    case 6: return "-LightCond";
    default: return "";
  }
}

// The suffix is appended as it is, so family and suffix together must spell a real font name:
// "HelveticaNeue" with weight 3 gives "HelveticaNeue-Medium".
std::string VXDefaultStyleSheet::nameForFontFamily(const std::string& family, long weight) const {
  return family + nameForFontWeight(weight);
}

// Here size is a step, not points: step 4 with weight 2 asks for "HelveticaNeue" at 15 points.
// Without a family the result is empty.
std::optional<Font> VXDefaultStyleSheet::fontWithSize(long size, long weight) const {
  auto family = fontFamily();
  if (!family)
    return std::nullopt;
  return Font::fontWithName(nameForFontFamily(*family, weight), sizeForFontSize(size));
}

// Joins the stepped font with a colour. A missing family is not caught here; the empty font is
// handed on to fontWithFont.
Fnt VXDefaultStyleSheet::font(long size, long weight, const Col& c) const {
  return VXStyleSheetFont::fontWithFont(fontWithSize(size, weight), c);
}

// Takes real points and skips the step table, for sizes the table does not hold, such as 17 or 25.
// It stops early when there is no family.
Fnt VXDefaultStyleSheet::customFont(double points, long weight, const Col& c) const {
  auto family = fontFamily();
  if (!family)
    return std::nullopt;
  return VXStyleSheetFont::fontWithFont(
      Font::fontWithName(nameForFontFamily(*family, weight), points), c);
}

// This overload differs from the two-argument one in its result: it returns a font paired with a
// colour, not a bare font.
Fnt VXDefaultStyleSheet::fontWithSize(long size, long weight, const Color& c) const {
  return font(size, weight, c);
}
Fnt VXDefaultStyleSheet::fontWithCustomSize(double points, long weight, const Color& c) const {
  return customFont(points, weight, c);
}
// This and the three below take face and size from the named style, so a change to that style
// carries over to its recoloured forms.
Fnt VXDefaultStyleSheet::fontH1WithColor(const Color& c) const {
  return VXStyleRecolor(fontH1(), c);
}
Fnt VXDefaultStyleSheet::fontH2WithColor(const Color& c) const {
  return VXStyleRecolor(fontH2(), c);
}
Fnt VXDefaultStyleSheet::fontSublineWithColor(const Color& c) const {
  return VXStyleRecolor(fontSubline(), c);
}
Fnt VXDefaultStyleSheet::fontBodyTextWithColor(const Color& c) const {
  return VXStyleRecolor(fontBodyText(), c);
}

// Styles an existing button in place, either filled with the tint or as a tinted outline. It sets
// colours for both looks, so a button can be passed in again to switch between them.
void VXDefaultStyleSheet::styleButton(Button& button, long size, bool filled) const {
  // Without a font the button keeps the one it has; the rest of the styling still goes ahead.
  if (auto f = fontWithSize(size, VXFontWeightRegular))
    button.titleLabel()->setFont(*f);
  button.setContentEdgeInsets({0, 8, 0, 8});
  button.layer()->setCornerRadius(4);
  // Black stands in when the sheet has no tint, so the outline and title still get a colour.
  auto tint = tintColor().value_or(Color::blackColor());
  if (filled) {
    button.setBackgroundColor(tint);
    // The border width is not touched in this branch. A button that was outlined before keeps its
    // one-point border, and the clear colour is what hides it.
    button.layer()->setBorderColor(Color::clearColor());
    auto white = colorWhite().value_or(Color::whiteColor());
    button.setTitleColor(white, platform::ui::kControlStateNormal);
    button.setTitleColor(white, platform::ui::kControlStateHighlighted);
  } else {
    button.setBackgroundColor(Color::clearColor());
    button.layer()->setBorderColor(tint);
    button.layer()->setBorderWidth(1);
    button.setTitleColor(tint, platform::ui::kControlStateNormal);
    // The highlighted state gets the same colour as the normal one, so a press does not switch the
    // title to another colour.
    button.setTitleColor(tint, platform::ui::kControlStateHighlighted);
  }
}

void VXDefaultStyleSheet::styleSmallButton(Button& button, bool filled) const {
  styleButton(button, VXFontSizeSmall, filled);
}
void VXDefaultStyleSheet::styleBigButton(Button& button, bool filled) const {
  styleButton(button, VXFontSizeXXLarge, filled);
}

// Builds a new filled button on each call. Unlike styleButton it insets the title instead of the
// content, and passes the tint on without a fallback.
std::shared_ptr<Button> VXDefaultStyleSheet::readyMadeButton(long size) const {
  auto button = Button::buttonWithType(platform::ui::ButtonType::System);
  button->setBackgroundColor(tintColor());
  button->layer()->setBorderColor(Color::clearColor());
  if (auto f = fontWithSize(size, VXFontWeightRegular))
    button->titleLabel()->setFont(*f);
  auto white = colorWhite().value_or(Color::whiteColor());
  button->setTitleColor(white, platform::ui::kControlStateNormal);
  button->setTitleColor(white, platform::ui::kControlStateHighlighted);
  button->setTitleEdgeInsets({0, 8, 0, 8});
  button->layer()->setCornerRadius(4);
  return button;
}

// Base values.
Col VXDefaultStyleSheet::bgColorMain() const { return VXStyleRGB(227, 230, 232); }
// Deliberately empty in effect: callers must be ready for no alternate background.
Col VXDefaultStyleSheet::bgColorAlternate() const { return std::nullopt; }
Col VXDefaultStyleSheet::bgColorGrey() const { return VXStyleRGB(241, 243, 245); }
Num VXDefaultStyleSheet::minimumPadding() const { return 12; }
Num VXDefaultStyleSheet::minimumTopMargin() const { return 15; }
// Bars, tables, alerts and buttons take their accent from here. fontColorBlue has the same numbers
// but its own literal, so changing one leaves the other as it was.
Col VXDefaultStyleSheet::tintColor() const { return VXStyleRGB(0, 97, 180); }
std::optional<std::string> VXDefaultStyleSheet::fontFamily() const { return "HelveticaNeue"; }
std::optional<long> VXDefaultStyleSheet::statusBarStyle() const { return 1; }

// Text colours, and the palette that repeats them.
Col VXDefaultStyleSheet::fontColorGreenLight() const { return VXStyleRGB(146, 204, 45); }
Col VXDefaultStyleSheet::fontColorGreen() const { return VXStyleRGB(80, 185, 52); }
Col VXDefaultStyleSheet::fontColorBlueLight() const { return VXStyleRGB(50, 161, 219); }
Col VXDefaultStyleSheet::fontColorBlue() const { return VXStyleRGB(0, 97, 180); }
// Almost a neutral dark grey: the channels differ by two at most, so expect no visible blue.
Col VXDefaultStyleSheet::fontColorBlueDark() const { return VXStyleRGB(63, 64, 65); }
Col VXDefaultStyleSheet::fontColorOrange() const { return VXStyleRGB(254, 194, 44); }
Col VXDefaultStyleSheet::fontColorRed() const { return VXStyleRGB(209, 41, 61); }
Col VXDefaultStyleSheet::fontColorGreyLight() const { return VXStyleRGB(195, 198, 202); }
// Darker than the phone's grey: secondary text reads at 4.5:1 on the main background too.
Col VXDefaultStyleSheet::fontColorGrey() const { return VXStyleRGB(98, 101, 104); }
Col VXDefaultStyleSheet::fontColorGreyDark() const { return VXStyleRGB(66, 69, 72); }
Col VXDefaultStyleSheet::fontColorBlack() const { return VXStyleRGB(0, 0, 0); }
Col VXDefaultStyleSheet::fontColorWhite() const { return VXStyleRGB(255, 255, 255); }
// The palette calls the text colours instead of repeating their numbers, so an edit to a text
// colour also changes the matching palette entry and whatever is built on it.
Col VXDefaultStyleSheet::colorGreenLight() const { return fontColorGreenLight(); }
Col VXDefaultStyleSheet::colorGreen() const { return fontColorGreen(); }
Col VXDefaultStyleSheet::colorBlueLight() const { return fontColorBlueLight(); }
Col VXDefaultStyleSheet::colorBlue() const { return fontColorBlue(); }
Col VXDefaultStyleSheet::colorBlueDark() const { return fontColorBlueDark(); }
Col VXDefaultStyleSheet::colorOrange() const { return fontColorOrange(); }
Col VXDefaultStyleSheet::colorRed() const { return fontColorRed(); }
Col VXDefaultStyleSheet::colorGreyLight() const { return fontColorGreyLight(); }
Col VXDefaultStyleSheet::colorGrey() const { return fontColorGrey(); }
Col VXDefaultStyleSheet::colorGreyDark() const { return fontColorGreyDark(); }
Col VXDefaultStyleSheet::colorBlack() const { return fontColorBlack(); }
Col VXDefaultStyleSheet::colorWhite() const { return fontColorWhite(); }
Col VXDefaultStyleSheet::socialNetworkFacebookColor() const { return VXStyleRGB(59, 89, 152); }
Col VXDefaultStyleSheet::socialNetworkTwitterColor() const { return VXStyleRGB(85, 172, 238); }
Col VXDefaultStyleSheet::socialNetworkGooglePlusColor() const { return VXStyleRGB(221, 75, 57); }

// Text styles.
Fnt VXDefaultStyleSheet::fontH1() const { return font(2, 2, fontColorGrey()); }
// Step 4 is 15 points, larger than the 13 of fontH1, which uses step 2. Table cell labels, card
// headers and input fields follow this style.
Fnt VXDefaultStyleSheet::fontH2() const { return font(4, 2, fontColorGreyDark()); }
Fnt VXDefaultStyleSheet::fontSubline() const { return font(1, 2, fontColorGrey()); }
Fnt VXDefaultStyleSheet::fontBodyText() const { return font(2, 2, fontColorGreyDark()); }
Fnt VXDefaultStyleSheet::fontValueSubline() const { return fontSubline(); }

// Bars, controls and screens.
Sz VXDefaultStyleSheet::navBarIconSize() const { return Size{21, 21}; }
Num VXDefaultStyleSheet::navBarItemPadding() const { return 20; }
// 17 points lies between the table's 16 and 18, so it needs customFont.
Fnt VXDefaultStyleSheet::navBarFont() const { return customFont(17, 2, VXStyleRGB(241, 243, 245)); }
Col VXDefaultStyleSheet::navBarBackgroundColor() const { return colorWhite(); }
Col VXDefaultStyleSheet::navBarButtonColor() const { return tintColor(); }
Sz VXDefaultStyleSheet::toolbarIconSize() const { return Size{21, 21}; }
Num VXDefaultStyleSheet::toolbarItemPadding() const { return 20; }
Fnt VXDefaultStyleSheet::toolbarFont() const { return customFont(17, 2, VXStyleRGB(241, 243, 245)); }
Col VXDefaultStyleSheet::toolbarBackgroundColor() const { return colorWhite(); }
Col VXDefaultStyleSheet::toolbarButtonColor() const { return tintColor(); }
Col VXDefaultStyleSheet::segmentedControlHighlightColor() const { return tintColor(); }
Col VXDefaultStyleSheet::segmentedControlFontColorSelected() const { return Color::whiteColor(); }
Col VXDefaultStyleSheet::segmentedControlFontColorUnselected() const { return tintColor(); }
// Each call makes a separate button, so keep the returned pointer if the same button is needed
// again.
std::optional<std::shared_ptr<Button>> VXDefaultStyleSheet::bigButton() const {
  return readyMadeButton(VXFontSizeXXLarge);
}
std::optional<std::shared_ptr<Button>> VXDefaultStyleSheet::smallButton() const {
  return readyMadeButton(VXFontSizeSmall);
}
Col VXDefaultStyleSheet::slidingTabBgColor() const { return colorWhite(); }
Col VXDefaultStyleSheet::slidingTabHairlineColor() const { return VXStyleWithAlpha(colorBlack(), 0.1); }
// Inactive tabs stay readable titles: black at 0.55 reads at 4.5:1 on the tab bar.
Col VXDefaultStyleSheet::slidingTabInactiveElementColor() const {
  // Over the white of slidingTabBgColor this blends to about 115 per channel. A darker bar or a
  // lower alpha reduces the contrast, so check both together.
  return VXStyleWithAlpha(colorBlack(), 0.55);
}
Col VXDefaultStyleSheet::slidingTabActiveElementColor() const { return tintColor(); }
Fnt VXDefaultStyleSheet::pullToRefreshHeadlineFont() const { return font(4, 3, tintColor()); }
Fnt VXDefaultStyleSheet::pullToRefreshSublineFont() const { return font(2, 2, fontColorGrey()); }
// Takes size and face from the same style as inputFieldFont, so placeholder and typed text match
// in all but colour.
Fnt VXDefaultStyleSheet::inputFieldPlaceholderFont() const {
  return VXStyleRecolor(fontH2(), fontColorGrey());
}
Fnt VXDefaultStyleSheet::inputFieldFont() const { return fontH2(); }
Num VXDefaultStyleSheet::pickerSelectionHeight() const { return 35; }
Num VXDefaultStyleSheet::pickerRowHeight() const { return 30; }
Num VXDefaultStyleSheet::pickerImageRowHeight() const { return 44; }
Fnt VXDefaultStyleSheet::pickerValueFont() const { return customFont(24, 2, colorGreyDark()); }
// The 16 is in points, not a step; passing it to font() would fall to the default of 14.
Fnt VXDefaultStyleSheet::pickerLabelFont() const { return customFont(16, 2, colorGreyDark()); }
// Background and separator follow the table colours, so restyling tables restyles alerts too.
Col VXDefaultStyleSheet::alertViewBgColor() const { return tableBgColor(); }
Col VXDefaultStyleSheet::alertViewSeperatorColor() const { return tableCellSeparatorColor(); }
Num VXDefaultStyleSheet::alertViewCornerRadius() const { return 4; }
Num VXDefaultStyleSheet::alertViewWidth() const { return 270; }
Fnt VXDefaultStyleSheet::alertViewTextFont() const { return font(4, 2, colorGreyDark()); }
Fnt VXDefaultStyleSheet::alertViewButtonFont() const { return font(5, 2, tintColor()); }
Fnt VXDefaultStyleSheet::alertViewButtonSublineFont() const { return fontSubline(); }
// Weight 0 selects the "-Light" face, here at 25 points.
Fnt VXDefaultStyleSheet::alertViewImageHeadlineFont() const { return customFont(25, 0, tintColor()); }
Fnt VXDefaultStyleSheet::alertViewImageSublineFont() const { return font(5, 0, colorGreyDark()); }
Col VXDefaultStyleSheet::switchTintColor() const { return colorGreenLight(); }
Col VXDefaultStyleSheet::drawerBgColor() const { return Color::clearColor(); }
// Nearly transparent black darkens whatever lies behind it, which suits the clear drawerBgColor.
Col VXDefaultStyleSheet::drawerSelectionColor() const { return VXStyleRGB(0, 0, 0, 0.05); }
Col VXDefaultStyleSheet::drawerSectionHeaderSeparatorColor() const {
  return VXStyleRGB(0, 0, 0, 0.08);
}
Fnt VXDefaultStyleSheet::drawerSectionHeaderFont() const { return font(4, 2, colorGreyDark()); }
Col VXDefaultStyleSheet::drawerCellSeparatorColor() const { return VXStyleRGB(0, 0, 0, 0.08); }
Fnt VXDefaultStyleSheet::drawerCellFont() const { return font(4, 0, colorGreyDark()); }
// Selection does not alter the text, so a selected row has to be told apart by something other
// than its font.
Fnt VXDefaultStyleSheet::drawerCellSelectedFont() const { return drawerCellFont(); }
Num VXDefaultStyleSheet::drawerCellHeight() const { return 50; }
// With the 15-point icon centred, the circle leaves 6 points on each side: (27 - 15) / 2.
Sz VXDefaultStyleSheet::drawerImageCircleSize() const { return Size{27, 27}; }
Sz VXDefaultStyleSheet::drawerImageIconSize() const { return Size{15, 15}; }
// A present zero, which is not the same as an empty optional.
std::optional<long> VXDefaultStyleSheet::drawerBarStyle() const { return 0; }
Col VXDefaultStyleSheet::tableBgColor() const { return VXStyleRGB(249, 250, 251); }
Col VXDefaultStyleSheet::tableSelectionColor() const { return bgColorGrey(); }
Col VXDefaultStyleSheet::tableBorderColor() const { return VXStyleRGB(204, 207, 208); }
Fnt VXDefaultStyleSheet::tableHeaderFont() const { return fontH1(); }
Col VXDefaultStyleSheet::tableHeaderSeparatorColor() const { return Color::clearColor(); }
Fnt VXDefaultStyleSheet::tableCellLabelFont() const { return fontH2(); }
Fnt VXDefaultStyleSheet::tableCellSublineFont() const { return fontSubline(); }
Num VXDefaultStyleSheet::tableCellHeight() const { return 45; }
Col VXDefaultStyleSheet::tableCellSeparatorColor() const { return VXStyleRGB(217, 218, 219); }
Fnt VXDefaultStyleSheet::tableValueFont() const { return font(3, 2, fontColorGrey()); }
Num VXDefaultStyleSheet::tableDisclosureIconSize() const { return 13; }
Col VXDefaultStyleSheet::tableDisclosureIconColor() const { return colorGreyLight(); }
Col VXDefaultStyleSheet::tableCircleBgColor() const { return tintColor(); }
Num VXDefaultStyleSheet::tableCircleWidth() const { return 29; }
// Leaves the same 6-point margin as the drawer's circle when centred: (29 - 17) / 2.
Sz VXDefaultStyleSheet::tableCircleIconSize() const { return Size{17, 17}; }
Col VXDefaultStyleSheet::tableCircleIconColor() const { return colorWhite(); }
Sz VXDefaultStyleSheet::tableIconSize() const { return Size{16, 16}; }
Col VXDefaultStyleSheet::tableIconColor() const { return tintColor(); }
// The card's background, border and separator repeat the table's numbers as their own literals, so
// a change to the table colours does not reach the cards.
Col VXDefaultStyleSheet::cardBgColor() const { return VXStyleRGB(249, 250, 251); }
Col VXDefaultStyleSheet::cardBorderColor() const { return VXStyleRGB(204, 207, 208); }
Fnt VXDefaultStyleSheet::cardHeaderFont() const { return fontH2(); }
Col VXDefaultStyleSheet::cardHeaderSeparatorColor() const { return VXStyleRGB(217, 218, 219); }
Fnt VXDefaultStyleSheet::cardContentFont() const { return font(2, 2, fontColorGreyDark()); }
Num VXDefaultStyleSheet::cardDisclosureIconSize() const { return 13; }
Col VXDefaultStyleSheet::cardDisclosureIconColor() const { return colorGreyLight(); }
