/*
 * Turns points into polyline text and back. Encoding runs point by point through an Encoder, which
 * remembers the last coordinates in whole units and appends only the difference to its text until
 * finish() hands the text over. Decoding checks length and characters first, then reads the
 * numbers in pairs and sums them. Both directions test points with isValidLocation(), and one bad
 * point fails the whole call.
 */
#include "src/database/traces/vx_google_maps_polyline_encoder.h"

namespace {

constexpr double kUnitsPerDegree = 100000.0;
constexpr std::size_t kMaximumCharactersPerPoint = 12;

platform::Error polylineError(std::int64_t code, const std::string& what) {
  return platform::Error(kVXPolylineErrorDomain, code, what);
}

void appendNumber(std::string& text, std::int64_t value) {
  // The sign moves to the lowest bit so small negatives stay short: 1 becomes 2, -1 becomes 1. The
  // shift is done unsigned because shifting a negative signed value is not portable.
  std::uint64_t zigzag = value < 0 ? ~(static_cast<std::uint64_t>(value) << 1)
                                   : static_cast<std::uint64_t>(value) << 1;
  // Five bits at a time, lowest first; 0x20 says that more follow. A value of 100 is 200 here: 8
  // with the flag gives 'g', then 6 gives 'E'.
  while (zigzag >= 0x20) {
    text.push_back(static_cast<char>(((zigzag & 0x1f) | 0x20) + 63));
    zigzag >>= 5;
  }
  text.push_back(static_cast<char>(zigzag + 63));
}

}  // namespace

bool VXGoogleMapsPolylineEncoder::Encoder::add(float latitude, float longitude) {
  if (!isValidLocation(latitude, longitude))
    return false;
  const auto lat = static_cast<std::int64_t>(std::llround(latitude * kUnitsPerDegree));
  const auto lng = static_cast<std::int64_t>(std::llround(longitude * kUnitsPerDegree));
  // The first point is measured from 0,0, where both previous values start.
  appendNumber(text_, lat - previousLatitude_);
  appendNumber(text_, lng - previousLongitude_);
  previousLatitude_ = lat;
  previousLongitude_ = lng;
  any_ = true;
  return true;
}

platform::Result<std::string> VXGoogleMapsPolylineEncoder::Encoder::finish() {
  if (!any_)
    return polylineError(VXPolylineErrorEmpty, "No points to encode.");
  // The text is moved out, so an Encoder serves one track.
  return std::move(text_);
}

platform::Error VXGoogleMapsPolylineEncoder::invalidLocationError() {
  return polylineError(VXPolylineErrorInvalidLocation, "A point lies off the globe.");
}

platform::Result<std::vector<std::shared_ptr<VXTraceLocation>>>
VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(std::string_view text,
                                                        std::size_t maximumPoints) {
  if (text.empty())
    return polylineError(VXPolylineErrorEmpty, "The polyline is empty.");
  // A coordinate difference takes at most 6 characters, a point 12.
  if (text.size() / kMaximumCharactersPerPoint > maximumPoints)
    return polylineError(VXPolylineErrorTooLong, "The polyline has more points than are taken.");
  for (char c : text) {
    // Keeps every chunk below within 0 to 63. Bytes above 126 fail whether char is signed or not.
    if (c < 63 || c > 126)
      return polylineError(VXPolylineErrorMalformed, "The polyline has a foreign character.");
  }
  size_t index = 0;
  // One number; false when it never ends, within the text or at its end.
  auto readNumber = [&](std::int64_t& out) {
    std::int64_t value = 0;
    int shift = 0;
    int chunk = 0;
    do {
      // Shifts 0 to 30 allow seven chunks, at most 35 bits, so the value cannot overflow.
      if (index >= text.size() || shift > 30)
        return false;  // cut off, or longer than any coordinate difference
      chunk = text[index++] - 63;
      value |= static_cast<std::int64_t>(chunk & 0x1f) << shift;
      shift += 5;
    } while (chunk > 31);
    out = (value & 1) ? ~(value >> 1) : (value >> 1);
    return true;
  };
  std::vector<std::shared_ptr<VXTraceLocation>> points;
  // Sums stay in whole units and are scaled only per point, so rounding does not build up along
  // the track.
  double latitude = 0;
  double longitude = 0;
  while (index < text.size()) {
    // The length check above only catches the surely too long: small differences take one
    // character each, so 24 characters can hold 12 points.
    if (points.size() >= maximumPoints)
      return polylineError(VXPolylineErrorTooLong, "The polyline has more points than are taken.");
    std::int64_t dLat = 0;
    std::int64_t dLng = 0;
    if (!readNumber(dLat) || !readNumber(dLng))
      return polylineError(VXPolylineErrorMalformed,
                           "The polyline has a number cut off or without its pair.");
    latitude += static_cast<double>(dLat);
    longitude += static_cast<double>(dLng);
    auto point = VXTraceLocation::createObject();
    point->setLatitude(static_cast<float>(latitude * 0.00001));
    point->setLongitude(static_cast<float>(longitude * 0.00001));
    if (!isValidLocation(*point))
      return invalidLocationError();
    points.push_back(std::move(point));
  }
  return points;
}
