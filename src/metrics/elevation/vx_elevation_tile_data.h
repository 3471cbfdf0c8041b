#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of one cached tile as the tile service sent them: rows of big-endian signed
// 16-bit heights in metres, -32768 where the service has none.
class VXElevationTileData {
 public:
  static constexpr float kNoValue = -32768.0f;

  VXElevationTileData(const std::uint8_t* bytes, std::size_t size, int tileWidth);

  // The sample in a row (counted from the northern edge) and column; kNoValue for a position
  // whose bytes lie outside the body.
  float sample(int row, int column) const;
  std::size_t size() const { return bytes_.size(); }

  // A body the cache may keep: exactly width x height samples.
  static bool isValidBody(std::size_t size, int tileWidth, int tileHeight) {
    return size == static_cast<std::size_t>(tileWidth) * static_cast<std::size_t>(tileHeight) * 2;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  int tileWidth_;
};
