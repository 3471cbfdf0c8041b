#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.h"
#include "platform/maps/annotation.h"
#include "platform/maps/map_gesture_handler.h"
#include "platform/maps/map_viewport.h"
#include "platform/maps/overlay_renderer.h"
#include "platform/maps/tile_overlay.h"

namespace platform {
class Timer;
}
namespace platform::ui {
class GestureRecognizerDelegate;
class Label;
}  // namespace platform::ui

namespace platform::maps {

class MapView;
class MapTileSet;
struct MapTileJob;
struct MapTileKey;

// The map types, with the phone's values.
enum MapType : int { kMapTypeStandard = 0, kMapTypeSatellite = 1, kMapTypeHybrid = 2 };

// Overlays lie above the roads or above the labels of the base map.
enum class OverlayLevel { AboveRoads = 0, AboveLabels = 1 };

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
  static constexpr double kAnimationDuration = 0.3;
  // The longest pan (points) that is not animated.
  static constexpr double kSmallPan = 16;
  static constexpr int kMinimumLevel = 2;
  static constexpr int kMaximumLevel = 20;

  MapView();
  explicit MapView(const Rect& frame);
  ~MapView() override;

  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

  int mapType() const { return mapType_; }
  void setMapType(int type);
  bool showsUserLocation() const { return showsUserLocation_; }
  void setShowsUserLocation(bool shows);
  const std::shared_ptr<UserLocation>& userLocation() const { return userLocation_; }
  bool isUserLocationVisible() const;
  // Reads the location services' last fix again (also every second while shown).
  void updateUserLocation();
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
  void addAnnotation(const AnnotationPtr& annotation);
  void addAnnotations(const std::vector<AnnotationPtr>& annotations);
  void removeAnnotation(const AnnotationPtr& annotation);
  void removeAnnotations(const std::vector<AnnotationPtr>& annotations);
  std::vector<AnnotationPtr> annotations() const;
  AnnotationViewPtr viewForAnnotation(const AnnotationPtr& annotation) const;
  AnnotationViewPtr dequeueReusableAnnotationViewWithIdentifier(const std::string& identifier);
  void selectAnnotation(const AnnotationPtr& annotation, bool animated = false);
  void deselectAnnotation(const AnnotationPtr& annotation, bool animated = false);
  std::vector<AnnotationPtr> selectedAnnotations() const;
  // The callout of the selected annotation, when shown.
  std::shared_ptr<ui::View> calloutView() const { return callout_; }

  // The label with the tile source's notice (the setting); hidden without one.
  std::shared_ptr<ui::Label> attributionLabel() const { return attribution_; }

  // Gesture steps, as the recognizers drive them (tests may call them).
  void panGesture(int phase, Point translation);  // phase: 0 began, 1 changed, 2 ended
  void pinchGesture(int phase, double scale);
  void rotationGesture(int phase, double radians);  // only while rotateEnabled
  void doubleTapAt(Point point);
  void tapAt(Point point);

  // Settling: runs the main run loop until the visible tiles are drawn, for at
  // most timeoutSeconds of real time; false when some are still missing.
  bool waitForTiles(double timeoutSeconds = 5.0);
  bool hasPendingTiles() const { return pending_ > 0; }
  // Tests and screenshots may draw tiles on the calling thread instead.
  void setDrawsTilesOnCallingThread(bool sync) { drawsOnCallingThread_ = sync; }
  void setDrawingQueue(DispatchQueuePtr queue) { drawingQueue_ = std::move(queue); }
  // Tiles drawn by renderers since the view was made (tests, benchmarks).
  std::uint64_t tilesDrawn() const { return tilesDrawn_; }
  // The parts of the view (points) whose map the last drawing drew anew; the rest came from
  // the pixels kept from the drawing before (tests).
  const std::vector<Rect>& lastRedrawnParts() const { return redrawnParts_; }
  size_t cachedTileCount() const;

  void layoutSubviews() override;
  void didMoveToWindow() override;

 private:
  struct DrawGate;
  class TileLayer;
  struct Slot {
    std::uint64_t id = 0;
    OverlayPtr overlay;
    OverlayRendererPtr renderer;
    OverlayLevel level = OverlayLevel::AboveLabels;
    std::unique_ptr<MapTileSet> tiles;
    std::shared_ptr<DrawGate> gate;
  };
  struct Animation;

  void setUp();
  void installGestures();
  bool gestureStep(int phase, const std::function<void()>& move);
  void changeCamera(MapPoint center, double zoom, double heading, bool animated);
  void applyCamera(MapPoint center, double zoom, double heading);
  void finishAnimation(bool jumpToEnd);
  void animationStep();
  void cameraChanged();
  void reportWillChange(bool animated);
  void reportDidChange(bool animated);

  std::vector<std::unique_ptr<Slot>>& levelSlots(OverlayLevel level);
  void insertSlot(const OverlayPtr& overlay, OverlayLevel level, size_t index);
  void insertOverlayBeside(const OverlayPtr& overlay, const OverlayPtr& sibling, size_t after);
  std::unique_ptr<Slot> makeSlot(const OverlayPtr& overlay,
                                 OverlayRendererPtr renderer,
                                 OverlayLevel level);
  void retireSlot(std::unique_ptr<Slot> slot);
  Slot* findSlot(const OverlayPtr& overlay) const;
  Slot* findSlotById(std::uint64_t id) const;
  std::vector<Slot*> drawingOrder() const;
  void updateBaseLayer();
  // The tiles, drawn straight into the context that renders the view: a map
  // view keeps no picture of itself, so a pan only moves what is drawn.
  void drawTiles(graphics::Context& ctx);
  // The map (background and tiles) as seen from center, into the context's clip.
  void drawMap(graphics::Context& ctx, MapPoint center);
  bool drawFromKeptPixels(graphics::Context& ctx);
  // What the tiles show changed: in that map rect, or everywhere (nullopt).
  void mapChangedIn(std::optional<MapRect> rect);
  void invalidateSlot(std::uint64_t id, std::optional<MapRect> rect);

  int drawLevel() const;
  bool requestVisibleTiles();
  void queueTile(Slot& slot, MapTileKey key, unsigned version, std::shared_ptr<MapTileJob> job);
  void tileDrawn(std::uint64_t slotId,
                 MapTileKey key,
                 unsigned version,
                 std::shared_ptr<const graphics::Image> image);

  AnnotationViewPtr makeAnnotationView(const AnnotationPtr& annotation);
  void placeAnnotationViews();
  void placeAttribution();
  void showCallout(AnnotationView& view);
  void hideCallout();
  AnnotationView* annotationViewAt(Point point) const;

  std::weak_ptr<MapViewDelegate> delegate_;
  int mapType_ = kMapTypeStandard;
  bool showsUserLocation_ = false;
  bool rotateEnabled_ = true;
  bool zoomEnabled_ = true;
  bool scrollEnabled_ = true;
  bool showsPointsOfInterest_ = true;

  MapViewport viewport_;
  std::unique_ptr<Animation> animation_;
  std::shared_ptr<Timer> animationTimer_;
  MapGestureHandler gesture_;
  std::shared_ptr<ui::GestureRecognizerDelegate> gestureDelegate_;

  std::unique_ptr<Slot> base_;  // base tiles from a template setting
  std::vector<std::unique_ptr<Slot>> roads_;
  std::vector<std::unique_ptr<Slot>> labels_;
  std::uint64_t nextSlotId_ = 1;
  std::atomic<int> pending_{0};
  std::atomic<std::uint64_t> tilesDrawn_{0};
  bool loadingReported_ = false;
  bool drawsOnCallingThread_ = false;
  DispatchQueuePtr drawingQueue_;
  std::shared_ptr<int> alive_;  // weak copies tell posted work the view is gone

  // The map as last drawn at the screen's scale. A pan at the same zoom moves these pixels
  // and draws only what came into view; the map is then drawn from the anchor's centre moved
  // by whole pixels, so the moved pixels equal a whole drawing.
  struct KeptPixels {
    std::shared_ptr<graphics::Context> pixels;     // null: nothing kept
    std::shared_ptr<const graphics::Image> image;  // a copy of them to draw
    double scale = 0;
    int width = 0, height = 0;
    double zoom = 0;
    MapPoint anchor;      // where a drawing at whole-pixel offsets starts from
    long dx = 0, dy = 0;  // the kept pixels' offset from the anchor, device pixels
    bool whole = true;    // everything changed since
    std::vector<MapRect> changed;
  };
  KeptPixels kept_;
  std::vector<Rect> redrawnParts_;

  std::vector<std::pair<AnnotationPtr, AnnotationViewPtr>> annotations_;
  std::map<std::string, std::vector<AnnotationViewPtr>> reusable_;
  std::vector<AnnotationPtr> selected_;
  std::shared_ptr<UserLocation> userLocation_;
  // The location services' observer while the dot is shown in a window (0: none).
  std::uint64_t lastLocationObserver_ = 0;
  std::shared_ptr<ui::View> callout_;
  std::shared_ptr<ui::Label> attribution_;
  Size laidOutSize_;
  std::uint64_t settleToken_ = 0;
};

}  // namespace platform::maps
