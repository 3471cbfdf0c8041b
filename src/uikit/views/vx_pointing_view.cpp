/*
 * Draws a triangular pointer on an extra shape layer and animates it in and out of one edge of the
 * view. Each direction has a closed outline, flat on the edge, and an open one with its tip
 * pointerHeight_ outside; showing and hiding run the same animation with the two swapped.
 * Direction, height, bounds and background colour are read when an animation starts, so set them
 * first.
 */
#include "src/uikit/views/vx_pointing_view.h"

#include "platform/ui/animation.h"

using platform::graphics::Color;
using platform::graphics::Path;
using platform::graphics::Point;
using platform::graphics::Rect;

VXPointingView::VXPointingView(const Rect& frame) : View(frame) {
  setup();
}

void VXPointingView::awakeFromNib() {
  setup();
}

// Runs from the constructor and again from awakeFromNib, so an earlier layer is taken off first;
// otherwise two would lie on top of each other.
void VXPointingView::setup() {
  if (pointingLayer_)
    pointingLayer_->removeFromSuperlayer();
  pointingLayer_ = platform::ui::ShapeLayer::layer();
  // This outline has no area, so nothing shows until the first animation.
  pointingLayer_->setPath(newPathDownClosed());
  pointingLayer_->setFillColor(backgroundColor().value_or(Color::clearColor()));
  layer()->addSublayer(pointingLayer_);
}

Path VXPointingView::newPathWithPointsA(Point a, Point b, Point c) const {
  Path p;
  p.moveTo(a);
  p.lineTo(b);
  p.lineTo(c);
  p.lineTo(a);
  p.closeSubpath();
  return p;
}

Path VXPointingView::newPathDownClosed() const {
  double w = bounds().width(), h = bounds().height();
  return newPathWithPointsA({0, h}, {w, h}, {w / 2, h});
}
// For a view 100 wide and 40 high with a pointer height of 10, the tip moves from (50, 40) to (50,
// 50) while the base stays put.
Path VXPointingView::newPathDownOpen() const {
  double w = bounds().width(), h = bounds().height();
  return newPathWithPointsA({0, h}, {w, h}, {w / 2, h + pointerHeight_});
}
Path VXPointingView::newPathUpClosed() const {
  double w = bounds().width();
  return newPathWithPointsA({0, 0}, {w, 0}, {w / 2, 0});
}
Path VXPointingView::newPathUpOpen() const {
  double w = bounds().width();
  return newPathWithPointsA({0, 0}, {w, 0}, {w / 2, -double(pointerHeight_)});
}
Path VXPointingView::newPathLeftClosed() const {
  double h = bounds().height();
  return newPathWithPointsA({0, 0}, {0, h}, {0, h / 2});
}
Path VXPointingView::newPathLeftOpen() const {
  double h = bounds().height();
  return newPathWithPointsA({0, 0}, {0, h}, {-double(pointerHeight_), h / 2});
}
Path VXPointingView::newPathRightClosed() const {
  double w = bounds().width(), h = bounds().height();
  return newPathWithPointsA({w, 0}, {w, h}, {w, h / 2});
}
Path VXPointingView::newPathRightOpen() const {
  double w = bounds().width(), h = bounds().height();
  return newPathWithPointsA({w, 0}, {w, h}, {w + pointerHeight_, h / 2});
}

Path VXPointingView::pathFor(bool open) const {
  switch (direction_) {
    case Up:
      return open ? newPathUpOpen() : newPathUpClosed();
    case Left:
      return open ? newPathLeftOpen() : newPathLeftClosed();
    case Right:
      return open ? newPathRightOpen() : newPathRightClosed();
    default:
      return open ? newPathDownOpen() : newPathDownClosed();
  }
}

void VXPointingView::showPointerWithDuration(double seconds) {
  animateFromPath(pathFor(false), pathFor(true), seconds);
  // Set as the animation starts, not when it ends.
  showing_ = true;
}

void VXPointingView::hidePointerWithDuration(double seconds) {
  animateFromPath(pathFor(true), pathFor(false), seconds);
  showing_ = false;
}

void VXPointingView::animateFromPath(const Path& from, const Path& to, double seconds) {
  // The animation gets only an end value, so the start outline must already be on the layer.
  pointingLayer_->setPath(from);
  auto hold = [&](const char* key, platform::ui::AnimValue end) {
    auto a = platform::ui::BasicAnimation::animationWithKeyPath(key);
    a->setToValue(std::move(end));
    a->setDuration(seconds);
    // Without these two settings the layer would fall back to the start outline once the time is
    // up.
    a->setFillMode(platform::ui::FillMode::Forwards);
    a->setRemovedOnCompletion(false);
    pointingLayer_->addAnimation(a, key);
  };
  hold("fillColor", backgroundColor().value_or(Color::clearColor()));
  hold("path", to);
}
