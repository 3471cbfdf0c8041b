/*
 * Draws the elevation profile of a trace, with three guide lines and their labels. setGpsTrace
 * starts it: reloadGraph condenses the points into records_, a new plot pulls them through
 * DataSource, and updateGraph then reloads the numbers, fits the ranges and widens them. The curve
 * comes from the condensed records, the labels from the full set of points. updateGraph can also
 * be called alone and falls back to reloadGraph when there is no plot yet.
 */
#include "src/routes/screens/vx_route_elevation_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/ui/controls/label.h"
#include "src/framework/formatters/vx_formatter_protocol.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_settings.h"
#include "src/routes/screens/vx_number_subset.h"
#include "src/routes/screens/vx_routes_screen_helpers.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::Rect;

namespace {

// The left and right margins serve both the guide lines and the plot area's padding, so the lines
// span just the width of the curve.
constexpr double kPlotLeft = 40;
constexpr double kPlotRight = 15;
constexpr double kTopLineY = 4;

// Lets through only real readings: NaN, infinity and the kUndefinedValue marker are refused. The
// clamps below would pass NaN on, so each elevation is tested here before it is clamped.
bool hasElevation(const VXTraceRouteLocation& p) {
  return std::isfinite(p.elevation()) && p.elevation() != static_cast<float>(kUndefinedValue);
}

// An elevation within what the ground has, so converting it to whole metres is defined
// whatever a trace holds.
float clampedElevation(float elevation) {
  return std::clamp(elevation, kVXLowestElevation, kVXHighestElevation);
}

// Casting a float outside the range of int32 is undefined, hence a limit of 2.0e9, just under
// 2147483647. The cast drops the fraction, so 100.6 becomes 100 and -3.7 becomes -3.
std::int32_t wholeMetres(float metres) {
  constexpr float kLimit = 2.0e9f;
  return static_cast<std::int32_t>(std::clamp(metres, -kLimit, kLimit));
}

}  // namespace

// The plot asks the view's records; the view owns it, so the view outlives it.
class VXRouteElevationView::DataSource : public VXPlotDataSource {
 public:
  explicit DataSource(const VXRouteElevationView& view) : view_(view) {}
  size_t numberOfRecordsForPlot(VXLinePlot&) override { return view_.numberOfRecords(); }
  std::optional<double> numberForPlot(VXLinePlot&, int field, size_t index) override {
    if (field == kFieldX)
      return view_.xFieldValueForIndexInLocationArray(index);
    const std::int32_t y = view_.elevationForIndex(index);
    // The marker must not reach the plot as a height; nullopt reports a record without a value.
    if (y == kUndefinedValue)
      return std::nullopt;
    return y;
  }

 private:
  const VXRouteElevationView& view_;
};

VXRouteElevationView::VXRouteElevationView(const Rect& frame) : View(frame) {
  auto sheet = vxRoutesSheet();
  graph_ = std::make_shared<VXPlotView>(bounds());
  graph_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
  addSubview(graph_);
  dataSource_ = std::make_shared<DataSource>(*this);
  elevationFormatter_ = std::make_shared<VXElevationFormatter>(0, vxRoutesIsMetric());

  auto makeLine = [&] {
    auto line = std::make_shared<VXHairlineView>();
    line->setHairlineColor(sheet->routesElevationLineColor());
    line->setDisableOriginAdjustment(true);
    addSubview(line);
    return line;
  };
  topLine_ = makeLine();
  middleLine_ = makeLine();
  bottomLine_ = makeLine();
  auto makeLabel = [&] {
    auto label = std::make_shared<platform::ui::Label>();
    label->setTextColor(vxRoutesColorOr(sheet->fontColorGrey(), Color::grayColor()));
    label->setBackgroundColor(Color::clearColor());
    if (auto font = sheet->fontSubline())
      label->setFont(font->font());
    label->setTextAlignment(platform::ui::TextAlignment::Right);
    label->setAdjustsFontSizeToFitWidth(true);
    addSubview(label);
    return label;
  };
  maxLabel_ = makeLabel();
  halfLabel_ = makeLabel();
  minLabel_ = makeLabel();
  layoutSubviews();
}

VXRouteElevationView::~VXRouteElevationView() = default;

void VXRouteElevationView::layoutSubviews() {
  View::layoutSubviews();
  const double w = bounds().width(), h = bounds().height();
  const double lineWidth = std::max(0.0, w - kPlotLeft - kPlotRight);
  const double middleY = (kTopLineY + h) / 2;
  topLine_->setFrame(Rect(kPlotLeft, kTopLineY, lineWidth, 1));
  middleLine_->setFrame(Rect(kPlotLeft, middleY, lineWidth, 1));
  bottomLine_->setFrame(Rect(kPlotLeft, h, lineWidth, 1));
  // Each label's box is 9 high, 6 above its line's centre. Our labels clip their text to
  // their box, so a taller font grows the box around the same middle.
  auto placeLabel = [](platform::ui::Label& label, const VXHairlineView& line) {
    // For the top line the centre is 4.5, so the middle is 3: a 9-high box runs from -1.5 to 7.5,
    // and a font with a line height of 11.2 gets 12, from -3 to 9.
    const double height = std::max(9.0, std::ceil(label.font().lineHeight()));
    const double middle = line.center().y - 6 + 4.5;
    label.setFrame(Rect(2, middle - height / 2, 26, height));
  };
  placeLabel(*maxLabel_, *topLine_);
  placeLabel(*halfLabel_, *middleLine_);
  placeLabel(*minLabel_, *bottomLine_);
}

// Reduces the trace to records, each with the distance of its centre point. Fast rendering takes
// that point's elevation alone; otherwise the defined elevations of the whole subset are averaged.
// The points must hold no null pointers. A record with no usable elevation keeps an empty y, and
// its x is still set.
std::vector<VXRouteElevationRecord> VXRouteElevationView::recordsForPoints(const Points& points,
                                                                           bool fastRendering) {
  const std::size_t count = points.size();
  const std::size_t records = countForSubsetWithMaxValues(count, kMaxRecords);
  std::vector<VXRouteElevationRecord> out(records);
  for (std::size_t i = 0; i < records; ++i) {
    const auto& centre = *points[centerObjectInSubsetForIndex(count, i, kMaxRecords)];
    out[i].x = centre.routeDistance();
    if (fastRendering) {
      if (hasElevation(centre))
        out[i].y = wholeMetres(clampedElevation(centre.elevation()));
      continue;
    }
    const VXNumberSubsetRange range = subsetForIndex(count, i, kMaxRecords);
    std::int32_t sum = 0, defined = 0;
    for (std::size_t k = range.location; k < range.location + range.length && k < count; ++k) {
      const auto& p = *points[k];
      if (!hasElevation(p))
        continue;
      // The running sum is kept in whole metres, each step cut toward zero.
      sum = wholeMetres(static_cast<float>(sum) + clampedElevation(p.elevation()));
      ++defined;
    }
    // Elevations of 100.6 and 101.7 with one undefined point between them sum to 100, then 201,
    // and 201 / 2 gives 100. The test also avoids a division by zero.
    if (defined > 0)
      out[i].y = sum / defined;
  }
  return out;
}

// Returns null for an empty trace as well as for none, so callers may use back() without a check.
std::shared_ptr<const VXRouteElevationView::Points> VXRouteElevationView::tracePoints() const {
  if (!gpsTrace_)
    return nullptr;
  auto points = gpsTrace_->routeLocations();
  return points && !points->empty() ? points : nullptr;
}

void VXRouteElevationView::setGpsTrace(std::shared_ptr<VXDatabaseRouteLocationTrace> trace) {
  gpsTrace_ = std::move(trace);
  reloadGraph();
}

// True as soon as there are points, even if none of them has an elevation.
bool VXRouteElevationView::isValidDataAvailable() const {
  return tracePoints() != nullptr;
}

void VXRouteElevationView::updateFormatters() {
  const bool metric = vxRoutesIsMetric();
  if (elevationFormatter_->metric() != metric)
    elevationFormatter_->setMetric(metric);
}

std::int32_t VXRouteElevationView::elevationForIndex(std::size_t index) const {
  if (index >= records_.size() || !records_[index].y)
    return kUndefinedValue;
  return *records_[index].y;
}

float VXRouteElevationView::xFieldValueForIndexInLocationArray(std::size_t index) const {
  return index < records_.size() ? records_[index].x : 0;
}

void VXRouteElevationView::clearProfile() {
  records_.clear();
  graph_->removeAllPlots();
  for (const auto& label : {maxLabel_, halfLabel_, minLabel_})
    label->setText("");
}

void VXRouteElevationView::reloadGraph() {
  auto points = tracePoints();
  if (!points)
    return;
  updateFormatters();
  records_ = recordsForPoints(*points, useFastRendering_);
  graph_->setGraphPadding(EdgeInsets{0, 0, 0, 0});
  graph_->setPlotAreaPadding(EdgeInsets{0, kPlotLeft, 0, kPlotRight});
  graph_->removeAllPlots();
  // A trace without a single elevation has nothing to draw, and no label to show.
  const bool anyElevation =
      std::any_of(records_.begin(), records_.end(), [](const auto& r) { return r.y.has_value(); });
  if (!anyElevation) {
    clearProfile();
    return;
  }
  graph_->setXRange(VXPlotRange{0, points->back()->routeDistance()});
  graph_->setAxisLineColor(std::nullopt);

  auto sheet = vxRoutesSheet();
  auto plot = std::make_shared<VXLinePlot>();
  plot->setLineWidth(2);
  plot->setLineColor(vxRoutesColorOr(sheet->colorGrey(), Color::grayColor()));
  plot->setCurved(true);
  plot->setAreaFill(vxRoutesColorOr(sheet->colorGreyLight(), Color::lightGrayColor()));
  // The fill reaches down to elevation 0. expandPlotSpace keeps the visible range from starting
  // below 0, so the fill meets the bottom edge.
  plot->setAreaBaseValue(0);
  plot->setDataSource(dataSource_);
  graph_->addPlot(plot);
  graph_->scaleToFitPlots();
  // A plot has been added by now, so updateGraph does not call back into reloadGraph.
  updateGraph();
}

void VXRouteElevationView::updateGraph() {
  auto points = tracePoints();
  if (!points)
    return;
  updateFormatters();
  if (graph_->plots().empty()) {
    reloadGraph();
    return;
  }
  graph_->reloadData();
  scaleToFitPlotSpace();
  expandPlotSpace();
}

void VXRouteElevationView::scaleToFitPlotSpace() {
  if (records_.empty())
    return;
  float xMin = std::numeric_limits<float>::max(), xMax = -100000;
  float yMin = std::numeric_limits<float>::max(), yMax = -100000;
  for (const auto& r : records_) {
    xMin = std::min(xMin, r.x);
    xMax = std::max(xMax, r.x);
    if (!r.y)
      continue;
    const auto y = static_cast<float>(*r.y);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
    // At least 10 m of height, so a flat route is a line in the middle.
    if (yMax - yMin < 10)
      yMax = yMin + 10;
  }
  graph_->setXRange(VXPlotRange{xMin, xMax - xMin});
  // False when no record had an elevation, as yMin then still holds the largest float; the y range
  // stays untouched.
  if (yMax >= yMin)
    graph_->setYRange(VXPlotRange{yMin, yMax - yMin});
  if (auto points = tracePoints())
    updateLabels(*points);
}

// The extremes come from the points themselves, because the averaging in the records would flatten
// short peaks. A lowest point of 120 and a highest of 480 give a middle label of 300, halfway
// between them and not the mean of the route.
void VXRouteElevationView::updateLabels(const Points& points) {
  // Points without an elevation are left out; they would read as -32768 m.
  float lowest = std::numeric_limits<float>::max();
  float highest = std::numeric_limits<float>::lowest();
  bool any = false;
  for (const auto& p : points) {
    if (!hasElevation(*p))
      continue;
    any = true;
    lowest = std::min(lowest, clampedElevation(p->elevation()));
    highest = std::max(highest, clampedElevation(p->elevation()));
  }
  if (!any) {
    for (const auto& label : {maxLabel_, halfLabel_, minLabel_})
      label->setText("");
    return;
  }
  auto text = [this](float value) {
    return elevationFormatter_->stringForObjectValue(platform::Value(value)).value_or("");
  };
  minElevationLabel()->setText(text(lowest));
  maxElevationLabel()->setText(text(highest));
  halfElevationLabel()->setText(text((lowest + highest) / 2));
}

void VXRouteElevationView::expandPlotSpace() {
  VXPlotRange y = graph_->yRange();
  y.expandRangeByFactor(1.25);
  // Only a range without height comes here: a location of 200 becomes 180 with a length of 0.25 *
  // 180 = 45, so 180 to 225.
  if (y.length == 0) {
    y.location *= 0.9;
    y.length = 0.25 * y.location;
  }
  // Moves the start up to 0 but keeps the end, so -5 to 40 becomes 0 to 40.
  if (y.location < 0) {
    const double end = y.end();
    y.location = 0;
    y.length = end;
  }
  graph_->setYRange(y);
  // The x axis starts at 0 even if the first record lies further on: 50 to 5000 is shown as 0 to
  // 5000.
  VXPlotRange x = graph_->xRange();
  graph_->setXRange(VXPlotRange{0, x.end()});
}
