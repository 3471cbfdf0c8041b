#pragma once

#include <filesystem>
#include <memory>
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
};

}  // namespace platform
