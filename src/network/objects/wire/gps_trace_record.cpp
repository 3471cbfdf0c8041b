/*
 * Converts GPS traces between records in memory and their binary form, a 4-byte count followed by
 * records of fixed size. Encoding writes the count and lets each record append its own fields.
 * Decoding checks the count against the buffer first and only then cuts the buffer into slices,
 * one per record. Appending and reading must list the fields in the same order and widths, so a
 * layout change touches both of them and kSize.
 */
#include "src/network/objects/wire/gps_trace_record.h"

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
  std::int32_t count = Converter::intForData(trace.first(kPrefix));
  // Tested before the cast to unsigned below: a count of -1 would otherwise turn into a huge
  // number and be reported as a truncated trace.
  if (count <= 0)
    return std::size_t{0};
  // 64-bit arithmetic: a count near 2^31 times the record size must not wrap.
  std::uint64_t needed = kPrefix + static_cast<std::uint64_t>(count) * recordSize;
  // Two records of 38 bytes need 4 + 76 = 80 bytes, so 79 fail. Bytes beyond the needed ones are
  // accepted and ignored.
  if (trace.size() < needed) {
    return platform::Error(kVXTraceDataErrorDomain, VXTraceDataErrorTruncated,
                           "Trace data holds " + std::to_string(trace.size()) + " bytes, its " +
                               std::to_string(count) + " records need " + std::to_string(needed));
  }
  return static_cast<std::size_t>(count);
}

std::uint8_t VXGPSTraceRecord::accuracyByte(float metres) {
  // Written as a negation so that NaN, for which every comparison is false, ends here too.
  if (!(metres > 0))
    return 0;
  float rounded = std::round(metres);
  // The limit is tested before the cast, because converting a float outside the byte's range is
  // undefined. 254.5 rounds to 255, and infinity gives 255 as well.
  return rounded >= 255.0f ? 255 : static_cast<std::uint8_t>(rounded);
}

// The widths add up to kSize: 8 + 3 * 4 + 1 + 1 + 4 + 4 + 4 + 2 + 2 = 38.
void VXGPSTraceRecord::appendTo(platform::Data& out) const {
  Converter::appendLongLong(out, unixTimestamp);
  Converter::appendFloat(out, longitude);
  Converter::appendFloat(out, latitude);
  Converter::appendFloat(out, altitude);
  out.push_back(verticalAccuracy);
  out.push_back(horizontalAccuracy);
  Converter::appendFloat(out, speedKmh);
  Converter::appendInt(out, sessionDuration);
  Converter::appendInt(out, sessionDistance);
  Converter::appendShort(out, sessionElevationGain);
  Converter::appendShort(out, sessionElevationLoss);
}

VXGPSTraceRecord VXGPSTraceRecord::fromBytes(std::span<const std::uint8_t> bytes) {
  VXGPSTraceRecord record;
  // Each call hands out the next `width` bytes and moves the offset kept inside the lambda, so the
  // reads below must stay separate statements in the order of appendTo.
  auto field = [&, offset = std::size_t{0}](std::size_t width) mutable {
    auto slice = bytes.subspan(offset, width);
    offset += width;
    return slice;
  };
  record.unixTimestamp = Converter::longLongForData(field(8));
  record.longitude = Converter::floatForData(field(4));
  record.latitude = Converter::floatForData(field(4));
  record.altitude = Converter::floatForData(field(4));
  // Unsigned, as the writers clamp them to 0..255: 200 m stays 200 m.
  record.verticalAccuracy = Converter::uint8ForData(field(1));
  record.horizontalAccuracy = Converter::uint8ForData(field(1));
  record.speedKmh = Converter::floatForData(field(4));
  record.sessionDuration = Converter::intForData(field(4));
  record.sessionDistance = Converter::intForData(field(4));
  record.sessionElevationGain = Converter::shortForData(field(2));
  record.sessionElevationLoss = Converter::shortForData(field(2));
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
  auto count = traceRecordCount(trace, VXGPSTraceRecord::kSize);
  if (!count.ok())
    return count.error();
  std::vector<VXGPSTraceRecord> records;
  // The count has passed the size check, which bounds this reservation by the buffer's length and
  // keeps each slice below inside it. Record 1, for example, starts at 4 + 38 = 42.
  records.reserve(*count);
  for (std::size_t i = 0; i < *count; ++i) {
    records.push_back(VXGPSTraceRecord::fromBytes(
        trace.subspan(4 + i * VXGPSTraceRecord::kSize, VXGPSTraceRecord::kSize)));
  }
  return records;
}
