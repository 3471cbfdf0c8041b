/*
 * Holds a copy of one tile's body and turns a row and column into a height, or kNoValue where the
 * body does not reach.
 */
#include "src/metrics/elevation/vx_elevation_tile_data.h"

VXElevationTileData::VXElevationTileData(const std::uint8_t* bytes, std::size_t size, int tileWidth)
    : bytes_(bytes, bytes + size), tileWidth_(tileWidth) {}

float VXElevationTileData::sample(int row, int column) const {
  if (row < 0 || column < 0 || column >= tileWidth_)
    return kNoValue;
  const std::size_t offset =
      2 * (static_cast<std::size_t>(row) * static_cast<std::size_t>(tileWidth_) +
           static_cast<std::size_t>(column));
  if (offset + 2 > bytes_.size())
    return kNoValue;
  // The high byte comes first and the sign is applied last: bytes 0xFF 0x9C join to 0xFF9C, which
  // reads as -100.
  const auto raw = static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
  return static_cast<float>(static_cast<std::int16_t>(raw));
}
