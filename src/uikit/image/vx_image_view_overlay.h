#pragma once

#include <memory>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/controls/image_view.h"

// Shows the tinted catalogue icon; a name ending in "_avg", "_max", "_min",
// "_asc" or "_desc" shows the "<base>_overlay" icon with the marker
// "ic_overlay<suffix>" centred over it, sized relative to the base icon. The
// marker keeps its own colours when overlayImageColored, else takes the colour.
// Any earlier subviews go.
void setImageNamed(platform::ui::ImageView& view,
                   const std::string& name,
                   const platform::graphics::Color& color,
                   bool overlayImageColored = true);
// The view and its subviews in one picture at the screen's scale.
std::shared_ptr<platform::graphics::Image> imageOfView(platform::ui::ImageView& view);
