#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/location/gpx.h"
#include "platform/location/location_scripted.h"

namespace platform {

// Replays a GPX track through the scripted player.
class GpxLocationSource : public ScriptedLocationSource {
 public:
  GpxLocationSource(const GpxTrack& track, ReplayOptions options, std::string name);
  // Reads and checks the file; the error names the file and what is wrong.
  static Result<std::shared_ptr<GpxLocationSource>> open(const std::filesystem::path& path,
                                                         ReplayOptions options = {});

  // The first point's own time, when the track has times.
  std::optional<Date> trackStart() const { return trackStart_; }
  // Seconds from the first point to the last.
  double trackDuration() const { return trackDuration_; }

 private:
  std::optional<Date> trackStart_;
  double trackDuration_ = 0;
};

// The date a recording of a replay starts at: the track's first time when it has times, moved
// back where needed so that `remaining` seconds of track, played `rate` times as fast (infinity:
// at once) from the real time `realNow`, end no later than the real time then.
double replayStartDate(std::optional<Date> trackStart,
                       double remaining,
                       double rate,
                       double realNow);

}  // namespace platform
