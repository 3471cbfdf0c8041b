// Arbitrary bytes as a GPX file: parsing never crashes (nor recurses with the nesting), its
// messages are printable, and a track it reads has points on the globe, in time order (points
// whose time goes back are left out), with offsets from its first.
#include <cmath>
#include <string_view>

#include "platform/foundation/log.h"
#include "platform/foundation/text.h"
#include "platform/location/gpx.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_location_gpx(const std::uint8_t* data, std::size_t size) {
  // Left-out points are logged; the fuzzer needs no log lines.
  static const bool quiet = [] {
    platform::setLogSink([](platform::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  auto track = platform::parseGpx(text, "fuzz.gpx");
  if (!track) {
    // What the file holds reaches the message printable: valid UTF-8, no control characters.
    const std::string message = track.error().localizedDescription();
    kv::fuzz::check(platform::text::isValidUTF8(message), "a message that is no UTF-8");
    for (char c : message)
      kv::fuzz::check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f,
                      "a control character in a message");
    return 0;
  }
  kv::fuzz::check(!track->points.empty(), "a track without points");
  for (size_t i = 0; i < track->points.size(); ++i) {
    const auto& p = track->points[i];
    kv::fuzz::check(
        std::fabs(p.coordinate.latitude) <= 90 && std::fabs(p.coordinate.longitude) <= 180,
        "a point off the globe");
    kv::fuzz::check(!std::isnan(p.speed) && !std::isnan(p.course), "a motion that is no number");
    if (i > 0)
      kv::fuzz::check(!(p.timestamp < track->points[i - 1].timestamp), "a point out of order");
    kv::fuzz::check(track->offsetOf(i) >= 0, "an offset before the first point");
  }
  return 0;
}
