#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/locale.h"
#include "platform/foundation/number_formatter.h"
#include "platform/foundation/value.h"

// Marks an undefined elevation.
inline constexpr std::int32_t kUndefinedValue = -32768;

// The shape of every measurement formatter: a value in the data model's unit
// in, a display text out. Values arrive as number objects (null: nil).
class VXFormatterProtocol {
 public:
  virtual ~VXFormatterProtocol() = default;

  // The unit word that goes with value, or nullopt.
  virtual std::optional<std::string> unit(const platform::Value& value) const = 0;
  // The value split into display fields, or nullopt.
  virtual std::optional<std::vector<std::int64_t>> components(
      const platform::Value& value) const = 0;
  // The display text, or nullopt. Non-const: formatters set their fraction
  // digits on each call, so an instance serves one thread at a time.
  virtual std::optional<std::string> stringForObjectValue(const platform::Value& value) = 0;
};

// The number formatter under a member with its style, unit system and unit
// flag. Constructors follow the initializers: (style, metric), (style, metric,
// usingUnit), (style, metric, locale) and (style, metric, locale, usingUnit);
// the default one is style 1, metric, current locale, no unit word.
class VXNumberFormatterBase : public platform::NumberFormatter, public VXFormatterProtocol {
 public:
  std::int32_t style() const { return style_; }
  bool metric() const { return metric_; }
  void setMetric(bool metric) { metric_ = metric; }
  bool usingUnit() const { return unit_; }

  std::optional<std::vector<std::int64_t>> components(const platform::Value&) const override {
    return std::nullopt;
  }

 protected:
  VXNumberFormatterBase(std::int32_t style,
                        bool isMetric,
                        const std::optional<platform::Locale>& locale,
                        bool usingUnit);

  // Style 2: exactly two fraction digits, 1: exactly one, 0: at most none;
  // other styles keep what is set.
  void setFractionDigitsByStyle() { setFractionDigitsByStyle(style_); }
  void setFractionDigitsByStyle(std::int32_t style);
  void setExactFractionDigits(int digits);
  // Decimal style without fraction digits.
  void useWholeNumbers(bool grouping);
  // text + " " + the unit word of value, when the unit flag is set.
  std::string withUnit(std::string text, const platform::Value& value) const;

  std::int32_t style_;
  bool metric_;
  bool unit_;
};

// Declares the constructors of a member on top of its designated one.
#define VX_FORMATTER_CONSTRUCTORS(Class)                                                    \
  Class() : Class(1, true, std::nullopt, false) {}                                          \
  Class(std::int32_t style, bool isMetric) : Class(style, isMetric, std::nullopt, false) {} \
  Class(std::int32_t style, bool isMetric, bool usingUnit)                                  \
      : Class(style, isMetric, std::nullopt, usingUnit) {}                                  \
  Class(std::int32_t style, bool isMetric, const std::optional<platform::Locale>& locale)   \
      : Class(style, isMetric, locale, false) {}
