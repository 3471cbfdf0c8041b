#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"

inline constexpr const char* kVXIntelHexErrorDomain = "VXIntelHexErrorDomain";
enum VXIntelHexErrorCode {
  VXIntelHexErrorUnreadable = 1,   // the file cannot be read as ASCII text
  VXIntelHexErrorBadRecord = 2,    // a record's syntax, length or checksum is wrong
  VXIntelHexErrorNoEndOfFile = 3,  // the image ends without its end-of-file record
  VXIntelHexErrorEmpty = 4,
  VXIntelHexErrorGap = 5,       // the data leaves a hole between two addresses
  VXIntelHexErrorOverlap = 6,   // two records write the same address
  VXIntelHexErrorTooLarge = 7,  // more data than the image may hold
  VXIntelHexErrorUnsupportedRecord = 8,
};

// A firmware image placed by its addresses: one block of bytes from startAddress.
struct VXIntelHexImage {
  std::uint32_t startAddress = 0;
  platform::Data data;
};

// Checks a firmware image in the Intel HEX text format and turns it into the
// payloads of its data records, back to back in file order (addresses do not
// place data). The image ends at its end-of-file record; an image without one
// is cut short and fails.
class VXIntelHexConverter {
 public:
  static bool verifyHexFileAtPath(const std::string& path);
  static bool verifyHexString(std::string_view text);
  static platform::Result<platform::Data> dataFromHexFileAtPath(const std::string& path);
  static platform::Result<platform::Data> dataFromHexString(std::string_view text);

  // For flashing: places every data record at its address (with extended
  // segment and linear address records) and accepts only one block without
  // gaps or overlaps, not empty and at most maximumSize bytes. Unlike
  // dataFromHexString, which joins payloads back to back, nothing can shift.
  static platform::Result<VXIntelHexImage> firmwareImageFromHexString(std::string_view text,
                                                                      std::size_t maximumSize);

  // One record (with its ":"); the out-parameters may be null. The payload is
  // set for a data record (type 0) and nullopt for any other type.
  static bool verifyHexLine(std::string_view line,
                            std::int32_t* byteCount,
                            std::int32_t* type,
                            std::optional<platform::Data>* data);
  // The byte of two hex digits at readPosition of a record without its ":",
  // advancing the position; -1 (position unchanged) for an odd-length record,
  // fewer than two characters left or a character that is no hex digit.
  static int readByteFromHexString(std::string_view record, std::int32_t& readPosition);
  // 0-9, A-F and a-f give their value; anything else -1.
  static int asciiToInt(char16_t character);
};
