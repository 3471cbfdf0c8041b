#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "platform/ui/control.h"

namespace platform::ui {

class PickerView;
class DatePickerWheels;

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

// A date (or a count-down duration) chosen on picker wheels: month, day and year
// (date); hour and minute (time); day, hour and minute (date and time); hours and
// minutes (count-down). Dates are kept within the minimum and maximum; a user's
// choice is snapped to the minute interval, sends value-changed, and wheels turned
// past a bound spring back to it. Programmatic changes send nothing.
class DatePicker : public Control {
 public:
  DatePicker();
  explicit DatePicker(const Rect& frame);
  ~DatePicker() override;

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
  // The zone the wheels show the date in; the default zone when unset.
  const TimeZone& timeZone() const { return calendar_.timeZone(); }
  void setTimeZone(std::optional<TimeZone> zone);

  // What a user's turn of the wheels does.
  void userSelectDate(Date d);
  void userSelectCountDownDuration(double seconds);

  // The wheels (one picker view filling the bounds).
  const std::shared_ptr<PickerView>& wheels() const { return wheels_; }

  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void layoutSubviews() override;

 private:
  friend class DatePickerWheels;
  enum class Wheel { Month, Day, Year, Days, Hour, Minute, CountHours, CountMinutes };

  Date clamped(Date d) const;
  Date snapped(Date d) const;
  std::vector<Wheel> wheelKinds() const;
  // Rows and titles of a wheel.
  int rowCount(Wheel w) const;
  std::string title(Wheel w, int row) const;
  double width(Wheel w) const;
  // The row of a wheel that shows the held date or duration.
  int rowFor(Wheel w) const;
  // The date or duration the wheels show with `row` chosen on wheel `w`.
  void wheelTurned(Wheel w, int row);
  // Turns the wheels to the held value (animated: a spring back after a turn).
  void showValue(bool animated);
  // The first day of the date-and-time day wheel and how many follow.
  void updateDayRange();
  void reloadWheels();

  DatePickerMode mode_ = DatePickerMode::DateAndTime;
  Date date_;
  std::optional<Date> min_, max_;
  int interval_ = 1;
  double countDown_ = 0;
  Calendar calendar_;
  Date firstDay_;
  int dayCount_ = 0;
  std::shared_ptr<PickerView> wheels_;
  std::shared_ptr<DatePickerWheels> source_;
};

}  // namespace platform::ui
