/*
 * Stores photos as JPEG files with database records, applies network data to such records and
 * deletes the files again. A new picture passes through writeNewImageFile, which encodes it, has
 * newFilePath reserve an empty file and then fills that file. Records hold the path with a tilde,
 * so it has to be expanded before use. The asynchronous functions work on the global queue and
 * carry a record's object id between queues, not the record itself.
 */
#include "src/session/geotagging/vx_geo_image_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/foundation/app_home.h"
#include "platform/foundation/date.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "src/session/vx_session_log.h"

namespace geotagging {
namespace {

// %f prints six decimals, so 1700000000.25 gives "1700000000.250000.jpg" and, with counter 2,
// "1700000000.250000-2.jpg".
std::string imageFileName(double seconds, int counter) {
  char name[64];
  if (counter == 0)
    std::snprintf(name, sizeof name, "%f.jpg", seconds);
  else
    std::snprintf(name, sizeof name, "%f-%d.jpg", seconds, counter);
  return name;
}

// Writes the picture into a new file; the tilde path and the byte count, or nothing.
struct WrittenImage {
  std::string path;
  std::int32_t size = 0;
};
std::optional<WrittenImage> writeNewImageFile(const platform::graphics::Image& image) {
  // Encoding comes before the name is reserved, so a picture that cannot be encoded leaves no
  // empty file behind.
  const platform::Data jpeg = dataForImage(image);
  if (jpeg.empty())
    return std::nullopt;
  auto path = newFilePath();
  if (!path)
    return std::nullopt;
  const std::string expanded = platform::expandTilde(*path);
  if (auto written = platform::writeFileAtomically(expanded, jpeg); !written) {
    VXSessionLogError("photo: writing " + expanded +
                      " failed: " + written.error().localizedDescription());
    // newFilePath has already created the empty file, so a failed write has to remove it; ec keeps
    // a failing removal from throwing.
    std::error_code ec;
    std::filesystem::remove(expanded, ec);
    return std::nullopt;
  }
  return WrittenImage{*path, static_cast<std::int32_t>(jpeg.size())};
}

// Only sets the fields; saving the record is left to the caller.
void setPicture(VXDatabaseGeoImage& record,
                const platform::graphics::Image& image,
                const WrittenImage& file) {
  const auto size = image.size();
  record.setImageHeight(static_cast<std::int32_t>(size.height));
  record.setImageWidth(static_cast<std::int32_t>(size.width));
  record.setFilePath(file.path);
  record.setFileSize(file.size);
}

}  // namespace

platform::Data dataForImage(const platform::graphics::Image& image) {
  return platform::graphics::JPEGRepresentation(image, kJPEGQuality);
}

// Reserves a name by creating an empty file, which the caller has to fill or remove. Nothing comes
// back if the folder cannot be made or all 10000 names for this clock reading are taken.
std::optional<std::string> newFilePath() {
  const std::filesystem::path folder =
      std::filesystem::path(platform::applicationSupportDirectory()) / kImagesFolderName;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder))
    return std::nullopt;
  const double seconds = platform::Date::now().timeIntervalSince1970();
  for (int counter = 0; counter < 10000; ++counter) {
    const auto path = folder / imageFileName(seconds, counter);
    // Created exclusively: a photo saved at the same clock reading takes the next name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return platform::abbreviateWithTilde(path.string());
    }
    // Only a taken name is worth another try; an error such as a missing permission would repeat
    // for each counter.
    if (errno != EEXIST)
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> expandedPathInsideHome(const std::string& path) {
  if (path.empty())
    return std::nullopt;
  // Normalising has to come first. With home /home/app, "/home/app/img/../../x" becomes "/home/x",
  // whose relative path "../x" is rejected below; left as it was, its relative path would start
  // with "img" and pass.
  const auto expanded = std::filesystem::path(platform::expandTilde(path)).lexically_normal();
  const auto home = std::filesystem::path(platform::appHome()).lexically_normal();
  const auto relative = expanded.lexically_relative(home);
  if (relative.empty() || *relative.begin() == "..")
    return std::nullopt;
  return expanded.string();
}

// Does not call save on the record, so callers do that once their own fields are set. If no file
// can be written the new record is deleted, so that none stays without a picture.
std::shared_ptr<VXDatabaseGeoImage> createAndSaveFromImage(const platform::graphics::Image& image) {
  auto record = VXDatabaseGeoImage::createObject();
  if (!record)
    return nullptr;
  auto file = writeNewImageFile(image);
  if (!file) {
    (void)record->deleteObject();
    return nullptr;
  }
  record->setGlobalGeoImageId(0);
  setPicture(*record, image, *file);
  return record;
}

// The completion runs on the given queue, or on main without one, and gets null if the image is
// null or a step fails.
void createFromImage(std::shared_ptr<const platform::graphics::Image> image,
                     std::function<void(const std::shared_ptr<VXDatabaseGeoImage>&)> completion,
                     platform::DispatchQueuePtr queue) {
  platform::DispatchQueue::global()->async([image, completion, queue] {
    std::string objectId;
    if (image) {
      if (auto record = createAndSaveFromImage(*image)) {
        if (record->save())
          objectId = record->objectId();
      }
    }
    auto target = queue ? queue : platform::DispatchQueue::main();
    target->async([objectId, completion] {
      std::shared_ptr<VXDatabaseGeoImage> record;
      // An empty id marks a failure on the global queue; otherwise the record is looked up afresh
      // on the queue that will use it.
      if (!objectId.empty()) {
        auto found = VXDatabaseGeoImage::findByObjectId(objectId);
        record = found ? *found : nullptr;
      }
      if (completion)
        completion(record);
    });
  });
}

void saveDownloadedImage(const std::string& geoImageObjectId,
                         std::shared_ptr<const platform::graphics::Image> image) {
  platform::DispatchQueue::global()->async([geoImageObjectId, image] {
    // Image and record are checked before anything is written, so a record deleted in the meantime
    // gets no file.
    auto found = VXDatabaseGeoImage::findByObjectId(geoImageObjectId);
    if (!image || !found || !*found)
      return;
    auto file = writeNewImageFile(*image);
    if (!file)
      return;
    setPicture(**found, *image, *file);
    (void)(*found)->save();
  });
}

// Fields absent from the network object keep their local value. A latitude without a longitude, or
// a NaN in either, leaves the location as it was.
void updateFromNetworkObject(VXDatabaseGeoImage& geoImage, const VXNetworkGeoImage& network) {
  if (network.globalImageId)
    geoImage.setGlobalGeoImageId(*network.globalImageId);
  if (network.latitude && network.longitude && std::isfinite(*network.latitude) &&
      std::isfinite(*network.longitude)) {
    geoImage.setLocation(platform::Location(*network.latitude, *network.longitude));
  }
  if (network.note)
    geoImage.setNote(*network.note);
  if (network.remoteUrl)
    geoImage.setRemoteUrl(*network.remoteUrl);
  if (network.sessionDistance)
    geoImage.setSessionDistance(*network.sessionDistance);
  if (network.sessionDuration)
    geoImage.setSessionDuration(*network.sessionDuration);
  if (network.recordingTimestamp)
    geoImage.setUnixTimestamp(*network.recordingTimestamp);
  (void)geoImage.save();
}

void removeSavedImage(VXDatabaseGeoImage& geoImage) {
  const std::string path = geoImage.filePath();
  if (path.empty())
    return;
  if (auto expanded = expandedPathInsideHome(path)) {
    std::error_code ec;
    std::filesystem::remove(*expanded, ec);
  }
  // The path is cleared even if it lay outside home and its file was left alone, or if the removal
  // failed.
  geoImage.setFilePath("");
  (void)geoImage.save();
}

std::shared_ptr<VXDatabaseGeoImage> saveGeoTaggingImage(
    VXDatabaseSession& session,
    const platform::graphics::Image& image,
    const std::string& note,
    const std::optional<platform::Location>& location) {
  auto record = createAndSaveFromImage(image);
  if (!record)
    return nullptr;
  record->setNote(note);
  // The record's time is in whole milliseconds: 1700000000.25 s is stored as 1700000000250.
  const double ms = platform::Date::now().timeIntervalSince1970() * 1000.0;
  record->setUnixTimestamp(static_cast<std::int64_t>(ms));
  record->setLocation(location);
  record->setSessionDuration(session.traceDuration());
  record->setSessionDistance(session.distance());
  // Without geo image info the photo is still saved and returned, only not added to the session.
  if (auto info = session.geoImageInfo())
    info->addGeoImage(*record);
  (void)session.save();
  (void)record->save();
  return record;
}

}  // namespace geotagging
