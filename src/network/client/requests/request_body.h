#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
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
