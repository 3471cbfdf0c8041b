// A downloaded tile body of any length: every sample position reads a height or the
// no-value marker, never outside the bytes.
#include "src/metrics/elevation/vx_elevation_tile_data.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_metrics_elevation_tile_body(const std::uint8_t* data, std::size_t size) {
  const VXElevationTileData tile(data, size, 40);
  for (int row = -1; row <= 41; ++row) {
    for (int column = -1; column <= 41; ++column) {
      const float value = tile.sample(row, column);
      kv::fuzz::check(value >= -32768.0f && value <= 32767.0f, "sample outside 16 bits");
      const bool inside = row >= 0 && row < 40 && column >= 0 && column < 40;
      const bool inBody = 2 * (static_cast<std::size_t>(row) * 40 + column) + 2 <= size;
      if (!inside || !inBody)
        kv::fuzz::check(value == VXElevationTileData::kNoValue, "read outside tile");
    }
  }
  return 0;
}
