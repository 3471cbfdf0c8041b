#include "src/framework/helpers/intel_hex_converter.h"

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

platform::Result<platform::Data> VXIntelHexConverter::dataFromHexString(std::string_view text) {
  if (text.empty())
    return hexError(VXIntelHexErrorEmpty, "The HEX image is empty");
  platform::Data out;
  size_t lineNumber = 0;
  size_t start = 0;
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
    ++lineNumber;
    if (line.empty())
      continue;

    std::int32_t type = -1;
    std::optional<platform::Data> payload;
    if (!verifyHexLine(line, nullptr, &type, &payload)) {
      return hexError(VXIntelHexErrorBadRecord,
                      "Invalid HEX record on line " + std::to_string(lineNumber));
    }
    if (type == kEndOfFileRecord)
      return out;
    if (payload)
      out.insert(out.end(), payload->begin(), payload->end());
  }
  return hexError(VXIntelHexErrorNoEndOfFile, "The HEX image has no end-of-file record");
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
