/*
 * Small drawn views and icon makers. The hairline and the blur view each keep a child view that
 * they place again at layout, while the dashed line and the filled image paint in drawRect from
 * stored settings. The disc icons are bitmaps drawn once in an image context, so another colour or
 * size needs a new image. Without a context the image makers return nullptr and drawRect paints
 * nothing.
 */
#include "src/uikit/views/vx_small_views.h"

#include <cmath>

#include "platform/graphics/context.h"
#include "platform/graphics/image_context.h"
#include "platform/ui/render.h"
#include "platform/ui/screen.h"
#include "src/uikit/image/vx_image_extensions.h"

using platform::graphics::BlendMode;
using platform::graphics::Color;
using platform::graphics::Context;
using platform::graphics::EdgeInsets;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

// Hairline.

VXHairlineView::VXHairlineView(const Rect& frame) : View(frame) {
  // Virtual dispatch from the base constructor does not reach this class, so the line is created
  // and placed here.
  updateHairlineViewFrame();
}

void VXHairlineView::setDisableOriginAdjustment(bool d) {
  disableOriginAdjustment_ = d;
  updateHairlineViewFrame();
}

void VXHairlineView::setBackgroundColor(std::optional<Color> c) {
  View::setBackgroundColor(Color::clearColor());
  // The colour is also stored because each update paints the child from this field.
  hairlineColor_ = c;
  if (hairline_)
    hairline_->setBackgroundColor(c);
}

void VXHairlineView::setFrame(const Rect& r) {
  View::setFrame(r);
  updateHairlineViewFrame();
}

void VXHairlineView::layoutSubviews() {
  View::layoutSubviews();
  updateHairlineViewFrame();
}

void VXHairlineView::updateHairlineViewFrame() {
  if (!hairline_) {
    hairline_ = std::make_shared<View>(bounds());
    addSubview(hairline_);
  }
  hairline_->setBackgroundColor(hairlineColor_);
  Rect f = frame();
  // A square view, an empty one included, has no long side; the line keeps the frame it had.
  if (f.size.width == f.size.height)
    return;
  const double p = 1 / platform::ui::Screen::mainScreen().scale();
  // A 320 x 1 view at scale 2 gives p = 0.5 and a line at (0, 0.5, 320, 0.5), the lower device
  // pixel; with the adjustment off it sits at y = 0.
  const double o = disableOriginAdjustment_ ? 0 : p;
  Rect b = bounds();
  if (f.size.height > f.size.width) {
    hairline_->setFrame(Rect(o, 0, p, b.size.height));
    setAutoresizingMask(platform::ui::kAutoresizingFlexibleHeight);
  } else {
    hairline_->setFrame(Rect(0, o, b.size.width, p));
    setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  }
}

// Circle icons.

Rect VXCircleIcon::iconRect(Size size, EdgeInsets insets, Size imageSize) {
  // For a 40 x 40 disc R is 20 and dx is 40 - 34.14 = 5.86, cut to 5, so without insets the icon
  // gets (5, 5, 30, 30). The radius comes from the width on both axes: at 40 x 60, dy is 15 and
  // the height is again 30.
  const double W = size.width, H = size.height, R = W / 2, c = 0.70710678;
  if (imageSize.width == 0 && imageSize.height == 0) {
    const float dx = std::trunc(static_cast<float>(W - (R + R * c)));
    const float dy = std::trunc(static_cast<float>(H - (H / 2 + R * c)));
    auto up = [](float v) { return static_cast<double>(std::ceil(v)); };
    return Rect(up(static_cast<float>(insets.left) + dx), up(static_cast<float>(insets.top) + dy),
                up(static_cast<float>(W) - 2 * dx - 2 * static_cast<float>(insets.right)),
                up(static_cast<float>(H) - 2 * dy - 2 * static_cast<float>(insets.bottom)));
  }
  // The insets play no part here, and a size with just one zero side also ends up here.
  return Rect((W - imageSize.width) / 2, (H - imageSize.height) / 2, imageSize.width,
              imageSize.height);
}

std::shared_ptr<Image> VXCircleIcon::imageMaskFromAlphaIcon(const Image& icon) {
  auto ctx = VXImageContext(icon.size(), 0, true);
  if (!ctx)
    return nullptr;
  Rect r(0, 0, icon.size().width, icon.size().height);
  // The black ground comes first; if the white copy cannot be made, the mask stays wholly black.
  ctx->setFillColor(Color::blackColor());
  ctx->fillRect(r);
  // White wherever the icon paints, through its alpha.
  auto white = colorWith(icon, Color::whiteColor());
  if (white)
    white->drawInRect(*ctx, r);
  return ctx->makeImage();
}

std::shared_ptr<Image> VXCircleIcon::circleIconWithIcon(const Image& icon,
                                                        const Color& color,
                                                        Size size,
                                                        EdgeInsets insets,
                                                        Size imageSize,
                                                        bool transparent) {
  auto ctx = VXImageContext(size, 0, false);
  if (!ctx)
    return nullptr;
  // Saving and restoring keeps the disc's blend mode away from the icon drawn next.
  ctx->saveGState();
  ctx->setBlendMode(BlendMode::Color);
  ctx->setFillColor(color);
  ctx->fillEllipseInRect(Rect(0, 0, size.width, size.height));
  ctx->restoreGState();
  Rect r = iconRect(size, insets, imageSize);
  if (!transparent) {
    icon.drawInRect(*ctx, r);
  } else if (auto white = colorWith(icon, Color::whiteColor())) {
    // The disc is cleared wherever the icon paints, so the background shows
    // through the icon's shape.
    white->drawInRect(*ctx, r, BlendMode::DestinationOut, 1);
  }
  return ctx->makeImage();
}

VXImageIconView::VXImageIconView(const Image& icon,
                                 const Color& color,
                                 std::optional<Size> size,
                                 EdgeInsets insets,
                                 Size imageSize,
                                 bool transparent) {
  // Without a size the disc takes the icon's own, and the frame is not set here.
  Size disc = size.value_or(icon.size());
  if (size)
    setFrame(Rect(0, 0, disc.width, disc.height));
  setImage(VXCircleIcon::circleIconWithIcon(icon, color, disc, insets, imageSize, transparent));
}

// Dashed line.

VXDashedLine::VXDashedLine(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clearColor());
}

void VXDashedLine::drawRect(const Rect&) {
  if (dashPattern_.size() != 2)
    return;
  auto ctx = platform::graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  ctx->saveGState();
  if (lineColor_)
    ctx->setStrokeColor(*lineColor_);
  ctx->setLineWidth(horizontal_ ? b.size.height : b.size.width);
  ctx->setLineDash(0, {static_cast<float>(dashPattern_[0]), static_cast<float>(dashPattern_[1])});
  // Square caps lengthen each dash by half the line width at both ends: a width of 2 and a pattern
  // of 4, 4 give dashes of 6 and gaps of 2.
  ctx->setLineCap(platform::graphics::LineCap::Square);
  ctx->beginPath();
  ctx->moveToPoint({0, 0});
  ctx->addLineToPoint(horizontal_ ? platform::graphics::Point{b.size.width, 0}
                                  : platform::graphics::Point{0, b.size.height});
  ctx->strokePath();
  ctx->restoreGState();
}

// Filled image.

std::shared_ptr<VXFilledImageView> VXFilledImageView::withImage(
    std::shared_ptr<const Image> image,
    std::optional<Color> fillColor) {
  if (!image)
    return nullptr;
  auto view = std::make_shared<VXFilledImageView>();
  view->setFrame(Rect(0, 0, image->size().width, image->size().height));
  view->setBackgroundColor(Color::clearColor());
  view->image_ = std::move(image);
  view->fillColor_ = fillColor;
  return view;
}

std::shared_ptr<VXFilledImageView> VXFilledImageView::withImageName(
    const std::string& name,
    std::optional<Color> fillColor,
    std::optional<Rect> frame) {
  auto view = withImage(Image::imageNamed(name), fillColor);
  // drawRect scales the image to the bounds, so a given frame stretches or shrinks the shape.
  if (view && frame)
    view->setFrame(*frame);
  return view;
}

void VXFilledImageView::setImage(std::shared_ptr<const Image> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void VXFilledImageView::drawRect(const Rect&) {
  auto ctx = platform::graphics::currentContext();
  if (!ctx || !image_ || !fillColor_)
    return;
  ctx->saveGState();
  ctx->setFillColor(*fillColor_);
  image_->drawInRect(*ctx, bounds());
  // SourceIn keeps the fill only where the context already has alpha, so the image must be drawn
  // first and the background stay clear; an opaque one would come out as a full rectangle.
  ctx->setBlendMode(BlendMode::SourceIn);
  ctx->fillRect(bounds());
  ctx->restoreGState();
}

std::shared_ptr<Image> VXFilledImageView::imageOfView() {
  auto ctx = VXImageContext(bounds().size, 0, false);
  if (!ctx)
    return nullptr;
  platform::ui::renderLayer(*ctx, *layer(), false);
  return ctx->makeImage();
}

// Blur backdrop.

VXBlurView::VXBlurView(const Rect& frame) : View(frame) {
  setBlurEffectStyle(platform::ui::BlurEffectStyle::ExtraLight);
}

// The effect view gets its style at creation, so a change swaps in a new one; a copy of the
// pointer taken earlier then refers to a view that has been removed.
void VXBlurView::setBlurEffectStyle(platform::ui::BlurEffectStyle style) {
  style_ = style;
  if (effectView_)
    effectView_->removeFromSuperview();
  effectView_ = std::make_shared<platform::ui::VisualEffectView>(style, frame());
  addSubview(effectView_);
}

void VXBlurView::layoutSubviews() {
  View::layoutSubviews();
  // Fits the effect view to the current bounds, whatever frame it was created with.
  if (effectView_)
    effectView_->setFrame(bounds());
}
