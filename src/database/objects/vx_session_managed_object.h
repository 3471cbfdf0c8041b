#pragma once

#include <string>

#include "src/database/core/vx_managed_object.h"

// Managed-object records keyed by a session: the attribute is read and written on the object's
// context.
template <typename T>
class VXSessionManagedObject : public VXManagedObjectClass<T> {
 public:
  std::string sessionObjectId() const { return this->stringOnQueue("sessionObjectId"); }
  // An empty identifier clears it.
  void setSessionObjectId(const std::string& id) { this->setStringOnQueue("sessionObjectId", id); }
};
