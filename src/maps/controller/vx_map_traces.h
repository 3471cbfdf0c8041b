#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/color.h"
#include "platform/maps/annotation.h"
#include "src/maps/coloredtraces/vx_colored_trace_session.h"
#include "src/maps/vx_u_map_types.h"

class VXDatabaseSession;
class VXSplitCalculator;
class VXSplitCalculatorModel;
class VXUMapTraceModel;
class VXUMapView;

// The traces a map screen draws: the session's trace as its usage shows it (growing on the live
// map, wide with an end pin and colored by its splits on the detail map), routes beside it, a
// plain trace of given locations, and the pictures of their pins. Keeps the session, its splits
// and its values alive for as long as the trace shows them.
class VXMapTraces {
 public:
  explicit VXMapTraces(int usage);

  void setMapView(std::shared_ptr<VXUMapView> map) { map_ = std::move(map); }
  platform::graphics::Color activeColor() const { return activeColor_; }
  void setActiveColor(platform::graphics::Color c) { activeColor_ = c; }
  void setInactiveColor(platform::graphics::Color c) { inactiveColor_ = c; }

  // A session's locations: on the live map as recorded so far, elsewhere decoded from its trace.
  static VXUMapLocationArrayPtr locationsOf(VXDatabaseSession& session, bool live);
  static bool hasHeartRates(VXDatabaseSession& session);
  void keepSession(std::shared_ptr<VXDatabaseSession> session,
                   std::shared_ptr<VXSplitCalculator> calculator);

  // Puts the session's trace on the map (the route map shows none) and fits the map to it; the
  // trace is colored by `coloredTraceType` where that is allowed.
  void showSession(const VXUMapLocationArrayPtr& locations,
                   const std::shared_ptr<VXSplitCalculatorModel>& splits,
                   const VXColoredTraceSessionValues& values,
                   int coloredTraceType,
                   bool coloredTraceAllowed);
  // A highlighted route without pins; distance markers only when no session trace has them.
  std::shared_ptr<VXUMapTraceModel> addRoute(const VXUMapLocationArray& locations,
                                             platform::graphics::Color color);
  void removeTrace(const std::shared_ptr<VXUMapTraceModel>& trace);
  // Locations as a plain trace with start and end pins, the map fitted to them.
  void showLocations(const VXUMapLocationArrayPtr& locations);
  const std::shared_ptr<VXSplitCalculatorModel>& splits() const { return splits_; }
  const std::optional<VXColoredTraceSessionValues>& sessionValues() const { return values_; }

  // Start and end pins as small round pictures above the trace, distance markers as the map
  // draws them, anything else as a plain annotation view.
  static platform::maps::AnnotationViewPtr viewForAnnotation(
      VXUMapView& map,
      const std::shared_ptr<platform::maps::Annotation>& annotation);

 private:
  int usage_;
  std::shared_ptr<VXUMapView> map_;
  platform::graphics::Color activeColor_;
  platform::graphics::Color inactiveColor_;
  std::shared_ptr<VXDatabaseSession> session_;
  std::shared_ptr<VXSplitCalculator> calculator_;
  std::shared_ptr<VXSplitCalculatorModel> splits_;
  std::optional<VXColoredTraceSessionValues> values_;
};
