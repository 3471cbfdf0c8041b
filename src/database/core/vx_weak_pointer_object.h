#pragma once

#include <memory>

#include "platform/foundation/object.h"

// A box holding an object weakly; it reads nullptr once the object is gone.
class VXWeakPointerObject : public platform::Object {
 public:
  static std::shared_ptr<VXWeakPointerObject> objectWithWeakObject(
      const std::shared_ptr<platform::Object>& object) {
    auto box = std::make_shared<VXWeakPointerObject>();
    box->setWeakObject(object);
    return box;
  }
  std::shared_ptr<platform::Object> weakObject() const { return weakObject_.lock(); }
  void setWeakObject(const std::shared_ptr<platform::Object>& object) { weakObject_ = object; }

 private:
  std::weak_ptr<platform::Object> weakObject_;
};
