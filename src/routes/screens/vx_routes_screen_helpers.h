#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

class VXStyleSheet;

// What the route screens share: texts by key, the style sheet, tinted catalogue pictures.
std::string vxRoutesLocalized(const std::string& key, const std::string& comment);
inline std::string vxRoutesLocalized(const std::string& key) {
  return vxRoutesLocalized(key, key);
}

// The unit setting (metric when there are no settings).
bool vxRoutesIsMetric();

// The global sheet (a plain one when none is installed); never null.
std::shared_ptr<VXStyleSheet> vxRoutesSheet();

// The colour, or the fallback when the sheet had none.
inline platform::graphics::Color vxRoutesColorOr(
    const std::optional<platform::graphics::Color>& c,
    const platform::graphics::Color& fallback = platform::graphics::Color::blackColor()) {
  return c.value_or(fallback);
}

// The catalogue picture tinted with the colour, the plain picture when tinting fails,
// nullptr when the catalogue has none.
std::shared_ptr<platform::graphics::Image> vxRoutesImage(const std::string& name,
                                                         const platform::graphics::Color& tint);
