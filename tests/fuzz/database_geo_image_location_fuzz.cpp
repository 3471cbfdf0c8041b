// A photo's stored location on arbitrary bytes: the keyed archive an old database may hold.
// Whatever it reads must be a location the archive can write again.
#include "platform/foundation/keyed_archive.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_database_geo_image_location(const std::uint8_t* data, std::size_t size) {
  platform::Data bytes(data, data + size);
  auto location = VXGeoImageLocationFromArchive(platform::Value(bytes));
  if (!location)
    return 0;
  auto again =
      platform::KeyedArchiver::archivedDataWithRootObject(platform::toObjectValue(*location));
  kv::fuzz::check(again.ok(), "a decoded location cannot be archived again");
  return 0;
}
