/*
 * Draws a background once, at the view's size at the time of the call, so a later resize needs
 * another call.
 */
#include "src/uikit/views/vx_backgrounds.h"

#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"

namespace g = platform::graphics;

void addBoxBackground(platform::ui::View& view) {
  auto box = g::Image::imageNamed("box_stretch");
  if (!box)
    return;
  auto stretched = box->resizableImageWithCapInsets(g::EdgeInsets{3, 3, 3, 3},
                                                    g::ResizingMode::Stretch);
  g::beginImageContextWithOptions(view.frame().size, false, 1);
  stretched->drawInRect(view.bounds());
  auto picture = g::imageFromCurrentImageContext();
  // Closed before the picture is tested, so the context ends on both paths.
  g::endImageContext();
  if (picture)
    view.setBackgroundColor(g::Color::patternImage(picture));
}

void addPictureBackground(platform::ui::View&) {}
