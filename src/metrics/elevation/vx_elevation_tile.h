#pragma once

#include <memory>
#include <string>

class VXElevationTile;

// One family of terrain tiles: samples per tile and spacing of the samples.
class VXElevationTileSet : public std::enable_shared_from_this<VXElevationTileSet> {
 public:
  VXElevationTileSet(std::string name,
                     float resolution,
                     int accuracy,
                     int tileWidth,
                     int tileHeight);

  // The only set there is: "srtm3", 3 arc seconds, 40 x 40 samples.
  static std::shared_ptr<const VXElevationTileSet> srtm3();

  int tileSetId() const { return tileSetId_; }
  const std::string& name() const { return name_; }
  float resolution() const { return resolution_; }
  int accuracy() const { return accuracy_; }
  int tileWidth() const { return tileWidth_; }
  int tileHeight() const { return tileHeight_; }
  int tileSizeInBytes() const { return tileWidth_ * tileHeight_ * 2; }
  std::string description() const;

  // The tile under a position, with the position's sample indices inside it.
  VXElevationTile tileForLatitude(double latitude, double longitude) const;

 private:
  int tileSetId_ = 0;
  std::string name_;
  float resolution_;
  int accuracy_;
  int tileWidth_;
  int tileHeight_;
};

// A tile of a set and a position inside it (sample indices counted from the
// south-west corner, eastward and northward).
class VXElevationTile {
 public:
  VXElevationTile() = default;
  VXElevationTile(std::shared_ptr<const VXElevationTileSet> set,
                  int x,
                  int y,
                  float tileIndexX = 0,
                  float tileIndexY = 0)
      : tileSet(std::move(set)), x(x), y(y), tileIndexX(tileIndexX), tileIndexY(tileIndexY) {}

  // An index rounded up to the tile's edge moves to index 0 of the next tile east or north.
  void fixTileAfterTileIndexChange();
  bool isEqualToTile(const VXElevationTile& other) const;
  int tileSetId() const { return tileSet ? tileSet->tileSetId() : 0; }
  // "/srtm3/-15/1425": the tile's path under the tile service's base address.
  std::string downloadPath() const;

  std::shared_ptr<const VXElevationTileSet> tileSet;
  int x = 0;
  int y = 0;
  float tileIndexX = 0;
  float tileIndexY = 0;
};
