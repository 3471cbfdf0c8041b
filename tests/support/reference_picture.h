#pragma once

// Pictures compared with reference PNGs in tests/data/<folder>/, each channel
// within a tolerance. KV_UPDATE_REFERENCES=1 writes the references instead; a
// mismatch writes the actual picture to the test's temp folder.
//
// Every picture of a view (looksLike) or of the screen (a picture as large as the
// windows shown) is also checked for readable text that fits (text_check.h). A
// finding fails the picture unless tests/data/known_text_findings.txt lists it;
// KV_UPDATE_TEXT_FINDINGS=1 adds new findings to that list instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/image_io.h"
#include "platform/ui/render.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_check.h"

namespace kv::test {

// The view a picture being compared shows; null: the windows shown.
inline const platform::ui::View*& pictureSubject() {
  static const platform::ui::View* subject = nullptr;
  return subject;
}

// The last part cut out of a picture of the screen (croppedPicture), with its size.
struct LastCrop {
  PictureCrop crop;
  int width = 0, height = 0;
};
inline std::optional<LastCrop>& lastPictureCrop() {
  static std::optional<LastCrop> last;
  return last;
}

// A part of a picture of the screen (pixels); its text is checked as the screen shows it.
inline platform::graphics::Bitmap croppedPicture(const platform::graphics::Bitmap& from,
                                                 int x,
                                                 int y,
                                                 int width,
                                                 int height) {
  platform::graphics::Bitmap out(width, height);
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      out.setPixel(col, row, from.pixel(x + col, y + row));
  lastPictureCrop() = LastCrop{PictureCrop{x, y, from.width(), from.height()}, width, height};
  return out;
}

// The findings on a picture of the screen (or a part of one): the topmost window the
// picture's size fits, from the key window up (a dialog's window dims the screen under it).
inline std::vector<TextFinding> screenTextFindings(const platform::graphics::Bitmap& picture) {
  if (const auto* subject = pictureSubject())
    return textFindings(*subject, picture);
  std::optional<PictureCrop> crop;
  if (auto& last = lastPictureCrop();
      last && last->width == picture.width() && last->height == picture.height())
    crop = last->crop;
  lastPictureCrop().reset();
  const double fullWidth = crop ? crop->fullWidth : picture.width();
  const double fullHeight = crop ? crop->fullHeight : picture.height();
  // Shown windows come lowest level first.
  std::vector<platform::ui::Window*> fitting;
  for (auto* w : platform::ui::Window::windows()) {
    const auto b = w->bounds();
    if (b.width() > 0 && w->frame().minX() == 0 && w->frame().minY() == 0 &&
        std::abs(b.height() * fullWidth / b.width() - fullHeight) <= 1.5)
      fitting.push_back(w);
  }
  auto* key = platform::ui::Window::keyWindow();
  const bool keyFits = std::find(fitting.begin(), fitting.end(), key) != fitting.end();
  platform::ui::Window* top = nullptr;
  for (auto* w : fitting)
    if (!keyFits || w == key || w->windowLevel() > key->windowLevel())
      top = w;
  return top ? textFindings(*top, picture, crop) : std::vector<TextFinding>{};
}

inline std::string knownFindingsPath() {
  return (testDataDir() / "known_text_findings.txt").string();
}

inline std::string escapedText(std::string text) {
  std::string out;
  for (char c : text)
    out += c == '\n' ? std::string("\\n") : c == '\t' ? std::string(" ") : std::string(1, c);
  return out;
}

// Lines "<folder>/<name>\t<kind>\t<text>"; '#' starts a comment.
inline std::set<std::string> knownTextFindings() {
  std::set<std::string> known;
  std::ifstream in(knownFindingsPath());
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#')
      known.insert(line);
  return known;
}

// The findings in a known-findings list that carry no reason: a finding's reason is the
// comment right above it (or above the run of findings it belongs to); the list's own
// opening comment is no reason.
inline std::vector<std::string> findingsWithoutReason(std::istream& in) {
  std::vector<std::string> out;
  bool opening = true, reasoned = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t") == std::string::npos) {
      opening = reasoned = false;
    } else if (line[0] == '#') {
      reasoned = !opening;
    } else {
      opening = false;
      if (!reasoned)
        out.push_back(line);
    }
  }
  return out;
}

inline ::testing::AssertionResult textReadsAndFits(const platform::graphics::Bitmap& picture,
                                                   const std::string& picturePath) {
  const auto known = knownTextFindings();
  std::set<std::string> fresh;
  std::string message;
  for (const auto& f : screenTextFindings(picture)) {
    std::string line = picturePath + "\t" + f.kind + "\t" + escapedText(f.text);
    if (known.count(line) || !fresh.insert(line).second)
      continue;
    message += "\n  " + f.kind + " \"" + f.text + "\": " + f.detail;
  }
  if (fresh.empty())
    return ::testing::AssertionSuccess();
  if (std::getenv("KV_UPDATE_TEXT_FINDINGS")) {
    std::string lines;
    for (const auto& line : fresh)
      lines += line + "\n";
    // One append per picture: test programs running side by side add whole lines.
    int fd = ::open(knownFindingsPath().c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
      (void)!::write(fd, lines.data(), lines.size());
      ::close(fd);
    }
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "text on " << picturePath << " is hard to read or does not fit:" << message;
}

inline ::testing::AssertionResult matchesPixels(const platform::graphics::Bitmap& actual,
                                                const std::string& folder,
                                                const std::string& name,
                                                int tolerance) {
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
          return ::testing::AssertionFailure()
                 << "pixel " << x << "," << y << " differs (actual written to " << written << ")";
        }
      }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matchesReference(const platform::graphics::Bitmap& actual,
                                                   const std::string& folder,
                                                   const std::string& name,
                                                   int tolerance = 3) {
  auto pixels = matchesPixels(actual, folder, name, tolerance);
  auto text = textReadsAndFits(actual, folder.empty() ? name : folder + "/" + name);
  if (!pixels)
    return text ? pixels : pixels << "; " << text.message();
  return text;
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
  pictureSubject() = &view;
  auto result = matchesReference(image->bitmap(), folder, name, tolerance);
  pictureSubject() = nullptr;
  return result;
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
