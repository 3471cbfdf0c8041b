#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/object.h"
#include "src/framework/filters/filter.h"

class VXFilterChain;

class VXFilterChainDelegate {
 public:
  virtual ~VXFilterChainDelegate() = default;
  virtual void filterChainDidFinishProcessingWithResultFilterData(VXFilterChain& chain,
                                                                  const VXFilterDataPtr& result) {}
};

// Runs one sample through an ordered list of filters; every filter works on its
// own copy of the sample.
class VXFilterChain : public platform::Object {
 public:
  VXFilterChain() = default;
  ~VXFilterChain() override;

  const std::vector<VXFilterPtr>& filterChain() const { return filterChain_; }
  // Appends the filter and sets its memory mode to inputs; nullptr is ignored.
  void addFilter(const VXFilterPtr& filter);
  void removeFilter(const VXFilterPtr& filter);
  void resetFilters();

  VXFilterDataPtr processFilterData(const VXFilterDataPtr& data);

  std::shared_ptr<VXFilterChainDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VXFilterChainDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  std::vector<VXFilterPtr> filterChain_;
  std::weak_ptr<VXFilterChainDelegate> delegate_;
};
