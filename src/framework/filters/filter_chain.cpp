#include "src/framework/filters/filter_chain.h"

#include <algorithm>

VXFilterChain::~VXFilterChain() = default;

void VXFilterChain::addFilter(const VXFilterPtr& filter) {
  if (!filter)
    return;
  filter->setFilterMemory(VXFilterMemoryInput);
  filterChain_.push_back(filter);
}

void VXFilterChain::removeFilter(const VXFilterPtr& filter) {
  if (!filter)
    return;
  std::erase(filterChain_, filter);
}

void VXFilterChain::resetFilters() {
  // A filter's reset cannot change the chain, but walk a snapshot anyway.
  const auto filters = filterChain_;
  for (const auto& filter : filters)
    filter->reset();
}

VXFilterDataPtr VXFilterChain::processFilterData(const VXFilterDataPtr& data) {
  VXFilterDataPtr current = data;
  bool ownedByChain = false;
  for (const auto& filter : filterChain_) {
    if (!current) {
      current = filter->incrementalFilterData(nullptr);
      ownedByChain = true;
      continue;
    }
    // A result nobody else holds can be handed on as it is: a copy of it would
    // be indistinguishable, and this keeps the hot path free of allocations.
    VXFilterDataPtr input =
        (ownedByChain && current.use_count() == 1) ? std::move(current) : current->copy();
    current = filter->incrementalFilterData(input);
    ownedByChain = true;
  }
  if (auto delegate = delegate_.lock()) {
    delegate->filterChainDidFinishProcessingWithResultFilterData(*this, current);
  }
  return current;
}
