#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/location/location.h"

namespace platform {

// Accuracy of a fix from dilution of precision: metres per unit of DOP.
inline constexpr double kGpxMetersPerDop = 5.0;
// Accuracies of points that carry neither DOP nor an explicit accuracy.
inline constexpr double kGpxDefaultHorizontalAccuracy = 5.0;
inline constexpr double kGpxDefaultVerticalAccuracy = 10.0;

// Error domain of GPX files that cannot be read.
inline constexpr const char* kGpxErrorDomain = "com.kestravon.platform.gpx";
enum GpxError : int {
  kGpxErrorUnreadable = 1,  // file missing or unreadable
  kGpxErrorMalformed = 2,   // not well-formed XML or not a GPX document
  kGpxErrorNoPoints = 3,    // no track (or route) points
  kGpxErrorBadPoint = 4,    // a point with a bad coordinate, number or time
  kGpxErrorBadOptions = 5,  // replay options out of range
  kGpxErrorTooLarge = 6,    // more bytes or points than a track may have
};

// Bounds of what is read, so that no file can exhaust the memory: a day and more of points a
// second apart, with heart rate and cadence, fits in either.
inline constexpr std::uint64_t kGpxMaxFileBytes = 32ull << 20;
inline constexpr size_t kGpxMaxPoints = 200000;

// A track read from a GPX file: the points of every track segment in document
// order (route points when the file has no track points).
struct GpxTrack {
  std::string name;
  // Fix per point. Elevation goes to altitude (vertical accuracy -1 without
  // one); hdop and vdop times kGpxMetersPerDop give the accuracies; speed and
  // course come from <speed>/<course> or an extension of that name, else from
  // the step from the previous point (the first point has neither).
  // Extensions may also carry "horizontalAccuracy"/"hAcc" and
  // "verticalAccuracy"/"vAcc" in metres, which win over DOP.
  std::vector<Location> points;
  // False when the file has no times: points were then spaced 1 s apart from 0.
  bool timed = true;
  // Points left out because their time went back before the previous point's (one log line
  // names the first and how many).
  size_t droppedPoints = 0;
  // The longest step in time between two points kept: its seconds, and the point after it (its
  // number in the file, from 1, and its line).
  struct Gap {
    double seconds = 0;
    size_t point = 0;
    size_t line = 0;
  };
  std::optional<Gap> longestGap;

  // Seconds from the first point to each point.
  double offsetOf(size_t index) const;
  double duration() const { return points.empty() ? 0 : offsetOf(points.size() - 1); }
};

// Parses GPX text. A point whose time goes back before the previous one's is left out; a file
// where only some points carry a time is rejected, as is text beyond kGpxMaxFileBytes or a track
// beyond kGpxMaxPoints. sourceName prefixes error messages; the file's own text in them is
// printable (no control characters, valid UTF-8).
Result<GpxTrack> parseGpx(std::string_view xml, std::string_view sourceName = "GPX");
// Reads a regular file of at most kGpxMaxFileBytes: a folder, a device, a pipe or a socket is
// refused by name before anything is read.
Result<GpxTrack> readGpxFile(const std::filesystem::path& path);

// ISO 8601 date-time as GPX writes it ("2024-05-01T08:00:00Z", optional
// fraction and zone offset; no zone means UTC). nullopt when malformed.
std::optional<Date> parseGpxTime(std::string_view text);

}  // namespace platform
