/*
 * Saves photos as numbered JPEG files in an album folder, with GPS metadata when a location is
 * known. saveImageToLibraryWithLocation tries the tagged JPEG first and falls back to writeImage;
 * both routes end in writeImageData, which creates the folder, picks the next free name and writes
 * the file. The folder setting is shared by the whole process and guarded by a mutex.
 */
#include "src/framework/helpers/geotag.h"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"

namespace {

struct AlbumFolder {
  std::mutex mutex;
  std::string folder;
};

// Allocated once and never destroyed, so the folder can still be read while static objects are
// torn down at exit.
AlbumFolder& albumFolder() {
  static auto* shared = new AlbumFolder();
  return *shared;
}

// The first free "IMG_nnnn.JPG" of the folder.
std::string nextPhotoPath(const std::string& folder) {
  namespace fs = std::filesystem;
  char name[32];
  // Counts up from 1 and takes the first gap, so the number of a deleted photo is used again. The
  // width of four is a minimum: after IMG_9999.JPG comes IMG_10000.JPG. The name is only looked
  // up, not reserved, so saves must run one at a time.
  for (unsigned n = 1;; ++n) {
    std::snprintf(name, sizeof name, "IMG_%04u.JPG", n);
    fs::path path = fs::path(folder) / name;
    std::error_code ec;
    if (!fs::exists(path, ec))
      return path.string();
  }
}

}  // namespace

std::string VXSavedPhotosAlbum::folder() {
  auto& album = albumFolder();
  std::lock_guard lock(album.mutex);
  return album.folder.empty() ? platform::appHome() + "/Photos" : album.folder;
}

void VXSavedPhotosAlbum::setFolder(std::string folder) {
  auto& album = albumFolder();
  std::lock_guard lock(album.mutex);
  album.folder = std::move(folder);
}

platform::Status VXSavedPhotosAlbum::writeImageData(const platform::Data& jpeg) {
  const std::string target = folder();
  std::error_code ec;
  // An error here is not returned; the status of the write that follows is the caller's answer.
  std::filesystem::create_directories(target, ec);
  return platform::writeFileAtomically(nextPhotoPath(target), jpeg);
}

platform::Status VXSavedPhotosAlbum::writeImage(const platform::graphics::Image& image) {
  auto jpeg = platform::graphics::encodeJpeg(image.bitmap(), 1.0);
  if (!jpeg)
    return jpeg.error();
  return writeImageData(*jpeg);
}

void saveImageToLibraryWithLocation(const platform::graphics::Image& image,
                                    const std::optional<platform::Location>& location) {
  if (!location)
    return;
  platform::graphics::GpsMetadata gps;
  gps.latitude = location->coordinate.latitude;
  gps.longitude = location->coordinate.longitude;
  gps.altitude = location->altitude;
  gps.dop = location->horizontalAccuracy;
  gps.timestamp = location->timestamp;
  auto jpeg = platform::graphics::encodeJpegWithGps(image.bitmap(), 1.0, gps);
  // A failed encoding and a failed write both lead on to the plain save below.
  if (jpeg && VXSavedPhotosAlbum::writeImageData(*jpeg))
    return;
  (void)VXSavedPhotosAlbum::writeImage(image);
}
