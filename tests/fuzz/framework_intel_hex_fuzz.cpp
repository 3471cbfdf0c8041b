// The Intel HEX converter on arbitrary text: what it accepts must hold only
// bytes the text spelled out, and written back as records it reads the same.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "src/framework/helpers/intel_hex_converter.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The bytes as data records of up to 16 bytes and an end-of-file record.
std::string hexImage(const platform::Data& bytes) {
  std::string text;
  char field[16];
  for (size_t at = 0; at < bytes.size(); at += 16) {
    const size_t count = std::min<size_t>(16, bytes.size() - at);
    const unsigned address = static_cast<unsigned>(at & 0xffff);
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xff);
    std::snprintf(field, sizeof field, ":%02X%04X00", static_cast<unsigned>(count), address);
    text += field;
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(field, sizeof field, "%02X", bytes[at + i]);
      text += field;
      sum += bytes[at + i];
    }
    std::snprintf(field, sizeof field, "%02X\n", (0x100u - (sum & 0xffu)) & 0xffu);
    text += field;
  }
  return text + ":00000001FF\n";
}

}  // namespace

int kvFuzz_framework_intel_hex(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  const auto converted = VXIntelHexConverter::dataFromHexString(text);
  kv::fuzz::check(converted.ok() == VXIntelHexConverter::verifyHexString(text),
                  "check and conversion disagree");
  if (!converted.ok())
    return 0;
  kv::fuzz::check(converted->size() * 2 <= text.size(), "more bytes than hex digits");
  const auto again = VXIntelHexConverter::dataFromHexString(hexImage(*converted));
  kv::fuzz::check(again.ok() && *again == *converted, "written back, it reads differently");

  // Each line on its own, as the record check sees it.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    std::int32_t count = -1, type = -1;
    std::optional<platform::Data> payload;
    if (VXIntelHexConverter::verifyHexLine(text.substr(start, end - start), &count, &type,
                                           &payload)) {
      kv::fuzz::check(type != 0 || (payload && payload->size() == static_cast<size_t>(count)),
                      "data record payload length differs from its count");
      kv::fuzz::check(type == 0 || !payload, "payload for a record that is no data record");
    }
    start = end + 1;
  }
  return 0;
}
