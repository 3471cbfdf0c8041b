/*
 * Turns command-line arguments into an installed source of location fixes. Parsing fills a
 * LocationOptions, makeLocationSource builds the one source it describes, and
 * installLocationSource hands that to the shared LocationServices. Errors travel back as return
 * values, so a failure at either stage leaves the installed source as it was. Whether gpsd is
 * available is settled at compile time, yet --gpsd parses in any build and is refused only when
 * the source is made.
 */
#include "platform/location/location_options.h"

#include <charconv>
#include <cmath>

#include "platform/location/location_gpx.h"
#include "platform/location/location_manager.h"
#if KV_HAVE_GPSD
#include "platform/location/location_gpsd.h"
#endif

namespace platform {
namespace {

Error optionError(const std::string& text) {
  return Error("com.kestravon.platform.options", 1, text);
}

}  // namespace

bool gpsdSupported() {
  return KV_HAVE_GPSD;
}

Result<LocationOptions> parseLocationOptions(const std::vector<std::string>& args) {
  LocationOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--gpx" || arg == "--gpx-speed") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        return optionError(arg + " needs a value");
      // Advancing i consumes the value, so the loop doesn't look at it again as an option.
      const std::string& value = args[++i];
      if (arg == "--gpx") {
        options.gpxPath = value;
        continue;
      }
      double speed = 0;
      // from_chars ignores the locale and stops at the first character it can't use; comparing end
      // with the end of the text therefore rejects "2x", which would otherwise read as 2.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), speed);
      if (ec != std::errc() || end != value.data() + value.size() || !std::isfinite(speed) ||
          speed <= 0)
        return optionError("--gpx-speed needs a positive number, not \"" + value + "\"");
      options.gpxSpeed = speed;
    } else if (arg == "--gpsd") {
      options.gpsd = true;
    }
  }
  // Checked after the loop so that the order of the two options doesn't matter.
  if (options.gpsd && options.gpxPath)
    return optionError("--gpx and --gpsd exclude each other");
  return options;
}

Result<std::shared_ptr<LocationSource>> makeLocationSource(const LocationOptions& options,
                                                           const std::filesystem::path& demoTrack) {
  if (options.gpsd) {
#if KV_HAVE_GPSD
    return std::shared_ptr<LocationSource>(
        std::make_shared<GpsdLocationSource>(options.gpsdHost, options.gpsdPort));
#else
    return optionError("this build has no gpsd support");
#endif
  }
  ReplayOptions replay;
  replay.speed = options.gpxSpeed;
  // Only the demo track loops; a file given with --gpx plays once and then finishes.
  replay.loop = !options.gpxPath.has_value();
  auto source = GpxLocationSource::open(options.gpxPath.value_or(demoTrack), replay);
  if (!source)
    return source.error();
  return std::shared_ptr<LocationSource>(*source);
}

Status installLocationSource(const LocationOptions& options,
                             const std::filesystem::path& demoTrack) {
  auto source = makeLocationSource(options, demoTrack);
  if (!source)
    return source.error();
  LocationServices::shared().setSource(*source);
  return Status::success();
}

}  // namespace platform
