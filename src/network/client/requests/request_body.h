#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "src/framework/helpers/url_helper.h"

// Value forms shared by the request bodies and paths.
namespace request_body {

// Seconds since 1970 truncated toward zero, times 1000 ("1400000000000").
inline std::int64_t wholeSecondMillis(platform::Date date) {
  return static_cast<std::int64_t>(std::trunc(date.timeIntervalSince1970())) * 1000;
}
inline std::string wholeSecondMillisString(platform::Date date) {
  return std::to_string(wholeSecondMillis(date));
}

// Milliseconds since 1970 with the sub-second part, truncated toward zero; saturated
// for dates beyond the 64-bit range.
inline std::int64_t truncatedMillis(platform::Date date) {
  const double ms = std::trunc(date.timeIntervalSince1970() * 1000.0);
  if (std::isnan(ms))
    return 0;
  if (ms >= 9.2233720368547758e18)
    return std::numeric_limits<std::int64_t>::max();
  if (ms <= -9.2233720368547758e18)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ms);
}

// A value seen as 32 bits, saturated to that range, and its "%d" text.
inline std::int32_t saturatedInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
inline std::string int32Text(std::int64_t value) {
  return std::to_string(saturatedInt32(value));
}

// printf "%.<digits>f" text ("1.80" for 1.8 with two digits).
inline std::string fixed(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
  return buffer;
}

// Outside text placed inside a path stays one path component.
inline std::string pathComponent(std::string_view text) {
  return stringByURLEncodingString(text);
}

}  // namespace request_body
