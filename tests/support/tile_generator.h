#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/value_fwd.h"
#include "platform/location/region.h"

namespace kv::test {

// Map tiles for tests and the demo, drawn without any network: each has a
// colour taken from its z/x/y, a grid every 64 pixels and a "z/x/y" label, so a
// picture shows at a glance which tile went where.
platform::Data generateTilePng(int z, int x, int y, int pixels = 256);

// Writes the tiles of levels minLevel…maxLevel that cover the region to
// dir/{z}/{x}/{y}.png and answers their file URL template. Spans are limited to
// what a test needs (at most 64 tiles a side per level).
std::string writeTilesAround(const std::filesystem::path& dir,
                             const platform::CoordinateRegion& region,
                             int minLevel,
                             int maxLevel);

}  // namespace kv::test
