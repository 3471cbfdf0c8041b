#pragma once

#include <optional>

#include "platform/foundation/date.h"
#include "platform/ui/control.h"

namespace platform::ui {

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// A date (or a count-down duration) chosen on wheels. Dates are kept within the
// minimum and maximum; a user's choice is snapped to the minute interval and sends
// value-changed, programmatic changes send nothing.
class DatePicker : public Control {
 public:
  DatePicker();
  explicit DatePicker(const Rect& frame);

  DatePickerMode datePickerMode() const { return mode_; }
  void setDatePickerMode(DatePickerMode m);
  Date date() const { return date_; }
  void setDate(Date d, bool animated = false);
  std::optional<Date> minimumDate() const { return min_; }
  void setMinimumDate(std::optional<Date> d);
  std::optional<Date> maximumDate() const { return max_; }
  void setMaximumDate(std::optional<Date> d);
  // Minutes between choices, a divisor of 60 (others fall back to 1).
  int minuteInterval() const { return interval_; }
  void setMinuteInterval(int minutes);
  // Seconds, for the count-down mode (up to 23:59, in whole minutes).
  double countDownDuration() const { return countDown_; }
  void setCountDownDuration(double seconds);

  // What a user's turn of the wheels does.
  void userSelectDate(Date d);
  void userSelectCountDownDuration(double seconds);

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void drawRect(const Rect& rect) override;

 private:
  Date clamped(Date d) const;
  Date snapped(Date d) const;
  DatePickerMode mode_ = DatePickerMode::DateAndTime;
  Date date_;
  std::optional<Date> min_, max_;
  int interval_ = 1;
  double countDown_ = 0;
};

}  // namespace platform::ui
