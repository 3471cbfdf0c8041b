/*
 * Turns a range string into labels with their lower borders, then maps numbers to those labels.
 * The constructor does all the parsing and fills two parallel lists, where entry i of the borders
 * is the start of label i. Lookups only read these lists and the two flags for open ends. The
 * helper class at the end holds the ready-made scales.
 */
#include "src/analytics/buckets/vx_localytics_bucket.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

// Leading optional sign and digits; anything else reads as 0.
std::int64_t leadingInteger(const std::string& text) {
  // Digits stop being read once the value passes the 32-bit maximum, so it has at most one digit
  // more than that limit needs and can't overflow 64 bits.
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > std::numeric_limits<std::int32_t>::max())
      break;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

void eraseFirst(std::string& text, char c, bool& found) {
  const auto at = text.find(c);
  if (at != std::string::npos) {
    text.erase(at, 1);
    found = true;
  }
}

}  // namespace

VXLocalyticsBucket::VXLocalyticsBucket(std::string bucketString)
    : bucketString_(std::move(bucketString)) {
  // Spaces are dropped first, so labels come back without them: "1 - 5" is reported as "1-5".
  std::string compact;
  for (char c : bucketString_)
    if (c != ' ')
      compact += c;
  size_t start = 0;
  while (true) {
    const auto comma = compact.find(',', start);
    buckets_.push_back(
        compact.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos)
      break;
    start = comma + 1;
  }
  for (size_t i = 0; i < buckets_.size(); ++i) {
    const auto& piece = buckets_[i];
    // Only the lower end of a range is kept as its border. In "<1, 1-5, 6-10, 11+" the borders are
    // 1, 1, 6 and 11, with both ends marked open.
    std::string lower = piece.substr(0, piece.find('-'));
    if (i == 0)
      eraseFirst(lower, '<', allowLowerValues_);
    // A lone range can open downwards but not upwards.
    if (i + 1 == buckets_.size() && buckets_.size() > 1) {
      eraseFirst(lower, '>', allowHigherValues_);
      eraseFirst(lower, '+', allowHigherValues_);
    }
    bucketBorders_.push_back(leadingInteger(lower));
  }
}

std::string VXLocalyticsBucket::bucketStringForValue(std::optional<double> value) const {
  const float number = static_cast<float>(value.value_or(0.0));
  if (!std::isfinite(number) || buckets_.empty())
    return "Undefined";
  const double rounded = std::round(static_cast<double>(number));  // halves away from zero
  // Values below the first border get the first label only if it was marked with "<"; with "13-17"
  // in front, 12 is "Undefined".
  if (rounded < static_cast<double>(bucketBorders_.front()))
    return allowLowerValues_ ? buckets_.front() : "Undefined";
  // Finds the first border above the value and answers the label before it, so borders must not
  // decrease. With 1, 1, 6 and 11, the value 5 stops at 6 and gives "1-5". A value that reaches
  // the last border passes through the loop and needs the open upper end.
  for (size_t i = 0; i < bucketBorders_.size(); ++i)
    if (static_cast<double>(bucketBorders_[i]) > rounded)
      return i == 0 ? "Undefined" : buckets_[i - 1];
  return allowHigherValues_ ? buckets_.back() : "Undefined";
}

// Scales that start with "<1" also take negative values, while those that start at 0 answer
// "Undefined" for them. Each scale here is open at the top.
VXLocalyticsBucketHelper::VXLocalyticsBucketHelper()
    : distanceBucket("<1, 1-5, 6-10, 11-15, 16-20, 21-32, 33-50, 51-100, 101+"),
      durationBucket("<1, 1-15, 16-30, 31-45, 46-60, 61-75, 76-90, 91+"),
      caloriesBucket("0, 1-200, 201-400, 401-600, 601-800, 801-1000, 1001-1200, 1201+"),
      avgPaceBucket("0, 1-2, 3-4, 5-6, 7-8, 9-10, 11-12, 13-14, 15+"),
      avgSpeedBucket("0, 1-3, 4-6, 7-9, 10-12, 13-15, 16+"),
      maxSpeedBucket("0, 1-5, 6-10, 11-15, 16-20, 21-25, 26+"),
      elevationGainLossBucket("0, 1-50, 51-100, 101-150, 151-200, 201-250, 251+"),
      elevationBucket("<1, 1-5, 6-10, 11-15, 16-20, 21-32, 33-50, 51-100, 101+"),
      maxElevationBucket("0, 1-100, 101-250, 251-500, 501-1000, 1001+"),
      avgHeartRateBucket("0, 1-50, 51-103, 104-114, 115-132, 133-151, 152-171, 172-189, 190+"),
      maxHeartRateBucket("0, 1-50, 51-75, 76-100, 101-125, 126-150, 151-175, 176-200, 201+"),
      dehydrationBucket("0, 1-300, 301-600, 601-900, 901-1200, 1201-1500, 1501+"),
      timeSpentBucket("0-2, 3-10, 11-30, 31-60, 61-180, 181+"),
      monthsUsedBucket("<1, 1-3, 3-6, 6-12, >12"),
      ageBucket("13-17, 18-24, 25-34, 35-44, 45-54, 55+") {}
