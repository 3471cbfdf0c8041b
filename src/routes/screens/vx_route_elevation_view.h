#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/uikit/readymade/vx_plot_view.h"

namespace platform::ui {
class Label;
}
class VXElevationFormatter;
class VXHairlineView;

// One plotted value of the profile: the distance of its group's centre point and the group's
// elevation (nullopt: no point of the group has one, a gap in the line).
struct VXRouteElevationRecord {
  float x = 0;
  std::optional<std::int32_t> y;
};

// The elevation profile of a route: elevation over distance as one filled curve through at
// most 100 values, each the whole-metre mean of a group of consecutive points, with three guide
// lines labelled with the route's highest, middle and lowest elevation.
class VXRouteElevationView : public platform::ui::View {
 public:
  using Points = VXDatabaseRouteLocationTrace::Points;
  static constexpr std::size_t kMaxRecords = 100;

  explicit VXRouteElevationView(const platform::graphics::Rect& frame);
  ~VXRouteElevationView() override;
  std::string className() const override { return "VXRouteElevationView"; }

  // The records of points thinned to at most kMaxRecords groups. Fast: each group's centre
  // point alone instead of the group's mean.
  static std::vector<VXRouteElevationRecord> recordsForPoints(const Points& points,
                                                              bool fastRendering);

  bool useFastRendering() const { return useFastRendering_; }
  void setUseFastRendering(bool fast) { useFastRendering_ = fast; }
  const std::shared_ptr<VXDatabaseRouteLocationTrace>& gpsTrace() const { return gpsTrace_; }
  // Stores the trace and rebuilds the plot; a trace without points leaves the view as it was.
  void setGpsTrace(std::shared_ptr<VXDatabaseRouteLocationTrace> trace);
  void reloadGraph();
  void updateGraph();
  bool isValidDataAvailable() const;
  // The labels' unit system follows the setting.
  void updateFormatters();

  std::size_t numberOfRecords() const { return records_.size(); }
  // The plotted elevation of record i, kUndefinedValue for a gap (or past the records).
  std::int32_t elevationForIndex(std::size_t index) const;
  float xFieldValueForIndexInLocationArray(std::size_t index) const;
  void scaleToFitPlotSpace();
  void expandPlotSpace();

  const std::shared_ptr<VXPlotView>& graph() const { return graph_; }
  const std::shared_ptr<VXElevationFormatter>& elevationFormatter() const {
    return elevationFormatter_;
  }
  const std::shared_ptr<platform::ui::Label>& maxElevationLabel() const { return maxLabel_; }
  const std::shared_ptr<platform::ui::Label>& halfElevationLabel() const { return halfLabel_; }
  const std::shared_ptr<platform::ui::Label>& minElevationLabel() const { return minLabel_; }

  void layoutSubviews() override;

 private:
  class DataSource;
  std::shared_ptr<const Points> tracePoints() const;
  void updateLabels(const Points& points);
  void clearProfile();

  bool useFastRendering_ = false;
  std::shared_ptr<VXDatabaseRouteLocationTrace> gpsTrace_;
  std::vector<VXRouteElevationRecord> records_;
  std::shared_ptr<VXPlotView> graph_;
  std::shared_ptr<DataSource> dataSource_;
  std::shared_ptr<VXElevationFormatter> elevationFormatter_;
  std::shared_ptr<VXHairlineView> topLine_, middleLine_, bottomLine_;
  std::shared_ptr<platform::ui::Label> maxLabel_, halfLabel_, minLabel_;
};
