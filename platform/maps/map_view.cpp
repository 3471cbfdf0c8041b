/*
 * Joins the map's parts behind one view: the viewport holds the camera, and the tile and
 * annotation parts work from it. A programmatic camera change goes through changeCamera, which
 * clamps it, reports it to the delegate and either applies it at once or hands it to the animator.
 * Both ways lead to applyCamera, which sets the viewport, places the annotation views and asks for
 * a redraw that can reuse kept pixels. A new size or map type goes through setNeedsDisplay
 * instead, which has the whole map drawn anew.
 */
#include "platform/maps/map_view.h"

// The map view: its making and its parts, the base layer and attribution, and the camera.

#include <cmath>

#include "platform/foundation/log.h"
#include "platform/graphics/context.h"
#include "platform/graphics/font.h"
#include "platform/maps/detail/map_view_parts.h"
#include "platform/maps/map_settings.h"
#include "platform/ui/controls/label.h"

namespace platform::maps {

using graphics::Color;

namespace {

Color backgroundForMapType(int type) {
  switch (type) {
    case kMapTypeSatellite:
    case kMapTypeHybrid:
      return Color::rgba(0.17, 0.23, 0.18);
    default:
      return Color::rgba(0.95, 0.93, 0.89);
  }
}

}  // namespace

MapView::MapView() : MapView(Rect(0, 0, 320, 480)) {}

void MapView::addAnnotations(const std::vector<AnnotationPtr>& annotations) {
  for (auto& a : annotations)
    addAnnotation(a);
}

void MapView::removeAnnotations(const std::vector<AnnotationPtr>& annotations) {
  for (auto& a : annotations)
    removeAnnotation(a);
}

// The view's layer: it draws the tiles whenever the view is rendered, so a
// change asks only for the area to be rendered again.
class MapView::TileLayer : public ui::Layer {
 public:
  MapView* view = nullptr;  // cleared when the view goes

  // Unlike redraw, this gives up the kept pixels. The view is null until the map view's
  // constructor body sets it, so a call made while the base class is being built only invalidates.
  void setNeedsDisplay() override {
    if (view)
      view->tiles_.drawAllAnew();
    invalidate();
  }
  // The rect is not used: a request for a part redraws the whole map.
  void setNeedsDisplayInRect(const Rect&) override { setNeedsDisplay(); }
  // Drawn again with what it kept: the camera moved, or a part changed (noted already).
  void redraw() { invalidate(); }
  bool drawInContext(graphics::Context& ctx) override {
    if (!view)
      return false;
    view->tiles_.draw(ctx);
    return true;
  }
};

// The layer is made in the base initializer, so it exists before the parts whose callbacks reach
// it. The casts of layer() to TileLayer in this class rest on that.
MapView::MapView(const Rect& frame)
    : ui::View(frame, std::make_shared<TileLayer>()),
      animator_(
          [this](MapPoint center, double zoom, double heading) {
            // Animation steps come straight here and not through changeCamera, so the delegate is
            // not told of each step.
            applyCamera(center, zoom, heading);
          },
          [this] { reportDidChange(true); }),
      overlays_([this](std::optional<MapRect> rect) { overlayChanged(rect); }),
      tiles_(*this,
             viewport_,
             overlays_,
             {.finishedLoading =
                  [this] {
                    if (auto d = delegate())
                      d->mapViewDidFinishLoadingMap(*this);
                  },
              .redraw = [this] { static_cast<TileLayer&>(*layer()).redraw(); }}),
      recognizers_(
          *this,
          {.pan = [this](int phase, Point by) { panGesture(phase, by); },
           .pinch = [this](int phase, double scale) { pinchGesture(phase, scale); },
           .rotate = [this](int phase, double radians) { rotationGesture(phase, radians); },
           .doubleTap = [this](Point at) { doubleTapAt(at); },
           .tap = [this](Point at) { tapAt(at); }}) {
  static_cast<TileLayer&>(*layer()).view = this;
  setUp();
}

// The order matters: the viewport is set before the annotation layer, whose pointFor converts
// through it; the tracker needs the annotation layer; and updateBaseLayer writes to the
// attribution label. The annotation layer and the tracker share one user object, so both mean the
// same dot.
void MapView::setUp() {
  setClipsToBounds(true);
  setOpaque(true);
  setMultipleTouchEnabled(true);
  auto user = std::make_shared<UserLocation>();

  // The platform's default region: the whole width of the world at the
  // outermost level the view allows.
  viewport_.set({kMapWorldSize / 2, kMapWorldSize / 2}, bounds().width() / kMapWorldSize, 0,
                bounds().size);

  attribution_ = std::make_shared<ui::Label>();
  attribution_->setFont(graphics::Font::systemFontOfSize(9));
  attribution_->setTextColor(Color::white(0.2));
  attribution_->setBackgroundColor(Color::white(1, 0.6));
  annotations_ = std::make_unique<MapAnnotationLayer>(
      *this, user, attribution_,
      MapAnnotationLayer::Callbacks{
          .viewFor = [this](const AnnotationPtr& a) -> AnnotationViewPtr {
            auto d = delegate();
            // Without a delegate the answer is null, the same as a delegate that offers no view of
            // its own.
            return d ? d->mapViewViewForAnnotation(*this, a) : nullptr;
          },
          .pointFor = [this](Coordinate2D c) { return convertCoordinateToPointToView(c, this); },
          .didSelect =
              [this](AnnotationView& view) {
                if (auto d = delegate())
                  d->mapViewDidSelectAnnotationView(*this, view);
              },
          .didDeselect =
              [this](AnnotationView& view) {
                if (auto d = delegate())
                  d->mapViewDidDeselectAnnotationView(*this, view);
              }});
  location_ = std::make_unique<MapUserLocationTracker>(*annotations_, user, [this] {
    if (auto d = delegate())
      d->mapViewDidUpdateUserLocation(*this, *userLocation());
  });
  addSubview(attribution_);
  tiles_.setBackgroundColor(backgroundForMapType(mapType_));
  updateBaseLayer();
}

// The layer is shared and can outlive the view. With its pointer cleared it draws nothing and no
// longer touches tiles_, which is destroyed after this body.
MapView::~MapView() {
  static_cast<TileLayer&>(*layer()).view = nullptr;
}

// Map type, base layer and attribution.

void MapView::setMapType(int type) {
  // An unknown type counts as standard: 7 or -1 becomes 0, which changes nothing on a map that is
  // standard already.
  if (type < kMapTypeStandard || type > kMapTypeHybrid)
    type = kMapTypeStandard;
  if (type == mapType_)
    return;
  mapType_ = type;
  tiles_.setBackgroundColor(backgroundForMapType(type));
  updateBaseLayer();
  // Needed even when updateBaseLayer returns early because both types share a template: the
  // background may differ.
  setNeedsDisplay();
}

// Swaps the base tiles when the map type's template differs from the one in use. The cast holds
// because the base is set here, as a TileOverlay or null.
void MapView::updateBaseLayer() {
  std::string tmpl = map_settings::baseTemplateForMapType(mapType_);
  auto base = std::static_pointer_cast<TileOverlay>(overlays_.base());
  if (base && base->URLTemplate() == tmpl)
    return;
  // The old base goes first, so an empty or faulty template leaves the plain background, not the
  // former type's tiles.
  overlays_.setBase(nullptr, nullptr);
  std::string notice;
  if (!tmpl.empty()) {
    auto overlay = std::make_shared<TileOverlay>(tmpl);
    if (overlay->templateError()) {
      logWarning("Base map tiles left out: " + overlay->templateError()->localizedDescription());
    } else {
      overlay->setCanReplaceMapContent(true);
      overlays_.setBase(overlay, std::make_shared<TileOverlayRenderer>(overlay));
      // Set only once the tiles are accepted, so the label stays hidden when no base tiles are
      // shown.
      notice = map_settings::attribution();
    }
  }
  attribution_->setText(notice);
  attribution_->setHidden(notice.empty());
  // Sized after the text is set and before placing, since placeAttribution reads the label's
  // height.
  attribution_->sizeToFit();
  placeAttribution();
}

// Keeps the label 11 points from the left and 9 from the bottom: in a view 480 high, a label 12
// high has its top at 480 - 12 - 9 = 459.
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
  // Runs on every layout pass, even when the size is the same.
  annotations_->place();
}

void MapView::didMoveToWindow() {
  if (!window())
    tiles_.forgetKeptPixels();
  // Not a change of setting: passing the present value again lets the tracker start or stop
  // following as the window comes or goes.
  setShowsUserLocation(showsUserLocation());
}

void MapView::setShowsUserLocation(bool shows) {
  location_->setShowing(shows, window() != nullptr);
}

// False without a fix. With a heading, the test is against the rect around the turned view.
bool MapView::isUserLocationVisible() const {
  if (!showsUserLocation() || !userLocation()->location())
    return false;
  MapPoint p = mapPointForCoordinate(userLocation()->coordinate());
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
  // The rect gives only the centre and the zoom; the heading stays as it was.
  changeCamera({rect.midX(), rect.midY()}, zoom, viewport_.heading(), animated);
}

CoordinateRegion MapView::region() const {
  return coordinateRegionForMapRect(visibleMapRect());
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
  // A region for which the viewport finds no camera is ignored, without a report to the delegate.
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
  // A coordinate without a finite map point leaves the camera alone, so no NaN reaches the
  // viewport.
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
  // Brings the heading into one turn. fmod keeps the sign, hence the added 360: 450 becomes 90,
  // and -90 stays -90 and then becomes 270.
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

// The way for programmatic camera changes, with a will-change report before and a did-change
// report after. The zoom is clamped first because the limits of the centre are worked out for that
// zoom.
void MapView::changeCamera(MapPoint center, double zoom, double heading, bool animated) {
  zoom = MapViewport::clampZoom(zoom);
  center = viewport_.clampCenter(center, zoom, bounds().size);
  // A change under way ends where it is, reported, before the next begins.
  animator_.finish(false);
  // A map that follows its user moves a few points a fix: gliding there would redraw the
  // whole map sixty times a second for a step the eye takes in at once.
  if (!animated || MapCameraAnimator::isSmallPan(viewport_, center, zoom, heading) ||
      !ui::View::areAnimationsEnabled()) {
    // Reports false even when the caller asked for animation, as the step is made at once.
    reportWillChange(false);
    applyCamera(center, zoom, heading);
    reportDidChange(false);
    return;
  }
  reportWillChange(true);
  // The matching did-change report comes from the animator's second callback, set in the
  // constructor.
  animator_.start(viewport_, center, zoom, heading);
}

// Sets the viewport without clamping or reporting; callers see to both.
void MapView::applyCamera(MapPoint center, double zoom, double heading) {
  viewport_.set(center, zoom, heading, bounds().size);
  cameraChanged();
}

void MapView::cameraChanged() {
  // Annotation views are placed separately from the tiles, so they must follow each camera step
  // here.
  annotations_->place();
  // What the tiles show is the same: the kept pixels move with the camera.
  static_cast<TileLayer&>(*layer()).redraw();
}

bool MapView::waitForTiles(double timeoutSeconds) {
  // Layout comes first so that the viewport has the view's present size before tiles are waited
  // for.
  layoutIfNeeded();
  return tiles_.waitForTiles(timeoutSeconds);
}

Point MapView::pointForMapPoint(MapPoint point) const {
  return viewport_.pointForMapPoint(point, bounds());
}

MapPoint MapView::mapPointForPoint(Point point) const {
  return viewport_.mapPointForPoint(point, bounds());
}

Point MapView::convertCoordinateToPointToView(Coordinate2D coordinate, const ui::View* view) const {
  MapPoint p = mapPointForCoordinate(coordinate);
  // NaN tells the caller that the coordinate has no place on the map; a zero point would look like
  // a real corner.
  if (!std::isfinite(p.x) || !std::isfinite(p.y))
    return {NAN, NAN};
  return convertPointToView(pointForMapPoint(p), view);
}

Coordinate2D MapView::convertPointToCoordinateFromView(Point point, const ui::View* view) const {
  // Goes from the other view's point to this view's, then to a map point, then to a coordinate:
  // the reverse of the conversion above.
  return coordinateForMapPoint(mapPointForPoint(convertPointFromView(point, view)));
}

}  // namespace platform::maps
