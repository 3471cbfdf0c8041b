/*
 * Turns identifier strings into health object types and builds the units that quantities are
 * measured in. Each type lookup goes through one fixed table that gives an identifier its kind and
 * dimension, so an identifier absent from it yields no type. Units carry a factor to metre, gram
 * or joule, and a quantity converts between two units of one dimension by going through that base.
 */
#include "platform/healthkit/health_types.h"

#include <cmath>
#include <limits>
#include <map>

namespace platform {
namespace {

double prefixFactor(HealthMetricPrefix prefix) {
  // Indexed by the enum's numeric value, so the order must match HealthMetricPrefix and the texts
  // in prefixText. A value past the end gives 1 here and an empty text there, which together make
  // the plain unit.
  static const double factors[] = {1, 1e-12, 1e-9, 1e-6, 1e-3, 1e-2, 1e-1, 1e1, 1e2, 1e3, 1e6, 1e9, 1e12};
  auto i = static_cast<size_t>(prefix);
  return i < std::size(factors) ? factors[i] : 1;
}

const char* prefixText(HealthMetricPrefix prefix) {
  static const char* texts[] = {"", "p", "n", "mc", "m", "c", "d", "da", "h", "k", "M", "G", "T"};
  auto i = static_cast<size_t>(prefix);
  return i < std::size(texts) ? texts[i] : "";
}

struct Known {
  HealthObjectType::Kind kind;
  HealthDimension dimension;
};

// Built on first use, so lookups made during static initialization elsewhere still find a filled
// table. A new type needs a row here before any of the lookups below can return it.
const std::map<std::string, Known>& knownTypes() {
  using K = HealthObjectType::Kind;
  static const std::map<std::string, Known> types = {
      {kHKWorkoutTypeIdentifier, {K::Workout, HealthDimension::None}},
      {kHKQuantityTypeIdentifierDistanceWalkingRunning, {K::Quantity, HealthDimension::Length}},
      {kHKQuantityTypeIdentifierDistanceCycling, {K::Quantity, HealthDimension::Length}},
      {kHKQuantityTypeIdentifierActiveEnergyBurned, {K::Quantity, HealthDimension::Energy}},
      {kHKQuantityTypeIdentifierBodyMass, {K::Quantity, HealthDimension::Mass}},
      {kHKQuantityTypeIdentifierHeight, {K::Quantity, HealthDimension::Length}},
      {kHKCharacteristicTypeIdentifierBiologicalSex, {K::Characteristic, HealthDimension::None}},
      {kHKCharacteristicTypeIdentifierDateOfBirth, {K::Characteristic, HealthDimension::None}},
  };
  return types;
}

}  // namespace

std::optional<HealthObjectType> HealthObjectType::typeForIdentifier(const std::string& identifier) {
  auto it = knownTypes().find(identifier);
  if (it == knownTypes().end()) return std::nullopt;
  return HealthObjectType(identifier, it->second.kind, it->second.dimension);
}

HealthObjectType HealthObjectType::workoutType() {
  // The dereference relies on the workout row in knownTypes(); removing that row would make this
  // undefined behaviour.
  return *typeForIdentifier(kHKWorkoutTypeIdentifier);
}

std::optional<HealthObjectType> HealthObjectType::quantityTypeForIdentifier(const std::string& identifier) {
  auto type = typeForIdentifier(identifier);
  // A known identifier of another kind is refused too: the workout identifier gives nullopt here.
  if (type && type->kind() == Kind::Quantity) return type;
  return std::nullopt;
}

std::optional<HealthObjectType> HealthObjectType::characteristicTypeForIdentifier(
    const std::string& identifier) {
  auto type = typeForIdentifier(identifier);
  if (type && type->kind() == Kind::Characteristic) return type;
  return std::nullopt;
}

HealthUnit HealthUnit::meterUnitWithMetricPrefix(HealthMetricPrefix prefix) {
  return {HealthDimension::Length, prefixFactor(prefix), std::string(prefixText(prefix)) + "m"};
}

HealthUnit HealthUnit::gramUnitWithMetricPrefix(HealthMetricPrefix prefix) {
  return {HealthDimension::Mass, prefixFactor(prefix), std::string(prefixText(prefix)) + "g"};
}

HealthUnit HealthUnit::jouleUnitWithMetricPrefix(HealthMetricPrefix prefix) {
  return {HealthDimension::Energy, prefixFactor(prefix), std::string(prefixText(prefix)) + "J"};
}

// Factors are in base units, so energy counts joules and mass counts grams, not kilograms: a pound
// is 453.59237.
HealthUnit HealthUnit::kilocalorieUnit() { return {HealthDimension::Energy, 4184.0, "kcal"}; }
HealthUnit HealthUnit::mileUnit() { return {HealthDimension::Length, 1609.344, "mi"}; }
HealthUnit HealthUnit::footUnit() { return {HealthDimension::Length, 0.3048, "ft"}; }
HealthUnit HealthUnit::inchUnit() { return {HealthDimension::Length, 0.0254, "in"}; }
HealthUnit HealthUnit::poundUnit() { return {HealthDimension::Mass, 453.59237, "lb"}; }

std::optional<HealthUnit> HealthUnit::unitFromString(const std::string& text) {
  // Matching is exact and case-sensitive, and covers fewer units than the prefix factories can
  // build: "mm" from the Milli prefix does not parse back.
  static const std::map<std::string, HealthUnit (*)()> units = {
      {"m", [] { return meterUnit(); }},
      {"cm", [] { return meterUnitWithMetricPrefix(HealthMetricPrefix::Centi); }},
      {"km", [] { return meterUnitWithMetricPrefix(HealthMetricPrefix::Kilo); }},
      {"mi", [] { return mileUnit(); }},
      {"ft", [] { return footUnit(); }},
      {"in", [] { return inchUnit(); }},
      {"g", [] { return gramUnit(); }},
      {"kg", [] { return gramUnitWithMetricPrefix(HealthMetricPrefix::Kilo); }},
      {"lb", [] { return poundUnit(); }},
      {"J", [] { return jouleUnitWithMetricPrefix(HealthMetricPrefix::None); }},
      {"kJ", [] { return jouleUnitWithMetricPrefix(HealthMetricPrefix::Kilo); }},
      {"kcal", [] { return kilocalorieUnit(); }},
  };
  auto it = units.find(text);
  if (it == units.end()) return std::nullopt;
  return it->second();
}

double HealthQuantity::doubleValueForUnit(const HealthUnit& unit) const {
  // NaN compares false with everything, so callers should test compatibility or use std::isnan
  // rather than compare the result.
  if (!isCompatibleWithUnit(unit)) return std::numeric_limits<double>::quiet_NaN();
  // Through the base unit: 5 km to miles is 5 * 1000 / 1609.344, about 3.107.
  return value_ * unit_.factorToBase() / unit.factorToBase();
}

}  // namespace platform
