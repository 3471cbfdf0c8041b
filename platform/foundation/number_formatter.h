#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/locale.h"

namespace platform {

// Locale-aware number texts (the phone's number formatter). Cheap to make and
// copy: the ICU formatter behind it is shared process-wide per configuration.
// Safe to use from several threads as long as none changes it.
class NumberFormatter {
 public:
  enum class Style { None = 0, Decimal = 1, Percent = 3 };
  enum class RoundingMode { Ceiling, Floor, Down, Up, HalfEven, HalfDown, HalfUp };

  // No style: whole numbers without grouping, in the current locale.
  NumberFormatter();

  Style numberStyle() const { return style_; }
  // Decimal: 0 to 3 fraction digits with the locale's grouping; None: whole
  // numbers, no grouping. Resets digits and grouping to the style's defaults.
  void setNumberStyle(Style style);
  int minimumFractionDigits() const { return minFraction_; }
  int maximumFractionDigits() const { return maxFraction_; }
  // Raising the minimum above the maximum raises the maximum, and vice versa.
  void setMinimumFractionDigits(int digits);
  void setMaximumFractionDigits(int digits);
  int minimumIntegerDigits() const { return minInteger_; }
  void setMinimumIntegerDigits(int digits) { minInteger_ = digits < 0 ? 0 : digits; }
  bool usesGroupingSeparator() const { return grouping_; }
  void setUsesGroupingSeparator(bool on) { grouping_ = on; }
  RoundingMode roundingMode() const { return rounding_; }
  void setRoundingMode(RoundingMode mode) { rounding_ = mode; }
  // With an increment (0.0001), the number is first rounded to a multiple of
  // it and then to the fraction digits, both in the rounding mode. 0: none.
  double roundingIncrement() const { return increment_; }
  void setRoundingIncrement(double increment) { increment_ = increment > 0 ? increment : 0; }
  const Locale& locale() const { return locale_; }
  void setLocale(Locale locale) { locale_ = std::move(locale); }
  // Overrides of the locale's separators ("" restores the locale's).
  std::string decimalSeparator() const;
  std::string groupingSeparator() const;
  void setDecimalSeparator(std::string s) { decimalSeparator_ = std::move(s); }
  void setGroupingSeparator(std::string s) { groupingSeparator_ = std::move(s); }

  std::string stringFromNumber(double value) const;
  std::string stringFromNumber(std::int64_t value) const;
  std::string stringFromNumber(int value) const {
    return stringFromNumber(static_cast<std::int64_t>(value));
  }
  // Reads a number written in this formatter's locale ("1.234,5" in de_DE);
  // nullopt unless the whole text is a number.
  std::optional<double> numberFromString(std::string_view text) const;

  // One-off formatting with the style's defaults in the current locale.
  static std::string localizedStringFromNumber(double value, Style style);

 private:
  std::string key() const;
  std::string format(double value, const std::string* decimalText) const;

  Style style_ = Style::None;
  int minFraction_ = 0;
  int maxFraction_ = 0;
  int minInteger_ = 1;
  bool grouping_ = false;
  RoundingMode rounding_ = RoundingMode::HalfEven;
  double increment_ = 0;
  Locale locale_;
  std::string decimalSeparator_;
  std::string groupingSeparator_;
};

}  // namespace platform
