/*
 * Turns locale identifiers in POSIX or BCP 47 form into ICU names and answers questions about
 * names, regions, separators and currencies from ICU data. A Locale stores just its identifier,
 * and the query methods hand that to ICU on each call. The lookup of the user's locale and
 * languages goes from process-wide settings to user defaults, then to environment variables, then
 * to a fixed English value. Those settings, a defaults reader and an override, are shared by all
 * threads and guarded by one mutex.
 */
#include "platform/foundation/locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/ucurr.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/uregion.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/icu_bridge.h"
#include "platform/foundation/user_defaults.h"

namespace platform {
namespace {

struct Settings {
  std::mutex mutex;
  // Empty means the standard user defaults are read.
  std::function<Value(std::string_view)> reader;
  std::optional<std::string> override;
};

// A function-local static is built on first use, so static initialisers elsewhere can already call
// in here.
Settings& settings() {
  static Settings s;
  return s;
}

// Copies the reader under the lock but calls it after release. The mutex is not recursive, so a
// reader that itself asks for Locale::current() would otherwise deadlock.
Value readDefault(std::string_view key) {
  std::function<Value(std::string_view)> reader;
  {
    std::lock_guard lock(settings().mutex);
    reader = settings().reader;
  }
  if (reader)
    return reader(key);
  return UserDefaults::standardUserDefaults()->objectForKey(key);
}

// "de_DE.UTF-8@euro" -> "de_DE"; "" for the C and POSIX locales.
std::string fromPosix(std::string_view s) {
  // With neither character present the search gives npos and substr keeps the whole text.
  s = s.substr(0, s.find_first_of(".@"));
  if (s == "C" || s == "POSIX")
    return {};
  return std::string(s);
}

// The first variable with a usable name wins. Unset, empty, C and POSIX values are passed over, so
// LC_ALL=C with LANG=de_DE.UTF-8 gives "de_DE".
std::string environmentLocale(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* v = std::getenv(name);
    if (v && *v) {
      std::string id = fromPosix(v);
      if (!id.empty())
        return id;
    }
  }
  return {};
}

std::string displayName(const icu::UnicodeString& name) {
  return icu_bridge::toUTF8(name);
}

std::string symbol(const Locale& locale, icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(icu_bridge::toICU(locale), status);
  // Without symbol data, fall back to the English pair, "." for decimals and "," for grouping.
  if (U_FAILURE(status))
    return which == icu::DecimalFormatSymbols::kDecimalSeparatorSymbol ? "." : ",";
  return icu_bridge::toUTF8(symbols.getSymbol(which));
}

}  // namespace

Locale::Locale(std::string_view identifier) {
  std::string id = fromPosix(identifier);
  // A hyphen marks a language tag: "de-DE" becomes "de_DE". If ICU rejects the tag, the text goes
  // on unchanged to the constructor below.
  if (id.find('-') != std::string::npos) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale l = icu::Locale::forLanguageTag(id, status);
    if (U_SUCCESS(status) && !l.isBogus())
      id = l.getName();
  }
  icu::Locale l(id.c_str());
  // getName() returns ICU's normalised spelling, which lets operator== compare plain strings.
  // Input that fromPosix empties, such as "C", ends as en_US_POSIX, so identifier_ is not left
  // empty.
  identifier_ = l.isBogus() || id.empty() ? std::string("en_US_POSIX") : std::string(l.getName());
}

Locale Locale::current() {
  {
    // The Locale is built while the lock is held, because another thread could replace the
    // override string meanwhile. The constructor does not touch the settings, so this cannot
    // deadlock.
    std::lock_guard lock(settings().mutex);
    if (settings().override)
      return Locale(*settings().override);
  }
  Value v = readDefault("AppleLocale");
  if (v.isString() && !v.asString().empty())
    return Locale(v.asString());
  std::string env = environmentLocale({"LC_ALL", "LC_NUMERIC", "LANG"});
  return Locale(env.empty() ? "en_US" : env);
}

// The result has at least one entry on every path. Entries from user defaults are returned as
// stored, while those from the environment are rewritten with hyphens. The override set by
// overrideCurrent is not consulted.
std::vector<std::string> Locale::preferredLanguages() {
  std::vector<std::string> out;
  Value v = readDefault("AppleLanguages");
  for (const Value& item : v.asArray())
    if (item.isString() && !item.asString().empty())
      out.push_back(item.asString());
  if (!out.empty())
    return out;
  auto toTag = [](std::string id) {
    for (char& c : id)
      if (c == '_')
        c = '-';
    return id;
  };
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest(list);
    // Walks a colon-separated list: "de_DE:en" gives "de-DE", then "en". Empty items and C or
    // POSIX are dropped, and the last item leaves rest empty, which ends the loop.
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string id = fromPosix(rest.substr(0, colon));
      if (!id.empty())
        out.push_back(toTag(id));
      rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    }
  }
  // Also reached when LANGUAGE was set but held no usable name.
  if (out.empty()) {
    std::string env = environmentLocale({"LC_ALL", "LC_MESSAGES", "LANG"});
    out.push_back(env.empty() ? "en" : toTag(env));
  }
  return out;
}

void Locale::setUserDefaultsReader(std::function<Value(std::string_view)> reader) {
  std::lock_guard lock(settings().mutex);
  settings().reader = std::move(reader);
}

// Affects later calls of current(); Locale objects made earlier keep their identifier.
void Locale::overrideCurrent(std::optional<std::string> identifier) {
  std::lock_guard lock(settings().mutex);
  settings().override = std::move(identifier);
}

std::string Locale::languageCode() const {
  return icu_bridge::toICU(*this).getLanguage();
}

std::string Locale::countryCode() const {
  return icu_bridge::toICU(*this).getCountry();
}

std::string Locale::scriptCode() const {
  return icu_bridge::toICU(*this).getScript();
}

std::string Locale::displayNameForCountry(std::string_view code) const {
  if (code.empty())
    return {};
  // "und" is the undetermined language, so "DE" becomes "und_DE", a locale that carries nothing
  // but the region to be named.
  icu::Locale region(("und_" + std::string(code)).c_str());
  icu::UnicodeString name;
  region.getDisplayCountry(icu_bridge::toICU(*this), name);
  std::string out = displayName(name);
  // ICU echoes unknown codes back; the phone gives nothing.
  return out == code ? std::string() : out;
}

std::string Locale::displayNameForLanguage(std::string_view code) const {
  if (code.empty())
    return {};
  icu::Locale lang(std::string(code).c_str());
  icu::UnicodeString name;
  lang.getDisplayLanguage(icu_bridge::toICU(*this), name);
  std::string out = displayName(name);
  // An echoed code counts as unknown here too.
  return out == code ? std::string() : out;
}

// The identifier passes through the Locale constructor first, so "de-DE" and "de_DE.UTF-8" yield
// the same name.
std::string Locale::displayNameForIdentifier(std::string_view identifier) const {
  icu::UnicodeString name;
  icu_bridge::toICU(Locale(identifier)).getDisplayName(icu_bridge::toICU(*this), name);
  return displayName(name);
}

std::optional<bool> Locale::usesMetricSystemValue() const {
  // ICU answers for any region, falling back to the world's metric default for
  // regions it has no data on; only a region it knows has a real answer.
  UErrorCode status = U_ZERO_ERROR;
  char region[ULOC_COUNTRY_CAPACITY] = {};
  uloc_getCountry(identifier_.c_str(), region, sizeof region, &status);
  // An identifier without a region gets its most likely one: "de" expands to "de_Latn_DE", which
  // gives "DE".
  if (U_SUCCESS(status) && region[0] == '\0') {
    char likely[ULOC_FULLNAME_CAPACITY] = {};
    uloc_addLikelySubtags(identifier_.c_str(), likely, sizeof likely, &status);
    if (U_SUCCESS(status))
      uloc_getCountry(likely, region, sizeof region, &status);
  }
  // The not-terminated warning is no failure to U_FAILURE, yet it means region lacks its closing
  // NUL and cannot be read as a C string.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || region[0] == '\0')
    return std::nullopt;
  const URegion* known = uregion_getRegionFromCode(region, &status);
  if (U_FAILURE(status) || !known || uregion_getType(known) == URGN_UNKNOWN)
    return std::nullopt;
  UMeasurementSystem system = ulocdata_getMeasurementSystem(identifier_.c_str(), &status);
  if (U_FAILURE(status))
    return std::nullopt;
  // ICU has a separate value for the United Kingdom, so comparing with the US system alone makes
  // it true.
  return system != UMS_US;  // the United Kingdom counts as metric, as on the phone
}

std::string Locale::decimalSeparator() const {
  return symbol(*this, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
}

std::string Locale::groupingSeparator() const {
  return symbol(*this, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}

std::string Locale::currencyCode() const {
  UErrorCode status = U_ZERO_ERROR;
  // Room for a three-letter ISO 4217 code and its NUL; n is the length without the NUL, 3 for
  // "EUR".
  UChar buffer[8] = {};
  int32_t n = ucurr_forLocale(identifier_.c_str(), buffer, 8, &status);
  if (U_FAILURE(status) || n <= 0)
    return {};
  return icu_bridge::toUTF8(icu::UnicodeString(buffer, n));
}

std::vector<std::string> Locale::availableLocaleIdentifiers() {
  int32_t count = 0;
  const icu::Locale* all = icu::Locale::getAvailableLocales(count);
  std::vector<std::string> out;
  for (int32_t i = 0; i < count; ++i)
    out.emplace_back(all[i].getName());
  return out;
}

std::vector<std::string> Locale::isoCountryCodes() {
  std::vector<std::string> out;
  // ICU owns this array and ends it with a null pointer, so the codes are copied out.
  for (const char* const* c = icu::Locale::getISOCountries(); *c; ++c)
    out.emplace_back(*c);
  return out;
}

}  // namespace platform
