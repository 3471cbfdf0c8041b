#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cache.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

// Image operations every screen shares. Each returns a new image, or nullptr when
// no picture can be made (an empty image, or a side of zero or over 16384 pixels).

using VXImagePtr = std::shared_ptr<platform::graphics::Image>;

// Blur presets over the published image effects.
VXImagePtr applyLightBlur(const platform::graphics::Image& image);
VXImagePtr applyExtraLightBlur(const platform::graphics::Image& image);
VXImagePtr applyDarkEffect(const platform::graphics::Image& image);
// The colour with its alpha replaced by 0.6 (a pattern colour as it is), radius 20,
// saturation -1.
VXImagePtr applyTintBlurWithColor(const platform::graphics::Image& image,
                                  const platform::graphics::Color& tint);
VXImagePtr applyBlurWithRadius(const platform::graphics::Image& image,
                               double radius,
                               const std::optional<platform::graphics::Color>& tint,
                               double saturationDeltaFactor,
                               const platform::graphics::Image* mask);

// The image's shape in the colour (the colour's alpha multiplies the image's).
VXImagePtr colorWith(const platform::graphics::Image& image, const platform::graphics::Color& c);

// The catalogue image tinted with the colour, from the process-wide cache when
// there; nullptr (and nothing cached) when the catalogue has no such image.
VXImagePtr imageNamed(const std::string& name, const platform::graphics::Color& c);
// The tinted-image cache: safe from any thread, at most kVXTintedImageCacheLimit
// entries (nothing here hears of memory pressure).
inline constexpr size_t kVXTintedImageCacheLimit = 256;
platform::Cache<std::string, VXImagePtr>& sharedImageCache();
// The key of a tinted image: "<name>+<hex digits>+<alpha as two hex digits>".
std::string tintedImageCacheKey(const std::string& name, const platform::graphics::Color& c);
// "rrggbb" in lower-case hex, each component times 255 cut toward zero; nullopt for
// no colour or one that cannot be read as RGB or grey (a pattern).
std::optional<std::string> hexValuesFromUIColor(const std::optional<platform::graphics::Color>& c);

// All images stacked by an orientation 0...7 (the phone's image orientations;
// the mirrored ones as the plain ones). Fewer than two: the first image itself.
VXImagePtr combinedImageWithImages(const std::vector<VXImagePtr>& images, int orientation);
platform::graphics::Size totalSizeForImages(const std::vector<VXImagePtr>& images,
                                            int orientation);

// Redrawn at the size (the screen's scale), keeping the source's orientation tag.
VXImagePtr resizedImageWithSize(const platform::graphics::Image& image,
                                platform::graphics::Size size);
// Aspect kept, the other side rounded down.
VXImagePtr resizedImageWithWidth(const platform::graphics::Image& image, double width);
VXImagePtr resizedImageWithHeight(const platform::graphics::Image& image, double height);
// Cut to the ellipse inscribed in the image.
VXImagePtr roundedImage(const platform::graphics::Image& image);

// An image context the helpers draw in: nullptr for a side below one pixel or
// above 16384 pixels.
std::shared_ptr<platform::graphics::Context> VXImageContext(platform::graphics::Size size,
                                                            double scale,
                                                            bool opaque);
