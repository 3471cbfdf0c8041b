/*
 * Derives the bounds and the start, end and distance markers of a trace from its locations.
 * Setting an array rebuilds the markers, while added locations continue from
 * lastLocationAddedToTrace_, so earlier ones are not searched for distance marks again.
 * updateWithMetersPerPixel then sets which markers are hidden at the current zoom. The flag
 * setters notify observers, which bring the change to the map.
 */
#include "src/maps/vx_u_map_trace_model.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/uuid.h"
#include "platform/maps/map_geometry.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/framework/units/vx_unit_settings.h"

namespace {

bool isMetricSetting() {
  return VXSettings::settings()->get(settings::isMetric);
}

}  // namespace

// Each model gets its own id, even when two hold the same locations. The map strategy keys its
// overlays by it.
VXUMapTraceModel::VXUMapTraceModel() : modelId_(platform::UUID().UUIDString()) {}

VXUMapTraceModel::~VXUMapTraceModel() {
  // Markers can outlive the model, for instance while the map still holds them.
  for (const auto& annotation : annotations_)
    annotation->setContent({});
}

void VXUMapTraceModel::setLocationArray(VXUMapLocationArrayPtr locations) {
  locationArray_ = std::move(locations);
  if (locationArray_) {
    for (const auto& location : *locationArray_) {
      if (location)
        updateMinMaxValuesForLocation(*location);
    }
  }
  recreateAnnotations();
}

// For callers that append to the shared array themselves. It reads just the last entry for the
// bounds, so it is called once per appended location.
void VXUMapTraceModel::locationAdded() {
  if (!locationArray_ || locationArray_->empty())
    return;
  const auto& last = locationArray_->back();
  if (last)
    updateMinMaxValuesForLocation(*last);
  updateAnnotationsWithMostRecentLocation(last);
}

void VXUMapTraceModel::addLocation(VXUMapLocation location) {
  if (!locationArray_)
    locationArray_ = std::make_shared<VXUMapLocationArray>();
  locationArray_->push_back(std::move(location));
  locationAdded();
}

void VXUMapTraceModel::addAnnotation(const VXUMapAnnotationPtr& annotation) {
  if (!annotation)
    return;
  annotation->setContent(sharedAs<VXUMapTraceModel>());
  annotations_.push_back(annotation);
}

void VXUMapTraceModel::notifyFlag(const char* keyPath) {
  flagObservers_.notify(*this, keyPath);
}

void VXUMapTraceModel::setShowStartMarker(bool show) {
  // Stored before the notification because observers read the value back from the model. Setting
  // the same value again notifies too.
  showStartMarker_ = show;
  notifyFlag(kShowStartMarker);
}

void VXUMapTraceModel::setShowEndMarker(bool show) {
  showEndMarker_ = show;
  notifyFlag(kShowEndMarker);
}

void VXUMapTraceModel::setShowDistanceMarkers(bool show) {
  showDistanceMarkers_ = show;
  notifyFlag(kShowDistanceMarkers);
}

void VXUMapTraceModel::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  notifyFlag(kHighlighted);
}

void VXUMapTraceModel::updateWithMetersPerPixel(float metersPerPixel) {
  if (locationCount() == 0)
    return;
  updateAnnotationsWithMetersPerPixel(metersPerPixel);
  updateColoredTraceWithMetersPerPixel(metersPerPixel);
}

void VXUMapTraceModel::updateAnnotationsWithMetersPerPixel(float metersPerPixel) {
  auto first = std::find_if(annotations_.begin(), annotations_.end(),
                            [](const auto& a) { return a->type() == kVXUMapAnnotationDistance; });
  // With no distance markers there is nothing to thin out, and the start and end flags stay as
  // they were.
  if (first == annotations_.end())
    return;
  double unit = isMetricSetting() ? 1000.0 : double(milesToMeter(1));
  // The ground covered by 1.7 marker widths, in kilometres or miles. At 20 metres per pixel a
  // marker 30 wide gives 20 * 30 * 1.7 / 1000 = 1.02, so step 2 and every second marker. Before a
  // view exists the width is 0 and the step stays 1.
  double x = double(metersPerPixel) * ((*first)->viewWidth() * double(1.7f)) * (1.0 / unit);
  int step = 1;
  if (x > 20)
    step = 50;
  else if (x > 8)
    step = 20;
  else if (x > 4)
    step = 10;
  else if (x > 1.6)
    step = 5;
  else if (x > 0.8)
    step = 2;
  // Counts distance markers by their order in the list, from 1, not by their titles.
  int j = 0;
  for (const auto& annotation : annotations_) {
    switch (annotation->type()) {
      case kVXUMapAnnotationDistance:
        ++j;
        annotation->setHidden(j % step == 0 ? !showDistanceMarkers_ : true);
        break;
      case kVXUMapAnnotationStart:
        annotation->setHidden(!showStartMarker_);
        break;
      case kVXUMapAnnotationEnd:
        annotation->setHidden(!showEndMarker_);
        break;
      default:
        break;
    }
  }
  // Follows the loop because it relies on the hidden flags just set, both for the ends and for the
  // distance markers still visible.
  hideDistanceMarkersUnderEnds(double(metersPerPixel) * (*first)->viewWidth());
}

void VXUMapTraceModel::hideDistanceMarkersUnderEnds(double markerMeters) {
  // The start and finish markers lie above the distance markers: a kilometre that ends
  // where the trace starts or finishes (the last one of a loop) would show only a rim of
  // its marker around them, its number unreadable. It shows again once zoomed apart.
  if (!(markerMeters > 0))
    return;
  std::vector<platform::MapPoint> ends;
  // A hidden end marker covers nothing, so it takes no distance marker with it.
  for (const auto& marker : {startMarker_, endMarker_})
    if (marker && !marker->hidden())
      ends.push_back(platform::mapPointForCoordinate(marker->coordinate()));
  for (const auto& annotation : annotations_) {
    if (annotation->type() != kVXUMapAnnotationDistance || annotation->hidden())
      continue;
    const auto at = platform::mapPointForCoordinate(annotation->coordinate());
    for (const auto& end : ends)
      if (platform::metersBetweenMapPoints(at, end) < markerMeters) {
        annotation->setHidden(true);
        break;
      }
  }
}

void VXUMapTraceModel::recreateAnnotations() {
  for (const auto& annotation : annotations_)
    annotation->setContent({});
  annotations_.clear();
  startMarker_.reset();
  endMarker_.reset();
  // Makes createTraceAnnotations start again from the first location.
  lastLocationAddedToTrace_ = 0;
  if (locationCount() > 0)
    createTraceAnnotations();
}

void VXUMapTraceModel::updateAnnotationsWithMostRecentLocation(const VXUMapLocation&) {
  // Runs first, as it creates an end or start marker still missing. Existing ones are then moved,
  // so the end marker follows the newest usable location.
  createTraceAnnotations();
  auto first = firstValidIndex();
  auto last = lastValidIndex();
  if (!first || !last)
    return;
  const auto& a = (*locationArray_)[*first];
  const auto& b = (*locationArray_)[*last];
  if (startMarker_) {
    startMarker_->setCoordinate({a->latitude(), a->longitude()});
    startMarker_->setHidden(!showStartMarker_);
  }
  if (endMarker_) {
    endMarker_->setCoordinate({b->latitude(), b->longitude()});
    endMarker_->setHidden(!showEndMarker_);
  }
}

// The distance must be finite as well, since markers are interpolated along it. The index has to
// lie within the array.
bool VXUMapTraceModel::locationIsUsable(size_t index) const {
  const auto& location = (*locationArray_)[index];
  return location && VXUMapCoordinateIsValid(location->latitude(), location->longitude()) &&
         std::isfinite(location->sessionDistance());
}

std::optional<size_t> VXUMapTraceModel::firstValidIndex() const {
  for (size_t i = 0; i < locationCount(); ++i) {
    if (locationIsUsable(i))
      return i;
  }
  return std::nullopt;
}

std::optional<size_t> VXUMapTraceModel::lastValidIndex() const {
  // Tests before decrementing, so the unsigned index does not wrap around at 0.
  for (size_t i = locationCount(); i-- > 0;) {
    if (locationIsUsable(i))
      return i;
  }
  return std::nullopt;
}

// Continues where the last call stopped: it finds the last usable location already handled and
// takes the distance mark reached there as its base.
void VXUMapTraceModel::createTraceAnnotations() {
  size_t n = locationCount();
  if (n == 0)
    return;
  const auto& locations = *locationArray_;
  // Locations that are not numbers take no part in markers.
  std::optional<size_t> previous;
  // The minimum keeps the search inside an array that has become shorter.
  for (size_t i = std::min(lastLocationAddedToTrace_, n); i-- > 0;) {
    if (locationIsUsable(i)) {
      previous = i;
      break;
    }
  }
  int mark = previous ? distanceMarkForPoint(*locations[*previous]) : 0;

  auto first = firstValidIndex();
  auto last = lastValidIndex();
  if (first && !startMarker_) {
    const auto& a = locations[*first];
    startMarker_ = std::make_shared<VXUMapAnnotation>(
        kVXUMapAnnotationStart, platform::Coordinate2D{a->latitude(), a->longitude()});
    startMarker_->setHidden(!showStartMarker_);
    addAnnotation(startMarker_);
  }
  if (last && !endMarker_) {
    const auto& b = locations[*last];
    endMarker_ = std::make_shared<VXUMapAnnotation>(
        kVXUMapAnnotationEnd, platform::Coordinate2D{b->latitude(), b->longitude()});
    endMarker_->setHidden(!showEndMarker_);
    addAnnotation(endMarker_);
  }

  bool metric = isMetricSetting();
  for (size_t i = lastLocationAddedToTrace_; i < n; ++i) {
    if (!locationIsUsable(i))
      continue;
    const auto& here = *locations[i];
    int whole = distanceMarkForPoint(here);
    // The first usable location has no predecessor to interpolate from, so it just sets the
    // starting mark.
    if (whole > mark && previous) {
      const auto& before = *locations[*previous];
      float span = here.sessionDistance() - before.sessionDistance();
      // One step can pass several marks. From 1800 to 3800 metres the marks 2 and 3 are due, at g
      // = 200 / 2000 = 0.1 and g = 1200 / 2000 = 0.6 of the way.
      for (int unit = mark + 1; unit <= whole; ++unit) {
        float distance = metric ? float(unit) * 1000.0f : milesToMeter(float(unit));
        float g = span > 0 ? (distance - before.sessionDistance()) / span : 1.0f;
        // Rounding may push g slightly out of range, and the clamp keeps the marker between the
        // two locations.
        g = std::clamp(std::isfinite(g) ? g : 1.0f, 0.0f, 1.0f);
        double lat = g * double(here.latitude()) + (1 - g) * double(before.latitude());
        double lon = g * double(here.longitude()) + (1 - g) * double(before.longitude());
        auto marker = std::make_shared<VXUMapAnnotation>(kVXUMapAnnotationDistance,
                                                         platform::Coordinate2D{lat, lon});
        marker->setTitle(std::to_string(unit));
        // The time is that of the location after the mark and is not interpolated.
        marker->setSubtitle(VXUnitConverter::hhmmStringFromDuration(here.sessionDuration()));
        marker->setHidden(!showDistanceMarkers_);
        addAnnotation(marker);
      }
    }
    // Within this pass, a distance that falls back and rises again does not place the same mark
    // twice.
    mark = std::max(mark, whole);
    previous = i;
  }
  // Unusable locations count as handled too.
  lastLocationAddedToTrace_ = n;
}

// Whole kilometres or miles passed: 4999 metres give 4 in metric units.
int VXUMapTraceModel::distanceMarkForPoint(const VXSessionLocationProtocol& location) const {
  float distance = location.sessionDistance();
  if (!std::isfinite(distance))
    return 0;
  float units = isMetricSetting() ? distance / 1000.0f : meterToMiles(distance);
  // A corrupt distance must not turn into an undefined integer.
  return int(std::clamp(std::floor(units), -1.0e6f, 1.0e6f));
}

float VXUMapTraceModel::meterToMiles(float meters) {
  return VXUnitConverter::meterToMiles(meters);
}

float VXUMapTraceModel::milesToMeter(float miles) {
  return VXUnitConverter::milesToMeter(miles);
}

void VXUMapTraceModel::updateMinMaxValuesForLocation(const VXSessionLocationProtocol& location) {
  float lat = location.latitude(), lon = location.longitude();
  // An invalid coordinate must not stretch the bounds.
  if (!VXUMapCoordinateIsValid(lat, lon))
    return;
  maxLat_ = std::max(maxLat_, double(lat));
  minLat_ = std::min(minLat_, double(lat));
  maxLon_ = std::max(maxLon_, double(lon));
  minLon_ = std::min(minLon_, double(lon));
}
