#pragma once

#include <memory>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

// The star pictures of route ratings (route rows, the map card, the detail page).
// nullptr when the catalogue has no star picture.
class VXRoutesUtil {
 public:
  using ImagePtr = std::shared_ptr<platform::graphics::Image>;
  VXRoutesUtil() = delete;

  static ImagePtr starImage();
  static ImagePtr starImageWithColor(const platform::graphics::Color& color);
  static ImagePtr starImageWithColor(const platform::graphics::Color& color,
                                     platform::graphics::Size size);
  // Tinted with the style sheet's orange, and with its light grey.
  static ImagePtr yellowStarImage();
  static ImagePtr greyStarImage();
  static ImagePtr yellowStarImageWithSize(platform::graphics::Size size);
  static ImagePtr greyStarImageWithSize(platform::graphics::Size size);
};
