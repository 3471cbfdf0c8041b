#pragma once

#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "platform/location/location.h"

// The photo library camera photos are saved into. Here it is a folder of JPEG
// files, "Photos" in the app home unless another folder is set. Main thread.
class VXSavedPhotosAlbum {
 public:
  static std::string folder();
  // An empty folder goes back to the default.
  static void setFolder(std::string folder);

  // Adds the JPEG data as it is, metadata included, as the next "IMG_nnnn.JPG".
  static platform::Status writeImageData(const platform::Data& jpeg);
  // The plain save: the image as a JPEG of its own, without metadata.
  static platform::Status writeImage(const platform::graphics::Image& image);
};

// Saves a photo with the location it was taken at: a JPEG of quality 1.0 whose
// EXIF GPS block holds the fix's time (UTC), latitude, longitude, altitude and
// horizontal accuracy. When that cannot be written the photo is saved without
// it. Nothing happens without a location; the outcome is not reported.
void saveImageToLibraryWithLocation(const platform::graphics::Image& image,
                                    const std::optional<platform::Location>& location);
