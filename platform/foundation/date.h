#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace platform {

// A point in time as seconds since 1970-01-01 00:00:00 UTC (the phone's NSDate).
struct Date {
  // Seconds between 1970-01-01 and the phone's reference date 2001-01-01.
  static constexpr double kReferenceDateOffset = 978307200.0;

  double secondsSince1970 = 0;

  constexpr Date() = default;
  constexpr explicit Date(double seconds) : secondsSince1970(seconds) {}

  // Current wall time of the installed Clock.
  static Date now();
  static constexpr Date fromMillis(std::int64_t ms) { return Date(static_cast<double>(ms) / 1000.0); }
  static constexpr Date withTimeIntervalSinceReferenceDate(double s) {
    return Date(s + kReferenceDateOffset);
  }
  static constexpr Date distantPast() { return Date(-62135769600.0); }
  static constexpr Date distantFuture() { return Date(64092211200.0); }

  constexpr double timeIntervalSince1970() const { return secondsSince1970; }
  constexpr double timeIntervalSinceReferenceDate() const {
    return secondsSince1970 - kReferenceDateOffset;
  }
  // Unix milliseconds, rounded to the nearest millisecond.
  std::int64_t millis() const;
  constexpr double timeIntervalSince(Date other) const {
    return secondsSince1970 - other.secondsSince1970;
  }
  constexpr Date addingTimeInterval(double seconds) const { return Date(secondsSince1970 + seconds); }

  // The phone's description text: "YYYY-MM-DD HH:MM:SS +0000" in UTC.
  std::string description() const;

  constexpr auto operator<=>(const Date&) const = default;
};

}  // namespace platform
