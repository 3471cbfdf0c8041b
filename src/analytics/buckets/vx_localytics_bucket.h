#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One range scale built from a range string like "0-2, 3-10, 181+": a value
// answers the label of the range it falls in, or "Undefined".
class VXLocalyticsBucket {
 public:
  explicit VXLocalyticsBucket(std::string bucketString);

  // Rounded halves away from zero first; a missing value counts as 0, and a
  // value that is not a number (NaN, infinity) is "Undefined".
  std::string bucketStringForValue(std::optional<double> value) const;

  bool allowLowerValues() const { return allowLowerValues_; }
  bool allowHigherValues() const { return allowHigherValues_; }
  const std::string& bucketString() const { return bucketString_; }
  const std::vector<std::string>& buckets() const { return buckets_; }
  const std::vector<std::int64_t>& bucketBorders() const { return bucketBorders_; }

 private:
  bool allowLowerValues_ = false;
  bool allowHigherValues_ = false;
  std::string bucketString_;
  std::vector<std::string> buckets_;
  std::vector<std::int64_t> bucketBorders_;
};

// The named scales every analytics event uses; the same for every helper.
class VXLocalyticsBucketHelper {
 public:
  VXLocalyticsBucketHelper();

  VXLocalyticsBucket distanceBucket;
  VXLocalyticsBucket durationBucket;
  VXLocalyticsBucket caloriesBucket;
  VXLocalyticsBucket avgPaceBucket;
  VXLocalyticsBucket avgSpeedBucket;
  VXLocalyticsBucket maxSpeedBucket;
  VXLocalyticsBucket elevationGainLossBucket;
  VXLocalyticsBucket elevationBucket;
  VXLocalyticsBucket maxElevationBucket;
  VXLocalyticsBucket avgHeartRateBucket;
  VXLocalyticsBucket maxHeartRateBucket;
  VXLocalyticsBucket dehydrationBucket;
  VXLocalyticsBucket timeSpentBucket;
  VXLocalyticsBucket monthsUsedBucket;
  VXLocalyticsBucket ageBucket;
};
