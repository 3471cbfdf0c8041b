// The power-supply attribute parser on arbitrary text: the first byte splits the input into
// the capacity and status files. A reading is always a level within 0...1.
#include <algorithm>
#include <string_view>

#include "platform/foundation/power_supply.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_foundation_power_supply(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = std::min<std::size_t>(data[0], text.size());
  const auto reading = platform::parsePowerSupply(text.substr(0, split), text.substr(split));
  if (reading)
    kv::fuzz::check(reading->level >= 0 && reading->level <= 1, "level outside 0...1");
  return 0;
}
