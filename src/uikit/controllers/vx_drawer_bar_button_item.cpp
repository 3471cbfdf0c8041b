/*
 * Builds a bar button item from the drawer icon, sized by the style sheet, and ties the caller's
 * callback to its tap.
 */
#include "src/uikit/controllers/vx_drawer_bar_button_item.h"

#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_accessibility.h"

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Size;

std::shared_ptr<platform::ui::BarButtonItem> VXMakeDrawerBarButtonItem(
    bool tinted,
    std::function<void()> tapped) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto item = std::make_shared<platform::ui::BarButtonItem>();
  std::shared_ptr<Image> image =
      tinted ? imageNamed("ic_drawer", sheet->colorWhite().value_or(Color::whiteColor()))
             : Image::imageNamed("ic_drawer");
  // When the icon can't be found the item simply has no image; its label and action are still set
  // below.
  if (image)
    item->image = resizedImageWithSize(*image, sheet->navBarIconSize().value_or(Size{21, 21}));
  item->style = platform::ui::BarButtonItemStyle::Plain;
  item->accessibilityLabel = VXAccessibilityText("Menu");
  item->action = [tapped = std::move(tapped)](platform::ui::BarButtonItem&) {
    // An empty callback is allowed and makes the tap do nothing.
    if (tapped)
      tapped();
  };
  return item;
}
