#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/date.h"

namespace platform {

// Type identifiers, with the phone's names.
inline constexpr const char* kHKWorkoutTypeIdentifier = "HKWorkoutTypeIdentifier";
inline constexpr const char* kHKQuantityTypeIdentifierDistanceWalkingRunning =
    "HKQuantityTypeIdentifierDistanceWalkingRunning";
inline constexpr const char* kHKQuantityTypeIdentifierDistanceCycling = "HKQuantityTypeIdentifierDistanceCycling";
inline constexpr const char* kHKQuantityTypeIdentifierActiveEnergyBurned =
    "HKQuantityTypeIdentifierActiveEnergyBurned";
inline constexpr const char* kHKQuantityTypeIdentifierBodyMass = "HKQuantityTypeIdentifierBodyMass";
inline constexpr const char* kHKQuantityTypeIdentifierHeight = "HKQuantityTypeIdentifierHeight";
inline constexpr const char* kHKCharacteristicTypeIdentifierBiologicalSex =
    "HKCharacteristicTypeIdentifierBiologicalSex";
inline constexpr const char* kHKCharacteristicTypeIdentifierDateOfBirth =
    "HKCharacteristicTypeIdentifierDateOfBirth";

enum class HealthDimension { None, Length, Mass, Energy };

// A kind of health data, by identifier. Characteristic types (sex, birth
// date) may be read but never shared.
class HealthObjectType {
 public:
  enum class Kind { Workout, Quantity, Characteristic };

  // nullopt for an identifier the store does not know.
  static std::optional<HealthObjectType> typeForIdentifier(const std::string& identifier);
  static HealthObjectType workoutType();
  static std::optional<HealthObjectType> quantityTypeForIdentifier(const std::string& identifier);
  static std::optional<HealthObjectType> characteristicTypeForIdentifier(const std::string& identifier);

  const std::string& identifier() const { return identifier_; }
  Kind kind() const { return kind_; }
  // Length, mass or energy for quantity types.
  HealthDimension dimension() const { return dimension_; }
  bool canBeShared() const { return kind_ != Kind::Characteristic; }

  bool operator==(const HealthObjectType& o) const { return identifier_ == o.identifier_; }
  bool operator<(const HealthObjectType& o) const { return identifier_ < o.identifier_; }

 private:
  HealthObjectType(std::string identifier, Kind kind, HealthDimension dimension)
      : identifier_(std::move(identifier)), kind_(kind), dimension_(dimension) {}
  std::string identifier_;
  Kind kind_;
  HealthDimension dimension_;
};

enum class HealthMetricPrefix {
  None = 0, Pico = 1, Nano = 2, Micro = 3, Milli = 4, Centi = 5, Deci = 6,
  Deca = 7, Hecto = 8, Kilo = 9, Mega = 10, Giga = 11, Tera = 12,
};

// A unit of length, mass or energy, as a factor to the dimension's base unit
// (metre, gram, joule).
class HealthUnit {
 public:
  static HealthUnit meterUnit() { return meterUnitWithMetricPrefix(HealthMetricPrefix::None); }
  static HealthUnit meterUnitWithMetricPrefix(HealthMetricPrefix prefix);
  static HealthUnit gramUnit() { return gramUnitWithMetricPrefix(HealthMetricPrefix::None); }
  static HealthUnit gramUnitWithMetricPrefix(HealthMetricPrefix prefix);
  static HealthUnit jouleUnitWithMetricPrefix(HealthMetricPrefix prefix);
  static HealthUnit kilocalorieUnit();
  static HealthUnit mileUnit();
  static HealthUnit footUnit();
  static HealthUnit inchUnit();
  static HealthUnit poundUnit();
  // "m", "cm", "km", "mi", "ft", "in", "g", "kg", "lb", "J", "kJ", "kcal";
  // nullopt otherwise.
  static std::optional<HealthUnit> unitFromString(const std::string& text);

  HealthDimension dimension() const { return dimension_; }
  double factorToBase() const { return factor_; }
  const std::string& unitString() const { return text_; }
  bool operator==(const HealthUnit& o) const { return dimension_ == o.dimension_ && factor_ == o.factor_; }

 private:
  HealthUnit(HealthDimension dimension, double factor, std::string text)
      : dimension_(dimension), factor_(factor), text_(std::move(text)) {}
  HealthDimension dimension_;
  double factor_;
  std::string text_;
};

class HealthQuantity {
 public:
  static HealthQuantity quantityWithUnit(HealthUnit unit, double value) { return {unit, value}; }
  bool isCompatibleWithUnit(const HealthUnit& unit) const { return unit.dimension() == unit_.dimension(); }
  // The value in another unit of the same dimension; NaN for another dimension.
  double doubleValueForUnit(const HealthUnit& unit) const;
  const HealthUnit& unit() const { return unit_; }

 private:
  HealthQuantity(HealthUnit unit, double value) : unit_(std::move(unit)), value_(value) {}
  HealthUnit unit_;
  double value_;
};

struct HealthQuantitySample {
  HealthObjectType quantityType;
  HealthQuantity quantity;
  Date startDate;
  Date endDate;
};

struct HealthWorkout {
  std::int64_t workoutActivityType = 0;
  Date startDate;
  Date endDate;
  std::optional<HealthQuantity> totalEnergyBurned;
  std::optional<HealthQuantity> totalDistance;
};

using HealthObject = std::variant<HealthQuantitySample, HealthWorkout>;

// Raw values as on the phone.
enum class HealthAuthorizationStatus { NotDetermined = 0, SharingDenied = 1, SharingAuthorized = 2 };
enum class HealthBiologicalSex { NotSet = 0, Female = 1, Male = 2, Other = 3 };

}  // namespace platform
