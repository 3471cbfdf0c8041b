/*
 * Packs GPS trace records into big-endian bytes and unpacks them again, as a count prefix followed
 * by fixed-size records. Single fields go through Converter, so appendTo and fromBytes must agree
 * on the order and width of the fields. On decoding, traceRecordCount first checks that the buffer
 * holds the announced records, because fromBytes has no length to check against. Accuracies are
 * stored in one byte, so their fractions do not survive a round trip.
 */
#include "src/framework/encoding/gps_trace_record.h"

#include <cmath>
#include <string>

#include "src/framework/encoding/converter.h"

platform::Result<std::size_t> traceRecordCount(std::span<const std::uint8_t> trace,
                                               std::size_t recordSize) {
  constexpr std::size_t kPrefix = 4;
  if (trace.size() < kPrefix) {
    return platform::Error(kVXTraceDataErrorDomain, VXTraceDataErrorTruncated,
                           "Trace data too short for its record count");
  }
  std::int32_t count = Converter::intAt(trace.data());
  // Negative counts must leave here, before the cast to unsigned below would turn them into huge
  // ones.
  if (count <= 0)
    return std::size_t{0};
  // 64-bit arithmetic: a count near 2^31 times the record size must not wrap.
  std::uint64_t needed = kPrefix + static_cast<std::uint64_t>(count) * recordSize;
  // Only a shortfall is an error; surplus bytes are accepted. Two records of 38 bytes need 4 + 2 *
  // 38 = 80 bytes.
  if (trace.size() < needed) {
    return platform::Error(kVXTraceDataErrorDomain, VXTraceDataErrorTruncated,
                           "Trace data holds " + std::to_string(trace.size()) + " bytes, its " +
                               std::to_string(count) + " records need " + std::to_string(needed));
  }
  return static_cast<std::size_t>(count);
}

std::uint8_t VXGPSTraceRecord::accuracyByte(float metres) {
  // Written as a negated comparison so that NaN, which fails every ordering test, also ends up
  // here.
  if (!(metres >= 0))
    return kInvalidAccuracyByte;
  const float rounded = std::round(metres);
  // The clamp is decided on the float, since converting one beyond the byte's range is undefined.
  // 12.5 gives 13, while 300 and infinity give 254.
  return rounded >= kMaxAccuracyByte ? kMaxAccuracyByte : static_cast<std::uint8_t>(rounded);
}

float VXGPSTraceRecord::accuracyMetres(std::uint8_t byte) {
  return byte == kInvalidAccuracyByte ? kInvalidAccuracy : static_cast<float>(byte);
}

// The widths add up to kSize: 8 + 3 * 4 + 2 * 1 + 3 * 4 + 2 * 2 = 38. A field added or widened
// here changes kSize and the offsets in fromBytes.
void VXGPSTraceRecord::appendTo(platform::Data& out) const {
  Converter::appendLongLong(out, unixTimestamp);
  Converter::appendFloat(out, longitude);
  Converter::appendFloat(out, latitude);
  Converter::appendFloat(out, altitude);
  out.push_back(accuracyByte(verticalAccuracy));
  out.push_back(accuracyByte(horizontalAccuracy));
  Converter::appendFloat(out, speedKmh);
  Converter::appendInt(out, sessionDuration);
  Converter::appendInt(out, sessionDistance);
  Converter::appendShort(out, sessionElevationGain);
  Converter::appendShort(out, sessionElevationLoss);
}

// Each offset is the sum of the widths before it: the speed starts at 8 + 3 * 4 + 2 = 22.
VXGPSTraceRecord VXGPSTraceRecord::fromBytes(const std::uint8_t* r) {
  VXGPSTraceRecord record;
  record.unixTimestamp = Converter::longLongAt(r);
  record.longitude = Converter::floatAt(r + 8);
  record.latitude = Converter::floatAt(r + 12);
  record.altitude = Converter::floatAt(r + 16);
  record.verticalAccuracy = accuracyMetres(r[20]);
  record.horizontalAccuracy = accuracyMetres(r[21]);
  record.speedKmh = Converter::floatAt(r + 22);
  record.sessionDuration = Converter::intAt(r + 26);
  record.sessionDistance = Converter::intAt(r + 30);
  record.sessionElevationGain = Converter::shortAt(r + 34);
  record.sessionElevationLoss = Converter::shortAt(r + 36);
  return record;
}

platform::Data encodeGPSTrace(std::span<const VXGPSTraceRecord> records) {
  platform::Data out;
  out.reserve(4 + records.size() * VXGPSTraceRecord::kSize);
  Converter::appendInt(out, static_cast<std::int32_t>(records.size()));
  for (const VXGPSTraceRecord& record : records)
    record.appendTo(out);
  return out;
}

platform::Result<std::vector<VXGPSTraceRecord>> decodeGPSTrace(
    std::span<const std::uint8_t> trace) {
  // This check keeps the reads in the loop inside the buffer; record 1, for instance, occupies
  // bytes 42 to 79.
  auto count = traceRecordCount(trace, VXGPSTraceRecord::kSize);
  if (!count.ok())
    return count.error();
  std::vector<VXGPSTraceRecord> records;
  records.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i)
    records.push_back(VXGPSTraceRecord::fromBytes(trace.data() + 4 + i * VXGPSTraceRecord::kSize));
  return records;
}
