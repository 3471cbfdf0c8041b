#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "src/metrics/elevation/vx_elevation_tile_manager.h"
#include "tests/support/elevation_tile_maker.h"
#include "tests/support/temp_dir.h"

namespace kv::test {

// A tile manager over the app home's cache file, with tiles stored the way downloads store
// them (through a file).
class ElevationTileFixture : public ::testing::Test {
 protected:
  // Each test starts from an empty cache file.
  void SetUp() override {
    std::filesystem::remove(VXElevationTileManager::databasePath());
    std::filesystem::remove(VXElevationTileManager::databasePath() + ".broken");
    manager = std::make_shared<VXElevationTileManager>();
  }

  void storeBytes(int x, int y, const std::string& bytes) {
    const auto file = temp / ("tile_" + std::to_string(x) + "_" + std::to_string(y));
    std::ofstream(file, std::ios::binary) << bytes;
    ASSERT_TRUE(manager->saveFile(file.string(), tile(x, y)));
  }
  void storeTile(int x, int y, const ElevationHeightFunction& height) {
    storeBytes(x, y, makeElevationTile(x, y, height));
  }
  VXElevationTile tile(int x, int y, float ix = 0, float iy = 0) const {
    return VXElevationTile(VXElevationTileSet::srtm3(), x, y, ix, iy);
  }
  // Height at a global sample position (fractions in between samples).
  float heightAt(double gx, double gy) {
    return manager->elevationForLatitude(elevationLatitude(gy), elevationLongitude(gx),
                                         VXElevationTileSet::srtm3());
  }

  TempDir temp{"kv-tiles"};
  std::shared_ptr<VXElevationTileManager> manager;
};

}  // namespace kv::test
