#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/path.h"
#include "platform/maps/overlay_renderer.h"
#include "src/maps/mapkit/map_kit_trace.h"

// Draws a trace overlay in one colour, tile by tile on the map's threads.
class MapKitTraceView : public platform::maps::OverlayRenderer {
 public:
  explicit MapKitTraceView(std::shared_ptr<MapKitTrace> trace);

  const std::shared_ptr<MapKitTrace>& trace() const { return trace_; }

  // A line through the points in renderer coordinates: points within 5 screen
  // points of the last drawn one are skipped (never the final one), segments
  // outside the clip rect are left out. None with fewer than two points or
  // when nothing meets the clip rect.
  std::optional<platform::graphics::Path> newPathForPoints(const MapKitTracePoint* points,
                                                           std::uint64_t pointCount,
                                                           const platform::MapRect& clipRect,
                                                           double zoomScale) const;

  // The line width in map points at a zoom scale.
  virtual double lineWidthAtZoomScale(double zoomScale) const;

  void drawMapRect(const platform::MapRect& mapRect,
                   double zoomScale,
                   platform::graphics::Context& ctx) override;

 private:
  std::shared_ptr<MapKitTrace> trace_;
};

// Draws a colored trace: a dark outline, then every segment as a gradient from
// its first point's colour to its second's.
class MapKitColoredTraceView : public MapKitTraceView {
 public:
  explicit MapKitColoredTraceView(std::shared_ptr<MapKitColoredTrace> trace);

  double lineWidthAtZoomScale(double zoomScale) const override;
  void drawMapRect(const platform::MapRect& mapRect,
                   double zoomScale,
                   platform::graphics::Context& ctx) override;

 private:
  std::shared_ptr<MapKitColoredTrace> coloredTrace_;
};

// True when the segment's box meets the rect (edges included, so level and
// upright segments count).
bool mapKitSegmentMeetsRect(double ax, double ay, double bx, double by, const platform::MapRect& r);
