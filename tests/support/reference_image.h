#pragma once

// Screens of the account and sharing kits compared with reference pictures in
// tests/data/<folder>/ (KV_UPDATE_REFERENCES=1 writes them instead). The
// status bar is left out: its clock follows the machine's locale and zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/image_io.h"
#include "platform/ui/render.h"
#include "tests/support/temp_dir.h"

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
  std::string path = (testDataDir() / relativePath).string();
  if (std::getenv("KV_UPDATE_REFERENCES"))
    (void)platform::ui::writePng(actual, path);
  std::ifstream in(path, std::ios::binary);
  platform::Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = platform::graphics::decodePng(data);
  if (!decoded)
    return ::testing::AssertionFailure() << "no reference " << path;
  const auto& ref = decoded->bitmap;
  if (ref.width() != actual.width() || ref.height() != actual.height())
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height();
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x)
      for (int s = 0; s < 32; s += 8) {
        int a = (actual.pixel(x, y) >> s) & 0xff, e = (ref.pixel(x, y) >> s) & 0xff;
        if (std::abs(a - e) > 3) {
          std::string written = ::testing::TempDir() + "/" + std::to_string(std::hash<std::string>{}(path)) + ".png";
          (void)platform::ui::writePng(actual, written);
          return ::testing::AssertionFailure()
                 << "pixel " << x << "," << y << " differs (actual written to " << written << ")";
        }
      }
  return ::testing::AssertionSuccess();
}

}  // namespace kv::test
