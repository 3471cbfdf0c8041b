#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/object.h"

// One timestamped sample. Samples have identity: histories and results hold
// the objects themselves, so they travel as shared pointers.
struct VXFilterData {
  std::optional<double> value;
  std::optional<platform::Date> timestamp;

  static std::shared_ptr<VXFilterData> filterData();
  static std::shared_ptr<VXFilterData> filterDataWithValue(std::optional<double> value,
                                                           std::optional<platform::Date> timestamp);
  static std::shared_ptr<VXFilterData> filterDataWithIntegerValue(std::int64_t value);

  std::shared_ptr<VXFilterData> copy() const;
  // Orders by value only; a missing value reads as 0.
  std::weak_ordering compare(const VXFilterData& other) const;

  // The value as the filters read it: 0 when missing.
  double doubleValue() const { return value.value_or(0.0); }
  // Seconds since 1970; a missing timestamp counts as the reference date 2001-01-01.
  double timeValue() const;
};

using VXFilterDataPtr = std::shared_ptr<VXFilterData>;
using VXFilterDataArray = std::vector<VXFilterDataPtr>;

inline constexpr int VXFilterWindowTypeTime = 1;
inline constexpr int VXFilterWindowTypeCount = 2;

inline constexpr int VXFilterMemoryNone = 0;
inline constexpr int VXFilterMemoryInput = 1;
inline constexpr int VXFilterMemoryOutput = 2;

class VXFilter;

// Observer of each incremental step. Every method is optional: the default
// bodies behave as "not implemented".
class VXFilterDelegate {
 public:
  virtual ~VXFilterDelegate() = default;
  virtual void filterWillProcessFilterData(VXFilter& filter, const VXFilterDataPtr& data) {}
  virtual bool canProcessFilterData(const VXFilterDataPtr& data, VXFilter& filter) { return false; }
  // nullopt: not implemented, the filter computes the result itself.
  virtual std::optional<VXFilterDataPtr> processFilterData(const VXFilterDataPtr& data,
                                                           VXFilter& filter) {
    return std::nullopt;
  }
  virtual void filterDidProcessFilterDataWithResultFilterData(VXFilter& filter,
                                                              const VXFilterDataPtr& data,
                                                              const VXFilterDataPtr& result) {}
};

// Base of every filter: history, window (by time or by count) and memory mode.
// Filters are used from one thread and live in shared pointers.
class VXFilter : public platform::Object {
 public:
  VXFilter() = default;
  ~VXFilter() override;

  // A new filter of type F with the given window size; nullptr for a size below -1.
  template <typename F = VXFilter>
  static std::shared_ptr<F> filterWithWindowSize(std::int64_t windowSize) {
    auto filter = std::make_shared<F>();
    if (!filter->setWindowSize(windowSize).ok())
      return nullptr;
    return filter;
  }

  virtual void reset();

  // -1 (unlimited) or 0 and above; anything below -1 is refused and the old size stays.
  platform::Status setWindowSize(std::int64_t windowSize);
  std::int64_t windowSize() const { return windowSize_; }
  int windowType() const { return windowType_; }
  void setWindowType(int type) { windowType_ = type; }
  int filterMemory() const { return filterMemory_; }
  void setFilterMemory(int memory) { filterMemory_ = memory; }
  std::shared_ptr<VXFilterDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXFilterDelegate> delegate) { delegate_ = std::move(delegate); }
  const VXFilterDataArray& history() const { return history_; }
  void setHistory(VXFilterDataArray history) { history_ = std::move(history); }

  // One sample through the filter; nullptr for a nullptr sample.
  virtual VXFilterDataPtr incrementalFilterData(const VXFilterDataPtr& data);
  // A whole array at once, one result; no delegate is called.
  virtual VXFilterDataPtr filterDatas(const VXFilterDataArray& datas);

  // The two computations subclasses override.
  virtual VXFilterDataPtr main(const VXFilterDataPtr& data);
  virtual VXFilterDataPtr mainArray(const VXFilterDataArray& datas);
  // False for filters that only work incrementally: batch processing then
  // yields nullptr and leaves the history alone.
  virtual bool supportsBatchProcessing() const { return true; }

  VXFilterDataArray trimmedArrayWithinWindowSize(const VXFilterDataArray& datas) const;
  void trimHistoryToWindowSize();

 protected:
  // Trims an array to the window in place (a time window also sorts it by time).
  void trimInPlace(VXFilterDataArray& datas) const;
  // The window of history plus sample, in a reused buffer; call releaseWindow()
  // when done with it so the samples are not kept alive.
  VXFilterDataArray& windowWithHistoryAnd(const VXFilterDataPtr& data);
  VXFilterDataArray& windowOf(const VXFilterDataArray& datas);
  void releaseWindow() { window_.clear(); }

 private:
  VXFilterDataArray history_;
  int windowType_ = VXFilterWindowTypeCount;
  int filterMemory_ = VXFilterMemoryInput;
  std::int64_t windowSize_ = -1;
  std::weak_ptr<VXFilterDelegate> delegate_;
  VXFilterDataArray window_;
};

using VXFilterPtr = std::shared_ptr<VXFilter>;
