// Date and number texts are written for every row of the history lists and
// every second of a running session: formatting must stay cheap even when the
// caller makes a new formatter each time.
#include <benchmark/benchmark.h>

#include "platform/foundation/date_formatter.h"
#include "platform/foundation/number_formatter.h"
#include "platform/foundation/url.h"

namespace {

using platform::Date;
using platform::DateFormatter;
using platform::Locale;
using platform::NumberFormatter;

void BM_DateFormatterFreshEachCall(benchmark::State& state) {
  Locale en("en");
  auto zone = *platform::TimeZone::named("Europe/Berlin");
  // The loop adds a second before each call, so every text differs from the one before and
  // remembering the last result would not help.
  double t = 1416762309;
  for (auto _ : state) {
    // Built inside the timed loop, so each iteration pays for construction as well as for one
    // format.
    DateFormatter f("yyyy.MM.dd HH:mm:ss", en, zone);
    benchmark::DoNotOptimize(f.stringFromDate(Date(t += 1)));
  }
}
BENCHMARK(BM_DateFormatterFreshEachCall);

void BM_DateFormatterStyles(benchmark::State& state) {
  DateFormatter f("", Locale("de_DE"), *platform::TimeZone::named("Europe/Berlin"));
  f.setDateStyle(DateFormatter::Style::Short);
  f.setTimeStyle(DateFormatter::Style::Short);
  // One formatter serves all calls here, which leaves construction out of the figure. The step of
  // 60 changes the minute on every call, where a step of 1 would mostly repeat it.
  double t = 1416762309;
  for (auto _ : state)
    benchmark::DoNotOptimize(f.stringFromDate(Date(t += 60)));
}
BENCHMARK(BM_DateFormatterStyles);

void BM_NumberFormatterDecimal(benchmark::State& state) {
  NumberFormatter f;
  f.setLocale(Locale("de_DE"));
  f.setNumberStyle(NumberFormatter::Style::Decimal);
  f.setMaximumFractionDigits(2);
  // The step is the smallest change two fraction digits can show: the first values formatted are
  // 1234.51 and 1234.52.
  double v = 1234.5;
  for (auto _ : state)
    benchmark::DoNotOptimize(f.stringFromNumber(v += 0.01));
}
BENCHMARK(BM_NumberFormatterDecimal);

void BM_NumberFormatterHalfUpIncrement(benchmark::State& state) {
  NumberFormatter f;
  f.setLocale(Locale("en_US"));
  f.setNumberStyle(NumberFormatter::Style::Decimal);
  f.setRoundingMode(NumberFormatter::RoundingMode::HalfUp);
  // The increment is finer than the single fraction digit allowed below, so a value such as 70.251
  // is subject to both limits.
  f.setRoundingIncrement(0.0001);
  f.setMaximumFractionDigits(1);
  double v = 70.25;
  for (auto _ : state)
    benchmark::DoNotOptimize(f.stringFromNumber(v += 0.001));
}
BENCHMARK(BM_NumberFormatterHalfUpIncrement);

void BM_URLParse(benchmark::State& state) {
  // The text is the same every time and has a scheme, host, path and two query items.
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::URL::parse(
        "https://api.example.com/v2/users/123/sessions?access_token=abc&page=2"));
}
BENCHMARK(BM_URLParse);

}  // namespace
