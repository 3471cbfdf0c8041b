/*
 * Thins out or smooths a series' samples before they are converted and drawn. filterDataForSeries
 * feeds the source list through the series' filters in order, each taking the list the last one
 * returned. Filters do not change their input: they return a new list, or the very same pointer
 * when there is nothing to do. The value-based ones find their bounds, some through valuesOfRank,
 * and leave the selection to keepWhere. Values are compared as floats, so a bound must be narrowed
 * the same way before it is compared.
 */
#include "src/charts/vx_chart_filter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// One shared list for all callers, so a filter given null can answer with a list that is safe to
// iterate without allocating a new one.
const VXChartValueList& emptyList() {
  static const VXChartValueList empty = makeValueList({});
  return empty;
}

// The samples whose value passes; the very list when all do (nothing changed,
// so nothing is copied).
template <typename Keep>
VXChartValueList keepWhere(const VXChartValueList& input, Keep keep) {
  if (!input)
    return emptyList();
  const auto& in = *input;
  // Looks for the first sample to drop. If there is none, the input pointer itself is returned, so
  // callers must not treat the result as a private copy.
  size_t first = 0;
  while (first < in.size() && keep(in[first].floatValue()))
    ++first;
  if (first == in.size())
    return input;
  VXChartValues out;
  // One less than the input, as at least the sample at first is dropped. For 5, 0, 7 without
  // zeros, first is 1: the 5 is copied in one go, the 0 skipped and the 7 tested and added.
  out.reserve(in.size() - 1);
  out.insert(out.end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(first));
  for (size_t i = first + 1; i < in.size(); ++i)
    if (keep(in[i].floatValue()))
      out.push_back(in[i]);
  return makeValueList(std::move(out));
}

// The values of two ranks (0 the smallest) in ascending order as floats (none
// reads as 0, NaN last), found by selection rather than a full sort.
std::pair<float, float> valuesOfRank(const VXChartValues& values, size_t low, size_t high) {
  // Works on a copy, since selection reorders its data and the samples must keep their order.
  // Needs a non-empty list and low <= high < size.
  std::vector<float> v;
  v.reserve(values.size());
  for (const auto& x : values)
    v.push_back(x.floatValue());
  auto less = [](float a, float b) {
    // NaN last, so the comparison stays a strict weak order.
    if (std::isnan(a))
      return false;
    if (std::isnan(b))
      return true;
    return a < b;
  };
  // The higher rank is selected first. That leaves the smaller values in front of it, so the
  // second selection only has to search the part before high.
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(high), v.end(), less);
  float hi = v[high];
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(low),
                   v.begin() + static_cast<std::ptrdiff_t>(high), less);
  // With equal ranks the second selection has nothing to place, and one value serves as both
  // bounds.
  float lo = low < high ? v[low] : hi;
  return {lo, hi};
}

}  // namespace

// Order matters: averaging before a range filter gives other results than after it. Null filters
// are skipped, and without filters the series' own list is returned.
VXChartValueList VXChartDataProcessingEngine::filterDataForSeries(const VXChartSeries& series) {
  VXChartValueList data = series.values();
  for (const auto& f : series.filters())
    if (f)
      data = f->process(data);
  return data;
}

// --- Gaussian average ---

std::shared_ptr<VXChartFilterGaussianAverage> VXChartFilterGaussianAverage::filterWithBucketSize(
    std::int64_t size) {
  auto f = std::make_shared<VXChartFilterGaussianAverage>();
  f->bucketSize_ = size;
  return f;
}

// Replaces each value by a weighted mean of its neighbours, bucketSize_ samples to either side.
// Count and positions stay the same; distance is counted in samples, so uneven gaps between
// positions have no influence.
VXChartValueList VXChartFilterGaussianAverage::process(const VXChartValueList& input) const {
  if (!input)
    return emptyList();
  // Fewer than one tap each side has no kernel: the samples stay as they are.
  if (bucketSize_ < 1 || input->empty())
    return bucketSize_ < 1 ? input : emptyList();
  const std::int64_t b = bucketSize_;
  // The sample itself plus b on either side: b = 2 gives 5 taps.
  const std::int64_t taps = 2 * b + 1;
  std::vector<double> w(static_cast<size_t>(taps));
  double sum = 0;
  for (std::int64_t j = 0; j < taps; ++j) {
    // Spreads the taps evenly from -4 to 4 whatever the bucket size; for b = 2 they fall at -4,
    // -2, 0, 2 and 4. A larger bucket therefore widens the curve in samples and smooths more.
    float x = static_cast<float>(j - b) * 4.f / static_cast<float>(b);
    double xd = x;
    w[static_cast<size_t>(j)] = std::exp(-xd * xd / 2) * 0.3989422804014327;
    sum += w[static_cast<size_t>(j)];
  }
  // Scales the weights to add up to 1, which also cancels the constant factor used above.
  for (auto& wj : w)
    wj /= sum;
  const auto& in = *input;
  const std::int64_t n = static_cast<std::int64_t>(in.size());
  VXChartValues out;
  out.reserve(in.size());
  for (std::int64_t i = 0; i < n; ++i) {
    double total = 0, present = 0;
    for (std::int64_t j = 0; j < taps; ++j) {
      // Past either end the first or last sample is repeated. With 3 samples and b = 2, the taps
      // for sample 0 read indexes 0, 0, 0, 1, 2, so the edges lean toward the end value.
      std::int64_t k = std::max<std::int64_t>(0, std::min(i + j - b, n - 1));
      const auto& sample = in[static_cast<size_t>(k)];
      // A sample without a value enters the mean as 0; only NaN is left out.
      double v = sample.value ? *sample.value : 0.0;
      if (std::isnan(v))
        continue;
      total += v * w[static_cast<size_t>(j)];
      present += w[static_cast<size_t>(j)];
    }
    // Missing taps are left out of the weighting rather than counted as zeros.
    double value = present > 0 ? total / present : std::numeric_limits<double>::quiet_NaN();
    out.push_back({value, in[static_cast<size_t>(i)].positionValue});
  }
  return makeValueList(std::move(out));
}

// --- ignore first and last ---

std::shared_ptr<VXChartFilterIgnoreFirstLastValues>
VXChartFilterIgnoreFirstLastValues::filterWithNumberOfIgnoredFirstValues(int first, int last) {
  auto f = std::make_shared<VXChartFilterIgnoreFirstLastValues>();
  // Negative counts become 0, meaning nothing is cut at that end.
  f->first_ = std::max(0, first);
  f->last_ = std::max(0, last);
  return f;
}

VXChartValueList VXChartFilterIgnoreFirstLastValues::process(const VXChartValueList& input) const {
  // Null comes back as null here, not as the shared empty list.
  if (!input)
    return input;
  // Counts set directly may be negative: such a cut keeps the list as it is.
  if (first_ < 0 || last_ < 0)
    return input;
  // Added in 64 bits, so two large counts cannot overflow.
  std::int64_t cut = static_cast<std::int64_t>(first_) + last_;
  // A cut that would leave nothing is not made at all. Of 5 samples, 2 and 2 leave the middle one,
  // while 2 and 3 return all 5.
  if (cut == 0 || cut >= static_cast<std::int64_t>(input->size()))
    return input;
  return makeValueList(VXChartValues(input->begin() + first_, input->end() - last_));
}

// --- ignored value ---

std::shared_ptr<VXChartFilterIgnoredValue> VXChartFilterIgnoredValue::filterWithIgnoredValue(
    std::optional<double> value) {
  auto f = std::make_shared<VXChartFilterIgnoredValue>();
  f->ignoredValue_ = value;
  return f;
}

VXChartValueList VXChartFilterIgnoredValue::process(const VXChartValueList& input) const {
  if (!input)
    return emptyList();
  // With no ignored value set, 0 is the one dropped, and samples without a value go too since they
  // read as 0. NaN differs from every number and is kept.
  float ignored = ignoredValue_ ? static_cast<float>(*ignoredValue_) : 0.f;
  return keepWhere(input, [ignored](float f) { return f != ignored; });
}

// --- min-max ---

std::shared_ptr<VXChartFilterMinMaxValue> VXChartFilterMinMaxValue::filterWithMinValue(
    std::optional<double> minValue,
    std::optional<double> maxValue) {
  auto f = std::make_shared<VXChartFilterMinMaxValue>();
  f->min_ = minValue;
  f->max_ = maxValue;
  return f;
}

VXChartValueList VXChartFilterMinMaxValue::keepBetween(const VXChartValueList& input,
                                                       float min,
                                                       float max) {
  // Both ends are included. NaN fails the comparison and is dropped, as is everything when min is
  // above max.
  return keepWhere(input, [min, max](float f) { return min <= f && f <= max; });
}

VXChartValueList VXChartFilterMinMaxValue::process(const VXChartValueList& input) const {
  // An unset bound counts as 0, not as unlimited: with just a maximum of 200 the filter keeps 0 to
  // 200.
  return keepBetween(input, static_cast<float>(min_.value_or(0)),
                     static_cast<float>(max_.value_or(0)));
}

// --- interquartile range ---

std::shared_ptr<VXChartFilterInterquartileRange>
VXChartFilterInterquartileRange::filterWithPercentCutOffTop(int top, int bottom) {
  auto f = std::make_shared<VXChartFilterInterquartileRange>();
  // A percentage outside 0 to 100 is replaced by 5 rather than moved to the nearest limit.
  f->top_ = static_cast<std::int16_t>(top > 100 || top < 0 ? 5 : top);
  f->bottom_ = static_cast<std::int16_t>(bottom > 100 || bottom < 0 ? 5 : bottom);
  return f;
}

VXChartValueList VXChartFilterInterquartileRange::process(const VXChartValueList& input) const {
  // Shares that together reach 100 percent would leave no range, so the list is returned as it is.
  if (!input || input->empty() || top_ + bottom_ >= 100)
    return input;
  const auto n = static_cast<std::int64_t>(input->size());
  float fn = static_cast<float>(n);
  // Ranks of the highest and lowest value to keep. With 8 samples and 25 percent at both ends,
  // floor(8 * 0.25) = 2, so the top rank is 8 - 3 = 5 and the bottom rank 2: ranks 2 to 5 stay.
  std::int64_t topIndex =
      n - (static_cast<std::int64_t>(std::floor(fn * (static_cast<float>(top_) / 100.f))) + 1);
  std::int64_t bottomIndex =
      static_cast<std::int64_t>(std::floor(fn * (static_cast<float>(bottom_) / 100.f)));
  // Percentages set directly may point outside the list.
  topIndex = std::clamp<std::int64_t>(topIndex, 0, n - 1);
  bottomIndex = std::clamp<std::int64_t>(bottomIndex, 0, n - 1);
  // valuesOfRank relies on the lower rank coming first.
  if (bottomIndex > topIndex)
    std::swap(bottomIndex, topIndex);
  auto [lo, hi] =
      valuesOfRank(*input, static_cast<size_t>(bottomIndex), static_cast<size_t>(topIndex));
  // Selects by value, not by rank, so samples equal to a bound all stay and ties can leave more
  // than the percentages suggest. The original order is kept.
  return VXChartFilterMinMaxValue::keepBetween(input, lo, hi);
}

// --- percent range ---

std::shared_ptr<VXChartFilterPercentRange> VXChartFilterPercentRange::filterWithPercentRange(
    std::int16_t percent) {
  auto f = std::make_shared<VXChartFilterPercentRange>();
  // A value outside 1 to 100 becomes 100, which process treats as keeping everything.
  f->percent_ = percent < 1 || percent > 100 ? 100 : percent;
  return f;
}

VXChartValueList VXChartFilterPercentRange::process(const VXChartValueList& input) const {
  if (!input || percent_ == 100)
    return input;
  const auto n = static_cast<std::int64_t>(input->size());
  // The number of samples to drop, split over both ends. For 10 samples at 50 percent, c = 5 and k
  // = ceil(2.5) = 3, so ranks 3 to 6 stay: rounding up can keep fewer than the percentage says.
  float c = static_cast<float>(n) * (static_cast<float>(percent_) / -100.f + 1.f);
  // Less than one whole sample to drop changes nothing. An empty list also stops here, before
  // valuesOfRank would read from it.
  if (!(c >= 1.f))
    return input;
  auto k = static_cast<std::int64_t>(std::ceil(c / 2.f));
  // Stops when both cuts would use up the list, as with 2 samples at 50 percent, where k = 1. Past
  // this point k <= n - k - 1 holds, as valuesOfRank needs.
  if (2 * k >= n)
    return input;
  auto [lo, hi] = valuesOfRank(*input, static_cast<size_t>(k), static_cast<size_t>(n - k - 1));
  return VXChartFilterMinMaxValue::keepBetween(input, lo, hi);
}

// --- pixel per value ---

std::shared_ptr<VXChartFilterPixelPerValue> VXChartFilterPixelPerValue::filterWithTotalChartWidth(
    int width,
    float pixelPerValue) {
  auto f = std::make_shared<VXChartFilterPixelPerValue>();
  f->totalWidth_ = width;
  f->pixelPerValue_ = pixelPerValue;
  return f;
}

VXChartValueList VXChartFilterPixelPerValue::process(const VXChartValueList& input) const {
  // Written as a negated test so that a NaN width is turned away along with zero and negative
  // ones.
  if (!input || input->empty() || !(pixelPerValue_ > 0))
    return input;
  const auto& in = *input;
  float x0 = static_cast<float>(in.front().positionValue);
  float x1 = x0;
  for (const auto& v : in) {
    float p = static_cast<float>(v.positionValue);
    x0 = std::min(x0, p);
    x1 = std::max(x1, p);
  }
  // With all samples at one position there is no extent to divide by in the scale below.
  if (!(x1 - x0 > 0))
    return input;
  const float p = pixelPerValue_;
  // Pixels per position unit. Positions 0 to 100 on a width of 200 give 2, so with 50 pixels per
  // value samples every 10 units lie 20 pixels apart; 0, 20 and 40 share the first bucket and 60
  // opens the next at 50.
  const float scale = static_cast<float>(totalWidth_) / (x1 - x0);
  float start = x0 * scale;
  VXChartValues out;
  double valueSum = 0, positionSum = 0;
  size_t count = 0;
  // Writes the mean value and mean position of the open bucket and resets it. Three samples at 0,
  // 10 and 20 become one at 10. An empty bucket writes nothing, so gaps add no samples.
  auto flush = [&] {
    if (count == 0)
      return;
    float value = static_cast<float>(valueSum / static_cast<double>(count));
    float position = static_cast<float>(positionSum / static_cast<double>(count));
    out.push_back({static_cast<double>(value), static_cast<double>(position)});
    valueSum = positionSum = 0;
    count = 0;
  };
  for (const auto& e : in) {
    float x = static_cast<float>(e.positionValue) * scale;
    // Both edges belong to the bucket. A sample left of start also closes it, so samples out of
    // position order split into more buckets.
    if (!(start <= x && x <= start + p)) {
      flush();
      // The new bucket begins in the cell of its first sample, so a gap wider
      // than a cell does not leave every following sample a bucket of its own.
      start = std::floor(x / p) * p;
    }
    // A sample without a value adds 0 here and still counts, which pulls the mean down.
    valueSum += e.floatValue();
    positionSum += static_cast<float>(e.positionValue);
    ++count;
  }
  // The last bucket has no following sample to close it, so without this call its samples would be
  // lost.
  flush();
  return makeValueList(std::move(out));
}
