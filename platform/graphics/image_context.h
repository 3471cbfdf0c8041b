#pragma once

#include <memory>

#include "platform/graphics/context.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {

class Image;

// Scale of the main screen (pixels per point); 2 unless the UI sets another.
double mainScreenScale();
void setMainScreenScale(double scale);

// The per-thread stack of current contexts. Image contexts are bitmap contexts with
// the origin at the top left; a scale of 0 means the main screen's scale.
void beginImageContext(Size size);  // not opaque, scale 1
void beginImageContextWithOptions(Size size, bool opaque, double scale);
// nullptr when the top of the stack is no image context.
std::shared_ptr<Image> imageFromCurrentImageContext();
void endImageContext();  // pops the top image context; nothing when there is none

// The context drawing goes to on this thread (nullptr when none).
std::shared_ptr<Context> currentContext();
void pushContext(std::shared_ptr<Context> ctx);
void popContext();

}  // namespace platform::graphics
