#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/object.h"
#include "src/charts/vx_chart_series.h"

// A step of a series' data cleaning: takes a list of samples and gives one back.
// A filter never changes the list it gets; it returns that very list when it
// changes nothing. nullptr (none) in, per filter: an empty list from the ones
// that build a new list, nullptr from the ones that return their input.
class VXChartFilter : public platform::Object {
 public:
  virtual VXChartValueList process(const VXChartValueList& input) const { return nullptr; }
};

using VXChartFilterPtr = std::shared_ptr<VXChartFilter>;

// Gaussian smoothing over 2b + 1 taps spanning four standard deviations each side.
class VXChartFilterGaussianAverage : public VXChartFilter {
 public:
  static std::shared_ptr<VXChartFilterGaussianAverage> filterWithBucketSize(std::int64_t size);
  std::int64_t bucketSize() const { return bucketSize_; }
  void setBucketSize(std::int64_t s) { bucketSize_ = s; }
  VXChartValueList process(const VXChartValueList& input) const override;

 private:
  std::int64_t bucketSize_ = 0;
};

class VXChartFilterIgnoreFirstLastValues : public VXChartFilter {
 public:
  static std::shared_ptr<VXChartFilterIgnoreFirstLastValues> filterWithNumberOfIgnoredFirstValues(
      int first,
      int last);
  int numberIgnoredFirst() const { return first_; }
  void setNumberIgnoredFirst(int n) { first_ = n; }
  int numberIgnoredLast() const { return last_; }
  void setNumberIgnoredLast(int n) { last_ = n; }
  VXChartValueList process(const VXChartValueList& input) const override;

 private:
  int first_ = 0;
  int last_ = 0;
};

class VXChartFilterIgnoredValue : public VXChartFilter {
 public:
  static std::shared_ptr<VXChartFilterIgnoredValue> filterWithIgnoredValue(
      std::optional<double> value);
  const std::optional<double>& ignoredValue() const { return ignoredValue_; }
  void setIgnoredValue(std::optional<double> v) { ignoredValue_ = v; }
  VXChartValueList process(const VXChartValueList& input) const override;

 private:
  std::optional<double> ignoredValue_;
};

class VXChartFilterInterquartileRange : public VXChartFilter {
 public:
  static std::shared_ptr<VXChartFilterInterquartileRange> filterWithPercentCutOffTop(int top,
                                                                                     int bottom);
  std::int16_t percentTop() const { return top_; }
  void setPercentTop(std::int16_t p) { top_ = p; }
  std::int16_t percentBottom() const { return bottom_; }
  void setPercentBottom(std::int16_t p) { bottom_ = p; }
  VXChartValueList process(const VXChartValueList& input) const override;

 private:
  std::int16_t top_ = 0;
  std::int16_t bottom_ = 0;
};

class VXChartFilterMinMaxValue : public VXChartFilter {
 public:
  static std::shared_ptr<VXChartFilterMinMaxValue> filterWithMinValue(
      std::optional<double> minValue,
      std::optional<double> maxValue);
  const std::optional<double>& minValue() const { return min_; }
  void setMinValue(std::optional<double> v) { min_ = v; }
  const std::optional<double>& maxValue() const { return max_; }
  void setMaxValue(std::optional<double> v) { max_ = v; }
  VXChartValueList process(const VXChartValueList& input) const override;
  // Samples with min <= value <= max (floats); NaN drops out.
  static VXChartValueList keepBetween(const VXChartValueList& input, float min, float max);

 private:
  std::optional<double> min_;
  std::optional<double> max_;
};

class VXChartFilterPercentRange : public VXChartFilter {
 public:
  static std::shared_ptr<VXChartFilterPercentRange> filterWithPercentRange(std::int16_t percent);
  std::int16_t percent() const { return percent_; }
  void setPercent(std::int16_t p) { percent_ = p; }
  VXChartValueList process(const VXChartValueList& input) const override;

 private:
  std::int16_t percent_ = 100;
};

// Thins a list to about one sample per `pixelPerValue` points of a chart
// `totalWidth` points wide: samples in one cell become their mean.
class VXChartFilterPixelPerValue : public VXChartFilter {
 public:
  static std::shared_ptr<VXChartFilterPixelPerValue> filterWithTotalChartWidth(int width,
                                                                               float pixelPerValue);
  int totalWidth() const { return totalWidth_; }
  void setTotalWidth(int w) { totalWidth_ = w; }
  float pixelPerValue() const { return pixelPerValue_; }
  void setPixelPerValue(float p) { pixelPerValue_ = p; }
  VXChartValueList process(const VXChartValueList& input) const override;

 private:
  int totalWidth_ = 0;
  float pixelPerValue_ = 0;
};

class VXChartDataProcessingEngine {
 public:
  // The series' values after all its filters in order (nullptr for none).
  static VXChartValueList filterDataForSeries(const VXChartSeries& series);
};
