#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/value.h"
#include "platform/graphics/image.h"
#include "platform/location/location.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/network/objects/session_side_objects.h"

// A session's photos as JPEG files in Application Support "images" and their records. Paths
// are stored with the app home written as "~".
namespace geotagging {

inline constexpr const char* kImagesFolderName = "images";
inline constexpr double kJPEGQuality = 0.8;

// A new persistent photo record with its JPEG written; not saved. Nothing (and no record left)
// when no file could be written.
std::shared_ptr<VXDatabaseGeoImage> createAndSaveFromImage(const platform::graphics::Image& image);
// On a global queue: createAndSaveFromImage and a save; the completion runs on queue with the
// record fetched again in that queue's context (nullptr when none was made).
void createFromImage(std::shared_ptr<const platform::graphics::Image> image,
                     std::function<void(const std::shared_ptr<VXDatabaseGeoImage>&)> completion,
                     platform::DispatchQueuePtr queue);
// On a global queue: a new file for the picture, then the record (fetched again there) takes
// its size and path and is saved. Nothing happens when the file cannot be written.
void saveDownloadedImage(const std::string& geoImageObjectId,
                         std::shared_ptr<const platform::graphics::Image> image);
// The server's facts of the photo; saved. Values the server left out stay as they were.
void updateFromNetworkObject(VXDatabaseGeoImage& geoImage, const VXNetworkGeoImage& network);
// Deletes the photo's file (errors ignored), clears the path and saves.
void removeSavedImage(VXDatabaseGeoImage& geoImage);
platform::Data dataForImage(const platform::graphics::Image& image);
// A new, unused "~/..." path of a JPEG in the images folder, named by the seconds since 1970
// (six decimals), with "-<n>" added when a photo of the same reading exists; the file is
// created empty so no one else takes it. Nothing when the folder cannot be made.
std::optional<std::string> newFilePath();
// The path expanded; nothing for a path outside the app home (records may come from an old
// database).
std::optional<std::string> expandedPathInsideHome(const std::string& path);

// A photo of the running session: the picture's file and record with the note, now, the
// location and the session's duration and distance; added to the session and saved.
std::shared_ptr<VXDatabaseGeoImage> saveGeoTaggingImage(
    VXDatabaseSession& session,
    const platform::graphics::Image& image,
    const std::string& note,
    const std::optional<platform::Location>& location);

}  // namespace geotagging
