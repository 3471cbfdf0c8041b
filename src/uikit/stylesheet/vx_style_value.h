#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One value name of the style sheet's vocabulary, with a way to read it on a
// sheet, so that the self-check can ask whether a sheet answers it.
template <typename Sheet>
struct VXStyleValueName {
  const char* name;
  std::function<void(const Sheet&)> read;
};

// What a sheet that does not answer a value gives: nothing, and one log line per
// value name for the life of the process (the phone would crash here). While the
// self-check probes a sheet the name is noted instead of logged.
void VXStyleSheetNoteMissingValue(const char* name);
// Tests: every missing value is logged again once.
void VXStyleSheetResetMissingValueReportsForTesting();

template <typename T>
std::optional<T> VXMissingStyleValue(const char* name) {
  VXStyleSheetNoteMissingValue(name);
  return std::nullopt;
}

// Declares a value with the body that reports it as not answered.
#define VX_STYLE_VALUE_DECLARE(Type, name) \
  virtual std::optional<Type> name() const { return VXMissingStyleValue<Type>(#name); }
// Declares an override of a value (in a concrete sheet).
#define VX_STYLE_VALUE_OVERRIDE(Type, name) std::optional<Type> name() const override;
// An entry of a group's name table.
#define VX_STYLE_VALUE_NAME(Type, name) {#name, [](const auto& sheet) { (void)sheet.name(); }},
