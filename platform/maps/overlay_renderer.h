#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/path.h"
#include "platform/maps/overlay.h"

namespace platform::graphics {
class Context;
}

namespace platform::maps {

// Draws one overlay, one map tile at a time. The map calls drawMapRect on
// worker threads, several tiles at once, with the context set up so that the
// renderer's points (map points from the overlay's bounding origin, see
// pointForMapPoint) land on the tile; line widths in renderer points are map
// points, so a width of w screen points is w / zoomScale.
class OverlayRenderer : public Object {
 public:
  explicit OverlayRenderer(OverlayPtr overlay);

  const OverlayPtr& overlay() const { return overlay_; }
  // Applied when the tiles are put together, on the main thread.
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);

  Point pointForMapPoint(MapPoint point) const;
  MapPoint mapPointForPoint(Point point) const;
  Rect rectForMapRect(const MapRect& rect) const;
  MapRect mapRectForRect(const Rect& rect) const;

  // Worker threads. False leaves the tile empty.
  virtual bool canDrawMapRect(const MapRect& mapRect, double zoomScale) { return true; }
  virtual void drawMapRect(const MapRect& mapRect, double zoomScale, graphics::Context& ctx) {}

  // Redraws every tile, or the tiles meeting a map rect. Any thread.
  void setNeedsDisplay();
  void setNeedsDisplayInMapRect(const MapRect& mapRect);
  void setNeedsDisplayInMapRect(const MapRect& mapRect, double zoomScale) {
    setNeedsDisplayInMapRect(mapRect);
  }

  // The map showing it listens here (nullopt: everything).
  using InvalidationHandler = std::function<void(std::optional<MapRect>)>;
  void setInvalidationHandler(InvalidationHandler handler);

 private:
  void invalidate(std::optional<MapRect> rect);

  OverlayPtr overlay_;
  MapPoint origin_;
  double alpha_ = 1;
  std::mutex handlerMutex_;
  InvalidationHandler handler_;
};

using OverlayRendererPtr = std::shared_ptr<OverlayRenderer>;

// A renderer that fills and strokes one path. Colours and widths are set on
// the main thread before the overlay is shown, or followed by setNeedsDisplay.
class OverlayPathRenderer : public OverlayRenderer {
 public:
  using OverlayRenderer::OverlayRenderer;

  std::optional<graphics::Color> fillColor() const { return fillColor_; }
  void setFillColor(std::optional<graphics::Color> c) { fillColor_ = c; }
  std::optional<graphics::Color> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<graphics::Color> c) { strokeColor_ = c; }
  // Screen points at any zoom.
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  graphics::LineJoin lineJoin() const { return lineJoin_; }
  void setLineJoin(graphics::LineJoin j) { lineJoin_ = j; }
  graphics::LineCap lineCap() const { return lineCap_; }
  void setLineCap(graphics::LineCap c) { lineCap_ = c; }

  // The path in renderer points, made once.
  const graphics::Path& path();
  void drawMapRect(const MapRect& mapRect, double zoomScale, graphics::Context& ctx) override;

 protected:
  virtual graphics::Path createPath() = 0;

 private:
  std::optional<graphics::Color> fillColor_;
  std::optional<graphics::Color> strokeColor_;
  double lineWidth_ = 0;
  graphics::LineJoin lineJoin_ = graphics::LineJoin::Round;
  graphics::LineCap lineCap_ = graphics::LineCap::Round;
  std::once_flag pathOnce_;
  graphics::Path path_;
};

class PolylineRenderer : public OverlayPathRenderer {
 public:
  explicit PolylineRenderer(std::shared_ptr<Polyline> polyline);
  std::shared_ptr<Polyline> polyline() const { return polyline_; }
  // Strokes only the runs of segments that reach into the tile.
  void drawMapRect(const MapRect& mapRect, double zoomScale, graphics::Context& ctx) override;

 protected:
  graphics::Path createPath() override;

 private:
  std::shared_ptr<Polyline> polyline_;
};

class PolygonRenderer : public OverlayPathRenderer {
 public:
  explicit PolygonRenderer(std::shared_ptr<Polygon> polygon);
  std::shared_ptr<Polygon> polygon() const { return polygon_; }

 protected:
  graphics::Path createPath() override;

 private:
  std::shared_ptr<Polygon> polygon_;
};

class CircleRenderer : public OverlayPathRenderer {
 public:
  explicit CircleRenderer(std::shared_ptr<Circle> circle);
  std::shared_ptr<Circle> circle() const { return circle_; }

 protected:
  graphics::Path createPath() override;

 private:
  std::shared_ptr<Circle> circle_;
};

}  // namespace platform::maps
