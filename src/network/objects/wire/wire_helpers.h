#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"

// Conversions every part of the server protocol shares. Request bodies are
// compressed and responses inflated with the zlib helpers of src/framework/encoding.
namespace network {

// Milliseconds since 1970 as text, rounded to the nearest millisecond, no fraction ("1500").
std::string serverTimestampString(platform::Date date);
// The instant a wire timestamp names: a JSON number or numeric string of milliseconds
// since 1970 (fractions of a millisecond dropped); null, text without a number and
// other kinds read as the epoch.
platform::Date serverTimestampValue(const platform::Value& value);
platform::Date serverTimestampValue(std::string_view text);
inline platform::Date serverTimestampValue(const std::string& text) {
  return serverTimestampValue(std::string_view(text));
}
inline platform::Date serverTimestampValue(const char* text) {
  return serverTimestampValue(std::string_view(text ? text : ""));
}
platform::Date serverTimestampValue(std::int64_t millis);

// The value under the key, or nullptr when the key is absent or holds a JSON null.
const platform::Value* objectForKeyIgnoringNSNull(const platform::Value& dictionary,
                                                  std::string_view key);
// The plain lookup: the value under the key, a JSON null included; nullptr when absent
// or when `dictionary` is no dictionary.
const platform::Value* objectForKey(const platform::Value& dictionary, std::string_view key);

// Value of the "X-Locale" header: "<first preferred language>-<country code>" ("de-AT").
std::string kestravonLocale(const std::vector<std::string>& preferredLanguages,
                            std::string_view countryCode);
// The same for the user's preferred languages and the country of the current locale.
std::string kestravonLocale();

}  // namespace network

// Base64 text as the protocol carries binary trace records.
struct VXNetworkHelper {
  // Standard alphabet with padding, lines of 76 characters joined by a line feed,
  // no line feed after the last line.
  static std::string base64StringForData(const platform::Data& data);
  // Decodes Base64 text; characters outside the alphabet (line breaks, spaces) are
  // skipped. nullopt when what remains is no valid Base64.
  static std::optional<platform::Data> dataForBase64String(std::string_view text);
};

// Wire forms of scalar request values.
struct VXServerTools {
  static std::string stringForBOOL(bool value) { return value ? "true" : "false"; }
  static std::string stringForTimestamp(platform::Date date) {
    return network::serverTimestampString(date);
  }
};
