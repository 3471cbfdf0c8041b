/*
 * Holds a date or a count-down duration and maps it to and from rows of picker wheels. The mode
 * fixes the list of wheels, and DatePickerWheels translates the picker view's component numbers
 * through that list into calls for rows, titles and widths. A turn enters at wheelTurned, becomes
 * a full date or duration, and passes through userSelectDate or userSelectCountDownDuration, which
 * normalise it and send value-changed. Rows of the day wheel count from firstDay_, so after
 * updateDayRange the wheels must be set again with showValue.
 */
#include "platform/ui/controls/date_picker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/foundation/clock.h"
#include "platform/ui/controls/picker_view.h"

namespace platform::ui {
namespace {

constexpr int kFirstYear = 1900;
constexpr int kYears = 200;
// Days the date-and-time day wheel reaches either way when no bound is set.
constexpr int kDaysAround = 730;
// Without bounds, a date closer than this to either end of the day wheel makes updateDayRange
// build a new range around it.
constexpr int kDaysMargin = 30;
constexpr double kDay = 86400;

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
constexpr std::array<const char*, 12> kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string twoDigits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

// The wheels' data source and delegate: rows, titles and widths from the picker's
// mode, turns passed back to it.
class DatePickerWheels : public PickerViewDataSource, public PickerViewDelegate {
 public:
  // The owner is a plain pointer, since the picker owns this object. The picker's destructor calls
  // detach, after which the callbacks answer with zero, no title or no action instead of reaching
  // a destroyed picker.
  explicit DatePickerWheels(DatePicker* owner) : owner_(owner) {}
  void detach() { owner_ = nullptr; }

  int numberOfComponentsInPickerView(PickerView&) override {
    return owner_ ? static_cast<int>(owner_->wheelKinds().size()) : 0;
  }
  int pickerViewNumberOfRowsInComponent(PickerView&, int c) override {
    return owner_ ? owner_->rowCount(owner_->wheelKinds()[c]) : 0;
  }
  double pickerViewWidthForComponent(PickerView&, int c) override {
    return owner_ ? owner_->width(owner_->wheelKinds()[c]) : 0;
  }
  std::optional<std::string> pickerViewTitleForRow(PickerView&, int row, int c) override {
    if (!owner_)
      return std::nullopt;
    return owner_->title(owner_->wheelKinds()[c], row);
  }
  void pickerViewDidSelectRow(PickerView&, int row, int c) override {
    if (owner_)
      owner_->wheelTurned(owner_->wheelKinds()[c], row);
  }

 private:
  DatePicker* owner_;
};

DatePicker::DatePicker() : DatePicker(Rect(0, 0, 320, 216)) {}

DatePicker::DatePicker(const Rect& frame)
    : Control(frame), date_(Clock::current().now()), calendar_(Calendar::current()) {
  wheels_ = std::make_shared<PickerView>(bounds());
  wheels_->setShowsSelectionIndicator(true);
  source_ = std::make_shared<DatePickerWheels>(this);
  addSubview(wheels_);
  // The day range has to exist before the wheels load, as it gives the day wheel its rows. No data
  // source is set yet, so this call does not try to reload a component.
  updateDayRange();
  reloadWheels();
}

DatePicker::~DatePicker() {
  source_->detach();
}

// The position in the list is the component number, so the order here is the order on screen.
// updateDayRange relies on Days being first in DateAndTime.
std::vector<DatePicker::Wheel> DatePicker::wheelKinds() const {
  switch (mode_) {
    case DatePickerMode::Time:
      return {Wheel::Hour, Wheel::Minute};
    case DatePickerMode::Date:
      return {Wheel::Month, Wheel::Day, Wheel::Year};
    case DatePickerMode::DateAndTime:
      return {Wheel::Days, Wheel::Hour, Wheel::Minute};
    case DatePickerMode::CountDownTimer:
      return {Wheel::CountHours, Wheel::CountMinutes};
  }
  return {};
}

int DatePicker::rowCount(Wheel w) const {
  switch (w) {
    case Wheel::Month:
      return 12;
    case Wheel::Day:
      // The wheel has 31 rows whatever the month; wheelTurned corrects a day the month lacks.
      return 31;
    case Wheel::Year:
      return kYears;
    case Wheel::Days:
      return dayCount_;
    case Wheel::Hour:
    case Wheel::CountHours:
      return 24;
    case Wheel::Minute:
    case Wheel::CountMinutes:
      // The interval divides 60, so the rows cover the hour evenly: 15 gives four rows, for 0, 15,
      // 30 and 45.
      return 60 / interval_;
  }
  return 0;
}

std::string DatePicker::title(Wheel w, int row) const {
  switch (w) {
    case Wheel::Month:
      return kMonths[std::clamp(row, 0, 11)];
    case Wheel::Day:
      return std::to_string(row + 1);
    case Wheel::Year:
      return std::to_string(kFirstYear + row);
    case Wheel::Days: {
      auto day = calendar_.dateByAddingUnit(kCalendarUnitDay, row, firstDay_);
      if (!day)
        return {};
      if (calendar_.isDateInSameDay(*day, Date(Clock::current().now())))
        return "Today";
      auto c =
          calendar_.components(kCalendarUnitWeekday | kCalendarUnitDay | kCalendarUnitMonth, *day);
      // Calendar weekdays and months count from 1, with Sunday as 1. Adding 6 modulo 7 turns
      // Sunday into index 0, and adding 11 modulo 12 turns January into index 0.
      return std::string(kWeekdays[(c.weekday + 6) % 7]) + " " + kShortMonths[(c.month + 11) % 12] +
             " " + std::to_string(c.day);
    }
    case Wheel::Hour:
      return std::to_string(row);
    case Wheel::Minute:
      return twoDigits(row * interval_);
    case Wheel::CountHours:
      return std::to_string(row) + (row == 1 ? " hour" : " hours");
    case Wheel::CountMinutes:
      return std::to_string(row * interval_) + " min";
  }
  return {};
}

double DatePicker::width(Wheel w) const {
  switch (w) {
    case Wheel::Month:
    case Wheel::Days:
      return 140;
    case Wheel::Day:
    case Wheel::Hour:
    case Wheel::Minute:
      return 60;
    case Wheel::Year:
      return 80;
    case Wheel::CountHours:
    case Wheel::CountMinutes:
      return 120;
  }
  return 0;
}

int DatePicker::rowFor(Wheel w) const {
  auto c = calendar_.components(kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay |
                                    kCalendarUnitHour | kCalendarUnitMinute,
                                date_);
  int minutes = static_cast<int>(countDown_ / 60);
  switch (w) {
    case Wheel::Month:
      return static_cast<int>(c.month) - 1;
    case Wheel::Day:
      return static_cast<int>(c.day) - 1;
    case Wheel::Year:
      return static_cast<int>(c.year) - kFirstYear;
    case Wheel::Days:
      // Rounding absorbs days of 23 or 25 hours. Ten calendar days across a spring clock change
      // last 239 hours, or 9.96 days, and still give row 10; truncation would give 9.
      return static_cast<int>(
          std::lround(calendar_.startOfDay(date_).timeIntervalSince(firstDay_) / kDay));
    case Wheel::Hour:
      return static_cast<int>(c.hour);
    case Wheel::Minute:
      // A minute between two choices shows the lower one: 37 with an interval of 15 is row 2,
      // shown as 30, while the held date keeps its 37.
      return static_cast<int>(c.minute) / interval_;
    case Wheel::CountHours:
      return minutes / 60;
    case Wheel::CountMinutes:
      return minutes % 60 / interval_;
  }
  return 0;
}

void DatePicker::wheelTurned(Wheel w, int row) {
  auto self = sharedView();  // value-changed targets may drop the picker
  if (w == Wheel::CountHours || w == Wheel::CountMinutes) {
    // One wheel replaces its own part and the other part is kept. Turning the hours to 2 with 1:30
    // held gives 2 * 3600 + 30 * 60 = 9000 seconds.
    int minutes = static_cast<int>(countDown_ / 60);
    int hours = minutes / 60;
    minutes %= 60;
    (w == Wheel::CountHours ? hours : minutes) = w == Wheel::CountHours ? row : row * interval_;
    userSelectCountDownDuration(hours * 3600.0 + minutes * 60.0);
    showValue(true);
    return;
  }
  auto c = calendar_.components(kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay |
                                    kCalendarUnitHour | kCalendarUnitMinute,
                                date_);
  // A date chosen on the wheels falls on a whole minute, whatever seconds the held date had.
  c.second = 0;
  switch (w) {
    case Wheel::Month:
      c.month = row + 1;
      break;
    case Wheel::Day:
      c.day = row + 1;
      break;
    case Wheel::Year:
      c.year = kFirstYear + row;
      break;
    case Wheel::Days:
      // The new day replaces year, month and day together, while hour and minute stay from the
      // held date.
      if (auto day = calendar_.dateByAddingUnit(kCalendarUnitDay, row, firstDay_)) {
        auto d =
            calendar_.components(kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay, *day);
        c.year = d.year;
        c.month = d.month;
        c.day = d.day;
      }
      break;
    case Wheel::Hour:
      c.hour = row;
      break;
    // Minute is the only wheel left here, as the count-down wheels returned above.
    default:
      c.minute = row * interval_;
      break;
  }
  // The 31st of a shorter month is its last day.
  std::optional<Date> chosen;
  // A probe that rolls into another month is rejected. For April 31 the first probe lands in May
  // and the second, April 30, is taken. The search can stop at 28 because every month has that
  // day; earlier days skip the loop and are converted directly below.
  for (std::int64_t day = c.day; day >= 28 && !chosen; --day) {
    DateComponents probe = c;
    probe.day = day;
    auto d = calendar_.dateFromComponents(probe);
    if (d && calendar_.component(kCalendarUnitMonth, *d) == c.month)
      chosen = d;
  }
  if (!chosen)
    chosen = calendar_.dateFromComponents(c);
  if (chosen)
    userSelectDate(*chosen);
  else
    showValue(true);
}

void DatePicker::showValue(bool animated) {
  auto kinds = wheelKinds();
  for (int i = 0; i < static_cast<int>(kinds.size()); ++i) {
    int row = rowFor(kinds[i]);
    // Wheels already on the right row are left alone, so a turn that was accepted as it stands
    // causes no further movement.
    if (wheels_->selectedRowInComponent(i) != row)
      wheels_->selectRow(row, i, animated);
  }
}

void DatePicker::updateDayRange() {
  // A missing bound is replaced by a day 730 days from the held date. Callers clamp date_ first,
  // so that a bound does not end up on the wrong side of it.
  Date first = calendar_.startOfDay(min_ ? *min_ : date_.addingTimeInterval(-kDaysAround * kDay));
  Date last = calendar_.startOfDay(max_ ? *max_ : date_.addingTimeInterval(kDaysAround * kDay));
  // Without bounds the range follows the date, moved only near its ends.
  if (!min_ && !max_ && dayCount_ > 0 &&
      date_ >= firstDay_.addingTimeInterval(kDaysMargin * kDay) &&
      date_ < firstDay_.addingTimeInterval((dayCount_ - kDaysMargin) * kDay))
    return;
  // Both end days have a row, hence the added 1: equal bounds give one row. Rounding again evens
  // out days that are not 24 hours long.
  int count = static_cast<int>(std::lround(last.timeIntervalSince(first) / kDay)) + 1;
  if (first == firstDay_ && count == dayCount_)
    return;
  firstDay_ = first;
  dayCount_ = std::max(1, count);
  // Component 0 is the day wheel in this mode. In other modes the new range is picked up when a
  // mode change reloads the wheels.
  if (mode_ == DatePickerMode::DateAndTime && wheels_->dataSource())
    wheels_->reloadComponent(0);
}

void DatePicker::reloadWheels() {
  wheels_->setDataSource(source_);
  wheels_->setDelegate(source_);
  wheels_->reloadAllComponents();
  showValue(false);
}

void DatePicker::setDatePickerMode(DatePickerMode m) {
  if (mode_ == m)
    return;
  mode_ = m;
  reloadWheels();
}

void DatePicker::setTimeZone(std::optional<TimeZone> zone) {
  calendar_.setTimeZone(zone ? *zone : TimeZone::defaultTimeZone());
  // The days start at other instants in the new zone. A count of zero defeats the early return
  // that would otherwise keep the old range for a date well inside it.
  dayCount_ = 0;
  updateDayRange();
  reloadWheels();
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
  // Steps are counted from the 1970 epoch. With an interval of 15, 10:37 UTC goes to 10:30 and
  // 10:38 to 10:45. An interval of 1 returns above with the seconds intact.
  return Date(std::round(d.timeIntervalSince1970() / step) * step);
}

void DatePicker::setDate(Date d, bool animated) {
  // The date is held to the bounds but not snapped, so a date set from code may lie between two
  // minute rows.
  date_ = clamped(d);
  updateDayRange();
  showValue(animated);
}

void DatePicker::setMinimumDate(std::optional<Date> d) {
  min_ = d;
  // The bound set last wins: a minimum above the maximum pulls the maximum up to it, and
  // setMaximumDate does the reverse. This keeps the pair in order, which clamped needs for a
  // result within both.
  if (min_ && max_ && *max_ < *min_)
    max_ = min_;
  date_ = clamped(date_);
  updateDayRange();
  showValue(false);
}

void DatePicker::setMaximumDate(std::optional<Date> d) {
  max_ = d;
  if (min_ && max_ && *max_ < *min_)
    min_ = max_;
  date_ = clamped(date_);
  updateDayRange();
  showValue(false);
}

void DatePicker::setMinuteInterval(int minutes) {
  // Accepts divisors of 60 up to 30, so 20 is kept while 7, 0 and 60 become 1. The held date and
  // duration are not changed, only the rows that show them.
  int next = minutes >= 1 && minutes <= 30 && 60 % minutes == 0 ? minutes : 1;
  if (next == interval_)
    return;
  interval_ = next;
  reloadWheels();
}

void DatePicker::setCountDownDuration(double seconds) {
  // Rounds down twice, to whole minutes and then to the interval: 5000 seconds are 83 minutes,
  // which become 75 at an interval of 15, so 4500 is held. The upper limit is 23:59, which that
  // interval brings down to 23:45.
  double minutes = std::floor(std::clamp(seconds, 0.0, 86340.0) / 60);
  if (interval_ > 1)
    minutes = std::floor(minutes / interval_) * interval_;
  countDown_ = minutes * 60;
  showValue(false);
}

void DatePicker::userSelectDate(Date d) {
  // Snapping may step past a bound that is not on the interval; the bound wins.
  Date next = clamped(snapped(d));
  // The comparison uses the normalised date, so a turn that ends on the held date sends nothing.
  bool changed = next != date_;
  date_ = next;
  updateDayRange();
  showValue(true);  // wheels turned past a bound spring back
  // Sent last, with date, range and wheels already up to date, so that targets read the new state
  // and nothing here touches the picker after they run.
  if (changed)
    sendActionsForControlEvents(kControlEventValueChanged);
}

void DatePicker::userSelectCountDownDuration(double seconds) {
  double before = countDown_;
  setCountDownDuration(seconds);
  // Compares stored values, not the argument: at an interval of 15, 5000 and then 5100 seconds
  // both store 4500, and the second sends nothing.
  if (countDown_ != before)
    sendActionsForControlEvents(kControlEventValueChanged);
}

Size DatePicker::sizeThatFits(Size size) const {
  // The width follows the proposal when it is positive; the height is fixed.
  return Size{size.width > 0 ? size.width : 320, 216};
}

Size DatePicker::intrinsicContentSize() const {
  return Size{320, 216};
}

void DatePicker::layoutSubviews() {
  Control::layoutSubviews();
  wheels_->setFrame(bounds());
}

}  // namespace platform::ui
