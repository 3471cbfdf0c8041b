#pragma once

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

namespace platform::coredata {

// Compact binary form of a Value for transformable attributes. Object references cannot be
// archived and give an error.
Result<Data> archiveValue(const Value& value);
// Reads what archiveValue wrote; truncated or foreign bytes give an error.
Result<Value> unarchiveValue(const Data& data);

}  // namespace platform::coredata
