// The trace decoders on arbitrary bytes: the first byte picks the kind, the
// rest is the trace. Also the Base64 and polyline readers on the same bytes. A route
// trace's points are on the globe and the ground or undefined; a polyline's points come
// from whole pairs of numbers.
#include <cmath>
#include <string_view>

#include "src/database/traces/vx_f_trace_converter.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/database/traces/vx_trace_objects.h"
#include "src/framework/formatters/vx_formatter_protocol.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

template <typename Points>
void checkDecoded(const Points& decoded, const platform::Data& data, VXTraceKind kind) {
  auto count = VXFTraceConverter::recordCountOfTrace(data, kind);
  kv::fuzz::check(decoded.ok() == count.ok(), "decoder and count check disagree");
  if (!decoded.ok())
    return;
  kv::fuzz::check(decoded->size() == static_cast<size_t>(*count), "partial trace returned");
  kv::fuzz::check(4 + decoded->size() * VXTraceRecordSize(kind) <= data.size() || decoded->empty(),
                  "more records than bytes");
}

}  // namespace

int kvFuzz_database_trace_decoder(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  const auto kind = static_cast<VXTraceKind>(data[0] % 5);
  platform::Data trace(data + 1, data + size);
  switch (kind) {
    case VXTraceKind::Location: {
      auto points = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(trace);
      checkDecoded(points, trace, kind);
      if (points.ok()) {
        platform::Data again = VXFTraceConverter::dataForGPSTrace(*points);
        kv::fuzz::check(again.size() == 4 + points->size() * 38, "re-encoded size");
      }
      break;
    }
    case VXTraceKind::Elevation:
      checkDecoded(VXFTraceConverter::decodeElevationTraceData<VXTraceElevation>(trace), trace,
                   kind);
      break;
    case VXTraceKind::Speed:
      checkDecoded(VXFTraceConverter::decodeSpeedTraceData<VXTraceSpeed>(trace), trace, kind);
      break;
    case VXTraceKind::HeartRate:
      checkDecoded(VXFTraceConverter::decodeHeartRateTraceData<VXTraceHeartRate>(trace), trace,
                   kind);
      break;
    case VXTraceKind::Route: {
      auto points = VXFTraceConverter::decodeRouteGPSTraceData<VXTraceRouteLocation>(trace);
      checkDecoded(points, trace, kind);
      // Values off the globe or the ground read as undefined: nothing later converts them.
      if (points.ok()) {
        for (const auto& p : *points) {
          kv::fuzz::check(
              p->elevation() == static_cast<float>(kUndefinedValue) ||
                  (p->elevation() >= kVXLowestElevation && p->elevation() <= kVXHighestElevation),
              "an elevation off the ground kept");
          kv::fuzz::check(
              std::isnan(p->latitude()) || (p->latitude() >= -90.0f && p->latitude() <= 90.0f),
              "a latitude off the globe kept");
          kv::fuzz::check(
              std::isnan(p->longitude()) || (p->longitude() >= -180.0f && p->longitude() <= 180.0f),
              "a longitude off the globe kept");
        }
      }
      break;
    }
  }

  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)VXFTraceConverter::dataForBase64String(text);
  auto polyline = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(text);
  if (polyline.ok()) {
    for (const auto& p : *polyline)
      kv::fuzz::check(VXGoogleMapsPolylineEncoder::isValidLocation(*p), "invalid point kept");
    // Each point is two whole numbers of at least one character: nothing cut off counts.
    kv::fuzz::check(polyline->size() * 2 <= text.size(), "a point from a cut-off number");
    auto again = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(*polyline);
    kv::fuzz::check(polyline->empty() != again.ok(), "decoded points do not encode");
  }
  return 0;
}
