#pragma once

// The dynamic value's names, for headers that only pass values along by reference;
// platform/foundation/value.h defines them.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform {

class Value;
using Data = std::vector<std::uint8_t>;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

}  // namespace platform
