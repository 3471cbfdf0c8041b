// kv_make_demo_tiles GPX DIR: draws the map tiles around a GPX track (levels
// 12 to 17) into DIR/{z}/{x}/{y}.png, so the app shows a map offline.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/location/gpx.h"
#include "tests/support/tile_generator.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kv_make_demo_tiles GPX DIR\n");
    return 2;
  }
  auto track = platform::readGpxFile(argv[1]);
  if (!track || track->points.empty()) {
    std::fprintf(stderr, "kv_make_demo_tiles: %s\n",
                 track ? "the track has no points"
                       : track.error().localizedDescription().c_str());
    return 1;
  }
  double lat0 = 90, lat1 = -90, lon0 = 180, lon1 = -180;
  for (const auto& p : track->points) {
    lat0 = std::min(lat0, p.coordinate.latitude);
    lat1 = std::max(lat1, p.coordinate.latitude);
    lon0 = std::min(lon0, p.coordinate.longitude);
    lon1 = std::max(lon1, p.coordinate.longitude);
  }
  // Some room around the track, as the map shows it with a margin.
  platform::CoordinateRegion region{{(lat0 + lat1) / 2, (lon0 + lon1) / 2},
                                    {(lat1 - lat0) * 1.6 + 0.01, (lon1 - lon0) * 1.6 + 0.015}};
  std::filesystem::create_directories(argv[2]);
  std::puts(kv::test::writeTilesAround(argv[2], region, 12, 17).c_str());
  return 0;
}
