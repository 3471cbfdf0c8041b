// The Base64 decoder on arbitrary text under each option set (the first byte
// chooses): what it decodes is no longer than the text allows and survives an
// encode-decode round trip.
#include <string>
#include <string_view>

#include "src/framework/encoding/base64.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_framework_base64(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  Base64DecodeOptions options;
  options.ignoreUnknownCharacters = data[0] & 1;
  options.requirePadding = data[0] & 2;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto decoded = base64Decode(text, options);
  if (!decoded)
    return 0;
  kv::fuzz::check(decoded->size() <= text.size() / 4 * 3 + 2, "more bytes than the text holds");
  for (std::uint32_t lineLength : {0u, 64u, 76u}) {
    const std::string encoded = base64EncodingWithLineLength(*decoded, lineLength);
    const auto again = base64Decode(encoded);
    kv::fuzz::check(again && *again == *decoded, "encoded and decoded again, the bytes differ");
  }
  return 0;
}
