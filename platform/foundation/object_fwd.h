#pragma once

// The root object's names, for headers that only hold or pass objects;
// platform/foundation/object.h defines them.
#include <memory>

namespace platform {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

}  // namespace platform
