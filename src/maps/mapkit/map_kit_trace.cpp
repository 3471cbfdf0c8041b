/*
 * Keeps a trace in a vector sized ahead of its content: pointCount_ tells how many entries are
 * real and the rest are spare. Construction stores the first point, so an append can compare with
 * a last point without an empty case. Setters and appends take the write side of one lock, which
 * the colored trace shares for its colour array.
 */
#include "src/maps/mapkit/map_kit_trace.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

#include "src/maps/mapkit/map_kit_trace_style.h"

MapKitTrace::MapKitTrace(platform::Coordinate2D center, std::string traceModelId)
    : points_(kInitialPointSpace), traceModelId_(std::move(traceModelId)) {
  platform::MapPoint p = platform::mapPointForCoordinate(center);
  points_[0] = {p.x, p.y, 0};
  pointCount_ = 1;
  platform::MapSize world = platform::mapSizeWorld();
  // An eighth of the world to each side of the point; the intersection then trims what lies past
  // the world's edge.
  platform::MapRect window = platform::mapRectMake(p.x - world.width / 8, p.y - world.height / 8,
                                                   world.width / 4, world.height / 4);
  boundingMapRect_ = platform::mapRectIntersection(window, platform::mapRectWorld());
}

MapKitTrace::~MapKitTrace() = default;

platform::MapRect MapKitTrace::addCoordinate(platform::Coordinate2D coordinate,
                                             std::int32_t index) {
  platform::MapPoint p = platform::mapPointForCoordinate(coordinate);
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    return platform::mapRectNull();
  std::unique_lock guard(lock_);
  const MapKitTracePoint& last = points_[pointCount_ - 1];
  // Copied by value, because the resize below may move the buffer and leave `last` dangling.
  platform::MapPoint previous{last.x, last.y};
  // Exactly 1 m is still dropped, and the negated test drops a NaN distance too.
  if (!(platform::metersBetweenMapPoints(p, previous) > kMinimumDistanceMeters))
    return platform::mapRectNull();
  // Doubles when full, 1000 to 2000 for example, which invalidates pointers taken from points().
  if (pointCount_ == points_.size())
    points_.resize(points_.size() * 2);
  points_[pointCount_] = {p.x, p.y, index};
  ++pointCount_;
  guard.unlock();
  return platform::mapRectMake(std::min(p.x, previous.x), std::min(p.y, previous.y),
                               std::abs(p.x - previous.x), std::abs(p.y - previous.y));
}

platform::Coordinate2D MapKitTrace::coordinate() const {
  std::shared_lock guard(lock_);
  return platform::coordinateForMapPoint({points_[0].x, points_[0].y});
}

float MapKitTrace::lineWidthModifier() const {
  std::shared_lock guard(lock_);
  return lineWidthModifier_;
}

void MapKitTrace::setLineWidthModifier(float modifier) {
  std::unique_lock guard(lock_);
  lineWidthModifier_ = modifier;
}

std::optional<platform::graphics::Color> MapKitTrace::traceColor() const {
  std::shared_lock guard(lock_);
  return traceColor_;
}

void MapKitTrace::setTraceColor(std::optional<platform::graphics::Color> color) {
  std::unique_lock guard(lock_);
  traceColor_ = color;
}

void MapKitColoredTrace::setColors(Colors colors) {
  std::unique_lock guard(lock());
  colors_ = std::move(colors);
}

MapKitColoredTrace::Colors MapKitColoredTrace::colors() const {
  std::shared_lock guard(lock());
  return colors_;
}

// With three colours, index 5 or -1 gets the third. Reads the trace colour through the Locked
// accessor, since traceColor() would take the read lock again.
platform::graphics::Color MapKitColoredTrace::colorForIndexLocked(std::int32_t index) const {
  if (colors_ && !colors_->empty()) {
    if (index >= 0 && size_t(index) < colors_->size())
      return (*colors_)[size_t(index)];
    return colors_->back();
  }
  return traceColorLocked().value_or(kMapKitDefaultTraceColor());
}
