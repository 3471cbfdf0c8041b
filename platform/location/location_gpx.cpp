/*
 * Turns a GPX track into the timed script that the scripted player replays, and works out which
 * date a recording of such a replay can start at.
 */
#include "platform/location/location_gpx.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

GpxLocationSource::GpxLocationSource(const GpxTrack& track, ReplayOptions options, std::string name)
    : ScriptedLocationSource(
          [&track] {
            std::vector<TimedFix> script;
            script.reserve(track.points.size());
            for (size_t i = 0; i < track.points.size(); ++i)
              script.push_back({track.offsetOf(i), track.points[i]});
            return script;
          }(),
          options),
      trackDuration_(track.duration()) {
  if (track.timed && !track.points.empty())
    trackStart_ = track.points.front().timestamp;
  setName(std::move(name));
}

Result<std::shared_ptr<GpxLocationSource>> GpxLocationSource::open(
    const std::filesystem::path& path,
    ReplayOptions options) {
  // The negated comparison also refuses NaN, for which a plain speed <= 0 test would be false.
  if (!(options.speed > 0) || !std::isfinite(options.speed)) {
    return Error(kGpxErrorDomain, kGpxErrorBadOptions,
                 "GPX replay speed must be a positive number");
  }
  auto track = readGpxFile(path);
  if (!track)
    return track.error();
  return std::make_shared<GpxLocationSource>(*track, options, "GPX " + path.filename().string());
}

double replayStartDate(std::optional<Date> trackStart,
                       double remaining,
                       double rate,
                       double realNow) {
  // How far track time runs ahead of real time: 600 s left at rate 4 take 150 s, so ahead is 450
  // and the start lies at least 450 s before realNow. Rates up to 1 give 0, and an infinite rate
  // gives all of remaining.
  const double ahead = std::max(0.0, remaining) * (1.0 - (rate > 1.0 ? 1.0 / rate : 1.0));
  const double latest = realNow - ahead;
  if (!trackStart)
    return latest;
  return std::min(trackStart->timeIntervalSince1970(), latest);
}

}  // namespace platform
