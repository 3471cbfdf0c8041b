#pragma once

// Pictures compared with reference PNGs in tests/data/<folder>/, each channel
// within a tolerance. KV_UPDATE_REFERENCES=1 writes the references instead; a
// mismatch writes the actual picture to the test's temp folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/image_io.h"
#include "platform/ui/render.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

inline ::testing::AssertionResult matchesReference(const platform::graphics::Bitmap& actual,
                                                   const std::string& folder,
                                                   const std::string& name,
                                                   int tolerance = 3) {
  std::string path = (testDataDir() / folder / name).string();
  if (std::getenv("KV_UPDATE_REFERENCES")) {
    auto st = platform::ui::writePng(actual, path);
    if (!st)
      return ::testing::AssertionFailure() << st.error().localizedDescription();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return ::testing::AssertionFailure() << "no reference " << path;
  platform::Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = platform::graphics::decodePng(data);
  if (!decoded)
    return ::testing::AssertionFailure() << "unreadable reference " << path;
  const auto& ref = decoded->bitmap;
  if (ref.width() != actual.width() || ref.height() != actual.height())
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                         << " vs " << ref.width() << "x" << ref.height();
  for (int y = 0; y < ref.height(); ++y)
    for (int x = 0; x < ref.width(); ++x)
      for (int s = 0; s < 32; s += 8) {
        int a = (actual.pixel(x, y) >> s) & 0xff, e = (ref.pixel(x, y) >> s) & 0xff;
        if (std::abs(a - e) > tolerance) {
          std::string flat = folder + "_" + name;
          for (char& c : flat)
            if (c == '/')
              c = '_';
          std::string written = ::testing::TempDir() + "/" + flat;
          (void)platform::ui::writePng(actual, written);
          return ::testing::AssertionFailure() << "pixel " << x << "," << y
                                               << " differs (actual written to " << written << ")";
        }
      }
  return ::testing::AssertionSuccess();
}

// Picture of a view alone, laid out, at `scale` (0: the screen's), compared with
// tests/data/<folder>/<name>.
inline ::testing::AssertionResult looksLike(platform::ui::View& view,
                                            const std::string& folder,
                                            const std::string& name,
                                            int tolerance = 6,
                                            double scale = 0) {
  view.layoutIfNeeded();
  auto image = view.snapshotImage(scale);
  if (!image)
    return ::testing::AssertionFailure() << "no picture of the view";
  return matchesReference(image->bitmap(), folder, name, tolerance);
}

// What the screen shows at `scale`: the window, then the windows above it (alerts and action
// sheets live in windows of their own).
inline platform::graphics::Bitmap pictureWithDialogs(platform::ui::Window& window,
                                                     double scale = 2) {
  platform::ui::Window::layoutAllWindows();
  const auto bounds = window.layer()->bounds();
  auto ctx = platform::graphics::Context::createImageContext(bounds.size, scale, false);
  platform::ui::renderLayer(*ctx, *window.layer(), false);
  for (auto* above : platform::ui::Window::windows())
    if (above != &window && !above->isHidden() && above->windowLevel() > window.windowLevel())
      platform::ui::renderLayer(*ctx, *above->layer(), false);
  return ctx->takeImage()->bitmap();
}

}  // namespace kv::test
