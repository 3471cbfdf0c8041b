#pragma once

#include <cmath>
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

// Laps around a park from 2024-05-04 07:00 UTC, a point a second: an oval of about 1.6 km with a
// hill on each long side (15 m up and down), run at 3.2 m/s; `laps` of it.
inline constexpr double kParkTrackStart = 1714806000.0;
inline void writeParkTrack(const std::filesystem::path& path, double laps = 2.5) {
  std::ofstream out(path);
  out << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>park laps</name><trkseg>\n";
  const double kPi = 3.14159265358979323846;
  const double a = 320.0, b = 190.0;  // half axes in metres
  const double lap = kPi * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
  const double speed = 3.2;
  const int points = static_cast<int>(lap * laps / speed);
  double angle = 0;
  for (int i = 0; i <= points; ++i) {
    const double east = a * std::cos(angle), north = b * std::sin(angle);
    const auto seconds = static_cast<std::time_t>(kParkTrackStart + i);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    char point[200];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>%s</time>"
                  "<hdop>0.8</hdop></trkpt>\n",
                  52.5145 + north / 111250.0, 13.3505 + east / 67800.0,
                  38.0 + 15.0 * std::sin(2 * angle), stamp);
    out << point;
    // One second further along the oval.
    const double step = speed / std::hypot(a * std::sin(angle), b * std::cos(angle));
    angle += step;
  }
  out << "</trkseg></trk></gpx>\n";
}

}  // namespace kv::test
