#pragma once

#include <memory>
#include <string>

#include "platform/foundation/object_fwd.h"

namespace platform {

// Root of every class with identity (modules, controllers, views, operations).
// Such objects live in std::shared_ptr; references that must not keep an object alive are std::weak_ptr.
class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  // The class name as the code knows it ("VXSessionModule"); by default the
  // demangled C++ type name without namespaces.
  virtual std::string className() const;

  // shared_from_this cast to a subclass; nullptr when not owned by a shared_ptr.
  template <typename T>
  std::shared_ptr<T> sharedAs() {
    auto self = weak_from_this().lock();
    return std::dynamic_pointer_cast<T>(self);
  }
};

// Demangled type name without namespace qualification ("platform::Value" -> "Value").
std::string demangledTypeName(const char* mangled);

}  // namespace platform
