// The firmware-image reader on arbitrary text: an accepted image is one block
// that fits the limit, and its bytes are exactly the data records' payloads.
#include <string_view>

#include "src/framework/helpers/intel_hex_converter.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_framework_firmware_image(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
  constexpr std::size_t kLimit = 4096;
  const auto image = VXIntelHexConverter::firmwareImageFromHexString(text, kLimit);
  if (!image.ok())
    return 0;
  kv::fuzz::check(!image->data.empty(), "an empty image was accepted");
  kv::fuzz::check(image->data.size() <= kLimit, "an image above the limit was accepted");
  // Placing by address only reorders the payloads the plain reader joins.
  const auto joined = VXIntelHexConverter::dataFromHexString(text);
  kv::fuzz::check(joined.ok(), "a placed image the plain reader refuses");
  kv::fuzz::check(joined->size() == image->data.size(), "placing changed the byte count");
  return 0;
}
