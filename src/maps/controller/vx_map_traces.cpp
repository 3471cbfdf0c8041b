/*
 * Turns recorded locations into trace models and hands them to the map view, and supplies the
 * pictures for its annotations. For a session, locationsOf gathers the points and showSession
 * configures the trace by usage: the detail map can color it from splits and session values, while
 * the live map follows a session still running. Routes are added beside the session trace and can
 * be removed again. The map must be set before anything is shown on it.
 */
#include "src/maps/controller/vx_map_traces.h"

#include "platform/graphics/image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/maps/coloredtraces/vx_u_map_colored_trace_calculator.h"
#include "src/maps/controller/vx_map_options_model.h"
#include "src/maps/vx_map_view_settings.h"
#include "src/maps/vx_u_map_annotation.h"
#include "src/maps/vx_u_map_trace_model.h"
#include "src/maps/vx_u_map_view.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/metrics/splits/vx_split_calculator_model.h"
#include "src/uikit/image/vx_image_extensions.h"

namespace {

// A trace on the session detail and route maps is drawn this much wider.
constexpr float kDetailLineWidth = 1.4f;

}  // namespace

VXMapTraces::VXMapTraces(int usage) : usage_(usage) {}

// A live session is read from the locations its info holds, a finished one from its decoded trace.
// The result is never null: missing info or a missing trace gives an empty array.
VXUMapLocationArrayPtr VXMapTraces::locationsOf(VXDatabaseSession& session, bool live) {
  auto locations = std::make_shared<VXUMapLocationArray>();
  auto info = session.locationInfo();
  if (!info)
    return locations;
  if (live) {
    for (const auto& l : info->locations())
      locations->push_back(l);
  } else if (auto trace = info->locationTrace()) {
    if (auto decoded = trace->locations())
      for (const auto& l : *decoded)
        locations->push_back(l);
  }
  return locations;
}

bool VXMapTraces::hasHeartRates(VXDatabaseSession& session) {
  auto heart = session.heartRateInfo();
  auto trace = heart ? heart->heartRateTrace() : nullptr;
  // A trace object can exist without values, so at least one recorded heart rate is required.
  return trace && trace->traceCount() >= 1;
}

void VXMapTraces::keepSession(std::shared_ptr<VXDatabaseSession> session,
                              std::shared_ptr<VXSplitCalculator> calculator) {
  session_ = std::move(session);
  calculator_ = std::move(calculator);
}

void VXMapTraces::showSession(const VXUMapLocationArrayPtr& locations,
                              const std::shared_ptr<VXSplitCalculatorModel>& splits,
                              const VXColoredTraceSessionValues& values,
                              int coloredTraceType,
                              bool coloredTraceAllowed) {
  splits_ = splits;
  values_ = values;
  auto trace = std::make_shared<VXUMapTraceModel>();
  trace->setShowStartMarker(true);
  trace->setSimpleTraceColor(activeColor_);
  // Read once, so the trace and the map get the same value.
  auto markers = VXSettings::settings()->get(settings::mapMarkersEnabled);
  if (usage_ == kVXMapUsageSessionDetail) {
    trace->setShowEndMarker(true);
    trace->setShowDistanceMarkers(markers);
    trace->setLineWidthModifier(kDetailLineWidth);
    trace->setLocationArray(locations);
    if (splits) {
      // Type 0 means a plain line: even when coloring is allowed, 0 leaves it off, while type 2
      // turns it on. Without splits this block is skipped and no calculator is attached.
      trace->setShowColoredTrace(coloredTraceType != 0 && coloredTraceAllowed);
      trace->setSplitCalculatorModel(splits);
      trace->setColoredTraceCalculator(
          std::make_shared<VXUMapColoredTraceCalculator>(values, trace));
    }
    map_->setSessionTrace(trace);
    // The type is passed on only when the trace is colored, and only after the map has received
    // the trace.
    if (trace->showColoredTrace())
      map_->setColoredTraceType(coloredTraceType);
    map_->zoomToFitAnimated(false);
  } else if (usage_ == kVXMapUsageLiveSession) {
    // A running session has no final point yet, so its last location gets no end marker.
    trace->setShowEndMarker(false);
    trace->setShowDistanceMarkers(markers);
    trace->setShowColoredTrace(splits != nullptr);
    trace->setLocationArray(locations);
    map_->setSessionTrace(trace);
    map_->zoomToFitAnimated(true);
  }
  // Runs for every usage. On a route detail map it is the only call made to the map, because
  // neither branch above hands the trace over.
  map_->setShowDistanceMarkers(markers);
}

VXUMapTraceModelPtr VXMapTraces::addRoute(const VXUMapLocationArray& locations,
                                          platform::graphics::Color color) {
  auto trace = std::make_shared<VXUMapTraceModel>();
  trace->setShowStartMarker(false);
  trace->setShowEndMarker(false);
  // Beside a session trace the route shows no distance markers, whatever the setting says; alone
  // on the map it follows the setting.
  trace->setShowDistanceMarkers(map_->model()->sessionTrace
                                    ? false
                                    : VXSettings::settings()->get(settings::mapMarkersEnabled));
  trace->setHighlightedTraceColor(color);
  trace->setHighlighted(true);
  trace->setLineWidthModifier(kDetailLineWidth);
  // The trace gets its own copy, so the caller may change or free its array afterwards. The
  // returned model is the handle that removeTrace takes.
  trace->setLocationArray(std::make_shared<VXUMapLocationArray>(locations));
  map_->addTrace(trace);
  return trace;
}

void VXMapTraces::removeTrace(const VXUMapTraceModelPtr& trace) {
  if (map_)
    map_->removeTrace(trace);
}

// Ignores the usage and passes no splits, so the line is plain; it takes the place of the session
// trace.
void VXMapTraces::showLocations(const VXUMapLocationArrayPtr& locations) {
  auto trace = std::make_shared<VXUMapTraceModel>();
  trace->setShowStartMarker(true);
  trace->setShowEndMarker(true);
  trace->setShowColoredTrace(false);
  trace->setShowDistanceMarkers(false);
  trace->setSimpleTraceColor(activeColor_);
  trace->setLocationArray(locations);
  map_->setSessionTrace(trace);
  map_->zoomToFitAnimated(true);
}

platform::maps::AnnotationViewPtr VXMapTraces::viewForAnnotation(
    VXUMapView& map,
    const std::shared_ptr<platform::maps::Annotation>& annotation) {
  auto view = std::make_shared<platform::maps::AnnotationView>(annotation, "");
  auto marker = std::dynamic_pointer_cast<VXUMapAnnotation>(annotation);
  if (!marker)
    return view;
  // Half the width and the full height: the middle of the lower edge is the anchor.
  marker->setAnchorPoint({0.5, 1.0});
  if (!marker->content())
    return view;
  switch (marker->type()) {
    case kVXUMapAnnotationStart:
    case kVXUMapAnnotationEnd: {
      auto image = platform::graphics::Image::imageNamed(marker->type() == kVXUMapAnnotationStart
                                                             ? "ic_map_start_point_multi"
                                                             : "ic_map_end_point_multi");
      // If the picture cannot be loaded, the view is still returned, only without an image.
      if (image)
        view->setImage(resizedImageWithSize(*image, {12, 12}));
      // Raises start and end points above sibling layers of lower depth, so that those do not
      // cover them.
      view->layer()->setZPosition(1.0);
      break;
    }
    case kVXUMapAnnotationDistance:
      map.createDefaultDistanceMarkerForAnnotation(marker, *view);
      break;
    default:
      break;
  }
  return view;
}
