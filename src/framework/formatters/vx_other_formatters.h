#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/foundation/date_formatter.h"
#include "src/framework/formatters/vx_formatter_protocol.h"

// Beats per minute; below 10 shows "-".
class VXHeartrateFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXHeartrateFormatter)
  VXHeartrateFormatter(std::int32_t style,
                       bool isMetric,
                       const std::optional<platform::Locale>& locale,
                       bool usingUnit);
  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Kilocalories as whole numbers with grouping; negative gives nil.
class VXCaloriesFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXCaloriesFormatter)
  VXCaloriesFormatter(std::int32_t style,
                      bool isMetric,
                      const std::optional<platform::Locale>& locale,
                      bool usingUnit);
  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Revolutions per minute; negative shows "-".
class VXCadenceFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXCadenceFormatter)
  VXCadenceFormatter(std::int32_t style,
                     bool isMetric,
                     const std::optional<platform::Locale>& locale,
                     bool usingUnit);
  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Drink volumes in millilitres, shown as ml or US fluid ounces.
class VXLiquidFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXLiquidFormatter)
  VXLiquidFormatter(std::int32_t style,
                    bool isMetric,
                    const std::optional<platform::Locale>& locale,
                    bool usingUnit);
  void setStyle(std::int32_t style) { style_ = style; }
  bool shouldDisplayUnit() const { return unit_; }
  void setShouldDisplayUnit(bool on) { unit_ = on; }
  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Degrees Celsius shown as °C or °F, rounded down to whole degrees.
class VXTemperatureFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXTemperatureFormatter)
  VXTemperatureFormatter(std::int32_t style,
                         bool isMetric,
                         const std::optional<platform::Locale>& locale,
                         bool usingUnit);
  bool celsius() const { return metric_; }
  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Body weight in kilograms, shown as kg, lb or st.
class VXWeightFormatter : public VXNumberFormatterBase {
 public:
  static constexpr std::uint64_t kKilograms = 0;
  static constexpr std::uint64_t kPounds = 1;
  static constexpr std::uint64_t kStones = 2;

  VXWeightFormatter() : VXWeightFormatter(UnitTag{}, 1, kKilograms, std::nullopt, false) {}
  // The unit-system initializers: metric means kilograms, imperial pounds.
  VXWeightFormatter(std::int32_t style, bool isMetric)
      : VXWeightFormatter(style, isMetric, std::nullopt, false) {}
  VXWeightFormatter(std::int32_t style, bool isMetric, bool usingUnit)
      : VXWeightFormatter(style, isMetric, std::nullopt, usingUnit) {}
  VXWeightFormatter(std::int32_t style,
                    bool isMetric,
                    const std::optional<platform::Locale>& locale)
      : VXWeightFormatter(style, isMetric, locale, false) {}
  VXWeightFormatter(std::int32_t style,
                    bool isMetric,
                    const std::optional<platform::Locale>& locale,
                    bool usingUnit)
      : VXWeightFormatter(UnitTag{}, style, isMetric ? kKilograms : kPounds, locale, usingUnit) {}
  // The weight-unit initializers (the designated one takes all four).
  static VXWeightFormatter withWeightUnit(std::int32_t style,
                                          std::uint64_t weightUnit,
                                          const std::optional<platform::Locale>& locale,
                                          bool usingUnit) {
    return VXWeightFormatter(UnitTag{}, style, weightUnit, locale, usingUnit);
  }
  static VXWeightFormatter withWeightUnit(std::int32_t style,
                                          std::uint64_t weightUnit,
                                          bool usingUnit = false) {
    return withWeightUnit(style, weightUnit, std::nullopt, usingUnit);
  }

  void setStyle(std::int32_t style) { style_ = style; }
  std::uint64_t weightUnit() const { return weightUnit_; }
  void setWeightUnit(std::uint64_t unit) { weightUnit_ = unit; }
  bool shouldDisplayUnit() const { return unit_; }
  void setShouldDisplayUnit(bool on) { unit_ = on; }

  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;

 private:
  struct UnitTag {};
  VXWeightFormatter(UnitTag,
                    std::int32_t style,
                    std::uint64_t weightUnit,
                    const std::optional<platform::Locale>& locale,
                    bool usingUnit);

  std::uint64_t weightUnit_;
};

// "Right now", "5 minutes ago", "Yesterday", a weekday, or day and month, for
// the history lists. Its date style picks short or full names.
class VXRelativeDateFormatter : public platform::DateFormatter {
 public:
  // The long date style.
  VXRelativeDateFormatter() : VXRelativeDateFormatter(Style::Long) {}
  explicit VXRelativeDateFormatter(Style dateStyle);

  std::string stringForObjectValue(platform::Date date);
  // "14 Nov" / "14 November", with the year when not this year. Sets the
  // formatter's date format.
  std::string normalStringFromDate(platform::Date date);
};

// Whole seconds as "mm:ss" or "h:mm:ss".
class DurationFormatter : public platform::NumberFormatter {
 public:
  std::string stringForObjectValue(const platform::Value& value) const;
};
