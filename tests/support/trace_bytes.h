#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/foundation/value_fwd.h"

namespace kv::test {

// A trace of count records of size bytes after the big-endian count, filled with a pattern.
inline platform::Data traceBytes(int count, std::size_t size) {
  platform::Data data(4 + count * size);
  data[0] = static_cast<std::uint8_t>(count >> 24);
  data[1] = static_cast<std::uint8_t>(count >> 16);
  data[2] = static_cast<std::uint8_t>(count >> 8);
  data[3] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 4; i < data.size(); ++i)
    data[i] = static_cast<std::uint8_t>(i * 31);
  return data;
}

}  // namespace kv::test
