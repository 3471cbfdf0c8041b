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

// Zoom scales of the outermost and innermost levels.
const double kMinZoom = std::exp2(MapView::kMinimumLevel - 20);
const double kMaxZoom = std::exp2(MapView::kMaximumLevel - 20);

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
  zoom_ = std::max(kMinZoom, bounds().width() > 0 ? bounds().width() / kMapWorldSize : kMinZoom);
  center_ = clampCenter({kMapWorldSize / 2, kMapWorldSize / 2}, zoom_);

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
    center_ = clampCenter(center_, zoom_ = clampZoom(zoom_));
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

double MapView::clampZoom(double zoom) const {
  if (!std::isfinite(zoom) || zoom <= 0)
    return kMinZoom;
  return std::clamp(zoom, kMinZoom, kMaxZoom);
}

MapPoint MapView::clampCenter(MapPoint center, double zoom) const {
  if (!std::isfinite(center.x) || !std::isfinite(center.y))
    return center_;
  // The world does not wrap here: the view stays over it where it can.
  auto clampAxis = [](double c, double half) {
    if (2 * half >= kMapWorldSize)
      return kMapWorldSize / 2;
    return std::clamp(c, half, kMapWorldSize - half);
  };
  return {clampAxis(center.x, bounds().width() / zoom / 2),
          clampAxis(center.y, bounds().height() / zoom / 2)};
}

MapRect MapView::visibleMapRect() const {
  Size size = bounds().size;
  if (!(zoom_ > 0))
    return mapRectNull();
  double hw = size.width / 2, hh = size.height / 2;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (Point corner : {Point{-hw, -hh}, Point{hw, -hh}, Point{-hw, hh}, Point{hw, hh}}) {
    Point m = rotateByHeading(corner, heading_);
    x0 = std::min(x0, m.x);
    x1 = std::max(x1, m.x);
    y0 = std::min(y0, m.y);
    y1 = std::max(y1, m.y);
  }
  return mapRectMake(center_.x + x0 / zoom_, center_.y + y0 / zoom_, (x1 - x0) / zoom_,
                     (y1 - y0) / zoom_);
}

MapRect MapView::mapRectThatFits(const MapRect& rect) const {
  Size size = bounds().size;
  if (mapRectIsNull(rect) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()) ||
      size.width <= 0 || size.height <= 0)
    return rect;
  double w = std::max(rect.width(), 1e-9), h = std::max(rect.height(), 1e-9);
  double zoom = clampZoom(std::min(size.width / w, size.height / h));
  MapPoint c = clampCenter({rect.midX(), rect.midY()}, zoom);
  return mapRectMake(c.x - size.width / zoom / 2, c.y - size.height / zoom / 2, size.width / zoom,
                     size.height / zoom);
}

void MapView::setVisibleMapRect(const MapRect& rect, bool animated) {
  if (mapRectIsNull(rect) || !std::isfinite(rect.minX()) || !std::isfinite(rect.minY()) ||
      !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
    return;  // not a place: ignored
  Size size = bounds().size;
  double zoom = zoom_;
  if (size.width > 0 && size.height > 0)
    zoom = clampZoom(std::min(size.width / std::max(rect.width(), 1e-9),
                              size.height / std::max(rect.height(), 1e-9)));
  changeCamera({rect.midX(), rect.midY()}, zoom, heading_, animated);
}

CoordinateRegion MapView::region() const {
  return coordinateRegionForMapRect(visibleMapRect());
}

std::optional<std::pair<MapPoint, double>> MapView::cameraForRegion(
    const CoordinateRegion& region) const {
  MapRect rect = mapRectForCoordinateRegion(region);
  MapPoint center = mapPointForCoordinate(region.center);
  if (mapRectIsNull(rect) || !std::isfinite(center.x) || !std::isfinite(center.y))
    return std::nullopt;
  // Centred on the region's centre, which Mercator puts a little off the
  // middle of its rect, and showing all of the rect.
  double halfHeight = std::max(center.y - rect.minY(), rect.maxY() - center.y);
  Size size = bounds().size;
  double zoom = zoom_;
  if (size.width > 0 && size.height > 0)
    zoom = clampZoom(std::min(size.width / std::max(rect.width(), 1e-9),
                              size.height / std::max(2 * halfHeight, 1e-9)));
  return std::pair{clampCenter(center, zoom), zoom};
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
  if (auto camera = cameraForRegion(region))
    changeCamera(camera->first, camera->second, heading_, animated);
}

CoordinateRegion MapView::regionThatFits(const CoordinateRegion& region) const {
  auto camera = cameraForRegion(region);
  if (!camera)
    return region;
  Size size = bounds().size;
  double zoom = camera->second;
  MapPoint c = camera->first;
  return coordinateRegionForMapRect(mapRectMake(c.x - size.width / zoom / 2,
                                                c.y - size.height / zoom / 2, size.width / zoom,
                                                size.height / zoom));
}

Coordinate2D MapView::centerCoordinate() const {
  return coordinateForMapPoint(center_);
}

void MapView::setCenterCoordinate(Coordinate2D center, bool animated) {
  MapPoint p = mapPointForCoordinate(center);
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    return;
  changeCamera(p, zoom_, heading_, animated);
}

MapCamera MapView::camera() const {
  return {centerCoordinate(), heading_};
}

void MapView::setCamera(const MapCamera& camera, bool animated) {
  MapPoint p = mapPointForCoordinate(camera.centerCoordinate);
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(camera.heading))
    return;
  double heading = std::fmod(camera.heading, 360.0);
  if (heading < 0)
    heading += 360;
  changeCamera(p, zoom_, heading, animated);
}

double MapView::tileLevel() const {
  return tileLevelForZoomScale(zoom_);
}

double MapView::metersPerPoint() const {
  double width = bounds().width();
  if (!(width > 0) || !(zoom_ > 0))
    return 0;
  MapRect r = visibleMapRect();
  return metersBetweenMapPoints({r.minX(), r.midY()}, {r.maxX(), r.midY()}) / width;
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
  zoom = clampZoom(zoom);
  center = clampCenter(center, zoom);
  // A change under way ends where it is, reported, before the next begins.
  if (animation_)
    finishAnimation(false);
  // A map that follows its user moves a few points a fix: gliding there would redraw the
  // whole map sixty times a second for a step the eye takes in at once.
  const bool smallPan = std::abs(zoom - zoom_) <= 1e-9 * zoom_ &&
                        std::abs(std::fmod(heading - heading_ + 540.0, 360.0) - 180.0) < 1e-9 &&
                        std::hypot(center.x - center_.x, center.y - center_.y) * zoom_ <= kSmallPan;
  if (!animated || smallPan || !ui::View::areAnimationsEnabled()) {
    reportWillChange(false);
    applyCamera(center, zoom, heading);
    reportDidChange(false);
    return;
  }
  reportWillChange(true);
  animation_ = std::make_unique<Animation>();
  animation_->fromCenter = center_;
  animation_->toCenter = center;
  animation_->fromZoom = zoom_;
  animation_->toZoom = zoom;
  animation_->fromHeading = heading_;
  // The short way round.
  double delta = std::fmod(heading - heading_ + 540.0, 360.0) - 180.0;
  animation_->toHeading = heading_ + delta;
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
  zoom_ = clampZoom(zoom);
  center_ = clampCenter(center, zoom_);
  heading_ = std::isfinite(heading) ? heading : 0;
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
  Point d =
      rotateByHeading({(point.x - center_.x) * zoom_, (point.y - center_.y) * zoom_}, -heading_);
  return {bounds().midX() + d.x, bounds().midY() + d.y};
}

MapPoint MapView::mapPointForPoint(Point point) const {
  Point d = rotateByHeading({point.x - bounds().midX(), point.y - bounds().midY()}, heading_);
  return {center_.x + d.x / zoom_, center_.y + d.y / zoom_};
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
