/*
 * Pins the exact text and numbers that the locale, time zone, calendar, date and number classes
 * give for chosen inputs. Most cases are tables run through one loop, with the locale named in the
 * failure message. Formatters and calendars get their locale and zone explicitly, so the machine's
 * settings do not decide the result, and one fixed Sunday evening in Berlin serves as the shared
 * sample date. The tests of the current locale and system zone do change process-wide settings, so
 * they undo them at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/number_formatter.h"
#include "platform/foundation/time_zone.h"
#include "tests/support/scoped_env.h"

namespace platform {
namespace {

// 2014-11-23 18:05:09 in Berlin (CET), a Sunday.
constexpr Date kSundayEvening(1416762309);
// From this second on Berlin is two hours ahead of UTC instead of one, so local clocks go from
// 01:59:59 to 03:00.
constexpr double kBerlinSpringForward = 1711846800;  // 2024-03-31 01:00 UTC
// Here the offset drops back to one hour, so the local hour from 02:00 to 03:00 occurs twice.
constexpr double kBerlinFallBack = 1729990800;       // 2024-10-27 01:00 UTC

// The lookup is dereferenced unchecked, so callers rely on the zone's data being available.
TimeZone berlin() {
  return *TimeZone::named("Europe/Berlin");
}

using kv::test::ScopedEnv;

// An encoding suffix is dropped, a hyphen becomes an underscore, and a missing country reads as an
// empty string.
TEST(LocaleTest, IdentifiersCodesAndNames) {
  struct Case {
    const char* given;
    const char* id;
    const char* language;
    const char* country;
  } cases[] = {{"de_DE.UTF-8", "de_DE", "de", "DE"},
               {"de-DE", "de_DE", "de", "DE"},
               {"ja_JP", "ja_JP", "ja", "JP"},
               {"en", "en", "en", ""}};
  for (const auto& c : cases) {
    Locale l(c.given);
    EXPECT_EQ(l.identifier(), c.id) << c.given;
    EXPECT_EQ(l.languageCode(), c.language) << c.given;
    EXPECT_EQ(l.countryCode(), c.country) << c.given;
  }
  // Names come out in the language of the locale asked, not in that of the country or language
  // being named.
  EXPECT_EQ(Locale("de_DE").displayNameForCountry("FR"), "Frankreich");
  EXPECT_EQ(Locale("en_US").displayNameForLanguage("de"), "German");
  EXPECT_EQ(Locale("ja_JP").displayNameForCountry("JP"), "日本");
  // An unknown country code gives an empty string, not the code itself.
  EXPECT_EQ(Locale("en_US").displayNameForCountry("QQ"), "");
}

// en_US and en_GB share their separators but differ in measurement, so the system cannot be
// derived from the language alone.
TEST(LocaleTest, SeparatorsAndMeasurementSystem) {
  struct Case {
    const char* id;
    const char* decimal;
    const char* grouping;
    bool metric;
  } cases[] = {{"en_US", ".", ",", false},
               {"de_DE", ",", ".", true},
               {"ja_JP", ".", ",", true},
               {"en_GB", ".", ",", true}};
  for (const auto& c : cases) {
    Locale l(c.id);
    EXPECT_EQ(l.decimalSeparator(), c.decimal) << c.id;
    EXPECT_EQ(l.groupingSeparator(), c.grouping) << c.id;
    EXPECT_EQ(l.usesMetricSystem(), c.metric) << c.id;
  }
}

// A bare known language still has an answer: "en" gives false and "de" gives true. An unknown
// region is not rescued by its language, so "en_ZZ" and "de_QQ" have none.
TEST(LocaleTest, MeasurementSystemIsUnknownWithoutAKnownRegion) {
  struct Case {
    const char* id;
    std::optional<bool> metric;
  } cases[] = {{"en_US", false},        {"de_AT", true},
               {"en", false},           {"de", true},
               {"xx", std::nullopt},    {"xx_YY", std::nullopt},
               {"en_ZZ", std::nullopt}, {"de_QQ", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(Locale(c.id).usesMetricSystemValue(), c.metric) << c.id;
    // The plain bool reports an unknown system as false, the same as for the US. Only the optional
    // form tells the two apart.
    EXPECT_EQ(Locale(c.id).usesMetricSystem(), c.metric.value_or(false)) << c.id;
  }
}

TEST(LocaleTest, CurrentLocaleAndLanguagesComeFromDefaultsThenEnvironment) {
  std::map<std::string, Value> defaults;
  // The reader holds a reference to the local map, so it must be removed before this function
  // returns.
  Locale::setUserDefaultsReader([&](std::string_view key) {
    auto it = defaults.find(std::string(key));
    return it == defaults.end() ? Value() : it->second;
  });
  {
    // Leaves LANG as the one variable that names a locale, so the values expected next can come
    // from it alone.
    ScopedEnv all("LC_ALL", nullptr), numeric("LC_NUMERIC", nullptr),
        messages("LC_MESSAGES", nullptr), language("LANGUAGE", nullptr),
        lang("LANG", "pt_BR.UTF-8");
    EXPECT_EQ(Locale::current().identifier(), "pt_BR");
    // The language list uses the hyphenated form, while the locale identifier for the same setting
    // has an underscore.
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"pt-BR"}));
    {
      // LC_ALL wins over LANG, but only inside this inner block.
      ScopedEnv forced("LC_ALL", "fr_FR.UTF-8");
      EXPECT_EQ(Locale::current().identifier(), "fr_FR");
    }
    // LANG still says pt_BR here, so the next two checks show that the defaults win. The locale
    // and the language list come from separate keys and may disagree.
    defaults["AppleLanguages"] = Value::array({"fr", "en"});
    defaults["AppleLocale"] = "de_CH";
    EXPECT_EQ(Locale::current().identifier(), "de_CH");
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"fr", "en"}));
    // The scoped override beats even the stored AppleLocale value.
    ScopedCurrentLocale test("ja_JP");
    EXPECT_EQ(Locale::current().identifier(), "ja_JP");
  }
  Locale::setUserDefaultsReader(nullptr);
}

TEST(TimeZoneTest, OffsetsAndDaylightSavingEdges) {
  TimeZone z = berlin();
  EXPECT_EQ(z.name(), "Europe/Berlin");
  // The second before the change still has the old offset, and the change itself already has the
  // new one.
  EXPECT_EQ(z.secondsFromGMT(Date(kBerlinSpringForward - 1)), 3600);
  EXPECT_EQ(z.secondsFromGMT(Date(kBerlinSpringForward)), 7200);
  EXPECT_FALSE(z.isDaylightSavingTime(Date(kBerlinSpringForward - 1)));
  EXPECT_TRUE(z.isDaylightSavingTime(Date(kBerlinSpringForward)));
  EXPECT_EQ(z.daylightSavingTimeOffset(Date(kBerlinSpringForward)), 3600);
  EXPECT_EQ(z.secondsFromGMT(Date(kBerlinFallBack - 1)), 7200);
  EXPECT_EQ(z.secondsFromGMT(Date(kBerlinFallBack)), 3600);
  // The search starts 20 days ahead of the change, on 11 March, so the spring change is the next
  // one it meets.
  EXPECT_EQ(z.nextDaylightSavingTimeTransition(Date(kBerlinSpringForward - 86400 * 20)),
            Date(kBerlinSpringForward));

  // 5400 seconds are one hour and thirty minutes, hence the name GMT+0130. A fixed offset has no
  // daylight saving, even on a date when Berlin changes.
  auto fixed = TimeZone::forSecondsFromGMT(5400);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->name(), "GMT+0130");
  EXPECT_EQ(fixed->secondsFromGMT(Date(kBerlinSpringForward)), 5400);
  EXPECT_FALSE(fixed->isDaylightSavingTime(Date(kBerlinSpringForward)));
  EXPECT_EQ(TimeZone::forSecondsFromGMT(-3600)->name(), "GMT-0100");
  // An offset of 19 hours is out of range and gives no zone, just as an unknown name does.
  EXPECT_FALSE(TimeZone::forSecondsFromGMT(19 * 3600));
  EXPECT_FALSE(TimeZone::named("Nowhere/Atlantis"));
  EXPECT_EQ(TimeZone::named("UTC")->secondsFromGMT(Date(0)), 0);

  ScopedEnv tz("TZ", "America/Sao_Paulo");
  // Reset after TZ has changed, so that system() reports the new zone.
  TimeZone::resetSystemTimeZone();
  EXPECT_EQ(TimeZone::system().name(), "America/Sao_Paulo");
  TimeZone::setDefault(berlin());
  EXPECT_EQ(TimeZone::defaultTimeZone().name(), "Europe/Berlin");
  // Clearing the default makes it follow the system zone again, which is still São Paulo.
  TimeZone::setDefault(std::nullopt);
  EXPECT_EQ(TimeZone::defaultTimeZone().name(), "America/Sao_Paulo");
  unsetenv("TZ");
  TimeZone::resetSystemTimeZone();
}

TEST(CalendarTest, ComponentsOfADate) {
  Calendar us(Locale("en_US"), berlin());
  // Only the units in this mask are filled in. The check further down asks for the year alone and
  // finds the day undefined.
  unsigned all = kCalendarUnitYear | kCalendarUnitMonth | kCalendarUnitDay | kCalendarUnitHour |
                 kCalendarUnitMinute | kCalendarUnitSecond | kCalendarUnitWeekday |
                 kCalendarUnitWeekdayOrdinal | kCalendarUnitWeekOfYear;
  DateComponents c = us.components(all, kSundayEvening);
  EXPECT_EQ(c.year, 2014);
  EXPECT_EQ(c.month, 11);
  EXPECT_EQ(c.day, 23);
  EXPECT_EQ(c.hour, 18);
  EXPECT_EQ(c.minute, 5);
  EXPECT_EQ(c.second, 9);
  EXPECT_EQ(c.weekday, 1);         // Sunday
  EXPECT_EQ(c.weekdayOrdinal, 4);  // the fourth Sunday of November
  EXPECT_EQ(c.weekOfYear, 48);     // weeks start on Sunday in the US
  EXPECT_FALSE(DateComponents::isDefined(us.components(kCalendarUnitYear, kSundayEvening).day));
  EXPECT_EQ(us.firstWeekday(), 1);

  Calendar de(Locale("de_DE"), berlin());
  EXPECT_EQ(de.firstWeekday(), 2);
  // With weeks starting on Monday, this Sunday closes the week of 17 to 23 November. In the US
  // calendar the same day already opens week 48.
  EXPECT_EQ(de.component(kCalendarUnitWeekOfYear, kSundayEvening), 47);  // ISO week

  DateComponents back;
  back.year = 2014, back.month = 11, back.day = 23, back.hour = 18, back.minute = 5,
  back.second = 9;
  // Going back from the fields gives the same instant, because the calendar reads 18:05:09 as
  // Berlin time.
  EXPECT_EQ(us.dateFromComponents(back), kSundayEvening);
}

// Days and months are counted on the calendar, not as fixed numbers of seconds, so these dates are
// chosen where the two differ.
TEST(CalendarTest, DayArithmeticAcrossDaylightSavingChanges) {
  Calendar cal(Locale("de_DE"), berlin());
  Date saturdayNoon(1711796400);  // 2024-03-30 12:00 CET
  // A calendar day keeps the wall time, so it lasts 23 hours here.
  auto sundayNoon = cal.dateByAddingUnit(kCalendarUnitDay, 1, saturdayNoon);
  ASSERT_TRUE(sundayNoon);
  EXPECT_EQ(sundayNoon->timeIntervalSince(saturdayNoon), 23 * 3600);
  EXPECT_EQ(cal.component(kCalendarUnitHour, *sundayNoon), 12);
  // Midnight comes before the change at 02:00, so the day starts at the winter offset of one hour.
  EXPECT_EQ(cal.startOfDay(*sundayNoon), Date(1711839600));  // 2024-03-30 23:00 UTC
  // Adding 12 hours to midnight would give 13:00 on this short day, so noon has to be found by
  // wall time.
  EXPECT_EQ(cal.noon(Date(kBerlinSpringForward)), *sundayNoon);
  EXPECT_TRUE(cal.isDateInSameDay(Date(1711839600), *sundayNoon));
  // One second earlier it is still 23:59:59 on Saturday in Berlin.
  EXPECT_FALSE(cal.isDateInSameDay(Date(1711839599), *sundayNoon));

  // Month arithmetic clamps to the month's last day.
  DateComponents jan31;
  jan31.year = 2024, jan31.month = 1, jan31.day = 31, jan31.hour = 10;
  // February 2024 has no 31st, and as 2024 is a leap year the result is the 29th.
  auto feb = cal.dateByAddingUnit(kCalendarUnitMonth, 1, *cal.dateFromComponents(jan31));
  EXPECT_EQ(cal.component(kCalendarUnitDay, *feb), 29);

  // In São Paulo (2018) the clock jumped from 23:59:59 to 01:00: the day began at 01:00.
  Calendar sp(Locale("pt_BR"), *TimeZone::named("America/Sao_Paulo"));
  Date start = sp.startOfDay(Date(1541340000));  // 2018-11-04 12:00 local
  // Midnight does not exist on this day, so its first instant is 01:00, eleven hours before the
  // noon passed in.
  EXPECT_EQ(start, Date(1541300400));
  EXPECT_EQ(sp.component(kCalendarUnitHour, start), 1);
}

TEST(DateFormatterTest, PatternsInFixedLocales) {
  struct Case {
    const char* format;
    const char* locale;
    const char* expected;
  } cases[] = {
      {"yyyy-MM-dd", "en", "2014-11-23"},
      {"yyyy.MM.dd HH:mm:ss", "en", "2014.11.23 18:05:09"},
      {"yyyy-MM-dd_HHmmss", "en", "2014-11-23_180509"},
      {"dd-MMM", "en_US", "23-Nov"},
      {"MMMM", "de_DE", "November"},
      {"EEEE", "de_DE", "Sonntag"},
      {"EEEE", "ja_JP", "日曜日"},
      {"HH:mm", "ja_JP", "18:05"},
  };
  for (const auto& c : cases) {
    DateFormatter f(c.format, Locale(c.locale), berlin());
    EXPECT_EQ(f.stringFromDate(kSundayEvening), c.expected) << c.format << " " << c.locale;
  }
  // The same instant reads one hour earlier in UTC, which shows that the formatter's own zone
  // decides.
  DateFormatter utc("yyyy-MM-dd HH:mm:ss", Locale("en"), TimeZone::gmt());
  EXPECT_EQ(utc.stringFromDate(kSundayEvening), "2014-11-23 17:05:09");
}

TEST(DateFormatterTest, StylesPerLocale) {
  struct Case {
    const char* locale;
    const char* shortDate;
    const char* shortTime;
  } cases[] = {{"en_US", "11/23/14", "6:05 PM"},
               {"de_DE", "23.11.14", "18:05"},
               {"ja_JP", "2014/11/23", "18:05"}};
  for (const auto& c : cases) {
    // The pattern is empty, so the text comes from the styles set below.
    DateFormatter f("", Locale(c.locale), berlin());
    f.setDateStyle(DateFormatter::Style::Short);
    EXPECT_EQ(f.stringFromDate(kSundayEvening), c.shortDate) << c.locale;
    // The date style is switched off first; otherwise the date would appear along with the time.
    f.setDateStyle(DateFormatter::Style::None);
    f.setTimeStyle(DateFormatter::Style::Short);
    EXPECT_EQ(f.stringFromDate(kSundayEvening), c.shortTime) << c.locale;
  }
  DateFormatter clock("", Locale("en_US"), berlin());
  clock.setTimeStyle(DateFormatter::Style::Short);
  clock.setAMSymbol("");
  clock.setPMSymbol("");
  // Emptying the symbols removes "PM" but not the space before it in the pattern.
  EXPECT_EQ(clock.stringFromDate(kSundayEvening), "6:05 ");
  // With neither a pattern nor a style there is nothing to print.
  DateFormatter none("", Locale("en_US"), berlin());
  EXPECT_EQ(none.stringFromDate(kSundayEvening), "");
}

TEST(DateFormatterTest, TemplatesAnd24HourDetection) {
  struct Case {
    const char* locale;
    const char* j;
    bool twentyFour;
    const char* dayMonth;
  } cases[] = {{"en_US", "h a", false, "MMM dd"},
               {"de_DE", "HH 'Uhr'", true, "dd. MMM"},
               {"ja_JP", "H時", true, "M月dd日"},
               {"en_GB", "HH", true, "dd MMM"}};
  for (const auto& c : cases) {
    Locale l(c.locale);
    // In a template, "j" stands for the hour in the locale's preferred form. Only en_US answers
    // with an "a" for AM or PM, and it is also the one case not on a 24-hour clock.
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("j", l), c.j) << c.locale;
    EXPECT_EQ(DateFormatter::uses24HourClock(l), c.twentyFour) << c.locale;
    // As a template, "dd-MMM" only names the wanted fields. Order and separators come from the
    // locale, so the hyphen disappears, whereas the same text used as a pattern prints "23-Nov".
    EXPECT_EQ(DateFormatter::dateFormatFromTemplate("dd-MMM", l), c.dayMonth) << c.locale;
  }
}

TEST(DateFormatterTest, WeekdayAndMonthSymbols) {
  struct Case {
    const char* locale;
    const char* sunday;
    const char* shortStandaloneSunday;
    const char* standaloneJanuary;
  } cases[] = {{"en_US", "Sunday", "Sun", "January"},
               {"de_DE", "Sonntag", "So", "Januar"},
               {"ja_JP", "日曜日", "日", "1月"}};
  for (const auto& c : cases) {
    DateFormatter f("", Locale(c.locale), berlin());
    auto weekdays = f.standaloneWeekdaySymbols();
    ASSERT_EQ(weekdays.size(), 7u) << c.locale;
    // The list starts with Sunday in each of these locales, also in German, where the calendar
    // week begins on Monday. Index 0 is therefore not the first day of the local week.
    EXPECT_EQ(weekdays[0], c.sunday) << c.locale;
    EXPECT_EQ(f.shortStandaloneWeekdaySymbols()[0], c.shortStandaloneSunday) << c.locale;
    ASSERT_EQ(f.standaloneMonthSymbols().size(), 12u);
    EXPECT_EQ(f.standaloneMonthSymbols()[0], c.standaloneJanuary) << c.locale;
  }
  EXPECT_EQ(DateFormatter("", Locale("en_US"), berlin()).shortWeekdaySymbols()[6], "Sat");
}

TEST(DateFormatterTest, ParsingNeedsTheWholeText) {
  DateFormatter f("yyyy-MM-dd HH:mm:ss", Locale("en"), berlin());
  EXPECT_EQ(f.dateFromString("2014-11-23 18:05:09"), kSundayEvening);
  // Covers empty text, text that ends too early, trailing characters, a month and day out of
  // range, and text that is no date.
  for (const char* bad : {"", "2014-11-23", "2014-11-23 18:05:09x", "2014-13-45 10:00:00", "soon"})
    EXPECT_FALSE(f.dateFromString(bad)) << bad;
  DateFormatter de("dd. MMMM yyyy", Locale("de_DE"), TimeZone::gmt());
  // The pattern has no time, so the result is midnight in the formatter's zone, here GMT.
  EXPECT_EQ(de.dateFromString("23. November 2014"), Date(1416700800));
}

// Four threads share this one formatter and make 800 calls in all, each of which must give the
// same text.
TEST(DateFormatterTest, EqualFormattersAreSafeOnManyThreads) {
  DateFormatter f("yyyy-MM-dd HH:mm", Locale("en"), berlin());
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        if (f.stringFromDate(kSundayEvening) != "2014-11-23 18:05")
          ++wrong;
    });
  // The threads use the formatter and the counter by reference, so they must end before the count
  // is read and the locals go away.
  for (auto& t : threads)
    t.join();
  EXPECT_EQ(wrong, 0);
}

// Decimal style shows at most three fraction digits by default and pads none, so -42.1234 becomes
// "-42.123" and 3 stays "3".
TEST(NumberFormatterTest, DecimalStyleInLocales) {
  struct Case {
    const char* locale;
    double value;
    const char* expected;
  } cases[] = {{"en_US", 1234567.891, "1,234,567.891"}, {"de_DE", 1234567.891, "1.234.567,891"},
               {"ja_JP", 1234567.891, "1,234,567.891"}, {"de_DE", 0.5, "0,5"},
               {"en_US", -42.1234, "-42.123"},          {"en_US", 3, "3"}};
  for (const auto& c : cases) {
    NumberFormatter f;
    f.setLocale(Locale(c.locale));
    f.setNumberStyle(NumberFormatter::Style::Decimal);
    EXPECT_EQ(f.stringFromNumber(c.value), c.expected) << c.locale << " " << c.value;
  }
  NumberFormatter plain;
  plain.setLocale(Locale("en_US"));
  EXPECT_EQ(plain.stringFromNumber(1234.6), "1235");  // no style: whole, no grouping
  // This is 2 to the 53rd plus 1, which a double cannot hold. Passing through one would print a
  // last digit of 2, so integers need their own path.
  EXPECT_EQ(plain.stringFromNumber(std::int64_t{9007199254740993}), "9007199254740993");
}

TEST(NumberFormatterTest, DigitsGroupingAndRounding) {
  NumberFormatter f;
  f.setLocale(Locale("en_US"));
  f.setNumberStyle(NumberFormatter::Style::Decimal);
  // Equal minimum and maximum fix the number of decimals: 3.0 is padded to "3.00" and 12345.678 is
  // rounded to "12345.68".
  f.setMinimumFractionDigits(2);
  f.setMaximumFractionDigits(2);
  EXPECT_EQ(f.stringFromNumber(3.0), "3.00");
  f.setUsesGroupingSeparator(false);
  EXPECT_EQ(f.stringFromNumber(12345.678), "12345.68");

  struct Case {
    NumberFormatter::RoundingMode mode;
    // Zero means no increment, so the digit count alone decides the rounding.
    double increment;
    int digits;
    double value;
    const char* expected;
  } cases[] = {
      {NumberFormatter::RoundingMode::HalfEven, 0, 0, 2.5, "2"},
      {NumberFormatter::RoundingMode::HalfEven, 0, 0, 3.5, "4"},
      {NumberFormatter::RoundingMode::HalfEven, 0, 1, 70.25, "70.2"},
      {NumberFormatter::RoundingMode::HalfUp, 0.0001, 1, 70.25, "70.3"},
      {NumberFormatter::RoundingMode::HalfUp, 0.0001, 1, 70.35, "70.4"},
      {NumberFormatter::RoundingMode::HalfUp, 0.0001, 2, 1.00004999, "1.00"},
      {NumberFormatter::RoundingMode::HalfUp, 0.0001, 1, -70.25, "-70.3"},
      {NumberFormatter::RoundingMode::Floor, 0, 0, 21.9, "21"},
      {NumberFormatter::RoundingMode::Floor, 0, 0, -0.5, "-1"},
  };
  // HalfEven sends 70.25 to the even neighbour 70.2, and HalfUp to 70.3. The double nearest to
  // 70.35 lies slightly below it, yet "70.4" is expected: rounded to the 0.0001 increment it is
  // 70.35 again, and then goes up. HalfUp moves -70.25 away from zero, to -70.3, while Floor goes
  // down, so -0.5 becomes -1.
  for (const auto& c : cases) {
    NumberFormatter r;
    r.setLocale(Locale("en_US"));
    r.setNumberStyle(NumberFormatter::Style::Decimal);
    r.setRoundingMode(c.mode);
    r.setRoundingIncrement(c.increment);
    r.setMinimumFractionDigits(c.digits);
    r.setMaximumFractionDigits(c.digits);
    EXPECT_EQ(r.stringFromNumber(c.value), c.expected) << c.value << " digits " << c.digits;
  }
  NumberFormatter weight;
  weight.setLocale(Locale("de_DE"));
  weight.setNumberStyle(NumberFormatter::Style::Decimal);
  weight.setRoundingMode(NumberFormatter::RoundingMode::HalfUp);
  weight.setRoundingIncrement(0.0001);
  weight.setMaximumFractionDigits(1);
  // 70.25 is exact as a float, so widening it adds no error and it rounds as a true half. Without
  // a minimum, the single decimal comes from the maximum alone.
  EXPECT_EQ(weight.stringFromNumber(static_cast<double>(70.25f)), "70,3");
}

TEST(NumberFormatterTest, SeparatorsAndParsing) {
  NumberFormatter de;
  de.setLocale(Locale("de_DE"));
  de.setNumberStyle(NumberFormatter::Style::Decimal);
  EXPECT_EQ(de.decimalSeparator(), ",");
  // In German the point groups digits and the comma starts the fraction. The text must be a number
  // to its end, so "12abc" is refused instead of read as 12.
  EXPECT_EQ(de.numberFromString("1.234,5"), 1234.5);
  EXPECT_FALSE(de.numberFromString("12abc"));
  EXPECT_FALSE(de.numberFromString(""));
  // A separator set by hand replaces the one from the locale.
  de.setDecimalSeparator("'");
  EXPECT_EQ(de.stringFromNumber(2.5), "2'5");

  NumberFormatter en;
  en.setLocale(Locale("en_US"));
  en.setNumberStyle(NumberFormatter::Style::Decimal);
  EXPECT_EQ(en.numberFromString("-1,234.5"), -1234.5);
}

}  // namespace
}  // namespace platform
