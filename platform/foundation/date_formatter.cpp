#include "platform/foundation/date_formatter.h"

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include <map>
#include <memory>

#include "platform/foundation/icu_bridge.h"

namespace platform {
namespace {

using icu_bridge::toUnicode;
using icu_bridge::toUTF8;

// Newer locale data puts a narrow no-break space before "AM"/"PM"; the phone
// writes a plain space, and texts compared or parsed elsewhere expect it.
std::string plainSpaces(std::string s) {
  const std::string narrow = "\xE2\x80\xAF";
  for (size_t p = s.find(narrow); p != std::string::npos; p = s.find(narrow, p + 1))
    s.replace(p, narrow.size(), " ");
  return s;
}

icu::DateFormat::EStyle toICU(DateFormatter::Style s) {
  switch (s) {
    case DateFormatter::Style::Short:
      return icu::DateFormat::kShort;
    case DateFormatter::Style::Medium:
      return icu::DateFormat::kMedium;
    case DateFormatter::Style::Long:
      return icu::DateFormat::kLong;
    case DateFormatter::Style::Full:
      return icu::DateFormat::kFull;
    case DateFormatter::Style::None:
      break;
  }
  return icu::DateFormat::kNone;
}

std::string stylePattern(DateFormatter::Style date,
                         DateFormatter::Style time,
                         const Locale& locale) {
  if (date == DateFormatter::Style::None && time == DateFormatter::Style::None)
    return {};
  // Making the ICU formatter that knows the pattern is the costly part: keep the answer.
  thread_local std::map<std::string, std::string> patterns;
  std::string key = std::to_string(static_cast<int>(date)) +
                    std::to_string(static_cast<int>(time)) + locale.identifier();
  if (auto it = patterns.find(key); it != patterns.end())
    return it->second;
  std::unique_ptr<icu::DateFormat> f(
      icu::DateFormat::createDateTimeInstance(toICU(date), toICU(time), icu_bridge::toICU(locale)));
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(f.get());
  if (!simple)
    return {};
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  if (patterns.size() >= 256)
    patterns.clear();
  return patterns[key] = plainSpaces(toUTF8(pattern));
}

struct Config {
  std::string pattern;
  const Locale* locale;
  const TimeZone* zone;
  const std::optional<std::string>* am;
  const std::optional<std::string>* pm;
  bool lenient;

  std::string key() const {
    return pattern + '\x1f' + locale->identifier() + '\x1f' + zone->icuIdentifier() + '\x1f' +
           (am->has_value() ? "1" + **am : "0") + '\x1f' + (pm->has_value() ? "1" + **pm : "0") +
           (lenient ? "L" : "S");
  }
};

// ICU formatters are costly to make and not thread-safe: each thread keeps its
// own, keyed by configuration.
icu::SimpleDateFormat* formatterFor(const Config& config) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> cache;
  std::string key = config.key();
  auto it = cache.find(key);
  if (it != cache.end())
    return it->second.get();
  if (cache.size() >= 64)
    cache.clear();
  UErrorCode status = U_ZERO_ERROR;
  auto f = std::make_unique<icu::SimpleDateFormat>(toUnicode(config.pattern),
                                                   icu_bridge::toICU(*config.locale), status);
  if (U_FAILURE(status))
    return nullptr;
  f->adoptTimeZone(icu_bridge::toICU(*config.zone).release());
  f->setLenient(config.lenient);
  if (config.am->has_value() || config.pm->has_value()) {
    icu::DateFormatSymbols symbols(*f->getDateFormatSymbols());
    int32_t count = 0;
    const icu::UnicodeString* current = symbols.getAmPmStrings(count);
    icu::UnicodeString ampm[2] = {count > 0 ? current[0] : "AM", count > 1 ? current[1] : "PM"};
    if (config.am->has_value())
      ampm[0] = toUnicode(**config.am);
    if (config.pm->has_value())
      ampm[1] = toUnicode(**config.pm);
    symbols.setAmPmStrings(ampm, 2);
    f->setDateFormatSymbols(symbols);
  }
  return cache.emplace(key, std::move(f)).first->second.get();
}

// The locale's "AM" (0) or "PM" (1).
std::string dayPeriod(const Locale& locale, int index) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols s(icu_bridge::toICU(locale), status);
  int32_t count = 0;
  const icu::UnicodeString* ampm = s.getAmPmStrings(count);
  if (U_FAILURE(status) || count <= index)
    return index == 0 ? "AM" : "PM";
  return toUTF8(ampm[index]);
}

enum class Names { Weekdays, Months };

std::vector<std::string> symbols(const Locale& locale,
                                 Names names,
                                 icu::DateFormatSymbols::DtContextType context,
                                 icu::DateFormatSymbols::DtWidthType width) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols s(icu_bridge::toICU(locale), status);
  std::vector<std::string> out;
  if (U_FAILURE(status))
    return out;
  int32_t count = 0;
  if (names == Names::Weekdays) {
    const icu::UnicodeString* days = s.getWeekdays(count, context, width);
    for (int32_t i = UCAL_SUNDAY; i < count && i <= UCAL_SATURDAY; ++i)
      out.push_back(toUTF8(days[i]));
  } else {
    const icu::UnicodeString* months = s.getMonths(count, context, width);
    for (int32_t i = 0; i < count && i < 12; ++i)
      out.push_back(toUTF8(months[i]));
  }
  return out;
}

}  // namespace

DateFormatter::DateFormatter() : timeZone_(TimeZone::defaultTimeZone()) {
  locale_ = Locale::current();
}

DateFormatter::DateFormatter(std::string format, Locale locale, TimeZone zone)
    : format_(std::move(format)), locale_(std::move(locale)), timeZone_(std::move(zone)) {}

std::string DateFormatter::dateFormat() const {
  if (!format_.empty())
    return format_;
  return stylePattern(dateStyle_, timeStyle_, locale_);
}

void DateFormatter::setDateFormat(std::string format) {
  format_ = std::move(format);
}

void DateFormatter::setDateStyle(Style style) {
  dateStyle_ = style;
  format_.clear();
}

void DateFormatter::setTimeStyle(Style style) {
  timeStyle_ = style;
  format_.clear();
}

std::string DateFormatter::stringFromDate(Date date) const {
  std::string pattern = dateFormat();
  if (pattern.empty())
    return {};
  icu::SimpleDateFormat* f =
      formatterFor({pattern, &locale_, &timeZone_, &amSymbol_, &pmSymbol_, lenient_});
  if (!f)
    return {};
  icu::UnicodeString out;
  f->format(date.secondsSince1970 * 1000.0, out);
  return plainSpaces(toUTF8(out));
}

std::optional<Date> DateFormatter::dateFromString(std::string_view text) const {
  std::string pattern = dateFormat();
  if (pattern.empty() || text.empty())
    return std::nullopt;
  icu::SimpleDateFormat* f =
      formatterFor({pattern, &locale_, &timeZone_, &amSymbol_, &pmSymbol_, lenient_});
  if (!f)
    return std::nullopt;
  icu::UnicodeString input = toUnicode(text);
  icu::ParsePosition pos(0);
  UDate ms = f->parse(input, pos);
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length())
    return std::nullopt;
  return Date(ms / 1000.0);
}

std::string DateFormatter::dateFormatFromTemplate(std::string_view templ, const Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  thread_local std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
  auto& g = generators[locale.identifier()];
  if (!g) {
    g.reset(icu::DateTimePatternGenerator::createInstance(icu_bridge::toICU(locale), status));
    if (U_FAILURE(status)) {
      g.reset();
      return std::string(templ);
    }
  }
  icu::UnicodeString pattern = g->getBestPattern(toUnicode(templ), status);
  if (U_FAILURE(status))
    return std::string(templ);
  return plainSpaces(toUTF8(pattern));
}

bool DateFormatter::uses24HourClock(const Locale& locale) {
  std::string pattern = dateFormatFromTemplate("j", locale);
  // Ignore quoted literal text when looking for the day-period field.
  bool quoted = false;
  for (char c : pattern) {
    if (c == '\'')
      quoted = !quoted;
    if (!quoted && (c == 'a' || c == 'b' || c == 'B'))
      return false;
  }
  return true;
}

std::string DateFormatter::localizedStringFromDate(Date date, Style dateStyle, Style timeStyle) {
  DateFormatter f;
  f.setDateStyle(dateStyle);
  f.setTimeStyle(timeStyle);
  return f.stringFromDate(date);
}

using Ctx = icu::DateFormatSymbols;

std::vector<std::string> DateFormatter::weekdaySymbols() const {
  return symbols(locale_, Names::Weekdays, Ctx::FORMAT, Ctx::WIDE);
}
std::vector<std::string> DateFormatter::shortWeekdaySymbols() const {
  return symbols(locale_, Names::Weekdays, Ctx::FORMAT, Ctx::ABBREVIATED);
}
std::vector<std::string> DateFormatter::veryShortWeekdaySymbols() const {
  return symbols(locale_, Names::Weekdays, Ctx::FORMAT, Ctx::NARROW);
}
std::vector<std::string> DateFormatter::standaloneWeekdaySymbols() const {
  return symbols(locale_, Names::Weekdays, Ctx::STANDALONE, Ctx::WIDE);
}
std::vector<std::string> DateFormatter::shortStandaloneWeekdaySymbols() const {
  return symbols(locale_, Names::Weekdays, Ctx::STANDALONE, Ctx::ABBREVIATED);
}
std::vector<std::string> DateFormatter::veryShortStandaloneWeekdaySymbols() const {
  return symbols(locale_, Names::Weekdays, Ctx::STANDALONE, Ctx::NARROW);
}
std::vector<std::string> DateFormatter::monthSymbols() const {
  return symbols(locale_, Names::Months, Ctx::FORMAT, Ctx::WIDE);
}
std::vector<std::string> DateFormatter::shortMonthSymbols() const {
  return symbols(locale_, Names::Months, Ctx::FORMAT, Ctx::ABBREVIATED);
}
std::vector<std::string> DateFormatter::standaloneMonthSymbols() const {
  return symbols(locale_, Names::Months, Ctx::STANDALONE, Ctx::WIDE);
}
std::vector<std::string> DateFormatter::shortStandaloneMonthSymbols() const {
  return symbols(locale_, Names::Months, Ctx::STANDALONE, Ctx::ABBREVIATED);
}

std::string DateFormatter::amSymbol() const {
  return amSymbol_ ? *amSymbol_ : dayPeriod(locale_, 0);
}

std::string DateFormatter::pmSymbol() const {
  return pmSymbol_ ? *pmSymbol_ : dayPeriod(locale_, 1);
}

}  // namespace platform
