/*
 * Shared helpers for pixel tests: opaque colour constants, a printer and a tolerant comparison for
 * pixels, and a builder that lays out a small bitmap from a list in reading order. Pixels are
 * 32-bit values with alpha in the top byte, then red, green and blue.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "platform/graphics/bitmap.h"

namespace platform::graphics::test {

inline constexpr std::uint32_t kRed = 0xffff0000, kBlue = 0xff0000ff, kGreen = 0xff00ff00;

inline std::string hex(std::uint32_t p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", p);
  return buf;
}

// Each channel within `tolerance` of the expected pixel.
inline ::testing::AssertionResult pixelNear(std::uint32_t actual,
                                            std::uint32_t expected,
                                            int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    int a = (actual >> shift) & 0xff, e = (expected >> shift) & 0xff;
    if (std::abs(a - e) > tolerance)
      return ::testing::AssertionFailure() << hex(actual) << " vs " << hex(expected);
  }
  return ::testing::AssertionSuccess();
}

// A bitmap from rows of pixels.
inline Bitmap bitmapOf(int w, int h, std::initializer_list<std::uint32_t> pixels) {
  Bitmap b(w, h);
  int i = 0;
  for (std::uint32_t p : pixels) {
    // With w = 3, item 4 lands at column 1, row 1; pixels left out stay clear.
    b.setPixel(i % w, i / w, p);
    ++i;
  }
  return b;
}

}  // namespace platform::graphics::test
