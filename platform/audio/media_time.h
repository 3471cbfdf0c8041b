#pragma once

#include <cstdint>

namespace platform {

// A time as integer ticks of a timescale (ticks per second), so positions compare
// exactly; "indefinite" is a length nobody knows yet.
struct MediaTime {
  static constexpr std::uint32_t kValid = 1;
  static constexpr std::uint32_t kIndefinite = 16;

  std::int64_t value = 0;
  std::int32_t timescale = 0;
  std::uint32_t flags = 0;

  static MediaTime make(std::int64_t value, std::int32_t timescale);
  // The nearest tick of the timescale; invalid for a number that is not finite.
  static MediaTime makeWithSeconds(double seconds, std::int32_t timescale);
  static MediaTime zero() { return make(0, 1); }
  static MediaTime invalid() { return {}; }
  static MediaTime indefinite() { return {0, 0, kValid | kIndefinite}; }

  bool isValid() const { return (flags & kValid) && (timescale > 0 || isIndefinite()); }
  bool isIndefinite() const { return (flags & kIndefinite) != 0; }
  // Valid and a number of ticks.
  bool isNumeric() const { return isValid() && !isIndefinite(); }
  // NaN unless numeric.
  double seconds() const;
  // The same instant in another timescale, rounded to the nearest tick.
  MediaTime convertScale(std::int32_t timescale) const;
  // The first whole frame at or after this time at the given sample rate (ceiling,
  // so that reading the frame back in the original timescale gives this time).
  std::int64_t frameAt(int sampleRate) const;

  bool operator==(const MediaTime& o) const;
};

// -1, 0 or 1; invalid times sort first and indefinite ones last.
int compare(const MediaTime& a, const MediaTime& b);

}  // namespace platform
