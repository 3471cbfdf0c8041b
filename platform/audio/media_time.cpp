/*
 * Converts and compares tick-based times in integer arithmetic. Conversions go through scale(),
 * which widens to 128 bits and clamps the result to 64, while compare() cross-multiplies and so
 * rounds nothing. Invalid and indefinite times carry no usable ticks and are sorted out before any
 * arithmetic.
 */
#include "platform/audio/media_time.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

// a * b / c rounded as asked, without overflowing the intermediate product.
std::int64_t scale(std::int64_t a, std::int64_t b, std::int64_t c, bool ceiling) {
  const __int128 product = static_cast<__int128>(a) * b;
  __int128 quotient = product / c;
  const __int128 rest = product % c;
  if (ceiling) {
    // Division truncates toward zero, which already is the ceiling for a negative product: 7/2
    // goes from 3 to 4, but -7/2 stays at -3.
    if (rest > 0)
      ++quotient;
  } else if (rest != 0 && 2 * (rest < 0 ? -rest : rest) >= c) {  // to nearest, ties away
    // The sign comes from the product because the quotient may be 0: -1/2 truncates to 0 and must
    // become -1.
    quotient += product < 0 ? -1 : 1;
  }
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  if (quotient > kMax)
    return kMax;
  if (quotient < kMin)
    return kMin;
  return static_cast<std::int64_t>(quotient);
}

}  // namespace

MediaTime MediaTime::make(std::int64_t value, std::int32_t timescale) {
  if (timescale <= 0)
    return invalid();
  return {value, timescale, kValid};
}

MediaTime MediaTime::makeWithSeconds(double seconds, std::int32_t timescale) {
  if (timescale <= 0 || !std::isfinite(seconds))
    return invalid();
  const double ticks = std::round(seconds * timescale);
  // The limit lies just below 2^63, beyond which the cast to a 64-bit integer would be undefined.
  if (std::fabs(ticks) >= 9.2e18)
    return invalid();
  return make(static_cast<std::int64_t>(ticks), timescale);
}

double MediaTime::seconds() const {
  if (!isNumeric())
    return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(value) / timescale;
}

MediaTime MediaTime::convertScale(std::int32_t newScale) const {
  // A time without ticks, or a scale that is not positive, gives the time back unchanged.
  if (!isNumeric() || newScale <= 0)
    return *this;
  return make(scale(value, newScale, timescale, false), newScale);
}

std::int64_t MediaTime::frameAt(int sampleRate) const {
  if (!isNumeric() || sampleRate <= 0)
    return 0;
  // One tick of 1/1000 s at 44100 Hz is 44.1 frames, so the answer is 45.
  return scale(value, sampleRate, timescale, true);
}

bool MediaTime::operator==(const MediaTime& o) const {
  return compare(*this, o) == 0;
}

int compare(const MediaTime& a, const MediaTime& b) {
  const auto rank = [](const MediaTime& t) { return !t.isValid() ? 0 : t.isIndefinite() ? 2 : 1; };
  // Only two numeric times go on to the tick comparison; two invalid times, or two indefinite
  // ones, are equal whatever their fields hold.
  if (rank(a) != rank(b) || rank(a) != 1)
    return rank(a) < rank(b) ? -1 : rank(a) > rank(b) ? 1 : 0;
  // Numeric timescales are positive, so cross-multiplying keeps the order: 1/2 and 2/4 both give 4
  // and are equal.
  const __int128 left = static_cast<__int128>(a.value) * b.timescale;
  const __int128 right = static_cast<__int128>(b.value) * a.timescale;
  return left < right ? -1 : left > right ? 1 : 0;
}

}  // namespace platform
