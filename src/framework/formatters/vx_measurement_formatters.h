/*
 * Declares number formatters that turn a raw measurement in a fixed base unit (metres, seconds,
 * seconds per metre, centimetres, degrees) into display text. Each formatter takes its style, unit
 * system, locale and unit switch at construction, and stringForObjectValue then does the
 * conversion for one value. That method isn't const, so formatting may change the formatter's own
 * settings, and an instance shared between threads needs outside locking. Duration, pace and
 * height also give their numbers through components, for callers that lay out the parts
 * themselves. Results are optional, so a caller has to handle the case without text.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/framework/formatters/vx_formatter_protocol.h"

// Distances in metres: m/km or ft/mi, with an optional cap ("> 500.0 km").
class VXDistanceFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXDistanceFormatter)
  VXDistanceFormatter(std::int32_t style,
                      bool isMetric,
                      const std::optional<platform::Locale>& locale,
                      bool usingUnit);

  // The large-unit and small-unit switches are independent: turning one on doesn't turn the other
  // off. A caller that changes over from one to the other must clear the first itself.
  bool showInLargeUnitOnly() const { return showInLargeUnitOnly_; }
  void setShowInLargeUnitOnly(bool on) { showInLargeUnitOnly_ = on; }
  bool showInSmallUnitOnly() const { return showInSmallUnitOnly_; }
  void setShowInSmallUnitOnly(bool on) { showInSmallUnitOnly_ = on; }
  // Metres; 0 means no cap.
  float maxDistance() const { return maxDistance_; }
  // The cap is in metres in both unit systems, like the values to format, so a cap of 500 km is
  // set as 500000.
  void setMaxDistance(float metres) { maxDistance_ = metres; }

  // The label belongs to one particular value, since a short distance and a long one can have
  // different units. Ask for it with the same value that is being formatted.
  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;

 private:
  bool showInLargeUnitOnly_ = false;
  bool showInSmallUnitOnly_ = false;
  float maxDistance_ = 0;
};

// Whole seconds as a clock text (styles 0 and 1) or spelled out (style 2).
class VXDurationFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXDurationFormatter)
  VXDurationFormatter(std::int32_t style,
                      bool isMetric,
                      const std::optional<platform::Locale>& locale,
                      bool usingUnit);

  // Hours (floor in single precision), minutes and seconds of whole seconds.
  struct Parts {
    // For 3661 seconds the parts are h = 1, m = 1 and s = 1. Single precision holds whole seconds
    // exactly up to 16777216, which is about 4660 hours.
    std::int32_t h;
    std::int32_t m;
    std::int32_t s;
  };
  // Static, so that DurationFormatter can share the split without creating one of these
  // formatters. That caller turns negative seconds away before it calls.
  static Parts split(std::int32_t seconds);

  // A clock text has no single unit, so this is nullopt for any value, even when the formatter was
  // built with usingUnit on.
  std::optional<std::string> unit(const platform::Value&) const override { return std::nullopt; }
  // Hours, minutes, seconds.
  std::optional<std::vector<std::int64_t>> components(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Seconds per metre as minutes and seconds per km or per mile.
class VXPaceFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXPaceFormatter)
  VXPaceFormatter(std::int32_t style,
                  bool isMetric,
                  const std::optional<platform::Locale>& locale,
                  bool usingUnit);

  std::optional<std::string> unit(const platform::Value& value) const override;
  // Minutes, seconds.
  std::optional<std::vector<std::int64_t>> components(const platform::Value& value) const override;
  // The input is time per distance, so a larger number means a slower pace. For example, 0.3
  // seconds per metre is 300 seconds per km, or 5 minutes and 0 seconds, and about 482.8 seconds
  // per mile.
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Metres per second as kph or mph.
class VXSpeedFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXSpeedFormatter)
  VXSpeedFormatter(std::int32_t style,
                   bool isMetric,
                   const std::optional<platform::Locale>& locale,
                   bool usingUnit);

  std::optional<std::string> unit(const platform::Value& value) const override;
  // Takes a speed, the inverse of what VXPaceFormatter takes, so the two can't be fed the same
  // number. For scale, 10 metres per second is 36 kph or about 22.4 mph.
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Whole metres above sea level as m or ft; kUndefinedValue gives nil.
class VXElevationFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXElevationFormatter)
  VXElevationFormatter(std::int32_t style,
                       bool isMetric,
                       const std::optional<platform::Locale>& locale,
                       bool usingUnit);

  std::optional<std::string> unit(const platform::Value& value) const override;
  // Heights below sea level are real readings, so a missing one is marked by kUndefinedValue and
  // not by its sign. Callers must check for the empty result before they use the text.
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};

// Body height in centimetres: cm, or feet and inches.
class VXHeightFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXHeightFormatter)
  VXHeightFormatter(std::int32_t style,
                    bool isMetric,
                    const std::optional<platform::Locale>& locale,
                    bool usingUnit);

  std::optional<std::string> unit(const platform::Value& value) const override;
  // Imperial: feet, inches; metric: nullopt.
  std::optional<std::vector<std::int64_t>> components(const platform::Value& value) const override;
  // When the inches come to 12 they carry into the feet. For example, 182.5 cm is about 71.85
  // inches, which to the nearest inch is 6 feet 0, not 5 feet 12.
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;

 private:
  // Feet and inches, inches never 12.
  static std::pair<std::int32_t, std::int32_t> feetAndInches(float cm);
};

// A slope angle in degrees, shown in degrees or (unit type 1) in percent.
class VXGradeFormatter : public VXNumberFormatterBase {
 public:
  // Percent grade is rise over run, so it doesn't grow in step with the angle: 45 degrees is 100
  // percent.
  static constexpr std::int32_t kUnitTypePercent = 1;

  // The constructor ending in usingUnit passes unit type 0, so the grade is in degrees until
  // setUnitType selects percent.
  VX_FORMATTER_CONSTRUCTORS(VXGradeFormatter)
  VXGradeFormatter(std::int32_t style,
                   bool isMetric,
                   const std::optional<platform::Locale>& locale,
                   bool usingUnit)
      : VXGradeFormatter(style, isMetric, locale, 0, usingUnit) {}
  VXGradeFormatter(std::int32_t style, bool isMetric, std::int32_t unitType, bool usingUnit)
      : VXGradeFormatter(style, isMetric, std::nullopt, unitType, usingUnit) {}
  // Only the type of the fourth argument separates this overload from the one ending in usingUnit.
  // An integer 1 here means percent without a unit label, while true there means degrees with a
  // label.
  VXGradeFormatter(std::int32_t style,
                   bool isMetric,
                   const std::optional<platform::Locale>& locale,
                   std::int32_t unitType)
      : VXGradeFormatter(style, isMetric, locale, unitType, false) {}
  VXGradeFormatter(std::int32_t style,
                   bool isMetric,
                   const std::optional<platform::Locale>& locale,
                   std::int32_t unitType,
                   bool usingUnit);

  std::int32_t unitType() const { return unitType_; }
  void setUnitType(std::int32_t type) { unitType_ = type; }

  std::optional<std::string> unit(const platform::Value& value) const override;
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;

 private:
  std::int32_t unitType_ = 0;
};

// Metres per second of climb as m/min or ft/min.
class VXRateOfClimbFormatter : public VXNumberFormatterBase {
 public:
  VX_FORMATTER_CONSTRUCTORS(VXRateOfClimbFormatter)
  VXRateOfClimbFormatter(std::int32_t style,
                         bool isMetric,
                         const std::optional<platform::Locale>& locale,
                         bool usingUnit);

  std::optional<std::string> unit(const platform::Value& value) const override;
  // The time base changes as well as the length: 1 metre per second is 60 m/min, or about 197
  // ft/min.
  std::optional<std::string> stringForObjectValue(const platform::Value& value) override;
};
