#pragma once

#include <cstdint>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"

namespace platform::graphics {

// The rounded mean (sum + count / 2) / count of `count` channel values, without a
// division: for sums below 2^24 (every sum of fewer than 2^16 values of 255, as
// 255 * count + count / 2 < 256 * count), x * ceil(2^40 / count) >> 40 is exactly
// x / count.
class RoundedMean {
 public:
  explicit RoundedMean(std::uint32_t count)
      : half_(count / 2), factor_(((std::uint64_t{1} << 40) + count - 1) / count) {}
  static bool exactFor(std::uint32_t count) { return count > 0 && count < (1u << 16); }
  std::uint32_t operator()(std::uint32_t sum) const {
    return static_cast<std::uint32_t>((std::uint64_t{sum + half_} * factor_) >> 40);
  }

 private:
  std::uint32_t half_;
  std::uint64_t factor_;
};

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
