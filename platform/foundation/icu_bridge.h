#pragma once

// Internal to the foundation's .cpp files: conversions between our types and ICU's.
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/date.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace platform::icu_bridge {

inline icu::UnicodeString toUnicode(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

inline std::string toUTF8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

inline UDate toUDate(Date d) {
  return d.secondsSince1970 * 1000.0;
}

inline icu::Locale toICU(const Locale& locale) {
  return icu::Locale(locale.identifier().c_str());
}

// A fresh ICU zone for the time zone (GMT when ICU does not know the name).
std::unique_ptr<icu::TimeZone> toICU(const TimeZone& zone);

}  // namespace platform::icu_bridge
