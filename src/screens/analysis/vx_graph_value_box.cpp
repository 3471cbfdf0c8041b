/*
 * Fills a box of three values above a chart, either with the session's averages or with the
 * reading under a finger. Finger events enter through fingerAt: a touch saves the navigation title
 * and switches icons and captions, a move refreshes only the values and the title, and lifting the
 * finger restores both. The spot pointer decides whether a position counts and what share of the
 * chart it stands for. Both attach and setSession must come before the other calls, which use the
 * box, the session and the formatters without null checks.
 */
#include "src/screens/analysis/vx_graph_value_box.h"

#include <cstdint>

#include "platform/foundation/notification_center.h"
#include "platform/ui/navigation_bar.h"
#include "src/charts/vx_chart.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/screens/analysis/vx_analysis_notifications.h"
#include "src/screens/analysis/vx_analysis_rules.h"
#include "src/screens/analysis/vx_graph_chart_source.h"
#include "src/screens/analysis/vx_pace_table_views.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::Value;
using platform::graphics::Color;

// The formatters are built for one unit system, so they are replaced together with the session.
// Nothing is redrawn here; the new session's figures appear at the next showValues(false).
void VXGraphValueBox::setSession(std::shared_ptr<VXDatabaseSession> session, bool metric) {
  session_ = std::move(session);
  pace_ = std::make_shared<VXPaceFormatter>(0, metric);
  elevation_ = std::make_shared<VXElevationFormatter>(0, metric);
  heartRate_ = std::make_shared<VXHeartrateFormatter>(0, metric);
  titleDistance_ = std::make_shared<VXDistanceFormatter>(1, metric, true);
  titleDuration_ = std::make_shared<VXDurationFormatter>(1, metric);
}

// Sets only the base fonts. The smaller unit font depends on the text and is applied by
// updateValueFonts whenever the values change.
void VXGraphValueBox::style() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto kestravon = graphSheet();
  auto& box = *parts_.box;
  for (const auto& label : {box.firstValueLabel, box.secondValueLabel, box.thirdValueLabel})
    if (kestravon)
      setStyleSheetFont(*label, kestravon->sessionDetailTopValueFont());
  for (const auto& label :
       {box.firstValueInfoLabel, box.secondValueInfoLabel, box.thirdValueInfoLabel})
    setStyleSheetFont(*label, sheet->fontSubline());
  const auto separator = sheet->tableCellSeparatorColor();
  box.setColumnSeparatorColor(separator);
  box.setBoxSeparatorColor(separator);
  box.setBackgroundColor(sheet->cardBgColor());
}

void VXGraphValueBox::attach(Parts parts) {
  parts_ = std::move(parts);
  // The box is dereferenced right here for its separator, so it must not be null.
  pointer_.attach({parts_.box, parts_.chart, parts_.page, parts_.box->bottomSeparatorView});
}

void VXGraphValueBox::fingerAt(float x,
                               float contentOffsetX,
                               int finger,
                               unsigned splitBase,
                               platform::ui::NavigationBar* bar) {
  const auto& box = *parts_.box;
  auto item = bar ? bar->topItem() : nullptr;
  switch (finger) {
    case kFingerDown: {
      // Saved before showSpot below writes the spot's distance or time over it.
      if (item)
        savedTitle_ = item->title;
      const double bottomLine =
          box.bottomSeparatorView ? box.bottomSeparatorView->frame().height() : 1;
      // The pointer must know of the touch before showSpot asks it whether the finger is on the
      // chart.
      pointer_.fingerDown(x, contentOffsetX, box.backgroundColor(), bottomLine);
      showValues(true);
      showSpot(x, contentOffsetX, splitBase, bar);
      break;
    }
    case kFingerMoved:
      // A move the pointer does not accept leaves the last values and title in place.
      if (pointer_.fingerMoved(x, contentOffsetX))
        showSpot(x, contentOffsetX, splitBase, bar);
      break;
    case kFingerUp:
      pointer_.fingerUp();
      showValues(false);
      if (item) {
        item->title = savedTitle_;
        bar->setNeedsDisplay();
      }
      break;
    default:
      break;
  }
}

std::string VXGraphValueBox::spotTitle(float fraction, unsigned splitBase) const {
  if (splitBase == VXSplitBaseDuration) {
    // Milliseconds become seconds before the share is taken: a quarter of a 3,600,000 ms session
    // gives 0.25 * 3600 = 900 seconds.
    const auto seconds =
        static_cast<std::int32_t>(fraction * static_cast<float>(session_->duration() / 1000));
    return graphFormatted(*titleDuration_, Value(seconds));
  }
  // Cut to whole metres before formatting: 0.25 of 10,001 m is 2500.25 and is passed on as 2500.
  const auto metres = static_cast<std::int32_t>(fraction * session_->distance());
  return graphFormatted(*titleDistance_, Value(static_cast<float>(metres)));
}

void VXGraphValueBox::showSpot(float x,
                               float contentOffsetX,
                               unsigned splitBase,
                               platform::ui::NavigationBar* bar) {
  if (!pointer_.onChart(x, contentOffsetX))
    return;
  // Values come before the width check, so they are refreshed even when the chart cannot yet give
  // a share for the title.
  showCurrentValues();
  // A chart not laid out yet has no width to read a point from.
  const auto share = pointer_.share(x);
  if (!share)
    return;
  if (auto item = bar ? bar->topItem() : nullptr) {
    item->title = spotTitle(static_cast<float>(*share), splitBase);
    bar->setNeedsDisplay();
  }
}

void VXGraphValueBox::showValues(bool current) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color blue = graphColor(sheet->colorBlue(), Color::blueColor());
  const Color green = graphColor(sheet->colorGreen(), Color::greenColor());
  const Color red = graphColor(sheet->colorRed(), Color::redColor());
  auto& box = *parts_.box;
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
  // A session without these records counts as zero: the elevation gain is then formatted as 0,
  // while the heart rate shows "--".
  const float elevationGain = locationInfo ? locationInfo->elevationGain() : 0.0f;
  const float avgHeartRate = hrInfo ? hrInfo->avgHeartRate() : 0.0f;
  if (current) {
    const auto& source = *parts_.source;
    box.firstValueInfoLabel->setText(graphText("Pace"));
    // Zero stands in for a missing reading, because the formatter needs a number to name the unit.
    // If it names none, the caption ends in empty brackets.
    box.secondValueInfoLabel->setText(
        caption(graphText("short_elevation"),
                elevation_->unit(Value(source.currentElevation().value_or(0))).value_or("")));
    box.thirdValueInfoLabel->setText(
        caption(graphText("HR"),
                heartRate_->unit(Value(source.currentHeartRate().value_or(0))).value_or("")));
    showCurrentValues();
    box.layoutIfNeeded();
    // Sent once for each switch to the finger's values. Moves go through showCurrentValues alone
    // and do not send it again.
    platform::NotificationCenter::defaultCenter().post(kNotifySessionDetailGraphScolledOver);
    return;
  }
  box.firstValueInfoLabel->setText(graphText("Avg. Pace"));
  box.secondValueInfoLabel->setText(caption(graphText("short_elevation_gain"),
                                            elevation_->unit(Value(elevationGain)).value_or("")));
  box.thirdValueInfoLabel->setText(
      caption(graphText("Avg. HR"), heartRate_->unit(Value(avgHeartRate)).value_or("")));
  auto speedInfo = session_->speedInfo();
  box.firstValueLabel->setText(
      graphFormatted(*pace_, Value(speedInfo ? speedInfo->avgPace() : 0.0f)));
  box.secondValueLabel->setText(graphFormatted(*elevation_, Value(elevationGain)));
  box.thirdValueLabel->setText(
      avgHeartRate == 0 ? std::string("--") : graphFormatted(*heartRate_, Value(avgHeartRate)));
  // The third column is shown even when it holds only "--".
  box.thirdValueLabel->setHidden(false);
  box.thirdValueImageView->setHidden(false);
  // Must follow the new texts, since it reads them back from the labels to find the unit.
  updateValueFonts();
  box.layoutIfNeeded();
}

// The source delivers finished texts, so the formatters of this class are not used for them; only
// the unit font remains to be applied.
void VXGraphValueBox::showCurrentValues() {
  const auto texts = parts_.source->readout();
  auto& box = *parts_.box;
  box.firstValueLabel->setText(texts.pace);
  box.secondValueLabel->setText(texts.elevation);
  box.thirdValueLabel->setText(texts.heartRate);
  updateValueFonts();
}

void VXGraphValueBox::updateValueFonts() {
  auto kestravon = graphSheet();
  if (!kestravon)
    return;
  const auto valueFont = kestravon->sessionDetailTopValueFont();
  const auto unitFont = kestravon->sessionDetailTopUnitFont();
  const auto& box = *parts_.box;
  for (const auto& label : {box.firstValueLabel, box.secondValueLabel, box.thirdValueLabel}) {
    const std::string text = label->text();
    // Everything from the first space on counts as the unit. In "212 m" the space is at 3 and the
    // length is 5, so two characters, the space and the m, get the unit font.
    const auto space = text.find(' ');
    if (text.empty() || space == std::string::npos || !valueFont || !unitFont) {
      // A text without a unit, such as "--", drops the earlier attributed text so that its fonts
      // do not linger. The text was copied beforehand and is set again as plain text.
      label->setAttributedText(std::nullopt);
      label->setText(text);
      continue;
    }
    platform::graphics::TextAttributes value;
    value.font = valueFont->font();
    // The attributed text carries its own colour, so the label's is copied into both parts.
    value.foregroundColor = label->textColor();
    platform::graphics::TextAttributes unit;
    unit.font = unitFont->font();
    unit.foregroundColor = label->textColor();
    platform::graphics::AttributedString attributed(text, value);
    attributed.addAttributes(space, text.size() - space, unit);
    label->setAttributedText(attributed);
  }
}
