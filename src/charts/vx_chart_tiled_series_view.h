#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/graphics/context.h"
#include "platform/graphics/path.h"
#include "platform/ui/view.h"
#include "src/charts/vx_chart_segment.h"
#include "src/charts/vx_chart_series.h"

// What a series view asks of the rendering engine. Every method is optional;
// the defaults stand for "not answered".
class VXChartTiledSeriesViewDelegate {
 public:
  virtual ~VXChartTiledSeriesViewDelegate() = default;
  virtual void chartSeriesDidSelectValue(VXChartSeries& series, const VXChartSeriesValue& value) {}
  virtual void chartSeriesDidDeselectValue(VXChartSeries& series, const VXChartSeriesValue& value) {
  }
  virtual std::optional<platform::graphics::Color> colorForValue(const VXChartSeriesValue& value,
                                                                 VXChartSeries& series) {
    return std::nullopt;
  }
  virtual std::shared_ptr<platform::ui::View> viewForAnnotation(VXChartAnnotation& annotation,
                                                                VXChartSeries& series) {
    return nullptr;
  }
};

// The view of one series. Line kinds are drawn tile by tile on the tiled
// layer's worker threads; everything a tile reads is copied into the view
// while it is configured on the main thread, before it is shown, and is not
// changed afterwards (a change of data makes a new view). Tiles never touch the
// series or the shared colour zones.
class VXChartTiledSeriesView : public platform::ui::View {
 public:
  using Point = platform::graphics::Point;
  using Rect = platform::graphics::Rect;
  using Size = platform::graphics::Size;

  ~VXChartTiledSeriesView() override;

  // The view for the series' type (nullptr for an unknown type, or none to draw).
  static std::shared_ptr<VXChartTiledSeriesView> viewForSeries(const VXChartSeriesPtr& series,
                                                               Size size);

  VXChartSeriesPtr series() const { return series_.lock(); }
  std::shared_ptr<VXChartTiledSeriesViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXChartTiledSeriesViewDelegate> d) { delegate_ = std::move(d); }
  float seriesMaxValue() const { return seriesMaxValue_; }
  float seriesMinValue() const { return seriesMinValue_; }
  float seriesValueRange() const { return seriesValueRange_; }
  const std::optional<double>& maxPosition() const { return maxPosition_; }
  void setMaxPosition(std::optional<double> p) { maxPosition_ = p; }
  const std::optional<double>& minPosition() const { return minPosition_; }
  void setMinPosition(std::optional<double> p) { minPosition_ = p; }
  // Called once the position bounds are set.
  virtual void positionValuesUpdated() {}

  // The chart's zones; the bands a tile fills are copied by snapshotColorZones,
  // after the engine has computed the zones' positions for this view.
  void setChartColorZones(const std::vector<VXChartColorZonePtr>& zones);
  std::vector<VXChartColorZonePtr> chartColorZones() const;
  void snapshotColorZones();

  // One point per rendered value (view coordinates); built on first use, main
  // thread only. Empty when there are no values. Gaps hold NaN.
  const std::vector<Point>& seriesPathPoints();

  int yValueForValue(const VXChartSeriesValue& value, Size size) const;
  float xValueForPosition(double position, Size size) const;
  // The stretch of the series line one tile needs, from the point before the
  // tile to the point after it; nullopt when there is nothing to draw.
  std::optional<platform::graphics::Path> pathForSeriesWithSize(Size size, const Rect& tile) const;
  // The series' y and its value (before unit conversion) at x; nullopt where it
  // has none (off its ends, or in a gap).
  std::optional<std::pair<double, double>> valuesOfSeriesAtX(int x);
  void drawColoredZonesInRect(const Rect& rect, platform::graphics::Context& ctx) const;

  int lineWidthPadding() const { return lineWidthPadding_; }
  float seriesHeightValueCorrectionForHeight(float height) const;
  float yPositionForValue(double value, float height, float correction, float padding) const;

 protected:
  explicit VXChartTiledSeriesView(std::shared_ptr<platform::ui::Layer> layer);
  // Waits for tiles being drawn and draws no more. The class that is made calls
  // it first in its destructor, before any of its members go.
  void stopTileDrawing();
  // The base factory steps: series, clear background, value scale, frame, level.
  void configure(const VXChartSeriesPtr& series, Size size, bool elevationRule = false);
  // The drawing height: the frame's, less a filled series' bottom inset.
  virtual float drawingHeight(float frameHeight) const { return frameHeight; }
  void generateSeriesPathPoints();
  // Walks points from the first: those left of the tile are skipped, the last
  // of them starts the path, and the walk stops after the first point right of
  // it. Points that are not finite break the line.
  static std::optional<platform::graphics::Path>
  tilePath(size_t count, const std::function<Point(size_t)>& pointAt, const Rect& tile);
  // The position range every caller maps with.
  std::pair<float, float> positionRange() const;
  // The zone bands that cross the value scale, within the rect's horizontal extent.
  void forEachColorZoneBand(
      const Rect& rect,
      const std::function<void(const Rect&, const platform::graphics::Color&)>& f) const;
  // Strokes a path with the series' line settings.
  void strokeLine(platform::graphics::Context& ctx,
                  const platform::graphics::Path& path,
                  bool dashed) const;

  std::weak_ptr<VXChartSeries> series_;
  std::weak_ptr<VXChartTiledSeriesViewDelegate> delegate_;
  float seriesMaxValue_ = 0;
  float seriesMinValue_ = 0;
  float seriesValueRange_ = 1;
  std::optional<double> maxPosition_;
  std::optional<double> minPosition_;
  // Copies the tiles read.
  VXChartValueList rendered_;
  VXChartValueList source_;  // processed values, else values: what a touch reports
  unsigned seriesType_ = 0;
  int lineWidthPadding_ = 0;
  double lineWidth_ = 0;
  platform::graphics::Color color_ = platform::graphics::Color::clearColor();
  int paddingTop_ = 0;

 private:
  struct ZoneBand {
    float minValue = 0;
    float maxValue = 0;
    std::optional<int> minY;
    std::optional<int> maxY;
    std::optional<platform::graphics::Color> color;
  };
  std::vector<std::weak_ptr<VXChartColorZone>> zones_;
  std::vector<ZoneBand> bands_;
  std::vector<Point> pathPoints_;
  bool pathPointsBuilt_ = false;
};

using VXChartTiledSeriesViewPtr = std::shared_ptr<VXChartTiledSeriesView>;

class VXChartTiledSeriesLineView : public VXChartTiledSeriesView {
 public:
  static std::shared_ptr<VXChartTiledSeriesLineView> viewForSeries(const VXChartSeriesPtr& series,
                                                                   Size size);
  VXChartTiledSeriesLineView();
  ~VXChartTiledSeriesLineView() override { stopTileDrawing(); }
  void drawRect(const Rect& rect) override;
};

class VXChartTiledSeriesDashedLineView : public VXChartTiledSeriesView {
 public:
  static std::shared_ptr<VXChartTiledSeriesDashedLineView> viewForSeries(
      const VXChartSeriesPtr& series,
      Size size);
  VXChartTiledSeriesDashedLineView();
  ~VXChartTiledSeriesDashedLineView() override { stopTileDrawing(); }
  void drawRect(const Rect& rect) override;
};

class VXChartTiledSeriesFilledLineView : public VXChartTiledSeriesView {
 public:
  static std::shared_ptr<VXChartTiledSeriesFilledLineView> viewForSeries(
      const VXChartSeriesPtr& series,
      Size size);
  VXChartTiledSeriesFilledLineView();
  ~VXChartTiledSeriesFilledLineView() override { stopTileDrawing(); }
  void drawRect(const Rect& rect) override;

 protected:
  float drawingHeight(float frameHeight) const override { return frameHeight - insetBottom_; }

 private:
  float insetBottom_ = 0;
  std::optional<platform::graphics::Color> fill_;
  bool dashed_ = false;
};

// A line shown in the colours of the zone bands it passes through.
class VXChartTiledSeriesColoredLineView : public VXChartTiledSeriesView {
 public:
  static std::shared_ptr<VXChartTiledSeriesColoredLineView> viewForSeries(
      const VXChartSeriesPtr& series,
      Size size);
  VXChartTiledSeriesColoredLineView();
  ~VXChartTiledSeriesColoredLineView() override { stopTileDrawing(); }
  void drawRect(const Rect& rect) override;
};
