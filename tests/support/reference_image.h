#pragma once

// Screens of the account and sharing kits compared with reference pictures in
// tests/data/<folder>/ (KV_UPDATE_REFERENCES=1 writes them instead). The
// status bar is left out: its clock follows the machine's locale and zone.
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/bitmap.h"
#include "tests/support/reference_picture.h"

namespace kv::test {

inline platform::graphics::Bitmap belowStatusBar(const platform::graphics::Bitmap& screen,
                                                 int statusBarPixels = 40) {
  platform::graphics::Bitmap out(screen.width(), screen.height() - statusBarPixels);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x)
      out.setPixel(x, y, screen.pixel(x, y + statusBarPixels));
  return out;
}

// Each channel within 3 levels: glyph edges differ a little between font builds.
inline ::testing::AssertionResult matchesReferenceImage(const platform::graphics::Bitmap& actual,
                                                        const std::string& relativePath) {
  auto slash = relativePath.rfind('/');
  if (slash == std::string::npos)
    return matchesReference(actual, "", relativePath, 3);
  return matchesReference(actual, relativePath.substr(0, slash), relativePath.substr(slash + 1), 3);
}

}  // namespace kv::test
