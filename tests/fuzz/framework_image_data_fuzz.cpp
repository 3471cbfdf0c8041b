// Downloaded picture bytes as the image loaders take them: whatever arrives
// either decodes to a picture of 1 to 16384 pixels a side or gives none.
#include "platform/foundation/value.h"
#include "src/framework/resources/vx_image_loader.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_framework_image_data(const std::uint8_t* data, std::size_t size) {
  const platform::Data bytes(data, data + size);
  auto image = VXDecodeImageData(bytes);
  if (!image)
    return 0;
  kv::fuzz::check(image->pixelWidth() >= 1 && image->pixelWidth() <= 16384 &&
                      image->pixelHeight() >= 1 && image->pixelHeight() <= 16384,
                  "a picture outside the accepted sides");
  return 0;
}
