#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"

namespace platform::graphics {

class Image;

enum class BlendMode {
  Normal,
  Multiply,
  Screen,
  Overlay,
  Darken,
  Lighten,
  ColorDodge,
  ColorBurn,
  SoftLight,
  HardLight,
  Difference,
  Exclusion,
  Hue,
  Saturation,
  Color,
  Luminosity,
  Clear,
  Copy,
  SourceIn,
  SourceOut,
  SourceAtop,
  DestinationOver,
  DestinationIn,
  DestinationOut,
  DestinationAtop,
  Xor,
  PlusLighter,
};

enum class InterpolationQuality { Default, None, Low, Medium, High };

enum class PathDrawingMode { Fill, EOFill, Stroke, FillStroke, EOFillStroke };

// Colours at locations 0..1 (evenly spread when no locations are given).
struct Gradient {
  std::vector<Color> colors;
  std::vector<double> locations;
};

enum GradientDrawingOptions : unsigned {
  kGradientDrawsBeforeStartLocation = 1,
  kGradientDrawsAfterEndLocation = 2,
};

// How a mask image clips: by its alpha, or by its luminance (white paints).
enum class MaskMode { Auto, Alpha, Luminance };

// A drawing context over a bitmap (the phone's graphics context). A context made
// by createBitmap(pixels) has the origin at the bottom left with y growing upwards;
// an image context (createImageContext) has the origin at the top left, y growing
// downwards, in points at the given scale. drawImage/clipToMask lay an image out the
// way the first kind expects (its top row at the rectangle's maxY); Image::drawInRect
// draws upright in the second kind.
class Context : public Object {
 public:
  static std::shared_ptr<Context> createBitmap(int pixelWidth, int pixelHeight);
  // Size in points; pixel size = ceil(size * scale). Opaque contexts start black.
  static std::shared_ptr<Context> createImageContext(Size size, double scale, bool opaque);
  ~Context() override;

  int pixelWidth() const;
  int pixelHeight() const;
  double scale() const;
  Size size() const;  // in points
  bool isOpaque() const;
  // The pixels drawn so far (ARGB8888 premultiplied, top row first).
  const Bitmap& bitmap() const;
  Bitmap& mutableBitmap();  // for pixel code; drawing after a write sees the change
  // An image of the current pixels at the context's scale.
  std::shared_ptr<Image> makeImage() const;
  // The same without copying the pixels: the image takes them over, and the
  // context is spent (drawing afterwards goes nowhere). For a context made only
  // to produce one image, which copying a large bitmap would slow down.
  std::shared_ptr<Image> takeImage();

  // Graphics state.
  void saveGState();
  void restoreGState();
  void setFillColor(const Color& c);
  void setStrokeColor(const Color& c);
  void setLineWidth(double w);
  void setLineCap(LineCap cap);
  void setLineJoin(LineJoin join);
  void setMiterLimit(double limit);
  void setLineDash(double phase, const std::vector<double>& lengths);
  void setAlpha(double alpha);
  void setBlendMode(BlendMode mode);
  void setInterpolationQuality(InterpolationQuality q);
  void setShouldAntialias(bool on);
  Color fillColor() const;
  Color strokeColor() const;
  StrokeStyle strokeStyle() const;
  double alpha() const;
  BlendMode blendMode() const;
  InterpolationQuality interpolationQuality() const;

  // Transforms of user space.
  void translateCTM(double tx, double ty);
  void scaleCTM(double sx, double sy);
  void rotateCTM(double radians);
  void concatCTM(const AffineTransform& t);
  // User space to device pixels (top-left origin, y down).
  AffineTransform getCTM() const;

  // Current path, kept in device space as it is built.
  void beginPath();
  void moveToPoint(Point p);
  void addLineToPoint(Point p);
  void addCurveToPoint(Point c1, Point c2, Point end);
  void addQuadCurveToPoint(Point c, Point end);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void addArcToPoint(Point p1, Point p2, double radius);
  void addRect(const Rect& r);
  void addEllipseInRect(const Rect& r);
  void addLines(const std::vector<Point>& points);
  void addPath(const Path& path);
  void closePath();
  // Replaces the path by the outline of its stroke with the current line settings.
  void replacePathWithStrokedPath();
  bool isPathEmpty() const;
  Rect pathBoundingBox() const;  // in user space
  Path copyPath() const;         // in user space

  // Painting; each consumes the current path.
  void fillPath();
  void eoFillPath();
  void strokePath();
  void drawPath(PathDrawingMode mode);
  void fillRect(const Rect& r);
  void strokeRect(const Rect& r);
  void clearRect(const Rect& r);
  void fillEllipseInRect(const Rect& r);
  void strokeEllipseInRect(const Rect& r);
  void strokeLineSegments(const std::vector<Point>& points);  // pairs
  // Path objects in user space, leaving the current path alone.
  void fill(const Path& path, FillRule rule = FillRule::NonZero);
  void stroke(const Path& path);

  // Clipping; intersects with the clip so far.
  void clip();
  void eoClip();
  void clipToRect(const Rect& r);
  void clipToMask(const Rect& r, const Image& mask, MaskMode mode = MaskMode::Auto);
  Rect clipBoundingBox() const;  // in user space

  void drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options);
  void drawRadialGradient(const Gradient& g,
                          Point startCenter,
                          double startRadius,
                          Point endCenter,
                          double endRadius,
                          unsigned options);
  // The image's bitmap fills the rectangle, its top row at the rectangle's maxY.
  void drawImage(const Rect& r, const Image& image);
  // The image's bitmap mapped upright (top row at minY) into the rectangle.
  void drawImageUpright(const Rect& r, const Image& image);
  // Fills with the fill colour through the mask (its alpha, or its luminance).
  void fillMask(const Rect& r, const Image& mask, MaskMode mode = MaskMode::Auto);

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Context();
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::graphics
