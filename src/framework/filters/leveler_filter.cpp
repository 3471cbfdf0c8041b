/*
 * Writes the fixed value into a copy, so the caller's sample stays unchanged.
 */
#include "src/framework/filters/leveler_filter.h"

VXFilterDataPtr VXLevelerFilter::main(const VXFilterDataPtr& data) {
  if (!data)
    return nullptr;
  auto result = data->copy();
  if (predicate_ && predicate_(*data))
    result->value = value_;
  return result;
}
