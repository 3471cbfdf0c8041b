/*
 * Turns one macro list of type and name pairs into a group of virtual getters and a table for
 * probing them. VX_STYLE_SHEET_COMMON_VALUES is expanded twice inside the class: once to declare
 * getters whose default body notes the name and answers nullopt, and once to fill the table that
 * commonValueNames() hands out. Reading a table entry goes through the virtual call, so on a
 * concrete sheet it reaches the override. The styling operations are written by hand next to the
 * list and have no entry in the table.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/controls/button.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// The values every screen and control reads, in declaration order.
#define VX_STYLE_SHEET_COMMON_VALUES(X)                         \
  X(platform::graphics::Color, bgColorMain)                     \
  X(platform::graphics::Color, bgColorAlternate)                \
  X(platform::graphics::Color, bgColorGrey)                     \
  X(double, minimumPadding)                                     \
  X(double, minimumTopMargin)                                   \
  X(platform::graphics::Color, tintColor)                       \
  X(std::string, fontFamily)                                    \
  X(long, statusBarStyle)                                       \
  X(platform::graphics::Color, fontColorGreenLight)             \
  X(platform::graphics::Color, fontColorGreen)                  \
  X(platform::graphics::Color, fontColorBlueLight)              \
  X(platform::graphics::Color, fontColorBlue)                   \
  X(platform::graphics::Color, fontColorBlueDark)               \
  X(platform::graphics::Color, fontColorOrange)                 \
  X(platform::graphics::Color, fontColorRed)                    \
  X(platform::graphics::Color, fontColorGreyLight)              \
  X(platform::graphics::Color, fontColorGrey)                   \
  X(platform::graphics::Color, fontColorGreyDark)               \
  X(platform::graphics::Color, fontColorBlack)                  \
  X(platform::graphics::Color, fontColorWhite)                  \
  X(platform::graphics::Color, colorGreenLight)                 \
  X(platform::graphics::Color, colorGreen)                      \
  X(platform::graphics::Color, colorBlueLight)                  \
  X(platform::graphics::Color, colorBlue)                       \
  X(platform::graphics::Color, colorBlueDark)                   \
  X(platform::graphics::Color, colorOrange)                     \
  X(platform::graphics::Color, colorRed)                        \
  X(platform::graphics::Color, colorGreyLight)                  \
  X(platform::graphics::Color, colorGrey)                       \
  X(platform::graphics::Color, colorGreyDark)                   \
  X(platform::graphics::Color, colorBlack)                      \
  X(platform::graphics::Color, colorWhite)                      \
  X(platform::graphics::Color, socialNetworkFacebookColor)      \
  X(platform::graphics::Color, socialNetworkTwitterColor)       \
  X(platform::graphics::Color, socialNetworkGooglePlusColor)    \
  X(VXStyleSheetFont, fontH1)                                   \
  X(VXStyleSheetFont, fontH2)                                   \
  X(VXStyleSheetFont, fontSubline)                              \
  X(VXStyleSheetFont, fontBodyText)                             \
  X(VXStyleSheetFont, fontValueSubline)                         \
  X(platform::graphics::Size, navBarIconSize)                   \
  X(double, navBarItemPadding)                                  \
  X(VXStyleSheetFont, navBarFont)                               \
  X(platform::graphics::Color, navBarBackgroundColor)           \
  X(platform::graphics::Color, navBarButtonColor)               \
  X(platform::graphics::Size, toolbarIconSize)                  \
  X(double, toolbarItemPadding)                                 \
  X(VXStyleSheetFont, toolbarFont)                              \
  X(platform::graphics::Color, toolbarBackgroundColor)          \
  X(platform::graphics::Color, toolbarButtonColor)              \
  X(platform::graphics::Color, segmentedControlHighlightColor)  \
  X(platform::graphics::Color, segmentedControlFontColorSelected) \
  X(platform::graphics::Color, segmentedControlFontColorUnselected) \
  X(std::shared_ptr<platform::ui::Button>, bigButton)           \
  X(std::shared_ptr<platform::ui::Button>, smallButton)         \
  X(platform::graphics::Color, slidingTabBgColor)               \
  X(platform::graphics::Color, slidingTabHairlineColor)         \
  X(platform::graphics::Color, slidingTabInactiveElementColor)  \
  X(platform::graphics::Color, slidingTabActiveElementColor)    \
  X(VXStyleSheetFont, pullToRefreshHeadlineFont)                \
  X(VXStyleSheetFont, pullToRefreshSublineFont)                 \
  X(VXStyleSheetFont, inputFieldPlaceholderFont)                \
  X(VXStyleSheetFont, inputFieldFont)                           \
  X(double, pickerSelectionHeight)                              \
  X(double, pickerRowHeight)                                    \
  X(double, pickerImageRowHeight)                               \
  X(VXStyleSheetFont, pickerValueFont)                          \
  X(VXStyleSheetFont, pickerLabelFont)                          \
  X(platform::graphics::Color, alertViewBgColor)                \
  X(platform::graphics::Color, alertViewSeperatorColor)         \
  X(double, alertViewCornerRadius)                              \
  X(double, alertViewWidth)                                     \
  X(VXStyleSheetFont, alertViewTextFont)                        \
  X(VXStyleSheetFont, alertViewButtonFont)                      \
  X(VXStyleSheetFont, alertViewButtonSublineFont)               \
  X(VXStyleSheetFont, alertViewImageHeadlineFont)               \
  X(VXStyleSheetFont, alertViewImageSublineFont)                \
  X(platform::graphics::Color, switchTintColor)                 \
  X(platform::graphics::Color, drawerBgColor)                   \
  X(platform::graphics::Color, drawerSelectionColor)            \
  X(platform::graphics::Color, drawerSectionHeaderSeparatorColor) \
  X(VXStyleSheetFont, drawerSectionHeaderFont)                  \
  X(platform::graphics::Color, drawerCellSeparatorColor)        \
  X(VXStyleSheetFont, drawerCellFont)                           \
  X(VXStyleSheetFont, drawerCellSelectedFont)                   \
  X(double, drawerCellHeight)                                   \
  X(platform::graphics::Size, drawerImageCircleSize)            \
  X(platform::graphics::Size, drawerImageIconSize)              \
  X(long, drawerBarStyle)                                       \
  X(platform::graphics::Color, tableBgColor)                    \
  X(platform::graphics::Color, tableSelectionColor)             \
  X(platform::graphics::Color, tableBorderColor)                \
  X(VXStyleSheetFont, tableHeaderFont)                          \
  X(platform::graphics::Color, tableHeaderSeparatorColor)       \
  X(VXStyleSheetFont, tableCellLabelFont)                       \
  X(VXStyleSheetFont, tableCellSublineFont)                     \
  X(double, tableCellHeight)                                    \
  X(platform::graphics::Color, tableCellSeparatorColor)         \
  X(VXStyleSheetFont, tableValueFont)                           \
  X(double, tableDisclosureIconSize)                            \
  X(platform::graphics::Color, tableDisclosureIconColor)        \
  X(platform::graphics::Color, tableCircleBgColor)              \
  X(double, tableCircleWidth)                                   \
  X(platform::graphics::Size, tableCircleIconSize)              \
  X(platform::graphics::Color, tableCircleIconColor)            \
  X(platform::graphics::Size, tableIconSize)                    \
  X(platform::graphics::Color, tableIconColor)                  \
  X(platform::graphics::Color, cardBgColor)                     \
  X(platform::graphics::Color, cardBorderColor)                 \
  X(VXStyleSheetFont, cardHeaderFont)                           \
  X(platform::graphics::Color, cardHeaderSeparatorColor)        \
  X(VXStyleSheetFont, cardContentFont)                          \
  X(double, cardDisclosureIconSize)                             \
  X(platform::graphics::Color, cardDisclosureIconColor)

// Font size steps and weights of the common font operations.
enum VXStyleSheetFontSize : long {
  // The steps run without gaps from 0 to 6, with VXFontSizeMedium in the middle at 3. They are
  // step numbers and not points: fontWithSize() takes them as a plain long, while a size in points
  // goes to fontWithCustomSize().
  VXFontSizeXXSmall = 0,
  VXFontSizeXSmall = 1,
  VXFontSizeSmall = 2,
  VXFontSizeMedium = 3,
  VXFontSizeLarge = 4,
  VXFontSizeXLarge = 5,
  VXFontSizeXXLarge = 6,
};
// The numbers tell the weights apart but give no order of heaviness: Light is 0 and Thin is 1, and
// the condensed kinds come after Medium. Compare them for equality, not with less or greater.
enum VXStyleSheetFontWeight : long {
  VXFontWeightLight = 0,
  VXFontWeightThin = 1,
  VXFontWeightRegular = 2,
  VXFontWeightMedium = 3,
  VXFontWeightCondensed = 4,
  VXFontWeightMediumCondensed = 5,
  VXFontWeightLightCondensed = 6,
};

// The common group: its values and the eight styling operations, which answer
// nothing and do nothing until a concrete sheet implements them.
class VXStyleSheetCommon {
 public:
  // Virtual, so a sheet can be destroyed through a pointer to this group alone.
  virtual ~VXStyleSheetCommon() = default;
  // Each entry becomes one getter here: X(double, minimumPadding) turns into a virtual
  // minimumPadding() const that answers std::optional<double> and by default returns
  // VXMissingStyleValue<double>("minimumPadding"). A type in the list must not contain a comma
  // outside parentheses, because the preprocessor would take it for a third argument. For
  // bigButton and smallButton the optional wraps a shared pointer, so an answered value can still
  // hold null and needs a second test.
  VX_STYLE_SHEET_COMMON_VALUES(VX_STYLE_VALUE_DECLARE)

  virtual std::optional<VXStyleSheetFont> fontH1WithColor(const platform::graphics::Color&) const {
    // Unlike the getters of the list, this default does not call VXStyleSheetNoteMissingValue(),
    // so an operation the sheet leaves out gives nullopt without a log line.
    return std::nullopt;
  }
  virtual std::optional<VXStyleSheetFont> fontH2WithColor(const platform::graphics::Color&) const {
    return std::nullopt;
  }
  virtual std::optional<VXStyleSheetFont> fontSublineWithColor(
      const platform::graphics::Color&) const {
    return std::nullopt;
  }
  virtual std::optional<VXStyleSheetFont> fontBodyTextWithColor(
      const platform::graphics::Color&) const {
    return std::nullopt;
  }
  // Both numbers arrive as plain long, so the compiler accepts values outside the two enums and
  // also swapped arguments: (2, 3) is Small with Medium weight, (3, 2) is Medium size with Regular
  // weight. An override has to decide what it answers for a number it does not know.
  virtual std::optional<VXStyleSheetFont> fontWithSize(long size,
                                                       long weight,
                                                       const platform::graphics::Color&) const {
    return std::nullopt;
  }
  // Here the size is a double in points, while weight still takes a VXStyleSheetFontWeight number.
  // Passing VXFontSizeLarge compiles, but it arrives as 4.0 points and not as the large step.
  virtual std::optional<VXStyleSheetFont> fontWithCustomSize(
      double points,
      long weight,
      const platform::graphics::Color&) const {
    return std::nullopt;
  }
  // Changes the button passed in and returns nothing, so a caller cannot tell from the call
  // whether the sheet did any styling. The const covers the sheet, not the button.
  virtual void styleSmallButton(platform::ui::Button&, bool filled) const {}
  // Works on a button the caller already has, whereas bigButton() in the list answers one from the
  // sheet.
  virtual void styleBigButton(platform::ui::Button&, bool filled) const {}

  // The entries read a VXStyleSheetCommon, so this table cannot share a vector with those of the
  // other groups, which have their own entry types. Reading an entry drops the answer; what
  // reveals a missing value is the note made by the default body, which an override replaces.
  static const std::vector<VXStyleValueName<VXStyleSheetCommon>>& commonValueNames() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid. The table keeps the order of the list, and a value added to the macro enters the
    // class and the table together. An entry made by VX_STYLE_VALUE_NAME ends in a comma, which a
    // braced list allows after its last element.
    static const std::vector<VXStyleValueName<VXStyleSheetCommon>> names = {
        VX_STYLE_SHEET_COMMON_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
