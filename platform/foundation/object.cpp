/*
 * Turns an object's dynamic C++ type into a short readable name: className hands the typeid name
 * of the most derived class to demangledTypeName, which demangles it and cuts the qualification.
 */
#include "platform/foundation/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace platform {

Object::~Object() = default;

std::string Object::className() const {
  return demangledTypeName(typeid(*this).name());
}

std::string demangledTypeName(const char* mangled) {
  int status = 0;
  char* raw = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && raw) ? raw : mangled;
  std::free(raw);
  // Keep the last component of a qualified name, ignoring template arguments.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Colons inside template arguments do not count, so a::B<c::D> gives B<c::D>.
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

}  // namespace platform
