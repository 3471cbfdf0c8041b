#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"

// Pieces of multipart/form-data bodies.
namespace multipart {

// A random boundary found in none of the contents, so that no part can end early.
std::string boundaryNotIn(std::initializer_list<std::string_view> contents);

inline std::string_view view(const platform::Data& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace multipart
