#pragma once

#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/image.h"

// Each 2 x 2 block of pixels averaged into one (premultiplied channels average as
// they are); an odd last row or column is left out.
platform::graphics::Bitmap halvedPictureBitmap(const platform::graphics::Bitmap& from);
#include <vector>

// The picture halved again and again by averaging, as long as the longer side stays
// at least `longerPixels`: the halves in order, each with the picture's size in
// points and orientation (empty when not even one halving fits).
std::vector<std::shared_ptr<const platform::graphics::Image>> pictureHalvings(
    const platform::graphics::Image& picture,
    double longerPixels);
// The picture halved by averaging as long as its longer side stays at least
// `longerPixels`, with the same size in points and orientation; nullptr when not
// even one halving fits.
std::shared_ptr<platform::graphics::Image> pictureHalvedDownTo(
    const platform::graphics::Image& picture,
    double longerPixels);
