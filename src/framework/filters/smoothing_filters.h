#pragma once

#include "src/framework/filters/filter.h"

// Mean of the window; the result carries the time of the window's last sample.
class VXAverageFilter : public VXFilter {
 public:
  VXFilterDataPtr main(const VXFilterDataPtr& data) override;
  VXFilterDataPtr mainArray(const VXFilterDataArray& datas) override;

 protected:
  // The result over a trimmed, non-empty window.
  virtual VXFilterDataPtr resultForWindow(const VXFilterDataArray& window) const;
};

// Linearly weighted mean: the k-th sample of the window weighs k.
class VXWeightedAverageFilter : public VXAverageFilter {
 public:
  VXFilterDataPtr filterLinear(const VXFilterDataArray& datas);

 protected:
  VXFilterDataPtr resultForWindow(const VXFilterDataArray& window) const override;
};

// Median of the window; the result carries the time of the sample that
// supplied the median (the upper middle for an even count).
class VXMedianFilter : public VXFilter {
 public:
  VXFilterDataPtr main(const VXFilterDataPtr& data) override;
  VXFilterDataPtr mainArray(const VXFilterDataArray& datas) override;

 private:
  VXFilterDataPtr resultForWindow(VXFilterDataArray& window) const;
};
