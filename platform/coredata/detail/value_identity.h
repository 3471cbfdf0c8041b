#pragma once

#include <string>

#include "platform/coredata/predicate.h"

namespace platform::coredata::detail {

// The identity an object value gives itself across contexts (a managed object's ID URI); empty
// for other values and for objects only equal to themselves.
inline std::string identityOf(const Value& v) {
  auto o = v.asObject();
  if (auto* kvc = dynamic_cast<const KeyValueCoding*>(o.get()))
    return kvc->identityKey();
  return {};
}

}  // namespace platform::coredata::detail
