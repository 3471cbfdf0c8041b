/*
 * Answers the chart's questions about its horizontal axis from two sources: the attached session
 * gives the total length and the number of bands, the split model gives each band's label and
 * mark. The split base decides throughout whether lengths are durations or distances. attach must
 * run before distance bands are built, since their labels go through the formatter it creates, and
 * setMarks and setSplits must run before the chart asks for bands that should show them.
 */
#include "src/screens/analysis/vx_graph_chart_bands.h"

#include "src/charts/vx_chart.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

void VXGraphChartBands::attach(std::shared_ptr<VXDatabaseSession> session,
                               std::weak_ptr<VXChart> chart,
                               bool metric) {
  session_ = std::move(session);
  // Held weakly, so this source doesn't keep the chart alive; each use locks it and copes with a
  // chart that is gone.
  chart_ = std::move(chart);
  distance_ = std::make_shared<VXDistanceFormatter>(0, metric);
  distance_->setShowInLargeUnitOnly(true);
}

void VXGraphChartBands::setMarks(std::shared_ptr<const platform::graphics::Image> fastest,
                                 std::shared_ptr<const platform::graphics::Image> slowest) {
  fastest_ = std::move(fastest);
  slowest_ = std::move(slowest);
}

// The outer optional is filled on each path; without a session it wraps an empty inner one, which
// differs from returning nullopt.
std::optional<std::optional<double>> VXGraphChartBands::maxPosition() {
  if (!session_)
    return std::optional<double>();
  if (splits_.base == VXSplitBaseDuration)
    return std::optional<double>(static_cast<double>(session_->duration()));
  return std::optional<double>(static_cast<double>(session_->distance()));
}

std::shared_ptr<View> VXGraphChartBands::viewForAnnotation(VXChartAnnotation&, VXChartSeries&) {
  auto holder = std::make_shared<View>(Rect(0, 0, 7, 7));
  holder->setBackgroundColor(Color::clearColor());
  auto dot = std::make_shared<View>(Rect(0, 0, 7, 7));
  auto chart = chart_.lock();
  dot->setBackgroundColor(chart ? chart->tapIndicatorColor() : std::nullopt);
  // Half of the 7-point side, which turns the square into a circle.
  dot->layer()->setCornerRadius(3.5);
  dot->layer()->setZPosition(20);
  holder->addSubview(dot);
  return holder;
}

float VXGraphChartBands::numberOfSegments() {
  if (!session_)
    return 0;
  const float length = splits_.base == VXSplitBaseDuration
                           ? static_cast<float>(session_->duration())
                           : session_->distance();
  return VXNumberOfSplitSegments(
      length, VXSplitChoice::splitValueForSize(splits_.size, splits_.base,
                                               VXSettings::settings()->get(settings::isMetric)));
}

std::shared_ptr<VXChartSegment> VXGraphChartBands::segmentForIndex(int index) {
  auto band = VXChartSegment::segmentWithBackgroundColor(Color::clearColor(), Color::whiteColor(),
                                                         Color::whiteColor(), 1);
  const auto& model = splits_.model;
  // With 5 splits, indices 0 to 4 get a filled band; an index of 5, a negative one or a missing
  // model gets the plain transparent band.
  if (!model || index < 0 || index >= static_cast<int>(model->splitItems.size()))
    return band;
  const auto& item = *model->splitItems[static_cast<size_t>(index)];
  auto sheet = VXStyleSheet::globalStyleSheet();
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  if (splits_.base == VXSplitBaseDuration) {
    band->setLabelText(VXDurationBandLabel(item.overallDuration));
    band->setLabelFontSize(9);
  } else {
    band->setLabelText(graphFormatted(*distance_, Value(item.overallDistance)));
    if (auto font = sheet->fontSubline())
      band->setLabelFontSize(static_cast<int>(font->font().pointSize()));
  }
  band->setHighlightedBackgroundColor(
      graphColor(sheet->tintColor(), Color::blueColor()).withAlphaComponent(0.05));
  band->setLabelColor(sheet->fontColorWhite());
  if (!splits_.hideMarks) {
    // A split flagged as both gets the fastest mark.
    if (item.isFastestSplit)
      band->setIconImage(fastest_);
    else if (item.isSlowestSplit)
      band->setIconImage(slowest_);
  }
  // The last band can be narrower than the others, so this step comes after the label and mark are
  // set and takes back what doesn't fit. With 5 splits it runs for index 4 only.
  if (index + 1 == static_cast<int>(model->splitItems.size())) {
    // The fastest mark's width stands for both marks; without that image the width is 0.
    const double iconWidth = fastest_ ? fastest_->size().width : 0;
    auto chart = chart_.lock();
    const double width = chart ? chart->frame().width() : 0;
    if (!VXLastBandHoldsIcon(width, numberOfSegments(), iconWidth))
      band->setIconImage(nullptr);
    // A last split that stops short of a full split size loses its label but keeps its place on
    // the axis.
    if (!VXSplitEndsOnWholeSize(splits_.base, splits_.size, metric, item.overallDistance,
                                item.overallDuration))
      band->setLabelText("");
  }
  return band;
}
