#include "platform/ui/controls/date_picker.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/graphics/image_context.h"
#include "platform/graphics/text.h"

namespace platform::ui {

DatePicker::DatePicker() : DatePicker(Rect(0, 0, 320, 216)) {}

DatePicker::DatePicker(const Rect& frame) : Control(frame), date_(Clock::current().now()) {}

void DatePicker::setDatePickerMode(DatePickerMode m) {
  mode_ = m;
  setNeedsDisplay();
}

Date DatePicker::clamped(Date d) const {
  if (min_ && d < *min_)
    d = *min_;
  if (max_ && d > *max_)
    d = *max_;
  return d;
}

Date DatePicker::snapped(Date d) const {
  if (interval_ <= 1)
    return d;
  // Whole minutes of the wall clock (UTC) go to the nearest interval.
  double step = interval_ * 60.0;
  return Date(std::round(d.timeIntervalSince1970() / step) * step);
}

void DatePicker::setDate(Date d, bool) {
  date_ = clamped(d);
  setNeedsDisplay();
}

void DatePicker::setMinimumDate(std::optional<Date> d) {
  min_ = d;
  if (min_ && max_ && *max_ < *min_)
    max_ = min_;
  date_ = clamped(date_);
  setNeedsDisplay();
}

void DatePicker::setMaximumDate(std::optional<Date> d) {
  max_ = d;
  if (min_ && max_ && *max_ < *min_)
    min_ = max_;
  date_ = clamped(date_);
  setNeedsDisplay();
}

void DatePicker::setMinuteInterval(int minutes) {
  interval_ = minutes >= 1 && minutes <= 30 && 60 % minutes == 0 ? minutes : 1;
}

void DatePicker::setCountDownDuration(double seconds) {
  double minutes = std::floor(std::clamp(seconds, 0.0, 86340.0) / 60);
  if (interval_ > 1)
    minutes = std::floor(minutes / interval_) * interval_;
  countDown_ = minutes * 60;
  setNeedsDisplay();
}

void DatePicker::userSelectDate(Date d) {
  Date next = clamped(snapped(d));
  // Snapping may step past a bound that is not on the interval; the bound wins.
  if (next == date_)
    return;
  date_ = next;
  setNeedsDisplay();
  sendActionsForControlEvents(kControlEventValueChanged);
}

void DatePicker::userSelectCountDownDuration(double seconds) {
  double before = countDown_;
  setCountDownDuration(seconds);
  if (countDown_ != before)
    sendActionsForControlEvents(kControlEventValueChanged);
}

Size DatePicker::sizeThatFits(Size size) const {
  return Size{size.width > 0 ? size.width : 320, 216};
}

Size DatePicker::intrinsicContentSize() const {
  return Size{320, 216};
}

void DatePicker::drawRect(const Rect&) {
  auto ctx = graphics::currentContext();
  if (!ctx)
    return;
  std::string text;
  if (mode_ == DatePickerMode::CountDownTimer) {
    int m = static_cast<int>(countDown_ / 60);
    text = std::to_string(m / 60) + " hours " + std::to_string(m % 60) + " min";
  } else {
    text = date_.description();
  }
  graphics::TextAttributes a;
  a.font = graphics::Font::systemFontOfSize(21);
  Size s = graphics::sizeWithAttributes(text, a);
  Rect b = bounds();
  graphics::drawAtPoint(*ctx, text, Point{b.midX() - s.width / 2, b.midY() - s.height / 2}, a);
}

}  // namespace platform::ui
