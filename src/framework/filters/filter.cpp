/*
 * Implements samples and the processing that filters share. A single sample or a batch goes
 * through main or mainArray, which subclasses override; then the input or the output is added to
 * the history, as filterMemory_ says, and the history is trimmed to the window. For single samples
 * a delegate may adjust the filter beforehand, supply the result itself and see the outcome.
 */
#include "src/framework/filters/filter.h"

#include <string>

#include "src/framework/filters/sort.h"

VXFilterDataPtr VXFilterData::filterData() {
  return std::make_shared<VXFilterData>();
}

VXFilterDataPtr VXFilterData::filterDataWithValue(std::optional<double> value,
                                                  std::optional<platform::Date> timestamp) {
  auto data = std::make_shared<VXFilterData>();
  data->value = value;
  data->timestamp = timestamp;
  return data;
}

VXFilterDataPtr VXFilterData::filterDataWithIntegerValue(std::int64_t value) {
  return filterDataWithValue(static_cast<double>(value), std::nullopt);
}

VXFilterDataPtr VXFilterData::copy() const {
  return std::make_shared<VXFilterData>(*this);
}

// Only values count, so samples with different timestamps can be equivalent. NaN passes neither
// test and comes out equivalent to everything.
std::weak_ordering VXFilterData::compare(const VXFilterData& other) const {
  const double a = doubleValue();
  const double b = other.doubleValue();
  if (a < b)
    return std::weak_ordering::less;
  if (a > b)
    return std::weak_ordering::greater;
  return std::weak_ordering::equivalent;
}

double VXFilterData::timeValue() const {
  return timestamp ? timestamp->secondsSince1970 : platform::Date::kReferenceDateOffset;
}

VXFilter::~VXFilter() = default;

void VXFilter::reset() {
  history_.clear();
}

// A rejected size leaves the old one in place. -1 turns trimming off for count windows, whereas a
// time window of -1 keeps just the newest sample. The history is not trimmed until the next sample
// or batch.
platform::Status VXFilter::setWindowSize(std::int64_t windowSize) {
  if (windowSize < -1) {
    return platform::Error("NSInvalidArgumentException", 0,
                           "Filter window size can't be " + std::to_string(windowSize) + ".");
  }
  windowSize_ = windowSize;
  return platform::Status::success();
}

VXFilterDataPtr VXFilter::incrementalFilterData(const VXFilterDataPtr& data) {
  if (!data)
    return nullptr;
  // The locked pointer keeps the delegate alive through all the calls below.
  auto delegate = delegate_.lock();
  // Comes before the computation so that the delegate can still resize the window for this very
  // sample, as VXAdaptiveWindowFilter does.
  if (delegate)
    delegate->filterWillProcessFilterData(*this, data);

  VXFilterDataPtr result;
  bool computed = false;
  if (delegate && delegate->canProcessFilterData(data, *this)) {
    // An empty answer falls back to main, but a supplied null pointer counts as the result.
    if (auto supplied = delegate->processFilterData(data, *this)) {
      result = std::move(*supplied);
      computed = true;
    }
  }
  if (!computed)
    result = main(data);

  // A missing result is not remembered.
  if (filterMemory_ == VXFilterMemoryOutput && result) {
    history_.push_back(result);
  } else if (filterMemory_ == VXFilterMemoryInput) {
    history_.push_back(data);
  }
  // Runs before the trim, so the delegate still sees the history with the new entry and the old
  // ones.
  if (delegate)
    delegate->filterDidProcessFilterDataWithResultFilterData(*this, data, result);
  trimHistoryToWindowSize();
  return result;
}

VXFilterDataPtr VXFilter::filterDatas(const VXFilterDataArray& datas) {
  if (!supportsBatchProcessing())
    return nullptr;
  VXFilterDataPtr result = mainArray(datas);
  if (filterMemory_ == VXFilterMemoryInput) {
    for (const auto& data : datas) {
      if (data)
        history_.push_back(data);
    }
  } else if (filterMemory_ == VXFilterMemoryOutput && result) {
    history_.push_back(result);
  }
  trimHistoryToWindowSize();
  return result;
}

VXFilterDataPtr VXFilter::main(const VXFilterDataPtr& data) {
  return data;
}

VXFilterDataPtr VXFilter::mainArray(const VXFilterDataArray& datas) {
  return datas.empty() ? nullptr : datas.back();
}

VXFilterDataArray VXFilter::trimmedArrayWithinWindowSize(const VXFilterDataArray& datas) const {
  VXFilterDataArray trimmed = datas;
  trimInPlace(trimmed);
  return trimmed;
}

void VXFilter::trimHistoryToWindowSize() {
  trimInPlace(history_);
}

void VXFilter::trimInPlace(VXFilterDataArray& datas) const {
  if (datas.empty())
    return;
  if (windowType_ == VXFilterWindowTypeTime) {
    // Histories stay sorted, so this insertion sort only moves the new sample.
    vx_filters::stableInsertionSort(datas, [](const VXFilterDataPtr& a, const VXFilterDataPtr& b) {
      return vx_filters::timeOf(a) < vx_filters::timeOf(b);
    });
    const VXFilterData* newest = datas.back().get();
    const double newestTime = vx_filters::timeOf(datas.back());
    const double limit = static_cast<double>(windowSize_);
    size_t drop = 0;
    // Stopping at the newest sample keeps drop within the array even for a negative limit. With
    // times 0, 5 and 12 and a window of 10, only the first goes: 12 - 0 is over 10, 12 - 5 is not.
    while (datas[drop].get() != newest && newestTime - vx_filters::timeOf(datas[drop]) > limit) {
      ++drop;
    }
    datas.erase(datas.begin(), datas.begin() + static_cast<std::ptrdiff_t>(drop));
  } else if (windowType_ == VXFilterWindowTypeCount) {
    // Five samples in a window of 3 lose the two at the front; a size of 0 empties the array.
    if (windowSize_ >= 0 && datas.size() > static_cast<size_t>(windowSize_)) {
      datas.erase(datas.begin(), datas.end() - static_cast<std::ptrdiff_t>(windowSize_));
    }
  }
}

// The history itself stays unchanged, since incrementalFilterData adds to it only after main. The
// returned reference is to window_, which the next call of this method or windowOf overwrites.
VXFilterDataArray& VXFilter::windowWithHistoryAnd(const VXFilterDataPtr& data) {
  window_.assign(history_.begin(), history_.end());
  window_.push_back(data);
  trimInPlace(window_);
  return window_;
}

VXFilterDataArray& VXFilter::windowOf(const VXFilterDataArray& datas) {
  window_.assign(datas.begin(), datas.end());
  trimInPlace(window_);
  return window_;
}
