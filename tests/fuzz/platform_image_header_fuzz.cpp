// The picture header reader of the image picker on arbitrary bytes: it either
// refuses the bytes or gives a positive size.
#include "platform/imagepicker/photo_library.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_platform_image_header(const std::uint8_t* data, std::size_t size) {
  platform::Data bytes(data, data + (data ? size : 0));
  auto found = platform::imagepicker::imageSizeFromHeader(bytes);
  if (found)
    kv::fuzz::check(found->first > 0 && found->second > 0, "a size of zero was taken");
  return 0;
}
