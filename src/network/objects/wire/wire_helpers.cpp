/*
 * Implements the small conversions between app values and their wire forms: timestamps, dictionary
 * lookups, the locale text and Base64. The timestamp readers all end in the overload for integer
 * milliseconds, so the scale is set in one place.
 */
#include "src/network/objects/wire/wire_helpers.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "platform/foundation/locale.h"
#include "src/framework/encoding/base64.h"

namespace network {

std::string serverTimestampString(platform::Date date) {
  char buf[64];
  // Dates hold seconds, the wire milliseconds: 1.5 becomes "1500". "%.0f" writes large values
  // without an exponent.
  std::snprintf(buf, sizeof buf, "%.0f", date.secondsSince1970 * 1000.0);
  return buf;
}

platform::Date serverTimestampValue(std::int64_t millis) {
  return platform::Date(static_cast<double>(millis) * 0.001);
}

platform::Date serverTimestampValue(const platform::Value& value) {
  return serverTimestampValue(value.integerValue());
}

platform::Date serverTimestampValue(std::string_view text) {
  return serverTimestampValue(platform::parseLeadingInteger(text));
}

const platform::Value* objectForKey(const platform::Value& dictionary, std::string_view key) {
  if (!dictionary.isDictionary())
    return nullptr;
  const auto& dict = dictionary.asDictionary();
  auto it = dict.find(key);
  // The pointer leads into the caller's dictionary and is valid only while that dictionary lives
  // unchanged.
  return it == dict.end() ? nullptr : &it->second;
}

const platform::Value* objectForKeyIgnoringNSNull(const platform::Value& dictionary,
                                                  std::string_view key) {
  const platform::Value* value = objectForKey(dictionary, key);
  return value && !value->isNull() ? value : nullptr;
}

std::string kestravonLocale(const std::vector<std::string>& preferredLanguages,
                            std::string_view countryCode) {
  // Without a preferred language the part before the hyphen stays empty, as in "-AT".
  std::string language = preferredLanguages.empty() ? std::string() : preferredLanguages.front();
  return language + "-" + std::string(countryCode);
}

std::string kestravonLocale() {
  return kestravonLocale(platform::Locale::preferredLanguages(),
                         platform::Locale::current().countryCode());
}

}  // namespace network

std::string VXNetworkHelper::base64StringForData(const platform::Data& data) {
  std::string text = base64EncodingWithLineLength(data, 76);
  // The encoder ends a full last line with a line feed; the wire form does not.
  if (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

std::optional<platform::Data> VXNetworkHelper::dataForBase64String(std::string_view text) {
  // Skipping unknown characters lets the line feeds written by base64StringForData pass, and text
  // without its closing padding is accepted too.
  return base64Decode(text, {.ignoreUnknownCharacters = true, .requirePadding = false});
}
