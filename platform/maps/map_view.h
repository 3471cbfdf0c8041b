#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/maps/annotation.h"
#include "platform/maps/map_annotation_layer.h"
#include "platform/maps/map_camera_animator.h"
#include "platform/maps/map_gesture_handler.h"
#include "platform/maps/map_gesture_recognizers.h"
#include "platform/maps/map_overlay_layer.h"
#include "platform/maps/map_tile_layer.h"
#include "platform/maps/map_user_location_tracker.h"
#include "platform/maps/map_viewport.h"
#include "platform/maps/overlay_renderer.h"
#include "platform/maps/tile_overlay.h"

namespace platform::ui {
class Label;
}  // namespace platform::ui

namespace platform::maps {

class MapView;

// The map types, with the phone's values.
enum MapType : int { kMapTypeStandard = 0, kMapTypeSatellite = 1, kMapTypeHybrid = 2 };

struct MapCamera {
  Coordinate2D centerCoordinate;
  double heading = 0;  // degrees clockwise from north
};

// Optional methods have default bodies. All on the main thread.
class MapViewDelegate {
 public:
  virtual ~MapViewDelegate() = default;
  // Before and after every change of the visible area: programmatic changes
  // report animated as asked; gestures report false, at their start and end.
  virtual void mapViewRegionWillChangeAnimated(MapView& map, bool animated) {}
  virtual void mapViewRegionDidChangeAnimated(MapView& map, bool animated) {}
  // Every tile wanted for the visible area has been drawn.
  virtual void mapViewDidFinishLoadingMap(MapView& map) {}
  // The renderer of an overlay; asked once, when the overlay is added. The
  // older form is asked when this one answers none.
  virtual OverlayRendererPtr mapViewRendererForOverlay(MapView& map, const OverlayPtr& overlay) {
    return nullptr;
  }
  virtual OverlayRendererPtr mapViewViewForOverlay(MapView& map, const OverlayPtr& overlay) {
    return nullptr;
  }
  // None: a pin (the blue dot for the user's position).
  virtual AnnotationViewPtr mapViewViewForAnnotation(MapView& map, const AnnotationPtr& a) {
    return nullptr;
  }
  virtual void mapViewDidSelectAnnotationView(MapView& map, AnnotationView& view) {}
  virtual void mapViewDidDeselectAnnotationView(MapView& map, AnnotationView& view) {}
  virtual void mapViewDidUpdateUserLocation(MapView& map, UserLocation& userLocation) {}
};

// The map: base tiles (from the template setting of the map type, or a plain
// background), overlays drawn tile by tile on worker threads, annotation
// views, and an attribution label. Visible area by map rect, region or centre,
// set at once or animated over 0.3 s on the run loop (a pan of a few points at
// the same zoom and heading is set at once); pan, pinch and double
// tap gestures; tile levels 2 to 20.
class MapView : public ui::View {
 public:
  static constexpr double kAnimationDuration = MapCameraAnimator::kDuration;
  // The longest pan (points) that is not animated.
  static constexpr double kSmallPan = MapCameraAnimator::kSmallPan;
  static constexpr int kMinimumLevel = MapViewport::kMinimumLevel;
  static constexpr int kMaximumLevel = MapViewport::kMaximumLevel;

  MapView();
  explicit MapView(const Rect& frame);
  ~MapView() override;

  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

  int mapType() const { return mapType_; }
  void setMapType(int type);
  bool showsUserLocation() const { return location_->isShowing(); }
  void setShowsUserLocation(bool shows);
  const std::shared_ptr<UserLocation>& userLocation() const { return location_->user(); }
  bool isUserLocationVisible() const;
  // Reads the location services' last fix again (also every second while shown).
  void updateUserLocation() { location_->update(); }
  bool isRotateEnabled() const { return rotateEnabled_; }
  void setRotateEnabled(bool enabled) { rotateEnabled_ = enabled; }
  bool isZoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  // Kept, not used: the plain map has no points of interest.
  bool showsPointsOfInterest() const { return showsPointsOfInterest_; }
  void setShowsPointsOfInterest(bool shows) { showsPointsOfInterest_ = shows; }

  // The visible area: the map rect the view's bounds show (with a heading,
  // the rect around the turned view).
  MapRect visibleMapRect() const;
  // Fits the rect to the view's aspect, so all of it shows.
  void setVisibleMapRect(const MapRect& rect, bool animated = false);
  MapRect mapRectThatFits(const MapRect& rect) const;
  CoordinateRegion region() const;
  void setRegion(const CoordinateRegion& region, bool animated = false);
  CoordinateRegion regionThatFits(const CoordinateRegion& region) const;
  Coordinate2D centerCoordinate() const;
  void setCenterCoordinate(Coordinate2D center, bool animated = false);
  MapCamera camera() const;
  void setCamera(const MapCamera& camera, bool animated = false);
  // Screen points per map point, and the tile level it shows.
  double zoomScale() const { return viewport_.zoom(); }
  double tileLevel() const;
  // Ground metres across one point of the view's width; 0 while the view has
  // no width.
  double metersPerPoint() const;

  Point convertCoordinateToPointToView(Coordinate2D coordinate, const ui::View* view) const;
  Coordinate2D convertPointToCoordinateFromView(Point point, const ui::View* view) const;
  Point pointForMapPoint(MapPoint point) const;  // in this view
  MapPoint mapPointForPoint(Point point) const;

  // Overlays, each level bottom to top. A renderer comes from the delegate
  // when the overlay is added; an overlay without one is listed, not drawn.
  void addOverlay(const OverlayPtr& overlay, OverlayLevel level = OverlayLevel::AboveLabels);
  void addOverlays(const std::vector<OverlayPtr>& overlays,
                   OverlayLevel level = OverlayLevel::AboveLabels);
  void insertOverlayAtIndex(const OverlayPtr& overlay,
                            size_t index,
                            OverlayLevel level = OverlayLevel::AboveLabels);
  void insertOverlayAboveOverlay(const OverlayPtr& overlay, const OverlayPtr& sibling);
  void insertOverlayBelowOverlay(const OverlayPtr& overlay, const OverlayPtr& sibling);
  // Waits for the overlay's draws in flight; its renderer is not called again.
  void removeOverlay(const OverlayPtr& overlay);
  void removeOverlays(const std::vector<OverlayPtr>& overlays);
  std::vector<OverlayPtr> overlays() const;
  std::vector<OverlayPtr> overlaysInLevel(OverlayLevel level) const;
  OverlayRendererPtr rendererForOverlay(const OverlayPtr& overlay) const;
  OverlayRendererPtr viewForOverlay(const OverlayPtr& overlay) const {
    return rendererForOverlay(overlay);
  }

  // Annotations; their views come from the delegate (or a pin) when added and
  // are placed at their coordinate on every camera change.
  void addAnnotation(const AnnotationPtr& annotation) { annotations_->add(annotation); }
  void addAnnotations(const std::vector<AnnotationPtr>& annotations);
  void removeAnnotation(const AnnotationPtr& annotation) { annotations_->remove(annotation); }
  void removeAnnotations(const std::vector<AnnotationPtr>& annotations);
  std::vector<AnnotationPtr> annotations() const { return annotations_->annotations(); }
  AnnotationViewPtr viewForAnnotation(const AnnotationPtr& annotation) const {
    return annotations_->view(annotation);
  }
  AnnotationViewPtr dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier) {
    return annotations_->dequeueReusable(identifier);
  }
  void selectAnnotation(const AnnotationPtr& annotation, bool animated = false) {
    annotations_->select(annotation, animated);
  }
  void deselectAnnotation(const AnnotationPtr& annotation, bool animated = false) {
    annotations_->deselect(annotation, animated);
  }
  std::vector<AnnotationPtr> selectedAnnotations() const { return annotations_->selected(); }
  // The callout of the selected annotation, when shown.
  std::shared_ptr<ui::View> calloutView() const { return annotations_->callout(); }

  // The label with the tile source's notice (the setting); hidden without one.
  std::shared_ptr<ui::Label> attributionLabel() const { return attribution_; }

  // Gesture steps, as the recognizers drive them (tests may call them).
  void panGesture(int phase, Point translation);  // phase: 0 began, 1 changed, 2 ended
  void pinchGesture(int phase, double scale);
  void rotationGesture(int phase, double radians);  // only while rotateEnabled
  void doubleTapAt(Point point);
  void tapAt(Point point) { annotations_->tapAt(point); }

  // Settling: runs the main run loop until the visible tiles are drawn, for at
  // most timeoutSeconds of real time; false when some are still missing.
  bool waitForTiles(double timeoutSeconds = 5.0);
  bool hasPendingTiles() const { return tiles_.hasPendingTiles(); }
  // Tests and screenshots may draw tiles on the calling thread instead.
  void setDrawsTilesOnCallingThread(bool sync) { tiles_.setDrawsTilesOnCallingThread(sync); }
  void setDrawingQueue(DispatchQueuePtr queue) { tiles_.setDrawingQueue(std::move(queue)); }
  // Tiles drawn by renderers since the view was made (tests, benchmarks).
  std::uint64_t tilesDrawn() const { return tiles_.tilesDrawn(); }
  // The parts of the view (points) whose map the last drawing drew anew; the rest came from
  // the pixels kept from the drawing before (tests).
  const std::vector<Rect>& lastRedrawnParts() const { return tiles_.lastRedrawnParts(); }
  size_t cachedTileCount() const;

  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  class TileLayer;

  void setUp();
  bool gestureStep(int phase, const std::function<void()>& move);
  void changeCamera(MapPoint center, double zoom, double heading, bool animated);
  void applyCamera(MapPoint center, double zoom, double heading);
  void cameraChanged();
  void reportWillChange(bool animated);
  void reportDidChange(bool animated);

  void insertOverlay(const OverlayPtr& overlay, OverlayLevel level, size_t index);
  void insertOverlayBeside(const OverlayPtr& overlay, const OverlayPtr& sibling, size_t after);
  void updateBaseLayer();
  void overlayChanged(std::optional<MapRect> rect);

  void placeAttribution();

  // The view holds the settings and the camera; its parts do the work, each with its own state.
  std::weak_ptr<MapViewDelegate> delegate_;
  int mapType_ = kMapTypeStandard;
  bool rotateEnabled_ = true;
  bool zoomEnabled_ = true;
  bool scrollEnabled_ = true;
  bool showsPointsOfInterest_ = true;

  MapViewport viewport_;
  MapCameraAnimator animator_;
  MapGestureHandler gesture_;

  MapOverlayLayer overlays_;  // the base tiles from a template setting, then the overlays
  MapTileLayer tiles_;
  MapGestureRecognizers recognizers_;

  std::unique_ptr<MapAnnotationLayer> annotations_;
  std::unique_ptr<MapUserLocationTracker> location_;
  std::shared_ptr<ui::Label> attribution_;
  Size laidOutSize_;
};

}  // namespace platform::maps
