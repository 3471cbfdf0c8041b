#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace kv::test {

// A run of `fixes` points 2 s apart from 2024-05-04 07:00 UTC heading east-north-east at 3 m/s;
// after the point `gapAfter` the signal is lost for `gapSeconds`, and the point `backAt` is stamped
// a second before its predecessor (a receiver's glitch). `shift` moves the whole run north.
struct TrackShape {
  int fixes = 120;
  int gapAfter = -1;
  double gapSeconds = 0;
  int backAt = -1;
  double shift = 0;
};
inline void writeTrack(const std::filesystem::path& path, const TrackShape& shape) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n";
  double lat = 52.51 + shape.shift, lon = 13.37;
  double t = 1714806000.0;  // 2024-05-04T07:00:00Z
  for (int i = 0; i < shape.fixes; ++i) {
    const auto seconds = static_cast<std::time_t>(i == shape.backAt ? t - 3 : t);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    char point[160];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>40</ele><time>%s</time>"
                  "<hdop>0.8</hdop></trkpt>\n",
                  lat, lon, stamp);
    out << point;
    t += 2;
    if (i == shape.gapAfter)
      t += shape.gapSeconds;
    lat += 2.0 / 111250.0;
    lon += 5.5 / 67800.0;
  }
  out << "</trkseg></trk></gpx>\n";
}

}  // namespace kv::test
