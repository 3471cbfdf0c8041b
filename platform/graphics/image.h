#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"
#include "platform/graphics/geometry.h"

namespace platform::graphics {

// The phone's numbering: up, down, left, right, then the mirrored forms.
enum class ImageOrientation {
  Up = 0,
  Down = 1,
  Left = 2,
  Right = 3,
  UpMirrored = 4,
  DownMirrored = 5,
  LeftMirrored = 6,
  RightMirrored = 7,
};

enum class ResizingMode { Tile, Stretch };

// An immutable image: a bitmap with a scale (pixels per point), an orientation and,
// for resizable images, cap insets in points.
class Image : public Object {
 public:
  static std::shared_ptr<Image> withBitmap(Bitmap bitmap,
                                           double scale = 1.0,
                                           ImageOrientation orientation = ImageOrientation::Up);
  // PNG or JPEG data; a JPEG's EXIF orientation becomes the image's orientation.
  static Result<std::shared_ptr<Image>> decode(const Data& data, double scale = 1.0);
  // nullptr when the data is no image.
  static std::shared_ptr<Image> imageWithData(const Data& data, double scale = 1.0);
  // Reads a file; a name ending in "@2x"/"@3x" gets that scale. For "name.png" the
  // "name@2x.png" (or @3x) file is preferred when the screen scale asks for it.
  static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
  // The main bundle's image of that name: "name" is a PNG, "name.jpg" (or .png) names
  // its type. Looked for at the bundle's top, in its language folders, then in its
  // "images" folder, taking the @2x/@3x file nearest the screen's scale. Images are
  // shared through a cache; a missing name gives nullptr and is logged once.
  static std::shared_ptr<Image> imageNamed(const std::string& name);
  // Empties that cache (a memory warning, or another main bundle); missing names
  // are logged again.
  static void clearNamedImageCache();

  Size size() const;  // in points, as oriented
  double scale() const { return scale_; }
  ImageOrientation imageOrientation() const { return orientation_; }
  int pixelWidth() const { return bitmap_->width(); }
  int pixelHeight() const { return bitmap_->height(); }
  const Bitmap& bitmap() const { return *bitmap_; }
  // What each pixel row holds, found once per bitmap (drawing skips clear rows and
  // what opaque rows cover). Thread-safe.
  enum class RowKind : std::uint8_t { Mixed, Clear, Opaque };
  const std::vector<RowKind>& rowKinds() const;
  // The same pixels with another scale or orientation.
  std::shared_ptr<Image> withScale(double scale, ImageOrientation orientation) const;

  EdgeInsets capInsets() const { return capInsets_; }
  ResizingMode resizingMode() const { return resizingMode_; }
  bool isResizable() const { return capInsets_ != EdgeInsets{}; }
  std::shared_ptr<Image> resizableImageWithCapInsets(EdgeInsets insets,
                                                     ResizingMode mode = ResizingMode::Tile) const;

  // Drawing as the phone's image does: upright in a y-down context, orientation
  // applied, nine parts for a resizable image.
  void drawInRect(Context& ctx,
                  const Rect& r,
                  BlendMode mode = BlendMode::Normal,
                  double alpha = 1.0) const;
  void drawAtPoint(Context& ctx,
                   Point p,
                   BlendMode mode = BlendMode::Normal,
                   double alpha = 1.0) const;
  void drawAsPatternInRect(Context& ctx, const Rect& r) const;
  // The same on the current context of this thread (image_context.h); no-op without one.
  void drawInRect(const Rect& r) const;
  void drawAtPoint(Point p) const;

 private:
  Image() = default;
  std::shared_ptr<Image> clone() const;
  void drawOriented(Context& ctx, const Rect& r) const;

  std::shared_ptr<const Bitmap> bitmap_;
  struct RowKinds;
  std::shared_ptr<RowKinds> rowKinds_;  // of bitmap_, shared with the images sharing it
  double scale_ = 1;
  ImageOrientation orientation_ = ImageOrientation::Up;
  EdgeInsets capInsets_;
  ResizingMode resizingMode_ = ResizingMode::Tile;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace platform::graphics
