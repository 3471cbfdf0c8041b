/*
 * Builds images from pixels, encoded bytes or files, and draws them into a context. withBitmap and
 * clone set a bitmap together with the row cache that belongs to it, and variants of an image
 * share both instead of copying pixels. With a context given, drawInRect sets blend mode and
 * alpha, then either hands the whole bitmap to drawOriented or cuts it into nine parts. The
 * overloads without a context forward to the thread's current one.
 */
#include "platform/graphics/image.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/graphics/image_context.h"
#include "platform/graphics/image_io.h"

namespace platform::graphics {

namespace {

// EXIF and the enum number the orientations differently, so each is mapped by hand: 6 becomes
// Right, which drawOriented shows as a quarter turn clockwise. 1 and unknown values give Up.
ImageOrientation fromExif(int o) {
  switch (o) {
    case 2:
      return ImageOrientation::UpMirrored;
    case 3:
      return ImageOrientation::Down;
    case 4:
      return ImageOrientation::DownMirrored;
    case 5:
      return ImageOrientation::LeftMirrored;
    case 6:
      return ImageOrientation::Right;
    case 7:
      return ImageOrientation::RightMirrored;
    case 8:
      return ImageOrientation::Left;
    default:
      return ImageOrientation::Up;
  }
}

// Quarter turns, mirrored or not, exchange width and height on display.
bool swapsSides(ImageOrientation o) {
  return o == ImageOrientation::Left || o == ImageOrientation::Right ||
         o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
}

std::optional<Data> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return std::nullopt;
  return Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies a block of pixels into an image of its own. Negative sizes count as zero; the block must
// lie inside the bitmap, as the rows are read without a range check.
std::shared_ptr<Image> subImage(const Bitmap& b, int x, int y, int w, int h, double scale) {
  Bitmap part(std::max(w, 0), std::max(h, 0));
  for (int row = 0; row < part.height(); ++row)
    std::copy_n(b.row(y + row) + x, part.width(), part.row(row));
  return Image::withBitmap(std::move(part), scale);
}

}  // namespace

// Held by pointer and shared along with the bitmap, so one scan serves every image cloned from the
// same source.
struct Image::RowKinds {
  std::once_flag once;
  std::vector<RowKind> kinds;
};

const std::vector<Image::RowKind>& Image::rowKinds() const {
  // Threads that arrive during the scan wait for it. Afterwards the vector no longer changes, so
  // it is read without a lock.
  std::call_once(rowKinds_->once, [this] {
    const Bitmap& b = *bitmap_;
    auto& kinds = rowKinds_->kinds;
    kinds.resize(static_cast<size_t>(b.height()));
    for (int y = 0; y < b.height(); ++y) {
      const std::uint32_t* row = b.row(y);
      // OR finds whether any bit is set, AND keeps the alpha bits common to the row. Pixels
      // 0xff102030 and 0x80000000 leave any non-zero and all >> 24 at 0x80, so the row is Mixed.
      std::uint32_t any = 0, all = 0xff000000u;
      for (int x = 0; x < b.width(); ++x) {
        any |= row[x];
        all &= row[x];
      }
      // Clear is tested first: in a row without pixels, all keeps its start value and would read
      // as Opaque.
      kinds[static_cast<size_t>(y)] = any == 0              ? RowKind::Clear
                                      : (all >> 24) == 0xff ? RowKind::Opaque
                                                            : RowKind::Mixed;
    }
  });
  return rowKinds_->kinds;
}

// Copies the fields but shares the pixels. A new field must be copied here too, or withScale and
// resizableImageWithCapInsets drop it.
std::shared_ptr<Image> Image::clone() const {
  std::shared_ptr<Image> img(new Image());
  img->bitmap_ = bitmap_;
  img->rowKinds_ = rowKinds_;
  img->scale_ = scale_;
  img->orientation_ = orientation_;
  img->capInsets_ = capInsets_;
  img->resizingMode_ = resizingMode_;
  return img;
}

std::shared_ptr<Image> Image::withBitmap(Bitmap bitmap, double scale, ImageOrientation o) {
  std::shared_ptr<Image> img(new Image());
  img->bitmap_ = std::make_shared<const Bitmap>(std::move(bitmap));
  img->rowKinds_ = std::make_shared<RowKinds>();
  // size() divides by the scale, so zero, negative and NaN values become 1.
  img->scale_ = scale > 0 ? scale : 1;
  img->orientation_ = o;
  return img;
}

Result<std::shared_ptr<Image>> Image::decode(const Data& data, double scale) {
  auto decoded = decodeImage(data);
  if (!decoded)
    return decoded.error();
  return withBitmap(std::move(decoded->bitmap), scale, fromExif(decoded->exifOrientation));
}

std::shared_ptr<Image> Image::imageWithData(const Data& data, double scale) {
  auto r = decode(data, scale);
  return r ? *r : nullptr;
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& pathText) {
  namespace fs = std::filesystem;
  fs::path path(pathText);
  std::string stem = path.stem().string();
  std::string ext = path.extension().string();
  // Needs at least one character before the suffix: "a@2x" gives 2, while a bare "@2x" gives 1.
  auto scaleOfName = [](const std::string& s) -> double {
    if (s.size() > 3 && s[s.size() - 3] == '@' && s.back() == 'x' &&
        (s[s.size() - 2] == '2' || s[s.size() - 2] == '3'))
      return s[s.size() - 2] - '0';
    return 1;
  };
  if (scaleOfName(stem) == 1) {
    // Prefer the variant for the screen: @3x, then @2x, down to the plain file.
    for (int s = static_cast<int>(std::lround(mainScreenScale())); s >= 2; --s) {
      fs::path candidate = path.parent_path() / (stem + "@" + std::to_string(s) + "x" + ext);
      if (auto data = readFile(candidate)) {
        if (auto img = imageWithData(*data, s))
          return img;
      }
    }
  }
  auto data = readFile(path);
  if (!data)
    return nullptr;
  return imageWithData(*data, scaleOfName(stem));
}

// A bitmap of 200 x 100 pixels at scale 2 is 100 x 50 points, or 50 x 100 when turned left or
// right.
Size Image::size() const {
  Size s{bitmap_->width() / scale_, bitmap_->height() / scale_};
  return swapsSides(orientation_) ? Size{s.height, s.width} : s;
}

// Cap insets stay as they are in points, so at another scale they cover a different number of
// pixels.
std::shared_ptr<Image> Image::withScale(double scale, ImageOrientation orientation) const {
  std::shared_ptr<Image> img = clone();
  img->scale_ = scale > 0 ? scale : 1;
  img->orientation_ = orientation;
  return img;
}

std::shared_ptr<Image> Image::resizableImageWithCapInsets(EdgeInsets insets,
                                                          ResizingMode mode) const {
  std::shared_ptr<Image> img = clone();
  img->capInsets_ = insets;
  img->resizingMode_ = mode;
  return img;
}

void Image::drawOriented(Context& ctx, const Rect& rect) const {
  Rect r = rect.standardized();
  double x0 = r.minX(), y0 = r.minY(), w = r.width(), h = r.height();
  // Maps the bitmap's unit square (y down) into the rectangle as displayed.
  AffineTransform t;
  // Right with w = 20, h = 10 at the origin gives x' = 20 - 20y, y' = 10x: the bitmap's top left
  // lands at (20, 0), its bottom left at (0, 0).
  switch (orientation_) {
    case ImageOrientation::Up:
      t = {w, 0, 0, h, x0, y0};
      break;
    case ImageOrientation::Down:
      t = {-w, 0, 0, -h, x0 + w, y0 + h};
      break;
    case ImageOrientation::Left:
      t = {0, -h, w, 0, x0, y0 + h};
      break;
    case ImageOrientation::Right:
      t = {0, h, -w, 0, x0 + w, y0};
      break;
    case ImageOrientation::UpMirrored:
      t = {-w, 0, 0, h, x0 + w, y0};
      break;
    case ImageOrientation::DownMirrored:
      t = {w, 0, 0, -h, x0, y0 + h};
      break;
    case ImageOrientation::LeftMirrored:
      t = {0, h, w, 0, x0, y0};
      break;
    case ImageOrientation::RightMirrored:
      t = {0, -h, -w, 0, x0 + w, y0 + h};
      break;
  }
  // Up needs no turn and leaves the transform alone. The others draw the unit square through t,
  // inside a saved state so that t does not reach later drawing.
  if (orientation_ == ImageOrientation::Up)
    return ctx.drawImageUpright(r, *this);
  ctx.saveGState();
  ctx.concatCTM(t);
  ctx.drawImageUpright(Rect(0, 0, 1, 1), *this);
  ctx.restoreGState();
}

void Image::drawInRect(Context& ctx, const Rect& rect, BlendMode mode, double alpha) const {
  if (bitmap_->empty() || rect.isEmpty())
    return;
  ctx.saveGState();
  ctx.setBlendMode(mode);
  // Multiplied, not replaced: 0.5 on the context and 0.5 here give 0.25.
  ctx.setAlpha(ctx.alpha() * alpha);
  if (!isResizable()) {
    drawOriented(ctx, rect);
    ctx.restoreGState();
    return;
  }
  // Nine parts: corners at their size, edges and centre stretched or tiled.
  Rect r = rect.standardized();
  EdgeInsets c = capInsets_;
  double sw = size().width, sh = size().height;
  // Cut lines in the image (xs, ys) and in the target (xd, yd). An image 30 wide with side caps of
  // 10, drawn 100 wide from 0, has xs 0, 10, 20, 30 and xd 0, 10, 90, 100: only the middle changes
  // width.
  double xs[4] = {0, c.left, sw - c.right, sw};
  double ys[4] = {0, c.top, sh - c.bottom, sh};
  double xd[4] = {r.minX(), r.minX() + c.left, r.maxX() - c.right, r.maxX()};
  double yd[4] = {r.minY(), r.minY() + c.top, r.maxY() - c.bottom, r.maxY()};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      int px = static_cast<int>(std::lround(xs[i] * scale_));
      int py = static_cast<int>(std::lround(ys[j] * scale_));
      // The difference of two rounded cuts, so neighbouring parts meet without gap or overlap.
      int pw = static_cast<int>(std::lround(xs[i + 1] * scale_)) - px;
      int ph = static_cast<int>(std::lround(ys[j + 1] * scale_)) - py;
      Rect dest(xd[i], yd[j], xd[i + 1] - xd[i], yd[j + 1] - yd[j]);
      // Caps that use up the whole width or height leave a middle part without size. Skipping it
      // also keeps tw and th above zero, without which the tiling loops would not end.
      if (pw <= 0 || ph <= 0 || dest.size.width <= 0 || dest.size.height <= 0)
        continue;
      auto part = subImage(*bitmap_, px, py, pw, ph, scale_);
      if (resizingMode_ == ResizingMode::Stretch || (i != 1 && j != 1)) {
        ctx.drawImageUpright(dest, *part);
        continue;
      }
      // Tiled parts repeat at their own size along the stretched direction(s).
      ctx.saveGState();
      ctx.clipToRect(dest);
      // The top edge (i = 1, j = 0) repeats across but takes the target's height, so it makes one
      // row. The clip cuts off a last tile that sticks out.
      double tw = i == 1 ? pw / scale_ : dest.size.width;
      double th = j == 1 ? ph / scale_ : dest.size.height;
      for (double y = dest.minY(); y < dest.maxY(); y += th)
        for (double x = dest.minX(); x < dest.maxX(); x += tw)
          ctx.drawImageUpright(Rect(x, y, tw, th), *part);
      ctx.restoreGState();
    }
  }
  ctx.restoreGState();
}

void Image::drawAtPoint(Context& ctx, Point p, BlendMode mode, double alpha) const {
  drawInRect(ctx, Rect(p, size()), mode, alpha);
}

void Image::drawAsPatternInRect(Context& ctx, const Rect& r) const {
  ctx.saveGState();
  // The pattern colour takes a shared pointer. If no shared pointer owns this image, a clone with
  // the same pixels stands in.
  auto self = std::dynamic_pointer_cast<const Image>(weak_from_this().lock());
  if (!self)
    self = clone();
  ctx.setFillColor(Color::patternImage(self));
  ctx.fillRect(r);
  ctx.restoreGState();
}

void Image::drawInRect(const Rect& r) const {
  if (auto ctx = currentContext())
    drawInRect(*ctx, r);
}

void Image::drawAtPoint(Point p) const {
  if (auto ctx = currentContext())
    drawAtPoint(*ctx, p);
}

}  // namespace platform::graphics
