#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/view.h"

// A visible range of plot values: a start and a length.
struct VXPlotRange {
  double location = 0;
  double length = 0;
  double end() const { return location + length; }
  // Widens (or narrows) the range by the factor around its middle.
  void expandRangeByFactor(double factor);
  bool operator==(const VXPlotRange&) const = default;
};

class VXLinePlot;

// Where a line plot's values come from: X is field 0, Y field 1.
class VXPlotDataSource {
 public:
  enum Field { kFieldX = 0, kFieldY = 1 };
  virtual ~VXPlotDataSource() = default;
  virtual size_t numberOfRecordsForPlot(VXLinePlot& plot) = 0;
  // nullopt (or a value that is not finite): no value, a gap in the line.
  virtual std::optional<double> numberForPlot(VXLinePlot& plot, int field, size_t index) = 0;
};

// A line through its records, straight or curved, optionally with the area down
// (or up) to a base value filled. A record without a value breaks the line.
class VXLinePlot : public platform::Object {
 public:
  std::shared_ptr<VXPlotDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(std::weak_ptr<VXPlotDataSource> d) { dataSource_ = std::move(d); }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { lineWidth_ = w; }
  platform::graphics::Color lineColor() const { return lineColor_; }
  void setLineColor(const platform::graphics::Color& c) { lineColor_ = c; }
  bool curved() const { return curved_; }
  void setCurved(bool c) { curved_ = c; }
  std::optional<platform::graphics::Color> areaFill() const { return areaFill_; }
  void setAreaFill(std::optional<platform::graphics::Color> c) { areaFill_ = c; }
  double areaBaseValue() const { return areaBaseValue_; }
  void setAreaBaseValue(double v) { areaBaseValue_ = v; }

  // Asks the data source again.
  void reloadData();
  // The records as last loaded: (x, y), nullopt for a gap.
  const std::vector<std::optional<platform::graphics::Point>>& records() const { return records_; }

 private:
  std::weak_ptr<VXPlotDataSource> dataSource_;
  double lineWidth_ = 1;
  platform::graphics::Color lineColor_ = platform::graphics::Color::blackColor();
  bool curved_ = false;
  std::optional<platform::graphics::Color> areaFill_;
  double areaBaseValue_ = 0;
  std::vector<std::optional<platform::graphics::Point>> records_;
};

// An XY graph drawn by our own code: paddings around the graph and around its plot
// area, visible X and Y ranges, an axis that may draw nothing, and line plots.
class VXPlotView : public platform::ui::View {
 public:
  explicit VXPlotView(const platform::graphics::Rect& frame = {});
  std::string className() const override { return "VXPlotView"; }

  platform::graphics::EdgeInsets graphPadding() const { return graphPadding_; }
  void setGraphPadding(const platform::graphics::EdgeInsets& p);
  platform::graphics::EdgeInsets plotAreaPadding() const { return plotAreaPadding_; }
  void setPlotAreaPadding(const platform::graphics::EdgeInsets& p);
  VXPlotRange xRange() const { return xRange_; }
  void setXRange(const VXPlotRange& r);
  VXPlotRange yRange() const { return yRange_; }
  void setYRange(const VXPlotRange& r);
  // The vertical axis along the plot area's left edge; none draws nothing.
  std::optional<platform::graphics::Color> axisLineColor() const { return axisLineColor_; }
  void setAxisLineColor(std::optional<platform::graphics::Color> c);

  const std::vector<std::shared_ptr<VXLinePlot>>& plots() const { return plots_; }
  void addPlot(std::shared_ptr<VXLinePlot> plot);
  void removeAllPlots();
  // Every plot asks its data source again.
  void reloadData();
  // The ranges from the smallest to the largest X and Y of all plots' records
  // (gaps skipped); unchanged when there is no value.
  void scaleToFitPlots();

  // The plot area within the view.
  platform::graphics::Rect plotAreaRect() const;
  // A value pair's place in the view.
  platform::graphics::Point pointForPlotPoint(platform::graphics::Point value) const;

  void drawRect(const platform::graphics::Rect& rect) override;

 private:
  void drawPlot(const VXLinePlot& plot);

  platform::graphics::EdgeInsets graphPadding_;
  platform::graphics::EdgeInsets plotAreaPadding_;
  VXPlotRange xRange_{0, 1};
  VXPlotRange yRange_{0, 1};
  std::optional<platform::graphics::Color> axisLineColor_;
  std::vector<std::shared_ptr<VXLinePlot>> plots_;
};
