#include "platform/maps/map_view.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <shared_mutex>

#include "platform/foundation/clock.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"
#include "platform/location/location_manager.h"
#include "platform/maps/map_settings.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/settling.h"

namespace platform::maps {

using graphics::Color;

namespace {

constexpr double kPi = 3.14159265358979323846;
// Zoom scales of the outermost and innermost levels.
const double kMinZoom = std::exp2(MapView::kMinimumLevel - 20);
const double kMaxZoom = std::exp2(MapView::kMaximumLevel - 20);
// Tiles kept per renderer beyond the visible ones, so panning back is quick.
constexpr size_t kSpareTiles = 64;

Color backgroundForMapType(int type) {
  switch (type) {
    case kMapTypeSatellite:
    case kMapTypeHybrid:
      return Color::rgba(0.17, 0.23, 0.18);
    default:
      return Color::rgba(0.95, 0.93, 0.89);
  }
}

// Screen offset → map offset for a heading (degrees clockwise from north).
Point rotate(Point p, double headingDegrees) {
  double a = headingDegrees * kPi / 180;
  double c = std::cos(a), s = std::sin(a);
  return {c * p.x - s * p.y, s * p.x + c * p.y};
}

double easeInOut(double t) {
  return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

// The round view that shows an annotation's title and subtitle.
class CalloutView : public ui::View {
 public:
  CalloutView(std::string title, std::string subtitle)
      : title_(std::move(title)), subtitle_(std::move(subtitle)) {
    setOpaque(false);
    graphics::TextAttributes t{graphics::Font::boldSystemFontOfSize(15), {}, {}, {}};
    graphics::TextAttributes s{graphics::Font::systemFontOfSize(12), {}, {}, {}};
    Size a = graphics::sizeWithAttributes(title_, t);
    Size b = subtitle_.empty() ? Size{0, 0} : graphics::sizeWithAttributes(subtitle_, s);
    double width = std::min(280.0, std::max(a.width, b.width) + 24);
    setBounds(Rect(0, 0, width, 16 + a.height + (b.height > 0 ? b.height + 2 : 0) + 8));
  }

  void drawRect(const Rect&) override {
    auto ctx = graphics::currentContext();
    if (!ctx)
      return;
    Rect b = bounds();
    Rect bubble(b.minX(), b.minY(), b.width(), b.height() - 8);
    ctx->setFillColor(Color::white(0, 0.15));
    ctx->fill(graphics::Path::withRoundedRect(bubble.offsetBy(0, 1), 8));
    ctx->setFillColor(Color::whiteColor());
    ctx->fill(graphics::Path::withRoundedRect(bubble, 8));
    ctx->beginPath();
    ctx->moveToPoint({b.midX() - 8, bubble.maxY()});
    ctx->addLineToPoint({b.midX(), b.maxY()});
    ctx->addLineToPoint({b.midX() + 8, bubble.maxY()});
    ctx->closePath();
    ctx->fillPath();
    graphics::TextAttributes t{
        graphics::Font::boldSystemFontOfSize(15), Color::blackColor(), {}, {}};
    Size a = graphics::drawAtPoint(*ctx, title_, {12, 8}, t);
    if (!subtitle_.empty()) {
      graphics::TextAttributes s{graphics::Font::systemFontOfSize(12), Color::white(0.4), {}, {}};
      graphics::drawAtPoint(*ctx, subtitle_, {12, 10 + a.height}, s);
    }
  }

 private:
  std::string title_;
  std::string subtitle_;
};

// Two fingers turning: the angle between them since they came down.
class RotationRecognizer : public ui::GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  double rotation() const { return rotation_; }

  void touchesBegan(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesBegan(touches, e);
    if (numberOfTouches() == 2)
      start_ = angle();
  }
  void touchesMoved(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesMoved(touches, e);
    if (numberOfTouches() < 2)
      return;
    rotation_ = std::remainder(angle() - start_, 2 * kPi);
    if (state() == ui::GestureRecognizerState::Possible) {
      if (std::abs(rotation_) > 0.1)
        setState(ui::GestureRecognizerState::Began);
    } else if (isActive()) {
      setState(ui::GestureRecognizerState::Changed);
    }
  }
  void touchesEnded(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesEnded(touches, e);
    if (isActive())
      setState(ui::GestureRecognizerState::Ended);
    else if (state() == ui::GestureRecognizerState::Possible && allTouchesUp())
      setState(ui::GestureRecognizerState::Failed);
  }
  void touchesCancelled(const ui::TouchSet& touches, const ui::Event& e) override {
    GestureRecognizer::touchesCancelled(touches, e);
    setState(isActive() ? ui::GestureRecognizerState::Cancelled
                        : ui::GestureRecognizerState::Failed);
  }
  void reset() override {
    GestureRecognizer::reset();
    rotation_ = start_ = 0;
  }

 private:
  double angle() const {
    Point a = locationOfTouch(0, nullptr), b = locationOfTouch(1, nullptr);
    return std::atan2(b.y - a.y, b.x - a.x);
  }
  double start_ = 0;
  double rotation_ = 0;
};

// Pinching and turning go together.
class TogetherDelegate : public ui::GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer& a,
                                                      ui::GestureRecognizer& b) override {
    auto twoFinger = [](ui::GestureRecognizer& g) {
      return dynamic_cast<ui::PinchGestureRecognizer*>(&g) || dynamic_cast<RotationRecognizer*>(&g);
    };
    return twoFinger(a) && twoFinger(b);
  }
};

}  // namespace

// What a worker needs to draw a tile after the overlay may have left the map:
// draws share the lock; removal takes it alone and so waits for them.
struct MapView::DrawGate {
  std::shared_mutex lock;
  bool removed = false;
};

struct MapView::TileJob {
  URLLoadCancellation cancellation;
};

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

  void setNeedsDisplay() override { invalidate(); }
  void setNeedsDisplayInRect(const Rect&) override { invalidate(); }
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
  if (userLocationTimer_)
    userLocationTimer_->invalidate();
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
  setShowsUserLocation(showsUserLocation_);
}

// User location.

void MapView::setShowsUserLocation(bool shows) {
  bool changed = shows != showsUserLocation_;
  showsUserLocation_ = shows;
  userLocation_->updating_ = shows;
  if (shows && window() && !userLocationTimer_) {
    std::weak_ptr<int> alive = alive_;
    userLocationTimer_ = RunLoop::main().scheduleTimer(1.0, true, [this, alive](Timer&) {
      if (!alive.expired())
        updateUserLocation();
    });
  } else if ((!shows || !window()) && userLocationTimer_) {
    userLocationTimer_->invalidate();
    userLocationTimer_.reset();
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
    Point m = rotate(corner, heading_);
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
  setNeedsDisplay();
}

Point MapView::pointForMapPoint(MapPoint point) const {
  Point d = rotate({(point.x - center_.x) * zoom_, (point.y - center_.y) * zoom_}, -heading_);
  return {bounds().midX() + d.x, bounds().midY() + d.y};
}

MapPoint MapView::mapPointForPoint(Point point) const {
  Point d = rotate({point.x - bounds().midX(), point.y - bounds().midY()}, heading_);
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

// Gestures.

void MapView::installGestures() {
  using ui::GestureRecognizer;
  using ui::GestureRecognizerState;
  auto phase = [](GestureRecognizerState s) {
    switch (s) {
      case GestureRecognizerState::Began:
        return 0;
      case GestureRecognizerState::Changed:
        return 1;
      default:
        return 2;
    }
  };
  std::weak_ptr<int> alive = alive_;
  auto pan = std::make_shared<ui::PanGestureRecognizer>([this, alive, phase](GestureRecognizer& g) {
    if (alive.expired())
      return;
    auto& p = static_cast<ui::PanGestureRecognizer&>(g);
    int ph = phase(p.state());
    if (ph == 0)
      panGesture(0, {});
    panGesture(ph == 0 ? 1 : ph, p.translationInView(this));
  });
  auto pinch =
      std::make_shared<ui::PinchGestureRecognizer>([this, alive, phase](GestureRecognizer& g) {
        if (alive.expired())
          return;
        auto& p = static_cast<ui::PinchGestureRecognizer&>(g);
        int ph = phase(p.state());
        if (ph == 0)
          pinchGesture(0, 1);
        pinchGesture(ph == 0 ? 1 : ph, p.scale());
      });
  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>([this, alive](GestureRecognizer& g) {
    if (!alive.expired() && g.state() == ui::GestureRecognizerState::Ended)
      doubleTapAt(g.locationInView(this));
  });
  doubleTap->setNumberOfTapsRequired(2);
  auto tap = std::make_shared<ui::TapGestureRecognizer>([this, alive](GestureRecognizer& g) {
    if (!alive.expired() && g.state() == ui::GestureRecognizerState::Ended)
      tapAt(g.locationInView(this));
  });
  tap->requireGestureRecognizerToFail(doubleTap);
  pan->setMaximumNumberOfTouches(1);
  auto rotation = std::make_shared<RotationRecognizer>([this, alive, phase](GestureRecognizer& g) {
    if (alive.expired())
      return;
    auto& r = static_cast<RotationRecognizer&>(g);
    int ph = phase(r.state());
    if (ph == 0)
      rotationGesture(0, 0);
    rotationGesture(ph == 0 ? 1 : ph, r.rotation());
  });
  gestureDelegate_ = std::make_shared<TogetherDelegate>();
  pinch->setDelegate(gestureDelegate_);
  rotation->setDelegate(gestureDelegate_);
  for (std::shared_ptr<GestureRecognizer> g :
       {std::shared_ptr<GestureRecognizer>(pan), std::shared_ptr<GestureRecognizer>(pinch),
        std::shared_ptr<GestureRecognizer>(rotation), std::shared_ptr<GestureRecognizer>(doubleTap),
        std::shared_ptr<GestureRecognizer>(tap)})
    addGestureRecognizer(g);
}

// A gesture reports will-change when it begins and did-change when it ends;
// each step moves the camera from where it began.
bool MapView::gestureStep(int phase, const std::function<void()>& move) {
  if (phase == 0) {
    if (animation_)
      finishAnimation(false);
    gestureChanges_ = 1;
    gestureCenter_ = center_;
    gestureZoom_ = zoom_;
    gestureHeading_ = heading_;
    reportWillChange(false);
    return true;
  }
  if (!gestureChanges_)
    return false;
  move();
  if (phase == 2) {
    gestureChanges_ = 0;
    reportDidChange(false);
  }
  return true;
}

void MapView::panGesture(int phase, Point translation) {
  if (!scrollEnabled_)
    return;
  gestureStep(phase, [&] {
    if (std::isfinite(translation.x) && std::isfinite(translation.y)) {
      Point d = rotate(translation, heading_);
      applyCamera({gestureCenter_.x - d.x / zoom_, gestureCenter_.y - d.y / zoom_}, zoom_,
                  heading_);
    }
  });
}

void MapView::pinchGesture(int phase, double scale) {
  if (!zoomEnabled_)
    return;
  // About the view's centre: the centre stays, the zoom follows the fingers.
  gestureStep(phase, [&] {
    if (std::isfinite(scale) && scale > 0)
      applyCamera(center_, gestureZoom_ * scale, heading_);
  });
}

void MapView::rotationGesture(int phase, double radians) {
  if (!rotateEnabled_)
    return;
  // The map turns with the fingers; the heading goes the other way.
  gestureStep(phase, [&] {
    if (std::isfinite(radians))
      applyCamera(center_, zoom_, std::fmod(gestureHeading_ - radians * 180 / kPi + 720.0, 360.0));
  });
}

void MapView::doubleTapAt(Point point) {
  if (!zoomEnabled_)
    return;
  // One level in, keeping the tapped place under the finger.
  double zoom = clampZoom(zoom_ * 2);
  MapPoint tapped = mapPointForPoint(point);
  Point d = rotate({point.x - bounds().midX(), point.y - bounds().midY()}, heading_);
  changeCamera({tapped.x - d.x / zoom, tapped.y - d.y / zoom}, zoom, heading_, true);
}

void MapView::tapAt(Point point) {
  if (AnnotationView* view = annotationViewAt(point)) {
    if (!view->isSelected())
      selectAnnotation(view->annotation(), true);
    return;
  }
  for (auto& a : selectedAnnotations())
    deselectAnnotation(a, true);
}

// Overlays.

std::vector<std::unique_ptr<MapView::Slot>>& MapView::levelSlots(OverlayLevel level) {
  return level == OverlayLevel::AboveRoads ? roads_ : labels_;
}

std::unique_ptr<MapView::Slot> MapView::makeSlot(const OverlayPtr& overlay,
                                                 OverlayRendererPtr renderer,
                                                 OverlayLevel level) {
  auto slot = std::make_unique<Slot>();
  slot->id = nextSlotId_++;
  slot->overlay = overlay;
  slot->renderer = std::move(renderer);
  slot->level = level;
  slot->gate = std::make_shared<DrawGate>();
  if (slot->renderer) {
    std::weak_ptr<int> alive = alive_;
    std::uint64_t id = slot->id;
    slot->renderer->setInvalidationHandler([this, alive, id](std::optional<MapRect> rect) {
      auto apply = [this, alive, id, rect] {
        if (!alive.expired())
          invalidateSlot(id, rect);
      };
      if (isMainThread())
        apply();
      else
        RunLoop::main().post(apply);
    });
  }
  return slot;
}

void MapView::retireSlot(std::unique_ptr<Slot> slot) {
  if (!slot)
    return;
  for (auto& [key, tile] : slot->tiles)
    if (tile.job)
      tile.job->cancellation.cancel();
  if (slot->renderer)
    slot->renderer->setInvalidationHandler(nullptr);
  // Draws in flight end before the overlay is gone; none starts afterwards.
  std::unique_lock lock(slot->gate->lock);
  slot->gate->removed = true;
}

MapView::Slot* MapView::findSlot(const OverlayPtr& overlay) const {
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->overlay == overlay)
        return slot.get();
  return nullptr;
}

MapView::Slot* MapView::findSlotById(std::uint64_t id) const {
  if (base_ && base_->id == id)
    return base_.get();
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->id == id)
        return slot.get();
  return nullptr;
}

void MapView::insertSlot(const OverlayPtr& overlay, OverlayLevel level, size_t index) {
  if (!overlay)
    return;
  if (findSlot(overlay))
    removeOverlay(overlay);
  OverlayRendererPtr renderer;
  if (auto d = delegate()) {
    renderer = d->mapViewRendererForOverlay(*this, overlay);
    if (!renderer)
      renderer = d->mapViewViewForOverlay(*this, overlay);
  }
  auto& list = levelSlots(level);
  index = std::min(index, list.size());
  list.insert(list.begin() + long(index), makeSlot(overlay, std::move(renderer), level));
  setNeedsDisplay();
}

void MapView::addOverlay(const OverlayPtr& overlay, OverlayLevel level) {
  insertSlot(overlay, level, SIZE_MAX);
}

void MapView::addOverlays(const std::vector<OverlayPtr>& overlays, OverlayLevel level) {
  for (auto& o : overlays)
    addOverlay(o, level);
}

void MapView::insertOverlayAtIndex(const OverlayPtr& overlay, size_t index, OverlayLevel level) {
  insertSlot(overlay, level, index);
}

void MapView::insertOverlayAboveOverlay(const OverlayPtr& overlay, const OverlayPtr& sibling) {
  Slot* s = findSlot(sibling);
  if (!s || overlay == sibling) {
    addOverlay(overlay);
    return;
  }
  if (findSlot(overlay))
    removeOverlay(overlay);
  auto& list = levelSlots(s->level);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e->overlay == sibling; });
  insertSlot(overlay, s->level, size_t(it - list.begin()) + 1);
}

void MapView::insertOverlayBelowOverlay(const OverlayPtr& overlay, const OverlayPtr& sibling) {
  Slot* s = findSlot(sibling);
  if (!s || overlay == sibling) {
    addOverlay(overlay);
    return;
  }
  if (findSlot(overlay))
    removeOverlay(overlay);
  auto& list = levelSlots(s->level);
  auto it = std::find_if(list.begin(), list.end(), [&](auto& e) { return e->overlay == sibling; });
  insertSlot(overlay, s->level, size_t(it - list.begin()));
}

void MapView::removeOverlay(const OverlayPtr& overlay) {
  for (auto* list : {&roads_, &labels_}) {
    auto it =
        std::find_if(list->begin(), list->end(), [&](auto& e) { return e->overlay == overlay; });
    if (it != list->end()) {
      auto slot = std::move(*it);
      list->erase(it);
      retireSlot(std::move(slot));
      setNeedsDisplay();
      return;
    }
  }
}

void MapView::removeOverlays(const std::vector<OverlayPtr>& overlays) {
  for (auto& o : overlays)
    removeOverlay(o);
}

std::vector<OverlayPtr> MapView::overlaysInLevel(OverlayLevel level) const {
  std::vector<OverlayPtr> out;
  for (auto& slot : level == OverlayLevel::AboveRoads ? roads_ : labels_)
    out.push_back(slot->overlay);
  return out;
}

std::vector<OverlayPtr> MapView::overlays() const {
  auto out = overlaysInLevel(OverlayLevel::AboveRoads);
  auto above = overlaysInLevel(OverlayLevel::AboveLabels);
  out.insert(out.end(), above.begin(), above.end());
  return out;
}

OverlayRendererPtr MapView::rendererForOverlay(const OverlayPtr& overlay) const {
  Slot* slot = findSlot(overlay);
  return slot ? slot->renderer : nullptr;
}

std::vector<MapView::Slot*> MapView::drawingOrder() const {
  std::vector<Slot*> out;
  bool replaced = false;
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->renderer && slot->overlay && slot->overlay->canReplaceMapContent())
        replaced = true;
  if (base_ && !replaced)
    out.push_back(base_.get());
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      if (slot->renderer)
        out.push_back(slot.get());
  return out;
}

void MapView::invalidateSlot(std::uint64_t id, std::optional<MapRect> rect) {
  Slot* slot = findSlotById(id);
  if (!slot)
    return;
  for (auto& [key, tile] : slot->tiles) {
    if (rect && !mapRectIntersectsRect(*rect, mapRectForTile(key.z, key.x, key.y)))
      continue;
    ++tile.version;
    tile.requested = false;
    if (tile.job)
      tile.job->cancellation.cancel();
    tile.job.reset();
  }
  setNeedsDisplay();
}

size_t MapView::cachedTileCount() const {
  size_t count = base_ ? base_->tiles.size() : 0;
  for (auto* list : {&roads_, &labels_})
    for (auto& slot : *list)
      count += slot->tiles.size();
  return count;
}

// Tiles.

int MapView::drawLevel() const {
  return std::clamp(int(std::lround(tileLevelForZoomScale(zoom_))), kMinimumLevel, kMaximumLevel);
}

std::vector<MapView::TileKey> MapView::visibleTiles(int level) const {
  std::vector<TileKey> keys;
  MapTileRange range = mapTilesInRect(visibleMapRect(), level);
  for (long y = range.minY; y <= range.maxY; ++y)
    for (long x = range.minX; x <= range.maxX; ++x)
      keys.push_back({level, x, y});
  return keys;
}

bool MapView::requestVisibleTiles() {
  int level = drawLevel();
  auto keys = visibleTiles(level);
  bool missing = false;
  for (Slot* slot : drawingOrder()) {
    MapRect bounds = slot->overlay ? slot->overlay->boundingMapRect() : mapRectWorld();
    for (const TileKey& key : keys) {
      if (!mapRectIntersectsRect(bounds, mapRectForTile(key.z, key.x, key.y)))
        continue;
      Tile& tile = slot->tiles[key];
      if (tile.drawnVersion == tile.version)
        continue;
      missing = true;
      if (!tile.requested)
        queueTile(*slot, key, tile);
    }
    pruneTiles(*slot, level, keys);
  }
  return missing;
}

void MapView::pruneTiles(Slot& slot, int level, const std::vector<TileKey>& visible) {
  std::set<TileKey> keep(visible.begin(), visible.end());
  // Tiles that left the view stop loading; kept images stay up to a limit.
  for (auto& [key, tile] : slot.tiles) {
    if (tile.requested && !keep.count(key) && tile.job) {
      tile.job->cancellation.cancel();
      tile.job.reset();
      tile.requested = false;
    }
  }
  if (slot.tiles.size() <= keep.size() + kSpareTiles)
    return;
  for (auto it = slot.tiles.begin(); it != slot.tiles.end();) {
    const TileKey& k = it->first;
    bool parent = k.z == level - 1 && keep.count({level, k.x * 2, k.y * 2});
    if (!keep.count(k) && !parent && !it->second.requested)
      it = slot.tiles.erase(it);
    else
      ++it;
  }
}

void MapView::queueTile(Slot& slot, TileKey key, Tile& tile) {
  tile.requested = true;
  tile.job = std::make_shared<TileJob>();
  loadingReported_ = false;
  double scale = ui::Screen::mainScreen().scale();
  unsigned version = tile.version;
  MapRect tileRect = mapRectForTile(key.z, key.x, key.y);
  double zoom = zoomScaleForTileLevel(key.z);
  auto gate = slot.gate;
  auto renderer = slot.renderer;
  auto job = tile.job;
  auto draw = [gate, renderer, job, tileRect, zoom,
               scale]() -> std::shared_ptr<const graphics::Image> {
    if (job->cancellation.isCancelled())
      return nullptr;
    std::shared_lock lock(gate->lock);
    if (gate->removed || !renderer->canDrawMapRect(tileRect, zoom))
      return nullptr;
    auto ctx = graphics::Context::createImageContext({double(kMapTileSize), double(kMapTileSize)},
                                                     scale, false);
    // Renderer points are map points from the overlay's origin.
    Point origin = renderer->pointForMapPoint(tileRect.origin);
    ctx->scaleCTM(zoom, zoom);
    ctx->translateCTM(-origin.x, -origin.y);
    ctx->clipToRect(renderer->rectForMapRect(tileRect));
    graphics::pushContext(ctx);
    {
      TileCancellationScope cancellation(&job->cancellation);
      renderer->drawMapRect(tileRect, zoom, *ctx);
    }
    graphics::popContext();
    if (job->cancellation.isCancelled())
      return nullptr;
    return ctx->takeImage();
  };
  ++pending_;
  std::uint64_t id = slot.id;
  if (drawsOnCallingThread_) {
    tileDrawn(id, key, version, draw());
    return;
  }
  std::weak_ptr<int> alive = alive_;
  auto queue = drawingQueue_ ? drawingQueue_ : DispatchQueue::global();
  queue->async([this, alive, draw, id, key, version] {
    auto image = draw();
    RunLoop::main().post([this, alive, id, key, version, image] {
      if (!alive.expired())
        tileDrawn(id, key, version, image);
    });
  });
}

void MapView::tileDrawn(std::uint64_t slotId,
                        TileKey key,
                        unsigned version,
                        std::shared_ptr<const graphics::Image> image) {
  --pending_;
  Slot* slot = findSlotById(slotId);
  if (slot) {
    auto it = slot->tiles.find(key);
    // A tile drawn for an outdated version, or no longer wanted, is dropped.
    if (it != slot->tiles.end() && it->second.version == version && it->second.requested) {
      Tile& tile = it->second;
      tile.requested = false;
      tile.job.reset();
      tile.image = std::move(image);
      tile.drawnVersion = version;
      ++tilesDrawn_;
      setNeedsDisplay();
    }
  }
  if (pending_ == 0 && !loadingReported_) {
    loadingReported_ = true;
    if (auto d = delegate())
      d->mapViewDidFinishLoadingMap(*this);
  }
}

bool MapView::waitForTiles(double timeoutSeconds) {
  layoutIfNeeded();
  if (!requestVisibleTiles() && pending_ == 0)
    return true;
  return RunLoop::main().runUntil([this] { return pending_ == 0 && !requestVisibleTiles(); },
                                  timeoutSeconds);
}

void MapView::drawTiles(graphics::Context& ctx) {
  Rect b = bounds();
  auto order = drawingOrder();
  ctx.setFillColor(backgroundForMapType(mapType_));
  ctx.fillRect(b);
  requestVisibleTiles();
  if (pending_ == 0 && !loadingReported_) {
    // Nothing to wait for (a plain map): loaded once drawn.
    loadingReported_ = true;
    std::weak_ptr<int> alive = alive_;
    RunLoop::main().post([this, alive] {
      if (!alive.expired())
        if (auto d = delegate())
          d->mapViewDidFinishLoadingMap(*this);
    });
  }
  int level = drawLevel();
  auto keys = visibleTiles(level);
  double scale = zoom_ / zoomScaleForTileLevel(level);  // screen points per tile point
  ctx.saveGState();
  ctx.translateCTM(b.midX(), b.midY());
  ctx.rotateCTM(-heading_ * kPi / 180);
  // Unturned, tiles lie on whole pixels: each is then copied rather than
  // resampled, and neighbours meet without a blended seam.
  graphics::AffineTransform ctm = ctx.getCTM();
  bool upright = ctm.b == 0 && ctm.c == 0;
  graphics::AffineTransform toUser = ctm.inverted();
  auto snap = [&](const Rect& r) {
    if (!upright)
      return r;
    Rect d = ctm.apply(r);
    double x0 = std::round(d.minX()), y0 = std::round(d.minY());
    return toUser.apply(Rect(x0, y0, std::round(d.maxX()) - x0, std::round(d.maxY()) - y0));
  };
  for (Slot* slot : order) {
    double alpha = slot->renderer->alpha();
    if (alpha <= 0)
      continue;
    for (const TileKey& key : keys) {
      auto it = slot->tiles.find(key);
      MapRect tile = mapRectForTile(key.z, key.x, key.y);
      Rect rect((tile.minX() - center_.x) * zoom_, (tile.minY() - center_.y) * zoom_,
                kMapTileSize * scale, kMapTileSize * scale);
      rect = snap(rect);
      if (it != slot->tiles.end() && it->second.image) {
        it->second.image->drawInRect(ctx, rect, graphics::BlendMode::Normal, alpha);
        continue;
      }
      // Until it comes, the enclosing tile of the level above stands in.
      auto parent = slot->tiles.find({key.z - 1, key.x / 2, key.y / 2});
      if (parent != slot->tiles.end() && parent->second.image) {
        MapRect ptile = mapRectForTile(key.z - 1, key.x / 2, key.y / 2);
        Rect prect =
            snap(Rect((ptile.minX() - center_.x) * zoom_, (ptile.minY() - center_.y) * zoom_,
                      kMapTileSize * scale * 2, kMapTileSize * scale * 2));
        ctx.saveGState();
        ctx.clipToRect(rect);
        parent->second.image->drawInRect(ctx, prect, graphics::BlendMode::Normal, alpha);
        ctx.restoreGState();
      }
    }
  }
  ctx.restoreGState();
}

// Annotations.

AnnotationViewPtr MapView::makeAnnotationView(const AnnotationPtr& annotation) {
  AnnotationViewPtr view;
  if (auto d = delegate())
    view = d->mapViewViewForAnnotation(*this, annotation);
  if (!view) {
    if (annotation == userLocation_)
      view = std::make_shared<UserLocationView>(annotation);
    else
      view = std::make_shared<PinAnnotationView>(annotation, "pin");
  }
  view->setAnnotation(annotation);
  view->map_ = this;
  return view;
}

void MapView::addAnnotation(const AnnotationPtr& annotation) {
  if (!annotation)
    return;
  for (auto& e : annotations_)
    if (e.first == annotation)
      return;
  auto view = makeAnnotationView(annotation);
  annotations_.push_back({annotation, view});
  addSubview(view);
  // The user's dot lies above the other views, the callout and the notice on top.
  if (auto user = viewForAnnotation(userLocation_))
    bringSubviewToFront(user.get());
  if (callout_)
    bringSubviewToFront(callout_.get());
  bringSubviewToFront(attribution_.get());
  placeAnnotationViews();
}

void MapView::addAnnotations(const std::vector<AnnotationPtr>& annotations) {
  for (auto& a : annotations)
    addAnnotation(a);
}

void MapView::removeAnnotation(const AnnotationPtr& annotation) {
  auto it = std::find_if(annotations_.begin(), annotations_.end(),
                         [&](auto& e) { return e.first == annotation; });
  if (it == annotations_.end())
    return;
  if (std::find(selected_.begin(), selected_.end(), annotation) != selected_.end())
    deselectAnnotation(annotation, false);
  auto view = it->second;
  annotations_.erase(it);
  view->removeFromSuperview();
  view->map_ = nullptr;
  if (!view->reuseIdentifier().empty() && annotation != userLocation_)
    reusable_[view->reuseIdentifier()].push_back(view);
}

void MapView::removeAnnotations(const std::vector<AnnotationPtr>& annotations) {
  for (auto& a : annotations)
    removeAnnotation(a);
}

std::vector<AnnotationPtr> MapView::annotations() const {
  std::vector<AnnotationPtr> out;
  for (auto& e : annotations_)
    out.push_back(e.first);
  return out;
}

AnnotationViewPtr MapView::viewForAnnotation(const AnnotationPtr& annotation) const {
  for (auto& e : annotations_)
    if (e.first == annotation)
      return e.second;
  return nullptr;
}

AnnotationViewPtr MapView::dequeueReusableAnnotationViewWithIdentifier(
    const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty())
    return nullptr;
  auto view = it->second.back();
  it->second.pop_back();
  view->prepareForReuse();
  return view;
}

void MapView::placeAnnotationViews() {
  for (auto& [annotation, view] : annotations_) {
    Point p = convertCoordinateToPointToView(annotation->coordinate(), this);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
      view->setHidden(true);
      continue;
    }
    view->setHidden(false);
    view->setCenter({p.x + view->centerOffset().x, p.y + view->centerOffset().y});
  }
  if (callout_ && !selected_.empty())
    if (auto view = viewForAnnotation(selected_.front()))
      showCallout(*view);
}

AnnotationView* MapView::annotationViewAt(Point point) const {
  // Front to back, as drawn.
  for (auto it = subviews().rbegin(); it != subviews().rend(); ++it) {
    auto* view = dynamic_cast<AnnotationView*>(it->get());
    if (!view || view->isHidden() || !view->isEnabled())
      continue;
    if (view->frame().contains(point))
      return view;
  }
  return nullptr;
}

void MapView::selectAnnotation(const AnnotationPtr& annotation, bool animated) {
  auto view = viewForAnnotation(annotation);
  if (!view)
    return;
  if (!selected_.empty() && selected_.front() == annotation)
    return;
  for (auto& a : selectedAnnotations())
    deselectAnnotation(a, animated);
  selected_ = {annotation};
  view->setSelected(true, animated);
  if (view->canShowCallout() && annotation->title() && !annotation->title()->empty())
    showCallout(*view);
  if (auto d = delegate())
    d->mapViewDidSelectAnnotationView(*this, *view);
}

void MapView::deselectAnnotation(const AnnotationPtr& annotation, bool animated) {
  auto it = std::find(selected_.begin(), selected_.end(), annotation);
  if (it == selected_.end())
    return;
  selected_.erase(it);
  hideCallout();
  if (auto view = viewForAnnotation(annotation)) {
    view->setSelected(false, animated);
    if (auto d = delegate())
      d->mapViewDidDeselectAnnotationView(*this, *view);
  }
}

std::vector<AnnotationPtr> MapView::selectedAnnotations() const {
  return selected_;
}

void MapView::showCallout(AnnotationView& view) {
  auto annotation = view.annotation();
  if (!annotation)
    return;
  if (!callout_) {
    callout_ = std::make_shared<CalloutView>(annotation->title().value_or(""),
                                             annotation->subtitle().value_or(""));
    addSubview(callout_);
    bringSubviewToFront(attribution_.get());
  }
  Rect f = view.frame();
  Size s = callout_->bounds().size;
  callout_->setCenter(
      {f.midX() + view.calloutOffset().x, f.minY() + view.calloutOffset().y - s.height / 2});
}

void MapView::hideCallout() {
  if (callout_) {
    callout_->removeFromSuperview();
    callout_.reset();
  }
}

}  // namespace platform::maps
