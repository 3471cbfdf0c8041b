/*
 * Puts traces on the map as overlays and their markers as annotations, and keeps both in step with
 * the trace models. Adding a trace builds its overlay, subscribes to the model's flags, then feeds
 * in the locations and shows the markers. Overlays, their views and the subscriptions are kept in
 * three maps keyed by model id, so an id already present is not added twice. Colored traces share
 * one dimming overlay, which lies below them. The map view calls back for renderers and annotation
 * views, and the cached trace views let a new location redraw a small area.
 */
#include <algorithm>

#include "platform/maps/map_view.h"
#include "src/maps/mapkit/vx_u_map_kit_map_view_strategy.h"
#include "src/maps/vx_u_map_view.h"

namespace gfx = platform::graphics;
namespace maps = platform::maps;

namespace {

// Opacity of the black overlay below colored traces: half of the map's brightness still comes
// through.
constexpr double kDimmingAlpha = 0.5;
// Not a real overlay position: it asks for placeOverlayOnTop instead of an index.
constexpr int kPositionOnTop = -1;

// The first location with a position, as the overlay's centre.
std::optional<platform::Coordinate2D> firstCoordinate(const VXUMapTraceModel& model) {
  if (!model.locationArray())
    return std::nullopt;
  for (const auto& location : *model.locationArray()) {
    // Null entries and invalid coordinates are passed over, so a trace with a bad first fix still
    // gets a centre.
    if (location && VXUMapCoordinateIsValid(location->latitude(), location->longitude()))
      return platform::Coordinate2D{location->latitude(), location->longitude()};
  }
  return std::nullopt;
}

bool mapHoldsOverlay(const maps::MapView& map, const maps::OverlayPtr& overlay) {
  // Asks the map for its current list and compares pointers, so an equal but separate overlay does
  // not count.
  auto all = map.overlays();
  return std::find(all.begin(), all.end(), overlay) != all.end();
}

}  // namespace

std::shared_ptr<MapKitTrace> VXUMapKitMapViewStrategy::traceForModelId(
    const std::string& id) const {
  // Uses find rather than operator[], which would store an empty entry for an unknown id.
  auto it = traces_.find(id);
  return it == traces_.end() ? nullptr : it->second;
}

std::shared_ptr<MapKitTraceView> VXUMapKitMapViewStrategy::traceViewForModelId(
    const std::string& id) const {
  auto it = traceViews_.find(id);
  return it == traceViews_.end() ? nullptr : it->second;
}

VXUMapTraceModelPtr VXUMapKitMapViewStrategy::modelForId(const std::string& id) const {
  auto it = observations_.find(id);
  // The model is held weakly: the entry can outlast it, and the result is then null.
  return it == observations_.end() ? nullptr : it->second.model.lock();
}

// Goes by the kind of overlay that was built, not by the models' flags: a model that asks for
// colors but has no color array counts as plain.
bool VXUMapKitMapViewStrategy::coloredTraceShown() const {
  return std::any_of(traces_.begin(), traces_.end(), [](const auto& entry) {
    return std::dynamic_pointer_cast<MapKitColoredTrace>(entry.second) != nullptr;
  });
}

// Adds the trace on top and then settles the dimming. It may be called again for a trace already
// shown: the overload below returns early, but the dimming is still checked.
void VXUMapKitMapViewStrategy::addTracePath(const VXUMapTraceModelPtr& model) {
  // Has to come first, as it creates the dimming overlay for the first colored trace and fills
  // traces_, which coloredTraceShown reads.
  addTracePath(model, kPositionOnTop);
  if (!model || !mapKitMapView_ || !coloredTraceOverlay_)
    return;
  bool onMap = mapHoldsOverlay(*mapKitMapView_, coloredTraceOverlay_);
  if (model->showColoredTrace()) {
    // The first colored trace has had its dimming inserted during creation. This puts it back
    // after removeTracePath took it off with the last colored trace.
    if (!onMap)
      insertDimmingOverlay();
    return;
  }
  // A colored trace still shown keeps the dimming beneath it.
  if (onMap && !coloredTraceShown())
    mapKitMapView_->removeOverlay(coloredTraceOverlay_);
}

void VXUMapKitMapViewStrategy::addTracePath(const VXUMapTraceModelPtr& model, int index) {
  if (!model)
    return;
  // A trace that could not be created, for want of a valid location, leaves no entry here, so a
  // later call tries again.
  if (traces_.count(model->modelId()))
    return;
  // Creation precedes drawing because drawTracePathForModel looks the trace up by id.
  createTraceForModel(model, index);
  startKVOObservationForModel(model);
  drawTracePathForModel(model, index);
}

void VXUMapKitMapViewStrategy::insertDimmingOverlay() {
  if (!mapKitMapView_ || !coloredTraceOverlay_)
    return;
  // With the tiles at 0 the dimming goes in at 1, so [tiles, trace] becomes [tiles, dimming,
  // trace]. Without tiles it goes to the bottom. It shares the traces' level, so that the index
  // decides what covers what.
  mapKitMapView_->insertOverlayAtIndex(coloredTraceOverlay_, tileOverlay_ ? 1 : 0,
                                       maps::OverlayLevel::AboveLabels);
}

// Uses the map without a null check, so callers test it first.
void VXUMapKitMapViewStrategy::placeOverlayOnTop(const maps::OverlayPtr& overlay) {
  // Directly above the map source tiles (and the dimming over them), else on top.
  if (tileOverlay_ && mapHoldsOverlay(*mapKitMapView_, tileOverlay_)) {
    // The dimming is the anchor when it is on the map: placed directly above the tiles, the trace
    // would lie under the dimming and be darkened.
    maps::OverlayPtr below = tileOverlay_;
    if (coloredTraceOverlay_ && mapHoldsOverlay(*mapKitMapView_, coloredTraceOverlay_))
      below = coloredTraceOverlay_;
    mapKitMapView_->insertOverlayAboveOverlay(overlay, below);
  } else {
    mapKitMapView_->addOverlay(overlay, maps::OverlayLevel::AboveLabels);
  }
}

// Used at creation and again when the highlight changes. The width modifier also sizes the redraw
// margin in updateTracePathForModel.
void VXUMapKitMapViewStrategy::styleTrace(MapKitTrace& trace, const VXUMapTraceModel& model) const {
  trace.setTraceColor(model.highlighted() ? model.highlightedTraceColor()
                                          : model.simpleTraceColor());
  trace.setLineWidthModifier(model.highlighted() ? model.lineWidthModifier() : 1.0f);
}

// Builds, styles, inserts and registers the overlay. Without a map or a valid location it returns
// null and registers nothing.
std::shared_ptr<MapKitTrace> VXUMapKitMapViewStrategy::createTraceForModel(
    const VXUMapTraceModelPtr& model,
    int index) {
  if (!model || !mapKitMapView_)
    return nullptr;
  auto center = firstCoordinate(*model);
  if (!center)
    return nullptr;
  std::shared_ptr<MapKitTrace> trace;
  // Both the flag and the colors are needed, otherwise the trace is a plain one. The choice is
  // made here once, so a later change takes a rebuild through updateTracePathForModel.
  if (model->showColoredTrace() && model->coloredTraceColorArray()) {
    auto colored = std::make_shared<MapKitColoredTrace>(*center, model->modelId());
    colored->setColors(model->coloredTraceColorArray());
    trace = colored;
    if (!coloredTraceOverlay_) {
      coloredTraceOverlay_ = std::make_shared<VXColorMapOverlay>(gfx::Color::blackColor());
      // The map below must still be drawn, since the dimming is just a half transparent layer over
      // it.
      coloredTraceOverlay_->setCanReplaceMapContent(false);
      insertDimmingOverlay();
      mapKitMapView_->setNeedsDisplay();
    }
  } else {
    trace = std::make_shared<MapKitTrace>(*center, model->modelId());
  }
  styleTrace(*trace, *model);
  bool tilesShown = tileOverlay_ && mapHoldsOverlay(*mapKitMapView_, tileOverlay_);
  // Index 0 would put the trace beneath visible tiles, so it is treated like a request for the
  // top. Other indexes are used as given, with a negative one such as -5 raised to 0.
  if (index == kPositionOnTop || (index == 0 && tilesShown))
    placeOverlayOnTop(trace);
  else
    mapKitMapView_->insertOverlayAtIndex(trace, size_t(std::max(index, 0)),
                                         maps::OverlayLevel::AboveLabels);
  traces_[model->modelId()] = trace;
  return trace;
}

void VXUMapKitMapViewStrategy::drawTracePathForModel(const VXUMapTraceModelPtr& model, int) {
  auto trace = traceForModelId(model->modelId());
  if (trace && model->locationArray()) {
    const auto& locations = *model->locationArray();
    // Null locations are skipped but still counted: in [a, null, b] the index passed for b is 2.
    // This matches the count minus one that updateTracePathForModel passes.
    for (size_t i = 0; i < locations.size(); ++i) {
      if (locations[i])
        trace->addCoordinate({locations[i]->latitude(), locations[i]->longitude()},
                             std::int32_t(i));
    }
  }
  updateAnnotationsForModel(model);
}

// Extends a trace by one location, which the caller must already have appended to the model's
// array: locationAdded reads the last entry, and the index is taken from the count.
void VXUMapKitMapViewStrategy::updateTracePathForModel(const VXUMapTraceModelPtr& model,
                                                       const VXUMapLocation& location) {
  if (!model || !location)
    return;
  addTracePath(model);
  // Taken before locationAdded, which may append markers. Passing a new distance mark can raise
  // the count from 4 to 5, and then the markers are put on the map again. A moved end marker is
  // the same object and needs no such step.
  size_t annotationsBefore = model->annotations().size();
  model->locationAdded();
  auto trace = traceForModelId(model->modelId());
  if (trace && mapKitMapView_) {
    platform::MapRect changed = trace->addCoordinate({location->latitude(), location->longitude()},
                                                     std::int32_t(model->locationCount()) - 1);
    if (!platform::mapRectIsNull(changed)) {
      platform::MapRect visible = mapKitMapView_->visibleMapRect();
      // Screen points per map point: a view 400 wide that shows 4,000,000 map points gives 0.0001.
      // An empty visible rect gives 0 instead of a division by zero.
      double zoom = visible.width() > 0 ? mapKitMapView_->bounds().size.width / visible.width() : 0;
      double width = platform::roadWidthAtZoomScale(zoom) * trace->lineWidthModifier();
      // The negative inset grows the area by a line width on each side, because the stroke reaches
      // beyond the coordinates. There is no view until the map has asked for one.
      if (auto view = traceViewForModelId(model->modelId()))
        view->setNeedsDisplayInMapRect(platform::mapRectInset(changed, -width, -width));
    }
  }
  if (model->annotations().size() > annotationsBefore)
    updateAnnotationsForModel(model);
}

void VXUMapKitMapViewStrategy::updateTracePathForModel(const VXUMapTraceModelPtr& model) {
  // Removal must come first, since addTracePath ignores an id it already has.
  removeTracePath(model);
  addTracePath(model);
}

void VXUMapKitMapViewStrategy::removeTracePath(const VXUMapTraceModelPtr& model) {
  if (!model)
    return;
  auto trace = traceForModelId(model->modelId());
  if (trace && mapKitMapView_) {
    mapKitMapView_->removeOverlay(trace);
    // Erased before coloredTraceShown is asked, otherwise the trace being removed would count as
    // shown and keep the dimming.
    traces_.erase(model->modelId());
    traceViews_.erase(model->modelId());
    // The dimming stays while a colored trace is still shown.
    if (coloredTraceOverlay_ && !coloredTraceShown() &&
        mapHoldsOverlay(*mapKitMapView_, coloredTraceOverlay_))
      mapKitMapView_->removeOverlay(coloredTraceOverlay_);
    for (const auto& annotation : model->annotations())
      removeAnnotation(annotation);
  }
  // Done even without a trace, because addTracePath subscribes whether or not one could be
  // created.
  stopKVOObservationForModel(model.get());
}

void VXUMapKitMapViewStrategy::startKVOObservationForModel(const VXUMapTraceModelPtr& model) {
  // Drops an earlier subscription under the same id, so one flag change is not handled twice.
  stopKVOObservationForModel(model.get());
  // A strong pointer in the callback would let the model keep this strategy alive.
  std::weak_ptr<VXUMapKitMapViewStrategy> weak = sharedAs<VXUMapKitMapViewStrategy>();
  Observation observation;
  observation.model = model;
  observation.token = model->observeFlags([weak](VXUMapTraceModel& m, const std::string& key) {
    if (auto self = weak.lock())
      self->observeValueForKeyPath(key, m);
  });
  observations_[model->modelId()] = std::move(observation);
}

void VXUMapKitMapViewStrategy::stopKVOObservationForModel(const VXUMapTraceModel* model) {
  if (model)
    observations_.erase(model->modelId());
}

// Carries a changed model flag over to the map. Marker flags set the hidden state of the matching
// markers, a highlight restyles and reinserts the trace, and the steps after the branches run for
// any key.
void VXUMapKitMapViewStrategy::observeValueForKeyPath(const std::string& keyPath,
                                                      VXUMapTraceModel& model) {
  auto shared = model.sharedAs<VXUMapTraceModel>();
  if (keyPath == VXUMapTraceModel::kShowStartMarker) {
    hideAnnotationsOfType(kVXUMapAnnotationStart, shared, !model.showStartMarker());
  } else if (keyPath == VXUMapTraceModel::kShowEndMarker) {
    hideAnnotationsOfType(kVXUMapAnnotationEnd, shared, !model.showEndMarker());
  } else if (keyPath == VXUMapTraceModel::kShowDistanceMarkers) {
    hideAnnotationsOfType(kVXUMapAnnotationDistance, shared, !model.showDistanceMarkers());
  } else if (keyPath == VXUMapTraceModel::kHighlighted) {
    if (auto trace = traceForModelId(model.modelId()); trace && mapKitMapView_) {
      styleTrace(*trace, model);
      mapKitMapView_->removeOverlay(trace);
      // Otherwise mapViewViewForOverlay would hand the old view back when the overlay is inserted
      // again.
      traceViews_.erase(model.modelId());
      placeOverlayOnTop(trace);
    }
  }
  if (auto owner = strategyOwner())
    owner->updateTracesAndAnnotations();
  // Runs after the owner's update, so the map follows the hidden flags as they stand by then.
  updateAnnotationVisiblityForModel(shared);
  if (auto view = traceViewForModelId(model.modelId()); view && mapKitMapView_)
    view->setNeedsDisplayInMapRect(mapKitMapView_->visibleMapRect());
}

void VXUMapKitMapViewStrategy::addAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (annotation && mapKitMapView_)
    mapKitMapView_->addAnnotation(annotation);
}

void VXUMapKitMapViewStrategy::removeAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (annotation && mapKitMapView_)
    mapKitMapView_->removeAnnotation(annotation);
}

void VXUMapKitMapViewStrategy::removeAllAnnotations() {
  if (!mapKitMapView_)
    return;
  std::vector<maps::AnnotationPtr> remove;
  for (const auto& annotation : mapKitMapView_->annotations()) {
    // The user's own position is also an annotation of the map and has to stay.
    if (!std::dynamic_pointer_cast<maps::UserLocation>(annotation))
      remove.push_back(annotation);
  }
  mapKitMapView_->removeAnnotations(remove);
}

void VXUMapKitMapViewStrategy::selectAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (annotation && mapKitMapView_)
    mapKitMapView_->selectAnnotation(annotation, true);
}

void VXUMapKitMapViewStrategy::deselectAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (annotation && mapKitMapView_)
    mapKitMapView_->deselectAnnotation(annotation, true);
}

// Takes the marker off the map but leaves its hidden flag alone. A caller that wants it to stay
// hidden sets the flag too, as hideAnnotationsOfType does.
void VXUMapKitMapViewStrategy::hideAnnotation(const VXUMapAnnotationPtr& annotation) {
  removeAnnotation(annotation);
}

void VXUMapKitMapViewStrategy::unhideAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (!annotation || !mapKitMapView_)
    return;
  auto all = mapKitMapView_->annotations();
  // A marker already on the map is left there, not added a second time.
  if (std::find(all.begin(), all.end(), maps::AnnotationPtr(annotation)) == all.end())
    mapKitMapView_->addAnnotation(annotation);
}

// Takes the model's markers off and puts back those not hidden, which also brings in newly created
// ones.
void VXUMapKitMapViewStrategy::updateAnnotationsForModel(const VXUMapTraceModelPtr& model) {
  if (!model || !mapKitMapView_)
    return;
  auto annotations = model->annotations();
  for (const auto& annotation : annotations)
    removeAnnotation(annotation);
  for (const auto& annotation : annotations) {
    if (!annotation->hidden())
      addAnnotation(annotation);
  }
}

// Applies the hidden flags without taking visible markers off first, unlike
// updateAnnotationsForModel.
void VXUMapKitMapViewStrategy::updateAnnotationVisiblityForModel(const VXUMapTraceModelPtr& model) {
  if (!model)
    return;
  for (const auto& annotation : std::vector(model->annotations())) {
    if (annotation->hidden())
      hideAnnotation(annotation);
    else
      unhideAnnotation(annotation);
  }
}

void VXUMapKitMapViewStrategy::hideAnnotationsOfType(int type,
                                                     const VXUMapTraceModelPtr& model,
                                                     bool hide) {
  if (!model)
    return;
  for (const auto& annotation : std::vector(model->annotations())) {
    if (annotation->type() != type)
      continue;
    // With hide false this also shows distance markers that were hidden for the zoom, until
    // updateWithMetersPerPixel sets the flags again.
    annotation->setHidden(hide);
    if (hide)
      hideAnnotation(annotation);
    else
      unhideAnnotation(annotation);
  }
}

maps::AnnotationViewPtr VXUMapKitMapViewStrategy::makeAnnotationView(
    const VXUMapAnnotationPtr& annotation) {
  auto owner = strategyOwner();
  auto delegate = owner ? owner->delegate() : nullptr;
  if (!delegate)
    return nullptr;
  auto view = delegate->mapViewViewForAnnotation(*owner, annotation);
  // The model reads this width to space out its distance markers.
  if (view)
    annotation->setViewWidth(view->frame().size.width);
  return view;
}

maps::AnnotationViewPtr VXUMapKitMapViewStrategy::mapViewViewForAnnotation(
    maps::MapView&,
    const maps::AnnotationPtr& annotation) {
  // Null leaves the user's position to the map's standard view.
  if (std::dynamic_pointer_cast<maps::UserLocation>(annotation))
    return nullptr;
  if (auto marker = std::dynamic_pointer_cast<VXUMapAnnotation>(annotation))
    return makeAnnotationView(marker);
  auto owner = strategyOwner();
  auto delegate = owner ? owner->delegate() : nullptr;
  return delegate ? delegate->mapViewViewForAnnotation(*owner, annotation) : nullptr;
}

// Refreshes the image of a view already on the map. An annotation without one is skipped.
void VXUMapKitMapViewStrategy::updateViewForAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (!annotation || !mapKitMapView_)
    return;
  auto current = mapKitMapView_->viewForAnnotation(annotation);
  if (!current)
    return;
  if (auto fresh = makeAnnotationView(annotation))
    current->setImage(fresh->image());
  // makeAnnotationView has just stored the width of the temporary view, so the width of the one on
  // screen is written over it.
  annotation->setViewWidth(current->frame().size.width);
}

void VXUMapKitMapViewStrategy::mapViewDidSelectAnnotationView(maps::MapView& map,
                                                              maps::AnnotationView& view) {
  auto marker = std::dynamic_pointer_cast<VXUMapAnnotation>(view.annotation());
  if (!marker)
    return;
  // Keeps neighbouring markers from covering the selected one.
  map.bringSubviewToFront(&view);
  auto owner = strategyOwner();
  if (auto delegate = owner ? owner->delegate() : nullptr)
    delegate->didSelectAnnotation(marker);
}

void VXUMapKitMapViewStrategy::mapViewDidDeselectAnnotationView(maps::MapView&,
                                                                maps::AnnotationView& view) {
  auto marker = std::dynamic_pointer_cast<VXUMapAnnotation>(view.annotation());
  if (!marker)
    return;
  auto owner = strategyOwner();
  if (auto delegate = owner ? owner->delegate() : nullptr)
    delegate->didDeselectAnnotation(marker);
}

maps::OverlayRendererPtr VXUMapKitMapViewStrategy::mapViewViewForOverlay(
    maps::MapView&,
    const maps::OverlayPtr& overlay) {
  auto trace = std::dynamic_pointer_cast<MapKitTrace>(overlay);
  if (!trace)
    return nullptr;
  // The same view is returned for repeated requests, so redraws aimed at the cached view reach the
  // one in use.
  if (auto view = traceViewForModelId(trace->traceModelId()))
    return view;
  std::shared_ptr<MapKitTraceView> view;
  if (auto colored = std::dynamic_pointer_cast<MapKitColoredTrace>(trace))
    view = std::make_shared<MapKitColoredTraceView>(colored);
  else
    view = std::make_shared<MapKitTraceView>(trace);
  // updateTracePathForModel and observeValueForKeyPath find the view here when they need a redraw.
  traceViews_[trace->traceModelId()] = view;
  return view;
}

maps::OverlayRendererPtr VXUMapKitMapViewStrategy::mapViewRendererForOverlay(
    maps::MapView& map,
    const maps::OverlayPtr& overlay) {
  // Tested before the general tile case, which would also accept this overlay but leave it without
  // the reduced opacity.
  if (coloredTraceOverlay_ && overlay == coloredTraceOverlay_) {
    auto renderer = std::make_shared<maps::TileOverlayRenderer>(coloredTraceOverlay_);
    renderer->setAlpha(kDimmingAlpha);
    return renderer;
  }
  if (auto tiles = std::dynamic_pointer_cast<maps::TileOverlay>(overlay))
    return std::make_shared<maps::TileOverlayRenderer>(tiles);
  return mapViewViewForOverlay(map, overlay);
}
