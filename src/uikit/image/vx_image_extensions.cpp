/*
 * Draws derived images off screen: blurred, tinted, combined, resized or cut to an ellipse. Most
 * paths get their context from one function that refuses sizes it cannot draw, and a refusal
 * reaches the caller as a null image. Tinting a named image also goes through a shared cache,
 * keyed by name, colour and alpha.
 */
#include "src/uikit/image/vx_image_extensions.h"

#include <cmath>
#include <cstdio>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/image_effects.h"

using platform::graphics::BlendMode;
using platform::graphics::Color;
using platform::graphics::Context;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {
// The limit holds for each side in pixels, not for the area.
constexpr double kMaxPixels = 16384;

// Sides are rounded down to whole pixels before the test: 0.4 points at scale 2 is 0.8, becomes 0
// and is refused. A side that is not a number fails the comparisons and is refused as well.
bool drawable(Size size, double scale) {
  double w = std::floor(size.width * scale), h = std::floor(size.height * scale);
  return w >= 1 && h >= 1 && w <= kMaxPixels && h <= kMaxPixels;
}
}  // namespace

std::shared_ptr<Context> VXImageContext(Size size, double scale, bool opaque) {
  // The scale is replaced before the size test, so the limits apply to the real pixel count.
  if (scale <= 0)
    scale = platform::graphics::mainScreenScale();
  if (!drawable(size, scale))
    return nullptr;
  return Context::createImageContext(size, scale, opaque);
}

VXImagePtr applyBlurWithRadius(const Image& image,
                               double radius,
                               const std::optional<Color>& tint,
                               double saturationDeltaFactor,
                               const Image* mask) {
  if (!drawable(image.size(), image.scale()))
    return nullptr;
  return platform::graphics::applyBlur(image, radius, tint, saturationDeltaFactor, mask);
}

VXImagePtr applyLightBlur(const Image& image) {
  return applyBlurWithRadius(image, 60, Color::white(1.0, 0.3), 1.8, nullptr);
}
VXImagePtr applyExtraLightBlur(const Image& image) {
  return applyBlurWithRadius(image, 40, Color::white(0.97, 0.82), 1.8, nullptr);
}
VXImagePtr applyDarkEffect(const Image& image) {
  return applyBlurWithRadius(image, 40, Color::white(0.11, 0.73), 1.8, nullptr);
}
// The tint's own alpha is dropped in favour of 0.6. A colour that yields neither white nor RGB
// components is passed on unchanged, with its own alpha.
VXImagePtr applyTintBlurWithColor(const Image& image, const Color& tint) {
  Color effect = tint;
  double r, g, b, a, w;
  if (tint.getWhite(&w, &a))
    effect = Color::white(w, 0.6);
  else if (tint.getRed(&r, &g, &b, &a))
    effect = Color::rgba(r, g, b, 0.6);
  return applyBlurWithRadius(image, 20, effect, -1.0, nullptr);
}

// The image is drawn first because SourceIn keeps the fill only where something already lies
// beneath it, weighted by that alpha. The context must not be opaque, or the fill would cover the
// whole rectangle instead of the image's shape.
VXImagePtr colorWith(const Image& image, const Color& c) {
  Rect rect(0, 0, image.size().width, image.size().height);
  auto ctx = VXImageContext(image.size(), image.scale(), false);
  if (!ctx)
    return nullptr;
  image.drawInRect(*ctx, rect);
  ctx->setBlendMode(BlendMode::SourceIn);
  ctx->setFillColor(c);
  ctx->fillRect(rect);
  return ctx->makeImage();
}

platform::Cache<std::string, VXImagePtr>& sharedImageCache() {
  static platform::Cache<std::string, VXImagePtr> cache(kVXTintedImageCacheLimit);
  return cache;
}

// Components are clamped and then cut, not rounded: red 1, green 0.5, blue 0 gives "ff7f00", since
// 127.5 becomes 127. Alpha is not part of the result. No value comes back for a missing colour or
// one without RGB components.
std::optional<std::string> hexValuesFromUIColor(const std::optional<Color>& c) {
  if (!c)
    return std::nullopt;
  double r, g, b, a;
  if (!c->getRed(&r, &g, &b, &a))
    return std::nullopt;
  auto byte = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 1.0) * 255); };
  char out[8];
  std::snprintf(out, sizeof out, "%02x%02x%02x", byte(r), byte(g), byte(b));
  return std::string(out);
}

std::string tintedImageCacheKey(const std::string& name, const Color& c) {
  // Alpha is part of the key: two tints that differ only in alpha are two images.
  char alpha[4];
  // Alpha is rounded, unlike the colour bytes: 0.5 gives 127.5, then 128, so the key ends in "80".
  std::snprintf(alpha, sizeof alpha, "%02x",
                static_cast<unsigned>(std::lround(std::clamp(c.alpha(), 0.0, 1.0) * 255)));
  return name + "+" + hexValuesFromUIColor(c).value_or("pattern") + "+" + alpha;
}

VXImagePtr imageNamed(const std::string& name, const Color& c) {
  // A pattern colour has no key; it is tinted every time.
  const bool keyed = hexValuesFromUIColor(c).has_value();
  std::string key = tintedImageCacheKey(name, c);
  auto& cache = sharedImageCache();
  if (keyed)
    if (auto hit = cache.objectForKey(key))
      return *hit;
  auto source = Image::imageNamed(name);
  if (!source)
    return nullptr;
  auto tinted = colorWith(*source, c);
  // Only a finished image is stored, so a failed tint is tried again at the next call.
  if (tinted && keyed)
    cache.setObject(key, tinted);
  return tinted;
}

// Orientations 0, 1, 4 and 5 stack vertically, the other four run side by side. Images of 10 by 20
// and 30 by 40 give 30 by 60 stacked and 40 by 40 in a row. Null entries take no space.
Size totalSizeForImages(const std::vector<VXImagePtr>& images, int orientation) {
  if (orientation < 0 || orientation > 7)
    return Size{0, 0};
  const bool vertical = orientation % 4 < 2;
  Size total{0, 0};
  for (const auto& image : images) {
    if (!image)
      continue;
    Size s = image->size();
    if (vertical) {
      total.width = std::max(total.width, s.width);
      total.height += s.height;
    } else {
      total.width += s.width;
      total.height = std::max(total.height, s.height);
    }
  }
  return total;
}

VXImagePtr combinedImageWithImages(const std::vector<VXImagePtr>& images, int orientation) {
  // A single entry is returned as it is, without drawing and without a look at the orientation.
  if (images.size() < 2)
    return images.empty() ? nullptr : images.front();
  Size total = totalSizeForImages(images, orientation);
  auto ctx = VXImageContext(total, 0, false);
  // An orientation out of range or a list of nulls ends here, because its total size is zero and
  // gets no context.
  if (!ctx)
    return nullptr;
  const int kind = orientation % 4;  // 0 up, 1 down, 2 left, 3 right
  double offset = 0;
  for (const auto& image : images) {
    if (!image)
      continue;
    Size s = image->size();
    Rect r(0, 0, s.width, s.height);
    switch (kind) {
      // Kinds 0 and 2 count from the far edge, so the first image ends up at the bottom or the
      // right. With heights 20 and 40 and a total of 60, kind 0 puts the first at y 40 and the
      // second at 0, while kind 1 puts them at 0 and 20. The other axis is centred.
      case 0: r.origin = {(total.width - s.width) / 2, total.height - offset - s.height}; break;
      case 1: r.origin = {(total.width - s.width) / 2, offset}; break;
      case 2: r.origin = {total.width - offset - s.width, (total.height - s.height) / 2}; break;
      default: r.origin = {offset, (total.height - s.height) / 2}; break;
    }
    image->drawInRect(*ctx, r);
    offset += kind < 2 ? s.height : s.width;
  }
  return ctx->makeImage();
}

VXImagePtr resizedImageWithSize(const Image& image, Size size) {
  auto ctx = VXImageContext(size, 0, false);
  if (!ctx)
    return nullptr;
  ctx->setInterpolationQuality(platform::graphics::InterpolationQuality::High);
  // Together the two transforms map y to height minus y, flipping the drawing within the canvas.
  // In the reverse order they would move it outside.
  ctx->scaleCTM(1, -1);
  ctx->translateCTM(0, -size.height);
  // Rounding up lets the image cover a fractional size to its edge: a width of 20.5 is drawn 21
  // wide.
  Rect r(0, 0, std::ceil(size.width), std::ceil(size.height));
  // The bitmap as it is; the source's orientation only travels along.
  ctx->drawImage(r, *Image::withBitmap(image.bitmap(), image.scale()));
  return ctx->makeImage()->withScale(ctx->scale(), image.imageOrientation());
}

// The guard keeps the division from a zero width. An image of 200 by 101 resized to width 100 has
// ratio 0.5 and height 50.5, cut to 50. A very flat image can end at height 0, which gives null.
VXImagePtr resizedImageWithWidth(const Image& image, double width) {
  Size s = image.size();
  if (s.width <= 0)
    return nullptr;
  double ratio = width / s.width;
  return resizedImageWithSize(image, Size{width, std::floor(s.height * ratio)});
}

// The counterpart for a given height: 300 by 200 at height 50 becomes 75 by 50.
VXImagePtr resizedImageWithHeight(const Image& image, double height) {
  Size s = image.size();
  if (s.height <= 0)
    return nullptr;
  double ratio = height / s.height;
  return resizedImageWithSize(image, Size{std::floor(s.width * ratio), height});
}

// Works in pixels, so 50 points at scale 2 become a bitmap 100 wide. An image that is not square
// gets an ellipse, not a circle. Scale and orientation are put back on the result at the end.
VXImagePtr roundedImage(const Image& image) {
  int w = static_cast<int>(image.size().width * image.scale());
  int h = static_cast<int>(image.size().height * image.scale());
  if (w < 1 || h < 1 || w > kMaxPixels || h > kMaxPixels)
    return nullptr;
  auto ctx = Context::createBitmap(w, h);
  if (!ctx)
    return nullptr;
  ctx->addEllipseInRect(Rect(0, 0, w, h));
  // The clip has to be set before the image is drawn, since it limits only later drawing.
  ctx->clip();
  ctx->drawImage(Rect(0, 0, w, h), *Image::withBitmap(image.bitmap(), 1));
  return Image::withBitmap(ctx->bitmap(), image.scale(), image.imageOrientation());
}
