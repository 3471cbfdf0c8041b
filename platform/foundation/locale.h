#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/value_fwd.h"

namespace platform {

// A locale by identifier ("en_US", "de_DE", "ja_JP"). Cheap to copy.
class Locale {
 public:
  Locale() : Locale("en_US") {}
  // Takes POSIX ("de_DE.UTF-8", "de_DE@euro") and BCP 47 ("de-DE") forms.
  explicit Locale(std::string_view identifier);

  // The user's locale: a test override, else the "AppleLocale" user default,
  // else LC_ALL / LC_NUMERIC / LANG from the environment, else en_US.
  static Locale current();
  // Languages the user prefers, most preferred first ("de", "en-GB"): the
  // "AppleLanguages" user default, else LANGUAGE / LC_ALL / LC_MESSAGES / LANG.
  static std::vector<std::string> preferredLanguages();
  // Where user defaults are read from; by default the standard user defaults.
  // Tests and start-up may replace it (nullptr restores the default).
  static void setUserDefaultsReader(std::function<Value(std::string_view key)> reader);
  // Forces the current locale (tests); nullopt restores the normal lookup.
  static void overrideCurrent(std::optional<std::string> identifier);

  const std::string& identifier() const { return identifier_; }
  std::string languageCode() const;  // "de"
  std::string countryCode() const;   // "DE"; "" when the locale names no country
  std::string scriptCode() const;

  // Names in this locale's language ("Deutschland" for "DE" in de_DE); "" when unknown.
  std::string displayNameForCountry(std::string_view countryCode) const;
  std::string displayNameForLanguage(std::string_view languageCode) const;
  std::string displayNameForIdentifier(std::string_view identifier) const;

  // Whether the locale's region measures in metric units; nullopt when that is
  // not known (no region, a region no one has defined, a failed lookup), where
  // the phone's locale has no uses-metric-system value at all.
  std::optional<bool> usesMetricSystemValue() const;
  // The value above with no value read as false, as the phone's code reads it.
  bool usesMetricSystem() const { return usesMetricSystemValue().value_or(false); }
  std::string decimalSeparator() const;
  std::string groupingSeparator() const;
  std::string currencyCode() const;

  bool operator==(const Locale& o) const { return identifier_ == o.identifier_; }

  // Every identifier ICU knows, for pickers.
  static std::vector<std::string> availableLocaleIdentifiers();
  static std::vector<std::string> isoCountryCodes();

 private:
  std::string identifier_;
};

// RAII override of the current locale for tests.
class ScopedCurrentLocale {
 public:
  explicit ScopedCurrentLocale(std::string identifier) {
    Locale::overrideCurrent(std::move(identifier));
  }
  ~ScopedCurrentLocale() { Locale::overrideCurrent(std::nullopt); }
  ScopedCurrentLocale(const ScopedCurrentLocale&) = delete;
  ScopedCurrentLocale& operator=(const ScopedCurrentLocale&) = delete;
};

}  // namespace platform
