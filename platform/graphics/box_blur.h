#pragma once

#include <cstdint>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"

namespace platform::graphics {

// Box convolution of ARGB8888 pixels like the phone's image-processing library with
// edge extension: every channel of every pixel becomes the rounded mean of the
// kernelWidth x kernelHeight box around it, pixels beyond the edge repeating the
// edge pixel. Kernel sides must be odd; false (and dst untouched) otherwise or when
// the sizes of src and dst differ.
bool boxConvolveARGB8888(const Bitmap& src, Bitmap& dst, int kernelWidth, int kernelHeight);

// `passes` box convolutions with a k x k kernel (k made odd by adding one), then,
// when the tint has alpha above 0, the tint laid over in the lighten blend mode.
Bitmap boxBlur(const Bitmap& src, int kernelSize, unsigned passes, const Color* tint = nullptr);

}  // namespace platform::graphics
