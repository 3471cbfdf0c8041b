#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

namespace platform::graphics {

// The Gaussian of the Filter Effects spec approximated by three box blurs: for a
// standard deviation s (pixels) the box size is d = floor(s * 3 * sqrt(2 * pi) / 4
// + 0.5); an odd d gives three centred boxes of d, an even d two boxes of d (one
// leaning left, one right) and a centred one of d + 1. Edges repeat the edge pixel.
// Works on premultiplied pixels, in place.
void gaussianBlurThreeBoxes(Bitmap& bitmap, double deviation);
int threeBoxSize(double deviation);

// The "saturate" colour matrix of the Filter Effects spec (1 leaves the colours,
// 0 makes them grey, above 1 makes them stronger), on premultiplied pixels.
void saturate(Bitmap& bitmap, double factor);

// The look of the published image effects: the image blurred with a radius in
// points (times the image's scale, as the deviation), saturation changed by the
// factor, laid over the original through the mask when one is given, then the
// tint filled over the whole. nullptr for an empty image or a mask without pixels.
std::shared_ptr<Image> applyBlur(const Image& image,
                                 double radius,
                                 const std::optional<Color>& tint,
                                 double saturationDeltaFactor,
                                 const Image* mask = nullptr);

}  // namespace platform::graphics
