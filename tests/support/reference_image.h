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
  return croppedPicture(screen, 0, statusBarPixels, screen.width(),
                        screen.height() - statusBarPixels);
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
