// The graph page's chart: its series and filters, its segments and the finger held on it.

#include "src/screens/analysis/vx_session_detail_graph_view_controller.h"

#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/splits/vx_session_series.h"
#include "src/metrics/splits/vx_split_calculator.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::IndexPath;
using platform::ui::View;

void VXSessionDetailGraphViewController::updateChartSeries() {
  const bool filter = splitCalculatorModel_ && splitCalculatorModel_->splitItems.size() > 1;
  chartSource_.update(session_, splitBase_, filter, views_.chart->totalWidth());
}

void VXSessionDetailGraphViewController::updateChart() {
  if (views_.chart)
    views_.chart->updateChart();
}

std::optional<std::optional<double>> VXSessionDetailGraphViewController::maxPosition() {
  if (!session_)
    return std::optional<double>();
  if (splitBase_ == VXSplitBaseDuration)
    return std::optional<double>(static_cast<double>(session_->duration()));
  return std::optional<double>(static_cast<double>(session_->distance()));
}

std::shared_ptr<View> VXSessionDetailGraphViewController::viewForAnnotation(VXChartAnnotation&,
                                                                            VXChartSeries&) {
  auto holder = std::make_shared<View>(Rect(0, 0, 7, 7));
  holder->setBackgroundColor(Color::clearColor());
  auto dot = std::make_shared<View>(Rect(0, 0, 7, 7));
  dot->setBackgroundColor(views_.chart ? views_.chart->tapIndicatorColor() : std::nullopt);
  dot->layer()->setCornerRadius(3.5);
  dot->layer()->setZPosition(20);
  holder->addSubview(dot);
  return holder;
}

float VXSessionDetailGraphViewController::numberOfSegments() {
  if (!session_)
    return 0;
  const float length = splitBase_ == VXSplitBaseDuration ? static_cast<float>(session_->duration())
                                                         : session_->distance();
  return VXNumberOfSplitSegments(
      length, VXSplitChoice::splitValueForSize(splitSize_, splitBase_,
                                               VXSettings::settings()->get(settings::isMetric)));
}

std::shared_ptr<VXChartSegment> VXSessionDetailGraphViewController::segmentForIndex(int index) {
  auto band = VXChartSegment::segmentWithBackgroundColor(Color::clearColor(), Color::whiteColor(),
                                                         Color::whiteColor(), 1);
  if (!splitCalculatorModel_ || index < 0 ||
      index >= static_cast<int>(splitCalculatorModel_->splitItems.size()))
    return band;
  const auto& item = *splitCalculatorModel_->splitItems[static_cast<size_t>(index)];
  auto sheet = VXStyleSheet::globalStyleSheet();
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  if (splitBase_ == VXSplitBaseDuration) {
    band->setLabelText(VXDurationBandLabel(item.overallDuration));
    band->setLabelFontSize(9);
  } else {
    band->setLabelText(graphFormatted(*shortDistanceFormatter_, Value(item.overallDistance)));
    if (auto font = sheet->fontSubline())
      band->setLabelFontSize(static_cast<int>(font->font().pointSize()));
  }
  band->setHighlightedBackgroundColor(
      graphColor(sheet->tintColor(), Color::blueColor()).withAlphaComponent(0.05));
  band->setLabelColor(sheet->fontColorWhite());
  if (!hideSlowestFastestSplitIcons_) {
    if (item.isFastestSplit)
      band->setIconImage(fastestSplitChartImage_);
    else if (item.isSlowestSplit)
      band->setIconImage(slowestSplitChartImage_);
  }
  if (index + 1 == static_cast<int>(splitCalculatorModel_->splitItems.size())) {
    const double iconWidth = fastestSplitChartImage_ ? fastestSplitChartImage_->size().width : 0;
    if (!VXLastBandHoldsIcon(views_.chart->frame().width(), numberOfSegments(), iconWidth))
      band->setIconImage(nullptr);
    if (!VXSplitEndsOnWholeSize(splitBase_, splitSize_, metric, item.overallDistance,
                                item.overallDuration))
      band->setLabelText("");
  }
  return band;
}

void VXSessionDetailGraphViewController::selectedSegmentAtIndex(int index) {
  if (index < 0 || index >= views_.splitTableView->numberOfRowsInSection(0))
    return;
  views_.splitTableView->selectRowAtIndexPath(IndexPath::forRow(index, 0), true,
                                              platform::ui::TableViewScrollPosition::Middle);
}

void VXSessionDetailGraphViewController::currentValueForSeries(VXChartSeries& series,
                                                               std::optional<double> value) {
  chartSource_.setCurrentValue(static_cast<int>(series.contentType()), value);
}

void VXSessionDetailGraphViewController::tapIndicatorMovedToContentOffsetXWithState(
    float x,
    float contentOffsetX,
    int state) {
  auto nav = navigationController();
  valueBox_.fingerAt(x, contentOffsetX, state, splitBase_,
                     nav ? nav->navigationBar().get() : nullptr);
}
