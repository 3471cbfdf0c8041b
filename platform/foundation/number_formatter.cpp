/*
 * Formats and parses numbers through ICU, following a style, digit limits, a rounding mode and
 * optional separators. Formatting turns the configuration into a key and uses it to fetch a
 * compiled ICU formatter from a process-wide cache, building one on a miss. A double with an
 * increment set is first rounded to a decimal text, which then goes through the normal formatter.
 * Parsing does not use the cache: it creates an ICU parser per call from the locale, style and
 * separators.
 */
#include "platform/foundation/number_formatter.h"

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/numberformatter.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/foundation/icu_bridge.h"

namespace platform {
namespace {

using icu_bridge::toUnicode;
using icu_bridge::toUTF8;
namespace num = icu::number;

UNumberFormatRoundingMode toICU(NumberFormatter::RoundingMode m) {
  switch (m) {
    case NumberFormatter::RoundingMode::Ceiling:
      return UNUM_ROUND_CEILING;
    case NumberFormatter::RoundingMode::Floor:
      return UNUM_ROUND_FLOOR;
    case NumberFormatter::RoundingMode::Down:
      return UNUM_ROUND_DOWN;
    case NumberFormatter::RoundingMode::Up:
      return UNUM_ROUND_UP;
    case NumberFormatter::RoundingMode::HalfEven:
      return UNUM_ROUND_HALFEVEN;
    case NumberFormatter::RoundingMode::HalfDown:
      return UNUM_ROUND_HALFDOWN;
    case NumberFormatter::RoundingMode::HalfUp:
      return UNUM_ROUND_HALFUP;
  }
  // Reached only by a value outside the enumerators above.
  return UNUM_ROUND_HALFEVEN;
}

// Compiled ICU formatters are immutable and thread-safe: one per configuration
// serves the whole process.
std::shared_ptr<const num::LocalizedNumberFormatter> cached(
    const std::string& key,
    const std::function<num::LocalizedNumberFormatter()>& make) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const num::LocalizedNumberFormatter>> cache;
  // Held while make() runs, so threads asking for the same key do not compile it twice. For the
  // same reason make must not call cached itself.
  std::lock_guard lock(mutex);
  auto it = cache.find(key);
  if (it != cache.end())
    return it->second;
  // Bounds the memory used by many configurations. Formatters still in use survive the clearing,
  // since callers hold their own shared_ptr.
  if (cache.size() >= 256)
    cache.clear();
  auto f = std::make_shared<const num::LocalizedNumberFormatter>(make());
  cache.emplace(key, f);
  return f;
}

// An empty decimal or grouping string keeps the locale's own symbol.
std::unique_ptr<icu::DecimalFormatSymbols> symbolsFor(const Locale& locale,
                                                      const std::string& decimal,
                                                      const std::string& grouping) {
  UErrorCode status = U_ZERO_ERROR;
  auto s = std::make_unique<icu::DecimalFormatSymbols>(icu_bridge::toICU(locale), status);
  if (!decimal.empty()) {
    s->setSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol, toUnicode(decimal));
    // ICU keeps separate separators for monetary patterns, so both are set to stay in step.
    s->setSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol, toUnicode(decimal));
  }
  if (!grouping.empty()) {
    s->setSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol, toUnicode(grouping));
    s->setSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol, toUnicode(grouping));
  }
  return s;
}

}  // namespace

// The current locale is taken once, here; a later override does not reach an existing formatter.
NumberFormatter::NumberFormatter() : locale_(Locale::current()) {}

// Resets the digit limits and grouping, so call it before the setters that adjust them: a maximum
// of 1 set earlier goes back to 3 with Decimal. Rounding, increment and separators are left alone.
void NumberFormatter::setNumberStyle(Style style) {
  style_ = style;
  minInteger_ = 1;
  switch (style) {
    case Style::Decimal:
      minFraction_ = 0;
      maxFraction_ = 3;
      grouping_ = true;
      break;
    case Style::Percent:
    case Style::None:
      minFraction_ = 0;
      maxFraction_ = 0;
      grouping_ = style == Style::Percent;
      break;
  }
}

void NumberFormatter::setMinimumFractionDigits(int digits) {
  // Keeps minimum <= maximum, which ICU's minMaxFraction requires. The later call wins: a minimum
  // of 5 against a maximum of 3 raises the maximum to 5.
  minFraction_ = std::clamp(digits, 0, 20);
  if (maxFraction_ < minFraction_)
    maxFraction_ = minFraction_;
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
  maxFraction_ = std::clamp(digits, 0, 20);
  // The mirror case: a maximum of 0 pulls a minimum of 2 down to 0.
  if (minFraction_ > maxFraction_)
    minFraction_ = maxFraction_;
}

std::string NumberFormatter::decimalSeparator() const {
  return decimalSeparator_.empty() ? locale_.decimalSeparator() : decimalSeparator_;
}

std::string NumberFormatter::groupingSeparator() const {
  return groupingSeparator_.empty() ? locale_.groupingSeparator() : groupingSeparator_;
}

// Has to name every field that the builder in format() reads. A setting added there but not here
// would fetch a formatter compiled for another configuration. The increment is left out because it
// is applied before format() is called.
std::string NumberFormatter::key() const {
  return locale_.identifier() + '|' + std::to_string(static_cast<int>(style_)) + '|' +
         std::to_string(minFraction_) + '|' + std::to_string(maxFraction_) + '|' +
         std::to_string(minInteger_) + '|' + (grouping_ ? "g" : "n") + '|' +
         std::to_string(static_cast<int>(rounding_)) + '|' + decimalSeparator_ + '|' +
         groupingSeparator_;
}

// When decimalText is given it is the number formatted, and value is ignored. A failure in ICU
// gives an empty string.
std::string NumberFormatter::format(double value, const std::string* decimalText) const {
  auto f = cached(key(), [this] {
    // ON_ALIGNED groups from the first thousand even in locales that normally leave four-digit
    // numbers ungrouped.
    auto u = num::NumberFormatter::with()
                 .precision(num::Precision::minMaxFraction(minFraction_, maxFraction_))
                 .roundingMode(toICU(rounding_))
                 .grouping(grouping_ ? UNUM_GROUPING_ON_ALIGNED : UNUM_GROUPING_OFF)
                 .integerWidth(num::IntegerWidth::zeroFillTo(minInteger_));
    // Scaling happens before rounding: 0.256 becomes 25.6, then 26% with no fraction digits and
    // half-even rounding.
    if (style_ == Style::Percent)
      u = u.unit(icu::NoUnit::percent()).scale(num::Scale::powerOfTen(2));
    if (!decimalSeparator_.empty() || !groupingSeparator_.empty())
      u = u.symbols(*symbolsFor(locale_, decimalSeparator_, groupingSeparator_));
    return u.locale(icu_bridge::toICU(locale_));
  });
  UErrorCode status = U_ZERO_ERROR;
  num::FormattedNumber r =
      decimalText ? f->formatDecimal(*decimalText, status) : f->formatDouble(value, status);
  if (U_FAILURE(status))
    return {};
  icu::UnicodeString out = r.toString(status);
  return U_FAILURE(status) ? std::string() : toUTF8(out);
}

std::string NumberFormatter::stringFromNumber(double value) const {
  // Answered before ICU is asked, so the text is the same in every locale and style.
  if (std::isnan(value))
    return "NaN";
  // Zero or less means no increment. Infinities have no multiple to round to and go straight to
  // format().
  if (increment_ > 0 && std::isfinite(value)) {
    // Step one: round to a multiple of the increment, in decimal, without any
    // binary noise creeping back in before step two.
    double inc = increment_;
    int mode = static_cast<int>(rounding_);
    // The prefix keeps these entries apart from those of key(), which begin with a locale
    // identifier.
    auto stepOne = cached("increment|" + std::to_string(inc) + '|' + std::to_string(mode), [&] {
      return num::NumberFormatter::with()
          .precision(num::Precision::increment(inc))
          .roundingMode(toICU(rounding_))
          .grouping(UNUM_GROUPING_OFF)
          .locale(icu::Locale::getRoot());
    });
    UErrorCode status = U_ZERO_ERROR;
    std::string decimal;
    // With increment 0.05 and half-even rounding, 1.07 becomes the text "1.05"; format() then
    // applies the digit limits, so at most one fraction digit gives 1. If this step fails, the
    // unrounded value is formatted below.
    stepOne->formatDouble(value, status).toDecimalNumber<std::string>(status).swap(decimal);
    if (U_SUCCESS(status))
      return format(value, &decimal);
  }
  return format(value, nullptr);
}

std::string NumberFormatter::stringFromNumber(std::int64_t value) const {
  // The digits go as text because a double is exact only up to 2^53: 9007199254740993 would turn
  // into 9007199254740992.
  std::string decimal = std::to_string(value);
  return format(static_cast<double>(value), &decimal);
}

std::optional<double> NumberFormatter::numberFromString(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(
      icu_bridge::toICU(locale_), style_ == Style::Percent ? UNUM_PERCENT : UNUM_DECIMAL, status));
  if (U_FAILURE(status))
    return std::nullopt;
  // The factory returns the base class, and only DecimalFormat accepts symbols.
  if (auto* df = dynamic_cast<icu::DecimalFormat*>(nf.get()))
    if (!decimalSeparator_.empty() || !groupingSeparator_.empty())
      df->setDecimalFormatSymbols(*symbolsFor(locale_, decimalSeparator_, groupingSeparator_));
  nf->setParseIntegerOnly(false);
  icu::UnicodeString input = toUnicode(text);
  icu::Formattable result;
  icu::ParsePosition pos(0);
  nf->parse(input, result, pos);
  // The whole text must be a number: "12abc" stops at index 2 of 5 and is refused, as is empty
  // input.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length() || input.isEmpty())
    return std::nullopt;
  // Converts when ICU stored a whole number as an integer. In percent style "25%" reads as 0.25.
  double v = result.getDouble(status);
  if (U_FAILURE(status))
    return std::nullopt;
  return v;
}

// Uses a fresh formatter, so the locale is the current one at each call.
std::string NumberFormatter::localizedStringFromNumber(double value, Style style) {
  NumberFormatter f;
  f.setNumberStyle(style);
  return f.stringFromNumber(value);
}

}  // namespace platform
