#pragma once

#include <memory>
#include <vector>

#include "src/charts/vx_chart_tiled_series_view.h"

// An area series: the line as the top of a filled base area, with bands
// stacked below it, each band's thickness a percentage per point.
class VXChartTiledSeriesAreaView : public VXChartTiledSeriesView {
 public:
  static std::shared_ptr<VXChartTiledSeriesAreaView> viewForSeries(const VXChartSeriesPtr& series,
                                                                   Size size);
  VXChartTiledSeriesAreaView();
  ~VXChartTiledSeriesAreaView() override { stopTileDrawing(); }

  // The boundaries follow the line, so they are computed once the position
  // bounds are set.
  void positionValuesUpdated() override;
  const std::vector<Point>& basePathPoints() const { return basePathPoints_; }
  const std::vector<std::vector<Point>>& areasPathPoints() const { return areasPathPoints_; }
  std::vector<Point> generatePathPointsForValues(const std::vector<double>& percentages,
                                                 const std::vector<Point>& reference) const;
  platform::graphics::Color fillColorForIndex(int index) const;
  void drawRect(const Rect& rect) override;

 private:
  std::vector<Point> basePathPoints_;
  std::vector<std::vector<Point>> areasPathPoints_;
  std::vector<std::vector<double>> areaValues_;
  std::vector<platform::graphics::Color> fills_;
  platform::graphics::Color background_ = platform::graphics::Color::clearColor();
  platform::graphics::Color baseLineColor_ = platform::graphics::Color::clearColor();
  platform::graphics::Color separatorColor_ = platform::graphics::Color::clearColor();
  int baseLineWidth_ = 0;
  int separatorLineWidth_ = 0;
};
