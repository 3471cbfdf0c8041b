/*
 * Builds star pictures in stages: load the star, tint it, then resize it. A star that fails to
 * load passes through the later stages as nullptr, so callers need to test just the final result.
 * The yellow and grey variants take their tint from the style sheet and fall back to fixed
 * colours. Nothing is kept between calls, so each call repeats the work.
 */
#include "src/routes/screens/vx_routes_util.h"

#include <optional>

#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

namespace {

platform::graphics::Color starSheetColor(bool yellow) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  std::optional<platform::graphics::Color> c;
  // A missing sheet and a sheet without this colour both leave c empty, which leads to the fixed
  // colour below: yellow without a sheet tints with 0xff9800.
  if (sheet)
    c = yellow ? sheet->colorOrange() : sheet->colorGreyLight();
  return c.value_or(yellow ? platform::graphics::Color::fromRgbHex(0xff9800)
                           : platform::graphics::Color::fromRgbHex(0xcccccc));
}

VXRoutesUtil::ImagePtr resizedOrNull(const VXRoutesUtil::ImagePtr& image,
                                     platform::graphics::Size size) {
  return image ? resizedImageWithSize(*image, size) : nullptr;
}

}  // namespace

VXRoutesUtil::ImagePtr VXRoutesUtil::starImage() {
  return platform::graphics::Image::imageNamed("ic_rating_star");
}

VXRoutesUtil::ImagePtr VXRoutesUtil::starImageWithColor(const platform::graphics::Color& color) {
  auto star = starImage();
  return star ? colorWith(*star, color) : nullptr;
}

VXRoutesUtil::ImagePtr VXRoutesUtil::starImageWithColor(const platform::graphics::Color& color,
                                                        platform::graphics::Size size) {
  return resizedOrNull(starImageWithColor(color), size);
}

VXRoutesUtil::ImagePtr VXRoutesUtil::yellowStarImage() {
  return starImageWithColor(starSheetColor(true));
}

VXRoutesUtil::ImagePtr VXRoutesUtil::greyStarImage() {
  return starImageWithColor(starSheetColor(false));
}

VXRoutesUtil::ImagePtr VXRoutesUtil::yellowStarImageWithSize(platform::graphics::Size size) {
  return resizedOrNull(yellowStarImage(), size);
}

VXRoutesUtil::ImagePtr VXRoutesUtil::greyStarImageWithSize(platform::graphics::Size size) {
  return resizedOrNull(greyStarImage(), size);
}
