/*
 * Parses Intel HEX text into bytes in two forms: payloads joined in file order, or one block
 * placed by address. Both run through forEachHexRecord, which splits the text into lines, has
 * verifyHexLine check them and hands the valid records ahead of the end-of-file record to a
 * callback. The callback either appends the payload or tracks an address base and collects
 * segments; an error it returns ends the walk. File input is read whole, must be ASCII and then
 * takes the same path as a string.
 */
#include "src/framework/helpers/intel_hex_converter.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int kDataRecord = 0;
constexpr int kEndOfFileRecord = 1;

platform::Error hexError(VXIntelHexErrorCode code, std::string description) {
  return platform::Error(kVXIntelHexErrorDomain, code, std::move(description));
}

bool isNewline(char c) {
  return c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

int VXIntelHexConverter::asciiToInt(char16_t c) {
  if (c >= u'0' && c <= u'9')
    return c - u'0';
  if (c >= u'A' && c <= u'F')
    return c - u'A' + 10;
  if (c >= u'a' && c <= u'f')
    return c - u'a' + 10;
  return -1;
}

// The tests come before any change to readPosition, so a failed read leaves it in place and a
// repeated read there fails too. The digits "3A" give 3 * 16 + 10 = 58.
int VXIntelHexConverter::readByteFromHexString(std::string_view record,
                                               std::int32_t& readPosition) {
  if (record.size() % 2 != 0 || readPosition < 0)
    return -1;
  const auto position = static_cast<size_t>(readPosition);
  if (position > record.size() || record.size() - position < 2)
    return -1;
  const int high = asciiToInt(static_cast<unsigned char>(record[position]));
  const int low = asciiToInt(static_cast<unsigned char>(record[position + 1]));
  if (high < 0 || low < 0)
    return -1;
  readPosition += 2;
  return high * 16 + low;
}

// Reads the fields in order with one moving position and adds up the bytes; the checksum must
// bring that sum to a multiple of 256. In ":0100000001FE" the bytes 01 00 00 00 01 sum to 2, and
// 0x100 - 2 = 0xFE matches.
bool VXIntelHexConverter::verifyHexLine(std::string_view line,
                                        std::int32_t* byteCount,
                                        std::int32_t* type,
                                        std::optional<platform::Data>* data) {
  if (line.empty() || line.front() != ':')
    return false;
  const std::string_view record = line.substr(1);
  std::int32_t position = 0;
  const int count = readByteFromHexString(record, position);
  const int addressHigh = readByteFromHexString(record, position);
  const int addressLow = readByteFromHexString(record, position);
  const int recordType = readByteFromHexString(record, position);
  // One test after four reads is enough: a failed read does not advance, so the ones after it fail
  // as well.
  if (count < 0 || addressHigh < 0 || addressLow < 0 || recordType < 0)
    return false;
  // Count, address, type, payload and checksum, nothing more or less.
  if (record.size() != static_cast<size_t>(count + 5) * 2)
    return false;

  unsigned sum = static_cast<unsigned>(count + addressHigh + addressLow + recordType);
  platform::Data payload;
  payload.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int byte = readByteFromHexString(record, position);
    if (byte < 0)
      return false;
    sum += static_cast<unsigned>(byte);
    payload.push_back(static_cast<std::uint8_t>(byte));
  }
  const int checksum = readByteFromHexString(record, position);
  if (checksum < 0)
    return false;

  // Written before the checksum is compared, so a record with a wrong checksum returns false with
  // the outputs already set.
  if (byteCount)
    *byteCount = count;
  if (type)
    *type = recordType;
  if (data) {
    if (recordType == kDataRecord) {
      *data = std::move(payload);
    } else {
      *data = std::nullopt;
    }
  }
  return static_cast<unsigned>(checksum) == ((0x100u - (sum & 0xffu)) & 0xffu);
}

namespace {

// Calls visit(line, type, payload, line number) for each checked record up to the end-of-file
// record; an error for the first bad record or a missing end.
template <typename Visit>
std::optional<platform::Error> forEachHexRecord(std::string_view text, Visit visit) {
  if (text.empty())
    return hexError(VXIntelHexErrorEmpty, "The HEX image is empty");
  size_t lineNumber = 0;
  size_t start = 0;
  // With "<=", a text ending in a line break yields one last empty line, which is skipped; without
  // a final break, start moves past the end and the loop stops.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !isNewline(text[end]))
      ++end;
    const std::string_view line = text.substr(start, end - start);
    // "\r\n" counts as one line end.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
    // Counted before blank lines are skipped, so errors number the lines of the text itself, from
    // 1.
    ++lineNumber;
    if (line.empty())
      continue;

    std::int32_t type = -1;
    std::optional<platform::Data> payload;
    if (!VXIntelHexConverter::verifyHexLine(line, nullptr, &type, &payload)) {
      return hexError(VXIntelHexErrorBadRecord,
                      "Invalid HEX record on line " + std::to_string(lineNumber));
    }
    // Text after this record is not read, and visit does not see the record itself.
    if (type == kEndOfFileRecord)
      return std::nullopt;
    if (auto error = visit(line, type, payload, lineNumber))
      return error;
  }
  return hexError(VXIntelHexErrorNoEndOfFile, "The HEX image has no end-of-file record");
}

}  // namespace

// Records without a payload, such as address records, add nothing. A text holding only the
// end-of-file record ":00000001FF" succeeds with empty data, which firmwareImageFromHexString
// rejects.
platform::Result<platform::Data> VXIntelHexConverter::dataFromHexString(std::string_view text) {
  platform::Data out;
  auto error =
      forEachHexRecord(text,
                       [&](std::string_view, int, const std::optional<platform::Data>& payload,
                           size_t) -> std::optional<platform::Error> {
                         if (payload)
                           out.insert(out.end(), payload->begin(), payload->end());
                         return std::nullopt;
                       });
  if (error)
    return *error;
  return out;
}

// Collects one segment per non-empty data record, sorts the segments by address and joins them,
// checking that each starts exactly where the previous one ended. Blocks may therefore appear in
// the file in any address order.
platform::Result<VXIntelHexImage> VXIntelHexConverter::firmwareImageFromHexString(
    std::string_view text,
    std::size_t maximumSize) {
  constexpr int kExtendedSegmentAddress = 2, kStartSegmentAddress = 3, kExtendedLinearAddress = 4,
                kStartLinearAddress = 5;
  struct Segment {
    std::uint64_t address;
    platform::Data bytes;
  };
  std::vector<Segment> segments;
  std::uint64_t base = 0;
  std::size_t total = 0;
  auto error = forEachHexRecord(
      text,
      [&](std::string_view line, int type, const std::optional<platform::Data>& payload,
          size_t lineNumber) -> std::optional<platform::Error> {
        // A checked record: ":", count, address (4 digits), type, payload, checksum.
        const std::string_view record = line.substr(1);
        std::int32_t at = 2;
        const int high = readByteFromHexString(record, at);
        const int low = readByteFromHexString(record, at);
        const std::uint32_t offset = static_cast<std::uint32_t>(high << 8 | low);
        const std::size_t count = record.size() / 2 - 5;
        // The payload starts at digit 8, after count (2), address (4) and type (2). Called only
        // once the count is known to be 2.
        auto field16 = [&]() {
          std::int32_t position = 8;
          const int a = readByteFromHexString(record, position);
          const int b = readByteFromHexString(record, position);
          return static_cast<std::uint32_t>(a << 8 | b);
        };
        switch (type) {
          case kDataRecord:
            // An empty record would become a segment without bytes, which could cause a false gap
            // or a wrong start address.
            if (payload->empty())
              return std::nullopt;
            total += payload->size();
            if (total > maximumSize)
              return hexError(VXIntelHexErrorTooLarge, "The firmware image holds more than " +
                                                           std::to_string(maximumSize) + " bytes");
            segments.push_back({base + offset, *payload});
            return std::nullopt;
          case kExtendedSegmentAddress:
          case kExtendedLinearAddress:
            if (count != 2)
              break;
            // The new base replaces the old one and holds for the data records that follow. A
            // segment value of 0x1000 gives 0x1000 << 4 = 0x10000, a linear value of 0x0800 gives
            // 0x0800 << 16 = 0x08000000.
            base = type == kExtendedSegmentAddress ? std::uint64_t{field16()} << 4
                                                   : std::uint64_t{field16()} << 16;
            return std::nullopt;
          case kStartSegmentAddress:
          case kStartLinearAddress:
            if (count != 4)
              break;
            return std::nullopt;  // where execution starts: not part of the image
          default:
            break;
        }
        return hexError(VXIntelHexErrorUnsupportedRecord,
                        "Unsupported HEX record on line " + std::to_string(lineNumber));
      });
  if (error)
    return *error;
  if (segments.empty())
    return hexError(VXIntelHexErrorEmpty, "The firmware image holds no data");

  std::stable_sort(segments.begin(), segments.end(),
                   [](const Segment& a, const Segment& b) { return a.address < b.address; });
  VXIntelHexImage image;
  // The cast loses nothing: the largest base, 0xFFFF0000, plus the largest offset, 0xFFFF, is
  // 0xFFFFFFFF.
  image.startAddress = static_cast<std::uint32_t>(segments.front().address);
  image.data.reserve(total);
  // The address right after the bytes joined so far. After 16 bytes at 0x100 it is 0x110: a
  // segment at 0x108 then overlaps, and one at 0x120 leaves a gap of 16 bytes.
  std::uint64_t next = segments.front().address;
  for (const auto& segment : segments) {
    if (segment.address < next)
      return hexError(VXIntelHexErrorOverlap,
                      "Two HEX records write address " + std::to_string(segment.address));
    if (segment.address > next)
      return hexError(VXIntelHexErrorGap, "The firmware image has a gap of " +
                                              std::to_string(segment.address - next) +
                                              " bytes at address " + std::to_string(next));
    image.data.insert(image.data.end(), segment.bytes.begin(), segment.bytes.end());
    next = segment.address + segment.bytes.size();
  }
  // A block may end exactly at 4 GiB, since its last byte is then at 0xFFFFFFFF.
  if (next > 0x100000000ull)
    return hexError(VXIntelHexErrorTooLarge, "The firmware image runs past 4 GiB");
  return image;
}

bool VXIntelHexConverter::verifyHexString(std::string_view text) {
  return dataFromHexString(text).ok();
}

platform::Result<platform::Data> VXIntelHexConverter::dataFromHexFileAtPath(
    const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return hexError(VXIntelHexErrorUnreadable, "Cannot open " + path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    return hexError(VXIntelHexErrorUnreadable, "Cannot read " + path);
  for (unsigned char c : text) {
    if (c > 0x7f)
      return hexError(VXIntelHexErrorUnreadable, path + " is not ASCII text");
  }
  return dataFromHexString(text);
}

bool VXIntelHexConverter::verifyHexFileAtPath(const std::string& path) {
  return dataFromHexFileAtPath(path).ok();
}
