#pragma once

#include <functional>
#include <optional>

#include "src/framework/filters/filter.h"

// Replaces the value of every sample the predicate holds for by a fixed value.
// Works incrementally only.
class VXLevelerFilter : public VXFilter {
 public:
  using Predicate = std::function<bool(const VXFilterData&)>;

  const std::optional<double>& value() const { return value_; }
  void setValue(std::optional<double> value) { value_ = value; }
  const Predicate& predicate() const { return predicate_; }
  void setPredicate(Predicate predicate) { predicate_ = std::move(predicate); }

  // A copy of the sample, its value replaced when the predicate holds for the
  // incoming sample. An empty predicate never holds.
  VXFilterDataPtr main(const VXFilterDataPtr& data) override;
  VXFilterDataPtr mainArray(const VXFilterDataArray& datas) override { return nullptr; }
  bool supportsBatchProcessing() const override { return false; }

 private:
  std::optional<double> value_;
  Predicate predicate_;
};
