#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "src/framework/filters/filter.h"

// Picks, per sample, the filter of the first condition that holds.
class VXDynamicFilter : public VXFilter {
 public:
  // A condition sees the dynamic filter's history and the new sample. It is
  // held by pointer: setting a filter again for the same condition replaces it.
  using Condition = std::function<bool(const VXFilterDataArray& history, const VXFilterDataPtr&)>;
  using ConditionPtr = std::shared_ptr<const Condition>;
  using FilterDictionary = std::vector<std::pair<ConditionPtr, VXFilterPtr>>;

  static ConditionPtr makeCondition(Condition condition) {
    return std::make_shared<const Condition>(std::move(condition));
  }

  void setFilter(const VXFilterPtr& filter, const ConditionPtr& condition);
  // Conditions are tried in the order they were first set.
  VXFilterPtr filterForFilterData(const VXFilterDataPtr& data) const;

  const FilterDictionary& filterDictionary() const { return filterDictionary_; }
  void setFilterDictionary(FilterDictionary dictionary) {
    filterDictionary_ = std::move(dictionary);
  }
  const VXFilterDataPtr& lastFilterData() const { return lastFilterData_; }
  void setLastFilterData(VXFilterDataPtr data) { lastFilterData_ = std::move(data); }

  VXFilterDataPtr main(const VXFilterDataPtr& data) override;
  VXFilterDataPtr mainArray(const VXFilterDataArray& datas) override;

 private:
  FilterDictionary filterDictionary_;
  VXFilterDataPtr lastFilterData_;
};
