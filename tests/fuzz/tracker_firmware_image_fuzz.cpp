// The checks a firmware file passes before it goes to the tracker, on arbitrary text: an
// accepted image is placed exactly at the application's start and ends inside its area;
// the file's own MD5 lets it through those checks, any other MD5 refuses it.
#include <string>

#include "platform/foundation/digest.h"
#include "src/tracker/firmware/vx_firmware_update_service.h"
#include "tests/fuzz/fuzz_support.h"

int kvFuzz_tracker_firmware_image(const std::uint8_t* data, std::size_t size) {
  const platform::Data file(data, data + size);
  VXFirmwareImageLimits limits;
  limits.maximumSize = 4096;
  limits.applicationStart = 0x18000;
  limits.applicationEnd = 0x18800;
  const auto image = VXFirmwareUpdateService::checkedFirmwareImage(file, {}, limits);
  if (image.ok()) {
    kv::fuzz::check(image->startAddress == limits.applicationStart,
                    "an image placed elsewhere was accepted");
    kv::fuzz::check(
        !image->data.empty() && image->startAddress + image->data.size() <= limits.applicationEnd,
        "an image running past the application area was accepted");
  } else {
    kv::fuzz::check(image.error().domain == kVXFirmwareUpdateErrorDomain &&
                        image.error().code == kVXFirmwareUpdateErrorInvalidImage,
                    "a refusal of another kind");
  }
  const auto own = VXFirmwareUpdateService::checkedFirmwareImage(
      file, {platform::md5Hex(file), std::nullopt}, limits);
  kv::fuzz::check(own.ok() == image.ok(), "the file's own MD5 changed the verdict");
  std::string other = platform::md5Hex(file);
  other[0] = other[0] == '0' ? '1' : '0';
  const auto wrong =
      VXFirmwareUpdateService::checkedFirmwareImage(file, {other, std::nullopt}, limits);
  kv::fuzz::check(!wrong.ok() && wrong.error().code == kVXFirmwareUpdateErrorChecksumMismatch,
                  "a file with another MD5 was accepted");
  return 0;
}
