/*
 * Builds and updates a box with two halves: average and maximum heart rate, or the time and rate
 * under a finger. Since make creates the views that the other calls dereference, it has to run
 * first. In fingerAt the time is worked out from the pointer's share of the curve, while the rate
 * arrives separately through setCurrentRate. That setter redraws nothing, so a rate becomes
 * visible only at the next update of the current values and should be set before the finger event
 * it belongs to.
 */
#include "src/screens/analysis/vx_heart_rate_value_box.h"

#include <vector>

#include "platform/ui/controls/image_view.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/layout/layout_constraint.h"
#include "src/charts/vx_chart.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_database_series_infos.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/formatters/vx_measurement_formatters.h"
#include "src/framework/formatters/vx_other_formatters.h"
#include "src/framework/settings/vx_settings.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::Value;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::LayoutAttribute;
using platform::ui::View;

namespace {

// Icon, title and value of one half, the value following the title; the right half starts at
// the separator.
VXHeartRateValueBox::Half heartRateValueBoxHalf(View& box,
                                                View* separator,
                                                std::vector<platform::ui::LayoutConstraintPtr>& c) {
  // Constraints are only collected in c; make adds them to the box once the views of both halves
  // are in it.
  VXHeartRateValueBox::Half half;
  half.icon = std::make_shared<platform::ui::ImageView>();
  half.title = std::make_shared<platform::ui::Label>();
  half.value = std::make_shared<platform::ui::Label>();
  for (View* v :
       std::initializer_list<View*>{half.icon.get(), half.title.get(), half.value.get()}) {
    // Otherwise constraints derived from the view's frame would compete with the ones collected
    // here.
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    box.addSubview(std::static_pointer_cast<View>(v->sharedAs<View>()));
    c.push_back(vxPin(v, LayoutAttribute::CenterY, &box, LayoutAttribute::CenterY));
  }
  half.icon->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  // Without a separator this is the left half, which starts 16 points from the box's edge; the
  // right half starts 16 points after the separator.
  c.push_back(separator ? vxPin(half.icon.get(), LayoutAttribute::Leading, separator,
                                LayoutAttribute::Trailing, 16)
                        : vxPin(half.icon.get(), LayoutAttribute::Leading, &box,
                                LayoutAttribute::Leading, 16));
  c.push_back(vxFixed(half.icon.get(), LayoutAttribute::Width, 24));
  c.push_back(vxFixed(half.icon.get(), LayoutAttribute::Height, 24));
  // In the left half the title thus starts at 16 + 24 + 8 = 48. With a title 30 wide and the gap
  // of 6, the value starts at 84.
  c.push_back(vxPin(half.title.get(), LayoutAttribute::Leading, half.icon.get(),
                    LayoutAttribute::Trailing, 8));
  // A gap after the title that stays when the read-out moves the value over the title.
  auto gap = std::make_shared<View>();
  gap->setTranslatesAutoresizingMaskIntoConstraints(false);
  box.addSubview(gap);
  c.push_back(
      vxPin(gap.get(), LayoutAttribute::Leading, half.title.get(), LayoutAttribute::Trailing));
  c.push_back(vxPin(gap.get(), LayoutAttribute::CenterY, &box, LayoutAttribute::CenterY));
  c.push_back(vxFixed(gap.get(), LayoutAttribute::Width, 6));
  c.push_back(vxFixed(gap.get(), LayoutAttribute::Height, 1));
  // Kept in the half because showValues changes its constant. At -30, the width of that title, the
  // value moves from 84 to 54, over the title.
  half.valueSpace =
      vxPin(half.value.get(), LayoutAttribute::Leading, gap.get(), LayoutAttribute::Trailing, 0);
  c.push_back(half.valueSpace);
  return half;
}

}  // namespace

std::shared_ptr<View> VXHeartRateValueBox::make(const Rect& frame) {
  view_ = std::make_shared<View>(frame);
  // The frame is only a starting value; the constraints below centre the line and inset it by 10
  // at both ends, so a box 60 high gets a line of 40.
  separator_ = std::make_shared<VXHairlineView>(Rect(frame.width() / 2, 0, 1, frame.height()));
  separator_->setTranslatesAutoresizingMaskIntoConstraints(false);
  view_->addSubview(separator_);
  std::vector<platform::ui::LayoutConstraintPtr> c;
  auto* box = view_.get();
  c.push_back(vxPin(separator_.get(), LayoutAttribute::CenterX, box, LayoutAttribute::CenterX));
  c.push_back(vxPin(separator_.get(), LayoutAttribute::Top, box, LayoutAttribute::Top, 10));
  c.push_back(vxPin(separator_.get(), LayoutAttribute::Bottom, box, LayoutAttribute::Bottom, -10));
  c.push_back(vxFixed(separator_.get(), LayoutAttribute::Width, 1));
  left_ = heartRateValueBoxHalf(*box, nullptr, c);
  // The separator must already be in the box, as this half is pinned to it.
  right_ = heartRateValueBoxHalf(*box, separator_.get(), c);
  platform::ui::addConstraints(*box, c);
  return view_;
}

void VXHeartRateValueBox::attach(std::shared_ptr<VXChart> chart,
                                 std::weak_ptr<platform::ui::View> host) {
  // Passes on view_ and separator_ as they are now, so a call before make would hand over null
  // pointers.
  pointer_.attach({view_, std::move(chart), std::move(host), separator_});
}

void VXHeartRateValueBox::style() {
  auto sheet = VXStyleSheet::globalStyleSheet();
  view_->setBackgroundColor(sheet->cardBgColor());
  separator_->setBackgroundColor(sheet->tableCellSeparatorColor());
  // The colours above come from whichever sheet is in use; the two heart-rate fonts exist only on
  // this type, and with another sheet the labels keep theirs.
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  if (!kestravon)
    return;
  for (const auto* half : {&left_, &right_}) {
    setStyleSheetFont(*half->title, kestravon->sessionDetailHeartrateLabelFont());
    setStyleSheetFont(*half->value, kestravon->sessionDetailHeartrateValueFont());
  }
}

// The title's width sets how far the value slides in showValues, so a text changed during a
// read-out takes effect on the slide only at the next switch.
void VXHeartRateValueBox::localize() {
  left_.title->setText(sessionDetailLocalized("AVG", "AVG - Heartrate Unit"));
  right_.title->setText(sessionDetailLocalized("MAX", "MAX - Heartrate Unit"));
}

void VXHeartRateValueBox::fingerAt(float x, int finger) {
  // The curve reads its spot where the finger is, not where it scrolled to.
  switch (finger) {
    case VXChartSpotPointer::kFingerDown:
      pointer_.fingerDown(x, 0, view_->backgroundColor(), 0);
      // A touch without a readable position clears the time of the previous touch, so the box
      // shows "00:00" instead of an old value. A move that cannot be read keeps the last time.
      if (!readDuration(x))
        currentDuration_.reset();
      showValues(true);
      break;
    case VXChartSpotPointer::kFingerMoved:
      if (pointer_.fingerMoved(x, 0) && readDuration(x))
        showCurrentValues();
      break;
    case VXChartSpotPointer::kFingerUp:
      // The last time stays in currentDuration_ after the finger is lifted; only the display
      // returns to the session's figures.
      pointer_.fingerUp();
      showValues(false);
      break;
    default:
      break;
  }
}

bool VXHeartRateValueBox::readDuration(float x) {
  // The time under the finger is its share of the whole scrollable curve, as on the splits page.
  const auto share = pointer_.share(x);
  if (!share || !session_)
    return false;
  // A share of 0.25 in a session of 3,600,000 ms gives 900,000 ms, which showCurrentValues turns
  // into 900 seconds.
  currentDuration_ = *share * static_cast<double>(session_->duration());
  return true;
}

void VXHeartRateValueBox::showValues(bool current) {
  const Color grey =
      VXStyleSheet::globalStyleSheet()->colorGreyDark().value_or(Color::darkGrayColor());
  setImageNamed(*left_.icon, current ? "ic_values_pace" : "ic_values_heartrate_avg", grey);
  setImageNamed(*right_.icon, current ? "ic_values_heartrate" : "ic_values_heartrate_max", grey);
  // Measured at each switch, because the title's width depends on its language and font.
  for (const auto* half : {&left_, &right_})
    half->valueSpace->setConstant(current ? -half->title->intrinsicContentSize().width : 0);
  // The new constants are already set; laying out inside the animation makes the values slide
  // while the titles fade. The block holds the views themselves, not this object.
  View::animateWithDuration(0.2, [box = view_, left = left_.title, right = right_.title, current] {
    left->setAlpha(current ? 0 : 1);
    right->setAlpha(current ? 0 : 1);
    box->layoutIfNeeded();
  });
  if (current) {
    showCurrentValues();
    return;
  }
  // Read at each call, so a changed unit setting applies at the next update without rebuilding the
  // box.
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  VXHeartrateFormatter formatter(0, metric, true);
  auto info = session_ ? session_->heartRateInfo() : nullptr;
  const float average = info ? info->avgHeartRate() : 0.0f;
  const std::int32_t maximum = info ? info->maxHeartRate() : 0;
  // Without a heart-rate record both figures are zero and show "--", as does a maximum below 1.
  left_.value->setText(average > 0 ? formatter.stringForObjectValue(Value(average)).value_or("--")
                                   : std::string("--"));
  right_.value->setText(maximum >= 1 ? formatter.stringForObjectValue(Value(maximum)).value_or("--")
                                     : std::string("--"));
}

void VXHeartRateValueBox::showCurrentValues() {
  const bool metric = VXSettings::settings()->get(settings::isMetric);
  VXDurationFormatter duration(0, metric);
  VXHeartrateFormatter rate(0, metric, true);
  // Cut to whole seconds: 65,900 ms is passed on as 65.
  left_.value->setText(currentDuration_
                           ? duration
                                 .stringForObjectValue(Value(static_cast<std::int32_t>(
                                     static_cast<std::int64_t>(*currentDuration_) / 1000)))
                                 .value_or("00:00")
                           : std::string("00:00"));
  right_.value->setText(
      currentRate_
          ? rate.stringForObjectValue(Value(static_cast<float>(*currentRate_))).value_or("--")
          : std::string("--"));
}
