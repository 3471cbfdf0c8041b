/*
 * Draws and sizes the views that stand for annotations on a map: an image, a pin or a dot. The
 * base view holds the image, the selected state and an offset from the annotation's point, while
 * the two subclasses fix their bounds when built and draw themselves. A view's centre already
 * includes its offset, so whoever sets one has to account for the other.
 */
#include "platform/maps/annotation.h"

#include <cmath>

#include "platform/graphics/context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"

namespace platform::maps {

using graphics::Color;

Coordinate2D UserLocation::coordinate() const {
  // NaN stands for no fix yet; zeros would be a real place on the map.
  if (!location_)
    return {NAN, NAN};
  return location_->coordinate;
}

AnnotationView::AnnotationView(AnnotationPtr annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {
  setOpaque(false);
  setBackgroundColor(std::nullopt);
}

void AnnotationView::prepareForReuse() {
  setSelected(false);
}

void AnnotationView::setImage(std::shared_ptr<const graphics::Image> image) {
  if (image_ == image)
    return;
  image_ = std::move(image);
  if (image_) {
    // Put back after the resize, so the view stays on its point whatever its new size. A null
    // image leaves the bounds as they were.
    Point c = center();
    setBounds(Rect(0, 0, image_->size().width, image_->size().height));
    setCenter(c);
  }
  setNeedsDisplay();
}

void AnnotationView::setCenterOffset(Point offset) {
  Point c = center();
  // The old offset comes out before the new one goes in, so repeated calls don't add up: a centre
  // at y 100 goes to 80.5 with -19.5, then to 90 with -10.
  setCenter({c.x - centerOffset_.x + offset.x, c.y - centerOffset_.y + offset.y});
  centerOffset_ = offset;
}

void AnnotationView::setSelected(bool selected, bool) {
  selected_ = selected;
}

void AnnotationView::drawRect(const Rect&) {
  if (image_)
    image_->drawInRect(bounds());
}

PinAnnotationView::PinAnnotationView(AnnotationPtr annotation, std::string reuseIdentifier)
    : AnnotationView(std::move(annotation), std::move(reuseIdentifier)),
      pinTint_(Color::rgba(0.92, 0.2, 0.2)) {
  // The offset set below is half this height; change both together or the tip leaves the point.
  setBounds(Rect(0, 0, 16, 39));
  // The tip, at the bottom, marks the point.
  setCenterOffset({0, -19.5});
}

void PinAnnotationView::setPinTintColor(Color c) {
  if (pinTint_ == c)
    return;
  pinTint_ = c;
  setNeedsDisplay();
}

void PinAnnotationView::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  ctx->setStrokeColor(Color::white(0.25));
  ctx->setLineWidth(2);
  ctx->beginPath();
  // The stem starts at 14, inside the head that ends at 15, so the head painted later covers the
  // join.
  ctx->moveToPoint({b.midX(), b.minY() + 14});
  ctx->addLineToPoint({b.midX(), b.maxY()});
  ctx->strokePath();
  ctx->setFillColor(pinTint_);
  ctx->fillEllipseInRect(Rect(b.minX() + 1, b.minY() + 1, 14, 14));
  ctx->setStrokeColor(Color::white(0, 0.35));
  ctx->setLineWidth(1);
  ctx->strokeEllipseInRect(Rect(b.minX() + 1.5, b.minY() + 1.5, 13, 13));
  ctx->setFillColor(Color::white(1, 0.6));
  ctx->fillEllipseInRect(Rect(b.minX() + 4, b.minY() + 4, 4, 4));
}

UserLocationView::UserLocationView(AnnotationPtr annotation)
    : AnnotationView(std::move(annotation), "UserLocation") {
  setBounds(Rect(0, 0, 22, 22));
}

void UserLocationView::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  Rect b = bounds();
  ctx->setFillColor(Color::white(0, 0.2));
  ctx->fillEllipseInRect(b);
  ctx->setFillColor(Color::whiteColor());
  // Painted from the outside in, each disc over the last: 22, 20 and 14 across.
  ctx->fillEllipseInRect(b.insetBy(1, 1));
  ctx->setFillColor(Color::rgba(0.0, 0.48, 1.0));
  ctx->fillEllipseInRect(b.insetBy(4, 4));
}

}  // namespace platform::maps
