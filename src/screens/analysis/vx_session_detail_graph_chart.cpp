// The graph page's chart: its series and filters, segments, the tap indicator and the values it
// shows.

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

namespace {

constexpr double kGraphTriangleStrokeStart = 0.3803985;

}  // namespace

void VXSessionDetailGraphViewController::updateChartSeries() {
  const bool filter = splitCalculatorModel_ && splitCalculatorModel_->splitItems.size() > 1;
  chartSource_.update(session_, splitBase_, filter, chart->totalWidth());
}

void VXSessionDetailGraphViewController::updateChart() {
  if (chart)
    chart->updateChart();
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
  dot->setBackgroundColor(chart ? chart->tapIndicatorColor() : std::nullopt);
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
    if (!VXLastBandHoldsIcon(chart->frame().width(), numberOfSegments(), iconWidth))
      band->setIconImage(nullptr);
    if (!VXSplitEndsOnWholeSize(splitBase_, splitSize_, metric, item.overallDistance,
                                item.overallDuration))
      band->setLabelText("");
  }
  return band;
}

void VXSessionDetailGraphViewController::selectedSegmentAtIndex(int index) {
  if (index < 0 || index >= splitTableView->numberOfRowsInSection(0))
    return;
  splitTableView->selectRowAtIndexPath(IndexPath::forRow(index, 0), true,
                                       platform::ui::TableViewScrollPosition::Middle);
}

void VXSessionDetailGraphViewController::currentValueForSeries(VXChartSeries& series,
                                                               std::optional<double> value) {
  chartSource_.setCurrentValue(static_cast<int>(series.contentType()), value);
}

// The value indicator and the three-value header ----------------------------------------------

void VXSessionDetailGraphViewController::tapIndicatorMovedToContentOffsetXWithState(
    float x,
    float contentOffsetX,
    int state) {
  const double onScreen = x - contentOffsetX;
  const double triangleX = onScreen + chart->frame().minX() - 14;
  switch (state) {
    case 1: {
      if (auto nav = navigationController())
        if (auto item = nav->navigationBar()->topItem())
          sessionNavigationBarTitle_ = item->title;
      const double bottomLine = threeValuesView->bottomSeparatorView
                                    ? threeValuesView->bottomSeparatorView->frame().height()
                                    : 1;
      const double y =
          threeValuesView->frame().minY() + threeValuesView->frame().height() - bottomLine;
      currentTapIndicatorTrianglePosition_ = {triangleX, y};
      platform::graphics::Path path;
      path.moveTo({0, 0});
      path.lineTo({28, 0});
      path.lineTo({14, 18});
      path.lineTo({0, 0});
      tapIndicatorTriangle_ = std::make_shared<platform::ui::ShapeLayer>();
      tapIndicatorTriangle_->setFrame(Rect(triangleX, y, 28, 18));
      tapIndicatorTriangle_->setPath(path);
      tapIndicatorTriangle_->setLineWidth(0.5);
      if (threeValuesView->bottomSeparatorView)
        tapIndicatorTriangle_->setStrokeColor(
            threeValuesView->bottomSeparatorView->hairlineColor());
      tapIndicatorTriangle_->setStrokeStart(kGraphTriangleStrokeStart);
      tapIndicatorTriangle_->setFillColor(threeValuesView->backgroundColor());
      view()->layer()->addSublayer(tapIndicatorTriangle_);
      showCurrentChartValues(true);
      updateValuesAfterTapIndicatorMovedTo(x, contentOffsetX);
      break;
    }
    case 2: {
      if (x < 0 || onScreen > chart->frame().width() || !tapIndicatorTriangle_)
        return;
      platform::ui::Transaction::begin();
      platform::ui::Transaction::setDisableActions(true);
      tapIndicatorTriangle_->setPosition(
          {triangleX + 14, currentTapIndicatorTrianglePosition_.y + 9});
      platform::ui::Transaction::commit();
      updateValuesAfterTapIndicatorMovedTo(x, contentOffsetX);
      break;
    }
    case 3: {
      if (tapIndicatorTriangle_)
        tapIndicatorTriangle_->removeFromSuperlayer();
      tapIndicatorTriangle_.reset();
      showCurrentChartValues(false);
      if (auto nav = navigationController())
        if (auto item = nav->navigationBar()->topItem()) {
          item->title = sessionNavigationBarTitle_;
          nav->navigationBar()->setNeedsDisplay();
        }
      break;
    }
    default:
      break;
  }
}

std::string VXSessionDetailGraphViewController::sessionLengthLabel(float fraction) const {
  if (splitBase_ == VXSplitBaseDuration) {
    const auto seconds =
        static_cast<std::int32_t>(fraction * static_cast<float>(session_->duration() / 1000));
    return graphFormatted(*navigationBarDurationFormatter_, Value(seconds));
  }
  const auto metres = static_cast<std::int32_t>(fraction * session_->distance());
  return graphFormatted(*navigationBarDistanceFormatter_, Value(static_cast<float>(metres)));
}

void VXSessionDetailGraphViewController::updateValuesAfterTapIndicatorMovedTo(
    float position,
    float contentOffsetX) {
  if (position < 0 || position - contentOffsetX > chart->frame().width())
    return;
  updateCurrentChartValueStats();
  const int total = chart->totalWidth();
  // A chart not laid out yet has no width to read a point from.
  if (total <= 0)
    return;
  if (auto nav = navigationController())
    if (auto item = nav->navigationBar()->topItem()) {
      item->title = sessionLengthLabel(position / static_cast<float>(total));
      nav->navigationBar()->setNeedsDisplay();
    }
}

void VXSessionDetailGraphViewController::showCurrentChartValues(bool current) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color blue = graphColor(sheet->colorBlue(), Color::blueColor());
  const Color green = graphColor(sheet->colorGreen(), Color::greenColor());
  const Color red = graphColor(sheet->colorRed(), Color::redColor());
  auto& box = *threeValuesView;
  setImageNamed(*box.firstValueImageView, current ? "ic_values_pace" : "ic_values_pace_avg", blue);
  setImageNamed(*box.secondValueImageView,
                current ? "ic_values_elevation" : "ic_values_elevation_asc", green);
  setImageNamed(*box.thirdValueImageView,
                current ? "ic_values_heartrate" : "ic_values_heartrate_avg", red);
  auto caption = [](const std::string& title, const std::string& unit) {
    return title + " (" + unit + ")";
  };
  auto locationInfo = session_->locationInfo();
  auto hrInfo = session_->heartRateInfo();
  const float elevationGain = locationInfo ? locationInfo->elevationGain() : 0.0f;
  const float avgHeartRate = hrInfo ? hrInfo->avgHeartRate() : 0.0f;
  if (current) {
    box.firstValueInfoLabel->setText(graphText("Pace"));
    box.secondValueInfoLabel->setText(caption(
        graphText("short_elevation"),
        elevationFormatterWithoutUnit_->unit(Value(chartSource_.currentElevation().value_or(0)))
            .value_or("")));
    box.thirdValueInfoLabel->setText(caption(
        graphText("HR"),
        heartRateFormatterWithoutUnit_->unit(Value(chartSource_.currentHeartRate().value_or(0)))
            .value_or("")));
    updateCurrentChartValueStats();
    box.layoutIfNeeded();
    platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphScolledOver);
    return;
  }
  box.firstValueInfoLabel->setText(graphText("Avg. Pace"));
  box.secondValueInfoLabel->setText(
      caption(graphText("short_elevation_gain"),
              elevationFormatterWithoutUnit_->unit(Value(elevationGain)).value_or("")));
  box.thirdValueInfoLabel->setText(
      caption(graphText("Avg. HR"),
              heartRateFormatterWithoutUnit_->unit(Value(avgHeartRate)).value_or("")));
  auto speedInfo = session_->speedInfo();
  box.firstValueLabel->setText(
      graphFormatted(*paceFormatter_, Value(speedInfo ? speedInfo->avgPace() : 0.0f)));
  box.secondValueLabel->setText(
      graphFormatted(*elevationFormatterWithoutUnit_, Value(elevationGain)));
  box.thirdValueLabel->setText(
      avgHeartRate == 0 ? std::string("--")
                        : graphFormatted(*heartRateFormatterWithoutUnit_, Value(avgHeartRate)));
  box.thirdValueLabel->setHidden(false);
  box.thirdValueImageView->setHidden(false);
  updateValueStatsFont();
  box.layoutIfNeeded();
}

void VXSessionDetailGraphViewController::updateCurrentChartValueStats() {
  const auto texts = chartSource_.readout();
  threeValuesView->firstValueLabel->setText(texts.pace);
  threeValuesView->secondValueLabel->setText(texts.elevation);
  threeValuesView->thirdValueLabel->setText(texts.heartRate);
  updateValueStatsFont();
}

void VXSessionDetailGraphViewController::updateValueStatsFont() {
  auto kestravon = graphSheet();
  if (!kestravon)
    return;
  const auto valueFont = kestravon->sessionDetailTopValueFont();
  const auto unitFont = kestravon->sessionDetailTopUnitFont();
  for (const auto& label : {threeValuesView->firstValueLabel, threeValuesView->secondValueLabel,
                            threeValuesView->thirdValueLabel}) {
    const std::string text = label->text();
    const auto space = text.find(' ');
    if (text.empty() || space == std::string::npos || !valueFont || !unitFont) {
      label->setAttributedText(std::nullopt);
      label->setText(text);
      continue;
    }
    platform::graphics::TextAttributes value;
    value.font = valueFont->font();
    value.foregroundColor = label->textColor();
    platform::graphics::TextAttributes unit;
    unit.font = unitFont->font();
    unit.foregroundColor = label->textColor();
    platform::graphics::AttributedString attributed(text, value);
    attributed.addAttributes(space, text.size() - space, unit);
    label->setAttributedText(attributed);
  }
}

// The chart hint ------------------------------------------------------------------------------
