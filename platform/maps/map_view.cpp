#include "platform/maps/map_view.h"

// The map view: its making, the base layer and attribution, the user's location and the camera.
// The gestures, the overlays, the tiles and the annotations have files of their own.

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/location/location_manager.h"
#include "platform/maps/detail/map_view_parts.h"
#include "platform/maps/map_settings.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/settling.h"

namespace platform::maps {

using graphics::Color;

namespace {

double easeInOut(double t) {
  return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

}  // namespace

struct MapView::Animation {
  MapPoint fromCenter, toCenter;
  double fromZoom = 1, toZoom = 1;
  double fromHeading = 0, toHeading = 0;
  double start = 0;
};

MapView::MapView() : MapView(Rect(0, 0, 320, 480)) {}

// The view's layer: it draws the tiles whenever the view is rendered, so a
// change asks only for the area to be rendered again.
class MapView::TileLayer : public ui::Layer {
 public:
  MapView* view = nullptr;  // cleared when the view goes

  void setNeedsDisplay() override {
    if (view)
      view->kept_.whole = true;
    invalidate();
  }
  void setNeedsDisplayInRect(const Rect&) override { setNeedsDisplay(); }
  // Drawn again with what it kept: the camera moved, or a part changed (noted already).
  void redraw() { invalidate(); }
  bool drawInContext(graphics::Context& ctx) override {
    if (!view)
      return false;
    view->drawTiles(ctx);
    return true;
  }
};

MapView::MapView(const Rect& frame) : ui::View(frame, std::make_shared<TileLayer>()) {
  static_cast<TileLayer&>(*layer()).view = this;
  setUp();
}

void MapView::setUp() {
  alive_ = std::make_shared<int>(0);
  setClipsToBounds(true);
  setOpaque(true);
  setMultipleTouchEnabled(true);
  userLocation_ = std::make_shared<UserLocation>();

  // The platform's default region: the whole width of the world at the
  // outermost level the view allows.
  viewport_.set({kMapWorldSize / 2, kMapWorldSize / 2}, bounds().width() / kMapWorldSize, 0,
                bounds().size);

  attribution_ = std::make_shared<ui::Label>();
  attribution_->setFont(graphics::Font::systemFontOfSize(9));
  attribution_->setTextColor(Color::white(0.2));
  attribution_->setBackgroundColor(Color::white(1, 0.6));
  addSubview(attribution_);
  updateBaseLayer();
  installGestures();

  std::weak_ptr<int> alive = alive_;
  settleToken_ =
      ui::addPendingDrawingCheck([this, alive] { return !alive.expired() && pending_ > 0; });
}

MapView::~MapView() {
  static_cast<TileLayer&>(*layer()).view = nullptr;
  ui::removePendingDrawingCheck(settleToken_);
  if (animationTimer_)
    animationTimer_->invalidate();
  if (lastLocationObserver_)
    LocationServices::shared().removeLastLocationObserver(lastLocationObserver_);
  alive_.reset();
  if (base_)
    retireSlot(std::move(base_));
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      retireSlot(std::move(slot));
}

// Map type, base layer and attribution.

void MapView::setMapType(int type) {
  if (type < kMapTypeStandard || type > kMapTypeHybrid)
    type = kMapTypeStandard;
  if (type == mapType_)
    return;
  mapType_ = type;
  updateBaseLayer();
  setNeedsDisplay();
}

void MapView::updateBaseLayer() {
  std::string tmpl = map_settings::baseTemplateForMapType(mapType_);
  if (base_ && base_->overlay &&
      std::static_pointer_cast<TileOverlay>(base_->overlay)->URLTemplate() == tmpl)
    return;
  if (base_)
    retireSlot(std::move(base_));
  std::string notice;
  if (!tmpl.empty()) {
    auto overlay = std::make_shared<TileOverlay>(tmpl);
    if (overlay->templateError()) {
      logWarning("Base map tiles left out: " + overlay->templateError()->localizedDescription());
    } else {
      overlay->setCanReplaceMapContent(true);
      base_ = makeSlot(overlay, std::make_shared<TileOverlayRenderer>(overlay),
                       OverlayLevel::AboveRoads);
      notice = map_settings::attribution();
    }
  }
  attribution_->setText(notice);
  attribution_->setHidden(notice.empty());
  attribution_->sizeToFit();
  placeAttribution();
}

void MapView::placeAttribution() {
  Size s = attribution_->bounds().size;
  attribution_->setFrame(Rect(11, bounds().height() - s.height - 9, s.width, s.height));
}

void MapView::layoutSubviews() {
  ui::View::layoutSubviews();
  Size size = bounds().size;
  if (size != laidOutSize_) {
    // A new size keeps the centre and the zoom; the notice goes back to its corner.
    laidOutSize_ = size;
    placeAttribution();
    viewport_.set(viewport_.center(), viewport_.zoom(), viewport_.heading(), size);
    setNeedsDisplay();
  }
  placeAnnotationViews();
}

void MapView::didMoveToWindow() {
  if (!window())
    kept_ = {};  // out of sight: the pixels are not worth their memory
  setShowsUserLocation(showsUserLocation_);
}

// User location.

void MapView::setShowsUserLocation(bool shows) {
  bool changed = shows != showsUserLocation_;
  showsUserLocation_ = shows;
  userLocation_->updating_ = shows;
  // The dot follows the fixes as they are delivered: no timer wakes the loop while none come.
  auto& services = LocationServices::shared();
  if (shows && window() && !lastLocationObserver_) {
    std::weak_ptr<int> alive = alive_;
    lastLocationObserver_ = services.addLastLocationObserver([this, alive] {
      if (!alive.expired())
        updateUserLocation();
    });
    changed = true;  // what came while it was out of the window
  } else if ((!shows || !window()) && lastLocationObserver_) {
    services.removeLastLocationObserver(lastLocationObserver_);
    lastLocationObserver_ = 0;
  }
  if (changed)
    updateUserLocation();
}

void MapView::updateUserLocation() {
  auto fix = showsUserLocation_ ? LocationServices::shared().lastLocation() : std::nullopt;
  bool shown = std::any_of(annotations_.begin(), annotations_.end(),
                           [&](auto& e) { return e.first == userLocation_; });
  if (!fix) {
    userLocation_->location_.reset();
    if (shown)
      removeAnnotation(userLocation_);
    return;
  }
  bool moved = !userLocation_->location_ ||
               userLocation_->location_->coordinate != fix->coordinate ||
               userLocation_->location_->timestamp != fix->timestamp;
  userLocation_->location_ = fix;
  if (!shown)
    addAnnotation(userLocation_);
  else if (moved)
    placeAnnotationViews();
  if (moved)
    if (auto d = delegate())
      d->mapViewDidUpdateUserLocation(*this, *userLocation_);
}

bool MapView::isUserLocationVisible() const {
  if (!showsUserLocation_ || !userLocation_->location_)
    return false;
  MapPoint p = mapPointForCoordinate(userLocation_->coordinate());
  return mapRectContainsPoint(visibleMapRect(), p);
}

// Camera.

MapRect MapView::visibleMapRect() const {
  return viewport_.visibleMapRect(bounds().size);
}

MapRect MapView::mapRectThatFits(const MapRect& rect) const {
  return viewport_.mapRectThatFits(rect, bounds().size);
}

void MapView::setVisibleMapRect(const MapRect& rect, bool animated) {
  if (mapRectIsNull(rect) || !std::isfinite(rect.minX()) || !std::isfinite(rect.minY()) ||
      !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
    return;  // not a place: ignored
  double zoom = viewport_.zoomToShow(rect.width(), rect.height(), bounds().size);
  changeCamera({rect.midX(), rect.midY()}, zoom, viewport_.heading(), animated);
}

CoordinateRegion MapView::region() const {
  return coordinateRegionForMapRect(visibleMapRect());
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
  if (auto camera = viewport_.cameraForRegion(region, bounds().size))
    changeCamera(camera->first, camera->second, viewport_.heading(), animated);
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
  return viewport_.regionThatFits(region, bounds().size);
}

Coordinate2D MapView::centerCoordinate() const {
  return coordinateForMapPoint(viewport_.center());
}

void MapView::setCenterCoordinate(Coordinate2D center, bool animated) {
  MapPoint p = mapPointForCoordinate(center);
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    return;
  changeCamera(p, viewport_.zoom(), viewport_.heading(), animated);
}

MapCamera MapView::camera() const {
  return {centerCoordinate(), viewport_.heading()};
}

void MapView::setCamera(const MapCamera& camera, bool animated) {
  MapPoint p = mapPointForCoordinate(camera.centerCoordinate);
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(camera.heading))
    return;
  double heading = std::fmod(camera.heading, 360.0);
  if (heading < 0)
    heading += 360;
  changeCamera(p, viewport_.zoom(), heading, animated);
}

double MapView::tileLevel() const {
  return tileLevelForZoomScale(viewport_.zoom());
}

double MapView::metersPerPoint() const {
  return viewport_.metersPerPoint(bounds().size);
}

void MapView::reportWillChange(bool animated) {
  if (auto d = delegate())
    d->mapViewRegionWillChangeAnimated(*this, animated);
}

void MapView::reportDidChange(bool animated) {
  if (auto d = delegate())
    d->mapViewRegionDidChangeAnimated(*this, animated);
}

void MapView::changeCamera(MapPoint center, double zoom, double heading, bool animated) {
  zoom = MapViewport::clampZoom(zoom);
  center = viewport_.clampCenter(center, zoom, bounds().size);
  // A change under way ends where it is, reported, before the next begins.
  if (animation_)
    finishAnimation(false);
  // A map that follows its user moves a few points a fix: gliding there would redraw the
  // whole map sixty times a second for a step the eye takes in at once.
  const bool smallPan =
      std::abs(zoom - viewport_.zoom()) <= 1e-9 * viewport_.zoom() &&
      std::abs(std::fmod(heading - viewport_.heading() + 540.0, 360.0) - 180.0) < 1e-9 &&
      std::hypot(center.x - viewport_.center().x, center.y - viewport_.center().y) *
              viewport_.zoom() <=
          kSmallPan;
  if (!animated || smallPan || !ui::View::areAnimationsEnabled()) {
    reportWillChange(false);
    applyCamera(center, zoom, heading);
    reportDidChange(false);
    return;
  }
  reportWillChange(true);
  animation_ = std::make_unique<Animation>();
  animation_->fromCenter = viewport_.center();
  animation_->toCenter = center;
  animation_->fromZoom = viewport_.zoom();
  animation_->toZoom = zoom;
  animation_->fromHeading = viewport_.heading();
  // The short way round.
  double delta = std::fmod(heading - viewport_.heading() + 540.0, 360.0) - 180.0;
  animation_->toHeading = viewport_.heading() + delta;
  animation_->start = Clock::current().monotonic();
  std::weak_ptr<int> alive = alive_;
  animationTimer_ = RunLoop::main().scheduleTimer(1.0 / 60, true, [this, alive](Timer&) {
    if (!alive.expired())
      animationStep();
  });
}

void MapView::animationStep() {
  if (!animation_)
    return;
  double t = (Clock::current().monotonic() - animation_->start) / kAnimationDuration;
  if (t >= 1) {
    finishAnimation(true);
    return;
  }
  double e = easeInOut(std::clamp(t, 0.0, 1.0));
  const Animation& a = *animation_;
  // Zoom moves evenly in levels; the centre follows in map points.
  double zoom = a.fromZoom * std::pow(a.toZoom / a.fromZoom, e);
  MapPoint c{a.fromCenter.x + (a.toCenter.x - a.fromCenter.x) * e,
             a.fromCenter.y + (a.toCenter.y - a.fromCenter.y) * e};
  applyCamera(c, zoom, a.fromHeading + (a.toHeading - a.fromHeading) * e);
}

void MapView::finishAnimation(bool jumpToEnd) {
  if (animationTimer_) {
    animationTimer_->invalidate();
    animationTimer_.reset();
  }
  auto animation = std::move(animation_);
  if (!animation)
    return;
  if (jumpToEnd) {
    double heading = std::fmod(animation->toHeading + 360.0, 360.0);
    applyCamera(animation->toCenter, animation->toZoom, heading);
  }
  reportDidChange(true);
}

void MapView::applyCamera(MapPoint center, double zoom, double heading) {
  viewport_.set(center, zoom, heading, bounds().size);
  cameraChanged();
}

void MapView::cameraChanged() {
  placeAnnotationViews();
  // What the tiles show is the same: the kept pixels move with the camera.
  static_cast<TileLayer&>(*layer()).redraw();
}

void MapView::mapChangedIn(std::optional<MapRect> rect) {
  // Beyond a few parts one drawing of all costs less than many small ones.
  constexpr size_t kMostParts = 16;
  if (!rect || kept_.changed.size() >= kMostParts)
    kept_.whole = true;
  else
    kept_.changed.push_back(*rect);
  static_cast<TileLayer&>(*layer()).redraw();
}

Point MapView::pointForMapPoint(MapPoint point) const {
  return viewport_.pointForMapPoint(point, bounds());
}

MapPoint MapView::mapPointForPoint(Point point) const {
  return viewport_.mapPointForPoint(point, bounds());
}

Point MapView::convertCoordinateToPointToView(Coordinate2D coordinate, const ui::View* view) const {
  MapPoint p = mapPointForCoordinate(coordinate);
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    return {NAN, NAN};
  return convertPointToView(pointForMapPoint(p), view);
}

Coordinate2D MapView::convertPointToCoordinateFromView(Point point, const ui::View* view) const {
  return coordinateForMapPoint(mapPointForPoint(convertPointFromView(point, view)));
}

}  // namespace platform::maps
