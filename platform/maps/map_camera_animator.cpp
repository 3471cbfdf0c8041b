/*
 * Glides the camera between two positions by passing in-between values to a callback from a
 * repeating timer. Each step reads its progress from the clock, so late ticks cost smoothness but
 * don't stretch the duration. A change ends through finish, whether it ran out, was cut short or
 * was replaced, and that reports it once.
 */
#include "platform/maps/map_camera_animator.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace platform::maps {

namespace {

// Two mirrored parabolas meeting at a half: 0.25 gives 0.125 and 0.75 gives 0.875.
double easeInOut(double t) {
  return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

// From one heading to another the short way round, in (-180, 180].
double headingDelta(double from, double to) {
  // From 350 to 10: 200 after the remainder, so a turn of 20 and not -340.
  return std::fmod(to - from + 540.0, 360.0) - 180.0;
}

}  // namespace

MapCameraAnimator::MapCameraAnimator(Apply apply, std::function<void()> finished)
    : apply_(std::move(apply)), finished_(std::move(finished)) {}

MapCameraAnimator::~MapCameraAnimator() {
  // The timer's callback holds this object's bare pointer.
  if (timer_)
    timer_->invalidate();
}

bool MapCameraAnimator::isSmallPan(const MapViewport& from,
                                   MapPoint center,
                                   double zoom,
                                   double heading) {
  return std::abs(zoom - from.zoom()) <= 1e-9 * from.zoom() &&
         std::abs(headingDelta(from.heading(), heading)) < 1e-9 &&
         std::hypot(center.x - from.center().x, center.y - from.center().y) * from.zoom() <=
             kSmallPan;
}

void MapCameraAnimator::start(const MapViewport& from,
                              MapPoint center,
                              double zoom,
                              double heading) {
  finish(false);
  Animation a;
  a.fromCenter = from.center();
  a.toCenter = center;
  a.fromZoom = from.zoom();
  a.toZoom = zoom;
  a.fromHeading = from.heading();
  // May pass 360, as 350 to 10 runs to 370, so steps turn without a jump; finish wraps it to 10.
  a.toHeading = from.heading() + headingDelta(from.heading(), heading);
  a.start = Clock::current().monotonic();
  animation_ = a;
  timer_ = RunLoop::main().scheduleTimer(1.0 / 60, true, [this](Timer&) { step(); });
}

void MapCameraAnimator::step() {
  if (!animation_)
    return;
  double t = (Clock::current().monotonic() - animation_->start) / kDuration;
  if (t >= 1) {
    finish(true);
    return;
  }
  double e = easeInOut(std::clamp(t, 0.0, 1.0));
  const Animation& a = *animation_;
  // Equal ratios in equal steps: halfway from 1 to 4 is 2.
  double zoom = a.fromZoom * std::pow(a.toZoom / a.fromZoom, e);
  MapPoint c{a.fromCenter.x + (a.toCenter.x - a.fromCenter.x) * e,
             a.fromCenter.y + (a.toCenter.y - a.fromCenter.y) * e};
  apply_(c, zoom, a.fromHeading + (a.toHeading - a.fromHeading) * e);
}

void MapCameraAnimator::finish(bool jumpToEnd) {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  if (!animation_)
    return;
  // Copied and cleared first, so isRunning is already false when the callbacks run.
  Animation a = *animation_;
  animation_.reset();
  if (jumpToEnd)
    apply_(a.toCenter, a.toZoom, std::fmod(a.toHeading + 360.0, 360.0));
  // Last: what it reports to may end the map, and this with it.
  finished_();
}

}  // namespace platform::maps
