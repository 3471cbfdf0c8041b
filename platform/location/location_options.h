#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/location/location_source.h"

namespace platform {

// The bundled track a plain run replays, relative to the resources folder.
inline constexpr const char* kDemoTrackResource = "tracks/demo.gpx";

// Where the app's fixes come from, as chosen on the command line.
struct LocationOptions {
  std::optional<std::filesystem::path> gpxPath;  // --gpx FILE
  double gpxSpeed = 1.0;                         // --gpx-speed N (> 0)
  bool gpsd = false;                             // --gpsd: the system's GPS daemon
  std::string gpsdHost = "localhost";
  std::string gpsdPort = "2947";
};

// Whether this build has the gpsd source (libgps was found when it was built).
bool gpsdSupported();

// Picks --gpx FILE, --gpx-speed N and --gpsd out of the arguments (argv without
// the program name; other arguments are left to the caller). An error names a
// missing value, a speed that is not a positive number, or --gpx with --gpsd.
Result<LocationOptions> parseLocationOptions(const std::vector<std::string>& args);

// The source the options choose: the GPX file replayed at its speed; gpsd;
// else the demo track (demoTrack, looping so a long run keeps moving). The
// error names an unreadable or broken GPX file, or says that this build has no
// gpsd support.
Result<std::shared_ptr<LocationSource>> makeLocationSource(const LocationOptions& options,
                                                           const std::filesystem::path& demoTrack);

// makeLocationSource, installed as the location services' source. No compass is
// installed: this machine has none, so headingAvailable() stays false.
Status installLocationSource(const LocationOptions& options,
                             const std::filesystem::path& demoTrack);

}  // namespace platform
