#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace platform {

// Writes and reads dates by a pattern ("yyyy-MM-dd HH:mm:ss", Unicode date
// pattern syntax) or by date and time styles in a locale and time zone.
// Cheap to make and copy: the costly ICU formatter behind it is kept per
// thread, keyed by its configuration, and shared by equal formatters.
// One instance may be used from several threads as long as none changes it.
class DateFormatter {
 public:
  enum class Style { None = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };

  // Current locale, default time zone, no format.
  DateFormatter();
  DateFormatter(std::string format, Locale locale, TimeZone zone = TimeZone::defaultTimeZone());

  // The pattern in use: the one set, or the one the styles give in the locale.
  std::string dateFormat() const;
  // Setting a format overrides the styles; setting a style clears the format.
  void setDateFormat(std::string format);
  Style dateStyle() const { return dateStyle_; }
  Style timeStyle() const { return timeStyle_; }
  void setDateStyle(Style style);
  void setTimeStyle(Style style);
  const Locale& locale() const { return locale_; }
  void setLocale(Locale locale) { locale_ = std::move(locale); }
  const TimeZone& timeZone() const { return timeZone_; }
  void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }
  // Replaces the day-period texts ("" hides them).
  void setAMSymbol(std::string s) { amSymbol_ = std::move(s); }
  void setPMSymbol(std::string s) { pmSymbol_ = std::move(s); }
  // Lenient parsing accepts near misses ("2014-2-30"); off by default.
  void setLenient(bool lenient) { lenient_ = lenient; }
  bool isLenient() const { return lenient_; }

  // "" when there is neither a format nor a style.
  std::string stringFromDate(Date date) const;
  // nullopt unless the whole text matches the format.
  std::optional<Date> dateFromString(std::string_view text) const;

  // The locale's best pattern for a skeleton template ("j" -> "h a" in en_US,
  // "HH 'Uhr'" in de_DE; "dd-MMM" -> "MMM dd").
  static std::string dateFormatFromTemplate(std::string_view templ, const Locale& locale);
  // True when the locale writes hours on a 24-hour clock (its "j" pattern holds no "a").
  static bool uses24HourClock(const Locale& locale);
  static std::string localizedStringFromDate(Date date, Style dateStyle, Style timeStyle);

  // Names in this formatter's locale, Sunday or January first.
  std::vector<std::string> weekdaySymbols() const;
  std::vector<std::string> shortWeekdaySymbols() const;
  std::vector<std::string> veryShortWeekdaySymbols() const;
  std::vector<std::string> standaloneWeekdaySymbols() const;
  std::vector<std::string> shortStandaloneWeekdaySymbols() const;
  std::vector<std::string> veryShortStandaloneWeekdaySymbols() const;
  std::vector<std::string> monthSymbols() const;
  std::vector<std::string> shortMonthSymbols() const;
  std::vector<std::string> standaloneMonthSymbols() const;
  std::vector<std::string> shortStandaloneMonthSymbols() const;
  std::string amSymbol() const;
  std::string pmSymbol() const;

 private:
  std::string format_;
  Style dateStyle_ = Style::None;
  Style timeStyle_ = Style::None;
  Locale locale_;
  TimeZone timeZone_;
  std::optional<std::string> amSymbol_;
  std::optional<std::string> pmSymbol_;
  bool lenient_ = false;
};

}  // namespace platform
