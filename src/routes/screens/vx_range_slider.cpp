/*
 * Shows a selected range as two thumbs on a track and turns drags into new values. The selected
 * values and the thumb centres describe the same state: layout derives the centres from the
 * values, while a drag sets a centre and derives the value from it. The highlight always follows
 * the centres. A touch first picks a thumb, its moves then act on that thumb alone, and its end or
 * cancellation releases both.
 */
#include "src/routes/screens/vx_range_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/image.h"
#include "platform/ui/event.h"

using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::ImageView;

VXRangeSlider::VXRangeSlider(const Rect& frame) : Control(frame) {
  const double w = frame.width(), h = frame.height();
  auto background = Image::imageNamed("img_rangeslider_background");
  const double trackHeight = background ? background->size().height : 0;
  trackBackground_ = std::make_shared<ImageView>(background);
  trackBackground_->setFrame(Rect(padding, h / 2 - trackHeight / 2, w - 2 * padding, trackHeight));
  trackBackground_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                        platform::ui::kAutoresizingFlexibleTopMargin |
                                        platform::ui::kAutoresizingFlexibleBottomMargin);

  trackHighlight_ = std::make_shared<ImageView>(Image::imageNamed("img_rangeslider_highlight"));
  // Only the image's height matters from here on; updateTrackHighlight sets the left edge and
  // width from the thumbs.
  trackHighlight_->setCenter(Point{w / 2, h / 2});

  auto handle = Image::imageNamed("img_rangeslider_handle");
  // The centres may come 12.5 points closer than one handle's width: a handle 40 points wide gives
  // 27.5.
  minimumRange = static_cast<float>((handle ? handle->size().width : 0) - 12.5);
  auto makeThumb = [&] {
    // This frame is also the area that beginTrackingWithTouch tests for a hit. The Center mode
    // draws the handle at its own size inside it.
    auto thumb = std::make_shared<ImageView>(Rect(0, 0, h * 1.5, h));
    thumb->setImage(handle);
    thumb->setHighlightedImage(handle);
    thumb->setContentMode(platform::ui::ContentMode::Center);
    return thumb;
  };
  minThumb_ = makeThumb();
  maxThumb_ = makeThumb();

  // Later subviews lie on top, so the thumbs cover the track and the right thumb covers the left
  // one, in line with the tie rule for touches.
  addSubview(trackBackground_);
  addSubview(trackHighlight_);
  addSubview(minThumb_);
  addSubview(maxThumb_);
}

double VXRangeSlider::scaleWidth() const {
  return bounds().width() - 2 * padding;
}

// With padding 30, a width of 360 and values from 0 to 50, the value 10 lies at 30 + 300 * 10 / 50
// = 90. Divides by the span of the values, so maximumValue must differ from minimumValue.
double VXRangeSlider::xForValue(float value) const {
  return padding + scaleWidth() * (value - minimumValue) / (maximumValue - minimumValue);
}

// The inverse of xForValue: in the same example x 90 gives 60 / 300 * 50 = 10. It does not clamp;
// the drag code limits x beforehand.
float VXRangeSlider::valueForX(double x) const {
  return minimumValue +
         static_cast<float>((x - padding) / scaleWidth() * (maximumValue - minimumValue));
}

void VXRangeSlider::layoutSubviews() {
  Control::layoutSubviews();
  const double midY = bounds().height() / 2;
  minThumb_->setCenter(Point{xForValue(selectedMinimumValue), midY});
  maxThumb_->setCenter(Point{xForValue(selectedMaximumValue), midY});
  // Must follow the two setCenter calls, as the highlight is measured from the thumbs' centres.
  updateTrackHighlight();
}

void VXRangeSlider::updateTrackHighlight() {
  const double left = minThumb_->center().x, right = maxThumb_->center().x;
  const double height = trackHighlight_->frame().height();
  trackHighlight_->setFrame(
      Rect(left, bounds().height() / 2 - height / 2, std::max(0.0, right - left), height));
}

bool VXRangeSlider::beginTrackingWithTouch(const platform::ui::Touch& touch,
                                           const platform::ui::Event*) {
  const Point p = touch.locationInView(this);
  const double minOffset = p.x - minThumb_->center().x;
  const double maxOffset = p.x - maxThumb_->center().x;
  minThumbOn = minThumb_->frame().contains(p);
  maxThumbOn = maxThumb_->frame().contains(p);
  if (minThumbOn && maxThumbOn) {
    // Overlapping thumbs: the nearer centre wins, the right thumb on a tie.
    if (std::fabs(minOffset) < std::fabs(maxOffset))
      maxThumbOn = false;
    else
      minThumbOn = false;
  }
  // Remembers where inside the thumb the finger landed, so that the thumb doesn't jump to it. A
  // touch at 95 on a centre at 90 stores 5, and a move to 105 then puts the centre at 100.
  if (minThumbOn)
    distanceFromCenter = minOffset;
  else if (maxThumbOn)
    distanceFromCenter = maxOffset;
  minThumb_->setHighlighted(minThumbOn);
  maxThumb_->setHighlighted(maxThumbOn);
  // True even when no thumb was hit; continueTrackingWithTouch then ignores the moves.
  return true;
}

bool VXRangeSlider::continueTrackingWithTouch(const platform::ui::Touch& touch,
                                              const platform::ui::Event*) {
  if (!minThumbOn && !maxThumbOn)
    return true;
  const double t = touch.locationInView(this).x - distanceFromCenter;
  if (minThumbOn) {
    // The inner limit keeps minimumRange to the other thumb, the outer one the end of the track.
    // The track end is applied last and wins if both can't be met.
    const double x = std::max(xForValue(minimumValue),
                              std::min(t, xForValue(selectedMaximumValue) - minimumRange));
    minThumb_->setCenter(Point{x, minThumb_->center().y});
    selectedMinimumValue = valueForX(x);
  } else {
    const double x = std::min(xForValue(maximumValue),
                              std::max(t, xForValue(selectedMinimumValue) + minimumRange));
    maxThumb_->setCenter(Point{x, maxThumb_->center().y});
    selectedMaximumValue = valueForX(x);
  }
  updateTrackHighlight();
  setNeedsLayout();
  // Sent after the selected value is stored, so that a handler reads the new one.
  sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
  return true;
}

void VXRangeSlider::endTrackingWithTouch(const platform::ui::Touch*, const platform::ui::Event*) {
  releaseThumbs();
}

void VXRangeSlider::cancelTrackingWithEvent(const platform::ui::Event*) {
  releaseThumbs();
}

void VXRangeSlider::releaseThumbs() {
  // The selected values stay as the last move left them. distanceFromCenter needs no reset,
  // because the next touch that hits a thumb overwrites it.
  minThumbOn = maxThumbOn = false;
  minThumb_->setHighlighted(false);
  maxThumb_->setHighlighted(false);
}
