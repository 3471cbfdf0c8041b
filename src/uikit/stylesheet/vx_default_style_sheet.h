#pragma once

#include <string>

#include "src/uikit/stylesheet/vx_style_sheet.h"

// The concrete base of every real sheet: answers the common group and its styling
// operations. Values defined through other values read them from the sheet at
// the moment of the request, so a subclass that changes one changes all derived
// from it. Every read makes a new object.
class VXDefaultStyleSheet : public VXStyleSheet {
 public:
  std::string className() const override { return "VXDefaultStyleSheet"; }
  VX_STYLE_SHEET_COMMON_VALUES(VX_STYLE_VALUE_OVERRIDE)

  // Points of a size step (14 for any step outside 0...6).
  virtual double sizeForFontSize(long size) const;
  // Face suffix of a weight (none outside 0...6).
  virtual std::string nameForFontWeight(long weight) const;
  std::string nameForFontFamily(const std::string& family, long weight) const;
  // The face of the sheet's family at the step's size; nullopt when no face serves it.
  std::optional<platform::graphics::Font> fontWithSize(long size, long weight) const;

  std::optional<VXStyleSheetFont> fontH1WithColor(const platform::graphics::Color& c) const override;
  std::optional<VXStyleSheetFont> fontH2WithColor(const platform::graphics::Color& c) const override;
  std::optional<VXStyleSheetFont> fontSublineWithColor(
      const platform::graphics::Color& c) const override;
  std::optional<VXStyleSheetFont> fontBodyTextWithColor(
      const platform::graphics::Color& c) const override;
  std::optional<VXStyleSheetFont> fontWithSize(long size,
                                               long weight,
                                               const platform::graphics::Color& c) const override;
  std::optional<VXStyleSheetFont> fontWithCustomSize(
      double points,
      long weight,
      const platform::graphics::Color& c) const override;
  void styleSmallButton(platform::ui::Button& button, bool filled) const override;
  void styleBigButton(platform::ui::Button& button, bool filled) const override;

 protected:
  // A pair of the step's face and a colour; nullopt when either is missing.
  std::optional<VXStyleSheetFont> font(long size,
                                       long weight,
                                       const std::optional<platform::graphics::Color>& c) const;
  std::optional<VXStyleSheetFont> customFont(
      double points,
      long weight,
      const std::optional<platform::graphics::Color>& c) const;

 private:
  void styleButton(platform::ui::Button& button, long size, bool filled) const;
  std::shared_ptr<platform::ui::Button> readyMadeButton(long size) const;
};

// Colour helpers of the sheets: components on the 0...255 scale.
platform::graphics::Color VXStyleRGB(double r, double g, double b, double a = 1.0);
// The colour at another alpha; nothing stays nothing.
std::optional<platform::graphics::Color> VXStyleWithAlpha(
    const std::optional<platform::graphics::Color>& c,
    double alpha);
// The font of a pair with another colour; nothing when either is missing.
std::optional<VXStyleSheetFont> VXStyleRecolor(const std::optional<VXStyleSheetFont>& font,
                                               const std::optional<platform::graphics::Color>& c);
