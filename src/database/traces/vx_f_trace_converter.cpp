/*
 * Converts trace points to and from binary records of a fixed size per kind. The append methods
 * write fields in a set order and the read methods fetch them back at byte offsets, so a layout
 * change must touch both, and VXTraceRecordSize() as well. Speeds are scaled by 3.6 on writing and
 * back on reading, distances become whole numbers, and values too large for their field are
 * clamped. Route records are only read here. Failures come back as platform::Error values in the
 * trace error domain.
 */
#include "src/database/traces/vx_f_trace_converter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "src/framework/encoding/base64.h"
#include "src/framework/encoding/converter.h"
#include "src/framework/encoding/gps_trace_record.h"
#include "src/framework/formatters/vx_formatter_protocol.h"
#include "src/framework/logging/vx_logging_service.h"

namespace {

// Points hold metres per second and records hold km/h: 10 is written as 36 and read back as about
// 10.
constexpr float kKphPerMps = 3.6f;
constexpr float kMpsPerKph = 1.0f / 3.6f;

// NaN stores 0.
std::int64_t clampedToInt64(double value) {
  // Tested first because std::clamp passes NaN through, and casting that to an integer is
  // undefined.
  if (std::isnan(value))
    return 0;
  // Just below 2^63 (about 9.223e18), so the cast stays in range. Infinities end up at these
  // limits too.
  constexpr double kLimit = 9.2e18;
  return static_cast<std::int64_t>(std::clamp(value, -kLimit, kLimit));
}
// Halves away from zero.
std::int64_t rounded(double value) {
  return clampedToInt64(std::round(value));
}
// Drops the fraction towards zero: 12.9 gives 12 and -12.9 gives -12. Location records use this
// for gain and loss, where elevation records round.
std::int64_t truncated(double value) {
  return clampedToInt64(std::trunc(value));
}
// Values beyond a field's range store its nearest end, never their low bits (a heart rate of
// 300 from a faulty strap would otherwise read as 44).
template <typename Int>
Int clampedTo(std::int64_t value) {
  // The comparison runs in 64 bits and the cast follows it. For a 16-bit field 40000 becomes
  // 32767; casting first would give -25536.
  return static_cast<Int>(std::clamp<std::int64_t>(value, std::numeric_limits<Int>::min(),
                                                   std::numeric_limits<Int>::max()));
}
// Writes a fraction as whole percent: 0.856 becomes 86. Negative values and NaN give 0, and
// anything from 2.55 up gives 255.
std::uint8_t signalByte(float fraction) {
  return clampedTo<std::uint8_t>(rounded(static_cast<double>(fraction * 100.0f)));
}

const char* kindName(VXTraceKind kind) {
  switch (kind) {
    case VXTraceKind::Location:
    case VXTraceKind::Route:
      return "GPS";
    case VXTraceKind::Elevation:
      return "Elevation";
    case VXTraceKind::Speed:
      return "Speed";
    case VXTraceKind::HeartRate:
      return "Heart Rate";
  }
  return "";
}

platform::Error truncatedError(VXTraceKind kind, const std::string& reason) {
  // Damage to elevation and speed traces is not logged, but the caller gets the error for each
  // kind.
  if (kind != VXTraceKind::Elevation && kind != VXTraceKind::Speed)
    VXSystemLog(std::string("Trace > ERROR decoding ") + kindName(kind) + " trace! --> " + reason);
  return platform::Error(kVXTraceErrorDomain, VXTraceErrorTruncated,
                         std::string("The ") + kindName(kind) + " trace is damaged: " + reason);
}

}  // namespace

// The one mapping between kinds and suffixes; the reverse lookup below searches through it, so the
// suffixes must stay distinct.
const char* VXTraceSuffixForKind(VXTraceKind kind) {
  switch (kind) {
    case VXTraceKind::Location:
      return kVXLocationTraceSuffix;
    case VXTraceKind::Elevation:
      return kVXElevationTraceSuffix;
    case VXTraceKind::Speed:
      return kVXSpeedTraceSuffix;
    case VXTraceKind::HeartRate:
      return kVXHeartRateTraceSuffix;
    case VXTraceKind::Route:
      return kVXRouteTraceSuffix;
  }
  return "";
}

platform::Result<VXTraceKind> VXTraceKindForSuffix(std::string_view suffix) {
  // A new kind must be added to this list as well, or its suffix is reported as unknown even
  // though the switch above knows it.
  for (VXTraceKind kind : {VXTraceKind::Location, VXTraceKind::Elevation, VXTraceKind::Speed,
                           VXTraceKind::HeartRate, VXTraceKind::Route}) {
    if (suffix == VXTraceSuffixForKind(kind))
      return kind;
  }
  return platform::Error(kVXTraceErrorDomain, VXTraceErrorUnknownKind,
                         "Unknown trace kind \"" + std::string(suffix) + "\".");
}

// Bytes per record, equal to the sum of the written fields. For speed that is 8 + 4 + 1 + 1 + 4 +
// 4 = 22: time, speed, source, signal, duration, distance.
std::size_t VXTraceRecordSize(VXTraceKind kind) {
  switch (kind) {
    case VXTraceKind::Location:
      return 38;
    case VXTraceKind::Elevation:
      return 25;
    case VXTraceKind::Speed:
      return 22;
    case VXTraceKind::HeartRate:
      return 18;
    case VXTraceKind::Route:
      return 20;
  }
  return 0;
}

platform::Result<std::int32_t> VXFTraceConverter::recordCountOfTrace(const platform::Data& data,
                                                                     VXTraceKind kind) {
  auto count = traceRecordCount(data, VXTraceRecordSize(kind));
  // The reason given by the count is carried into the error, so the message tells both the kind
  // and what was wrong.
  if (!count)
    return truncatedError(kind, count.error().localizedDescription());
  return static_cast<std::int32_t>(*count);
}

platform::Data VXFTraceConverter::readData(const platform::Data& data,
                                           std::int32_t& position,
                                           std::int32_t length) {
  // The sum is taken in 64 bits so two large 32-bit values cannot overflow. With 10 bytes,
  // position 4 and length 8 give 12, so the result is empty and the position stays at 4.
  if (position < 0 || length < 0 ||
      static_cast<std::uint64_t>(position) + static_cast<std::uint64_t>(length) > data.size())
    return {};
  platform::Data slice(data.begin() + position, data.begin() + position + length);
  position += length;
  return slice;
}

void VXFTraceConverter::appendCount(platform::Data& out, std::size_t count) {
  // A plain cast of a count above 2147483647 could turn negative, so the count is capped there.
  Converter::appendInt(out, static_cast<std::int32_t>(std::min<std::size_t>(
                                count, std::numeric_limits<std::int32_t>::max())));
}

void VXFTraceConverter::appendLocationRecord(platform::Data& out,
                                             const VXSessionLocationProtocol& p) {
  VXGPSTraceRecord record;
  record.unixTimestamp = p.unixTimestamp();
  record.longitude = p.longitude();
  record.latitude = p.latitude();
  record.altitude = p.elevation();
  record.verticalAccuracy = p.gpsVerticalAccuracy();
  record.horizontalAccuracy = p.gpsHorizontalAccuracy();
  record.speedKmh = p.speed() * kKphPerMps;
  record.sessionDuration = p.sessionDuration();
  record.sessionDistance = clampedTo<std::int32_t>(rounded(p.sessionDistance()));
  // Truncated, not rounded like the distance: a gain of 12.7 is written as 12 here and as 13 in an
  // elevation record.
  record.sessionElevationGain = clampedTo<std::int16_t>(truncated(p.sessionElevationGain()));
  record.sessionElevationLoss = clampedTo<std::int16_t>(truncated(p.sessionElevationLoss()));
  // The record type decides the byte order, so the order of the assignments above does not matter.
  record.appendTo(out);
}

void VXFTraceConverter::appendElevationRecord(platform::Data& out,
                                              const VXSessionElevationProtocol& p) {
  // Offsets that readElevationRecord() relies on: time 0, elevation 8, source 12, duration 13,
  // distance 17, gain 21, loss 23. The tile set id is not written.
  Converter::appendLongLong(out, p.unixTimestamp());
  Converter::appendFloat(out, p.elevation());
  // Keeps the low 8 bits without clamping. The reader takes the byte as signed, so -1 survives the
  // round trip while 200 returns as -56.
  Converter::appendInt8(out, static_cast<std::int8_t>(p.sourceType()));
  Converter::appendInt(out, p.sessionDuration());
  Converter::appendInt(out, clampedTo<std::int32_t>(rounded(p.sessionDistance())));
  Converter::appendShort(out, clampedTo<std::int16_t>(rounded(p.sessionElevationGain())));
  Converter::appendShort(out, clampedTo<std::int16_t>(rounded(p.sessionElevationLoss())));
}

void VXFTraceConverter::appendSpeedRecord(platform::Data& out, const VXSessionSpeedProtocol& p) {
  Converter::appendLongLong(out, p.unixTimestamp());
  Converter::appendFloat(out, p.speed() * kKphPerMps);
  // Unlike in elevation records, the reader takes this byte as unsigned: 200 survives, but -1
  // returns as 255.
  out.push_back(static_cast<std::uint8_t>(p.sourceType()));
  out.push_back(signalByte(p.signalStrength()));
  Converter::appendInt(out, p.sessionDuration());
  Converter::appendInt(out, clampedTo<std::int32_t>(rounded(p.sessionDistance())));
}

void VXFTraceConverter::appendHeartRateRecord(platform::Data& out,
                                              const VXSessionHeartRateProtocol& p) {
  Converter::appendLongLong(out, p.unixTimestamp());
  // Sits at offset 8, directly after the time, followed by the signal at 9, duration at 10 and
  // distance at 14.
  out.push_back(clampedTo<std::uint8_t>(p.heartRate()));
  out.push_back(signalByte(p.signalStrength()));
  Converter::appendInt(out, p.sessionDuration());
  Converter::appendInt(out, clampedTo<std::int32_t>(rounded(p.sessionDistance())));
}

void VXFTraceConverter::readLocationRecord(const std::uint8_t* r, VXSessionLocationProtocol& p) {
  // The bytes must cover a whole record, as no length is passed in. The GPS timestamp and speed
  // type are not part of the record, so the point keeps what it had.
  const VXGPSTraceRecord record = VXGPSTraceRecord::fromBytes(r);
  p.setUnixTimestamp(record.unixTimestamp);
  p.setLongitude(record.longitude);
  p.setLatitude(record.latitude);
  p.setElevation(record.altitude);
  p.setGpsVerticalAccuracy(record.verticalAccuracy);
  p.setGpsHorizontalAccuracy(record.horizontalAccuracy);
  p.setSpeed(record.speedKmh * kMpsPerKph);
  p.setSessionDuration(record.sessionDuration);
  p.setSessionDistance(static_cast<float>(record.sessionDistance));
  p.setSessionElevationGain(static_cast<float>(record.sessionElevationGain));
  p.setSessionElevationLoss(static_cast<float>(record.sessionElevationLoss));
}

void VXFTraceConverter::readElevationRecord(const std::uint8_t* r, VXSessionElevationProtocol& p) {
  p.setUnixTimestamp(Converter::longLongAt(r));
  p.setElevation(Converter::floatAt(r + 8));
  // The signed cast must come before widening, or a negative source type would read as a number
  // above 127.
  p.setSourceType(static_cast<std::int8_t>(r[12]));
  p.setSessionDuration(Converter::intAt(r + 13));
  p.setSessionDistance(static_cast<float>(Converter::intAt(r + 17)));
  p.setSessionElevationGain(static_cast<float>(Converter::shortAt(r + 21)));
  p.setSessionElevationLoss(static_cast<float>(Converter::shortAt(r + 23)));
}

void VXFTraceConverter::readSpeedRecord(const std::uint8_t* r, VXSessionSpeedProtocol& p) {
  p.setUnixTimestamp(Converter::longLongAt(r));
  p.setSpeed(Converter::floatAt(r + 8) * kMpsPerKph);
  p.setSourceType(r[12]);
  // Undoes the percent byte, so 86 reads as about 0.86. Bytes above 100 are not cut and give
  // fractions above 1.
  p.setSignalStrength(static_cast<float>(r[13]) * 0.01f);
  p.setSessionDuration(Converter::intAt(r + 14));
  p.setSessionDistance(static_cast<float>(Converter::intAt(r + 18)));
}

void VXFTraceConverter::readHeartRateRecord(const std::uint8_t* r, VXSessionHeartRateProtocol& p) {
  p.setUnixTimestamp(Converter::longLongAt(r));
  p.setHeartRate(r[8]);
  p.setSignalStrength(static_cast<float>(r[9]) * 0.01f);
  p.setSessionDuration(Converter::intAt(r + 10));
  p.setSessionDistance(static_cast<float>(Converter::intAt(r + 14)));
}

void VXFTraceConverter::readRouteRecord(const std::uint8_t* r, VXRouteLocationProtocol& p) {
  // Route traces come from the server: values off the globe or the ground read as undefined
  // (no coordinate, kUndefinedValue), so no drawing converts them to whole numbers.
  constexpr float kNoCoordinate = std::numeric_limits<float>::quiet_NaN();
  // Longitude comes first in the record; swapping these two reads would exchange the axes.
  const float longitude = Converter::floatAt(r);
  const float latitude = Converter::floatAt(r + 4);
  const float elevation = Converter::floatAt(r + 8);
  // Written as a test for being in range, so a NaN fails it and also ends as no coordinate.
  // Exactly -180 and 180 are kept. Each axis is judged alone, so one may be missing while the
  // other is set.
  p.setLongitude(longitude >= -180.0f && longitude <= 180.0f ? longitude : kNoCoordinate);
  p.setLatitude(latitude >= -90.0f && latitude <= 90.0f ? latitude : kNoCoordinate);
  p.setElevation(elevation >= kVXLowestElevation && elevation <= kVXHighestElevation
                     ? elevation
                     : static_cast<float>(kUndefinedValue));
  p.setRouteElevationGain(static_cast<float>(Converter::shortAt(r + 12)));
  p.setRouteElevationLoss(static_cast<float>(Converter::shortAt(r + 14)));
  p.setRouteDistance(static_cast<float>(Converter::intAt(r + 16)));
}

platform::Result<platform::Data> VXFTraceConverter::dataForBase64String(std::string_view text) {
  // Checks the text encoding only. Whether the bytes form whole records of a kind is left to
  // recordCountOfTrace().
  auto data = base64Decode(text);
  if (!data)
    return platform::Error(kVXTraceErrorDomain, VXTraceErrorInvalidBase64,
                           "The trace text is no Base64");
  return std::move(*data);
}
