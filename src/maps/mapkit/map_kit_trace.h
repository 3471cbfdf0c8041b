#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/maps/overlay.h"
#include "src/maps/mapkit/map_kit_rw_lock.h"

// One stored point of a trace overlay: a map point and the index of the
// location it was made from.
struct MapKitTracePoint {
  double x = 0;
  double y = 0;
  std::int32_t index = 0;
};

// A growable trace the map draws on its worker threads while the main thread
// appends to it. Points, their count and the buffer are guarded by a
// read/write lock; readers hold the read side while they use points().
class MapKitTrace : public platform::Object, public platform::maps::Overlay {
 public:
  static constexpr std::uint64_t kInitialPointSpace = 1000;
  // Points closer than this to the last stored one are dropped.
  static constexpr double kMinimumDistanceMeters = 1.0;

  MapKitTrace(platform::Coordinate2D center, std::string traceModelId);
  ~MapKitTrace() override;

  // Main thread. Stores the point unless it lies within 1 m of the last one;
  // answers the map rect between the two points (null when dropped).
  platform::MapRect addCoordinate(platform::Coordinate2D coordinate, std::int32_t index);

  void lockForReading() const { lock_.lock_shared(); }
  void unlockForReading() const { lock_.unlock_shared(); }
  // Plain reads: hold the read lock while using them.
  const MapKitTracePoint* points() const { return points_.data(); }
  std::uint64_t pointCount() const { return pointCount_; }
  std::uint64_t pointSpace() const { return points_.size(); }

  platform::Coordinate2D coordinate() const override;
  // A quarter of the world around the first point, fixed at init.
  platform::MapRect boundingMapRect() const override { return boundingMapRect_; }

  float lineWidthModifier() const;
  void setLineWidthModifier(float modifier);
  const std::string& traceModelId() const { return traceModelId_; }
  std::optional<platform::graphics::Color> traceColor() const;
  void setTraceColor(std::optional<platform::graphics::Color> color);

 protected:
  MapKitRWLock& lock() const { return lock_; }
  const std::optional<platform::graphics::Color>& traceColorLocked() const { return traceColor_; }

 private:
  mutable MapKitRWLock lock_;
  std::vector<MapKitTracePoint> points_;
  std::uint64_t pointCount_ = 0;
  platform::MapRect boundingMapRect_;
  std::string traceModelId_;
  float lineWidthModifier_ = 1.0f;
  std::optional<platform::graphics::Color> traceColor_;
};

// A trace with one colour per location of its trace model.
class MapKitColoredTrace : public MapKitTrace {
 public:
  using MapKitTrace::MapKitTrace;

  using Colors = std::shared_ptr<const std::vector<platform::graphics::Color>>;
  // Replaced under the write lock, so a drawing sees the old or the new array.
  void setColors(Colors colors);
  // Read-locked by the caller (drawing holds the read lock throughout).
  const Colors& colorsLocked() const { return colors_; }
  Colors colors() const;

  // The colour of a location: its own, else the last one, else the trace
  // colour (the default blue without one). Called with the read lock held.
  platform::graphics::Color colorForIndexLocked(std::int32_t index) const;

 private:
  Colors colors_;
};
