/*
 * Handles what a session's photos need beyond plain attributes: the archived location, the way
 * back to the session, and deletion together with the photo file. Deleting the info deletes each
 * photo through its own deleteObject(), which checks that the stored path lies inside the app home
 * before touching the disk. Relations are read and written on the context queue, and wrappers are
 * built from the results afterwards.
 */
#include "src/database/objects/vx_database_geo_image.h"

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/keyed_archive.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/logging/vx_logging_service.h"

using platform::Status;
using platform::Value;
using platform::coredata::ManagedObjectPtr;

namespace {

void logWarning(const std::string& text) {
  if (auto log = VXLoggingService::sharedService())
    log->log(VXLogFlagWarning, text);
}

// The file a stored path names, when it lies inside the app home; a path from an old database
// may name any file of the device.
std::optional<std::filesystem::path> photoFileInsideAppHome(const std::string& stored) {
  namespace fs = std::filesystem;
  // The tilde is expanded first, since "~/Documents/a.jpg" would otherwise count as relative and
  // be refused.
  const fs::path path(platform::expandTilde(stored));
  if (!path.is_absolute())
    return std::nullopt;
  std::error_code ec;
  const fs::path home = fs::weakly_canonical(platform::appHome(), ec);
  if (ec)
    return std::nullopt;
  // The folders are resolved (links included); the file itself is not, so a link is removed
  // rather than what it points to.
  const fs::path folder = fs::weakly_canonical(path.parent_path(), ec);
  // An empty name, "." or ".." names a folder, not a file, and ".." would step out of the folder
  // checked below.
  if (ec || path.filename().empty() || path.filename() == "." || path.filename() == "..")
    return std::nullopt;
  // With home "/a/Home", the path "/a/Home/Documents/../../x.jpg" has the resolved folder "/a",
  // which gives ".." and is refused; a file directly in home gives "." and passes. The test for
  // empty comes first because an empty path has no first component to read.
  const fs::path relative = folder.lexically_relative(home);
  if (relative.empty() || *relative.begin() == "..")
    return std::nullopt;
  return folder / path.filename();
}

}  // namespace

std::optional<platform::Location> VXGeoImageLocationFromArchive(const Value& stored) {
  if (stored.isData()) {
    auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(stored.asData());
    if (!root)
      return std::nullopt;
    return platform::locationFromValue(*root);
  }
  return platform::locationFromValue(stored);
}

std::optional<platform::Location> VXDatabaseGeoImage::location() const {
  return VXGeoImageLocationFromArchive(value("location"));
}

void VXDatabaseGeoImage::setLocation(const std::optional<platform::Location>& location) {
  if (!location) {
    setValue("location", Value());
    return;
  }
  auto archived =
      platform::KeyedArchiver::archivedDataWithRootObject(platform::toObjectValue(*location));
  // A failed encoding leaves the earlier location in place; only nullopt clears it.
  if (!archived) {
    logWarning("Cannot archive a photo's location: " + archived.error().localizedDescription());
    return;
  }
  setValue("location", Value(std::move(*archived)));
}

std::shared_ptr<VXDatabaseSession> VXDatabaseGeoImage::session() const {
  auto object = coreDataObject();
  if (!object)
    return nullptr;
  Value sessionId;
  onContextQueue([&] {
    if (auto info = object->objectForKey("geoImageInfo"))
      sessionId = info->valueForKey("sessionObjectId");
  });
  if (!sessionId.isString() || sessionId.asString().empty())
    return nullptr;
  // A failed lookup gives nullptr, just like a photo without a session.
  auto found = VXDatabaseSession::findByObjectId(sessionId.asString());
  return found ? *found : nullptr;
}

std::int64_t VXDatabaseGeoImage::globalSessionId() const {
  auto s = session();
  return s ? s->globalId() : 0;
}

Status VXDatabaseGeoImage::deleteObject() {
  // The path is read from the record, so the file has to be handled before the record is deleted.
  const std::string path = filePath();
  if (!path.empty()) {
    if (auto file = photoFileInsideAppHome(path)) {
      std::error_code ec;
      std::filesystem::remove(*file, ec);
    } else {
      logWarning("A photo's file lies outside the app home and stays: " + path);
    }
  }
  return VXDatabaseObject::deleteObject();
}

void VXDatabaseGeoImageInfo::addGeoImage(const VXDatabaseGeoImage& image) {
  auto info = coreDataObject();
  auto photo = image.coreDataObject();
  if (!info || !photo)
    return;
  // Both ends are set: geoImages() reads the list, while session() follows the photo's
  // "geoImageInfo" back.
  onContextQueue([&] {
    (void)info->addObject("geoImages", photo);
    (void)photo->setObject("geoImageInfo", info);
  });
}

std::vector<std::shared_ptr<VXDatabaseGeoImage>> VXDatabaseGeoImageInfo::geoImages() const {
  std::vector<ManagedObjectPtr> objects;
  if (auto object = coreDataObject())
    onContextQueue([&] { objects = object->objectsForKey("geoImages"); });
  return VXDatabaseGeoImage::databaseObjectsFromCoreDataObjects(objects);
}

Status VXDatabaseGeoImageInfo::deleteObject() {
  Status result;
  for (const auto& image : geoImages()) {
    Status st = image->deleteObject();
    // Keeps the first failure and goes on: if photos 2 and 3 fail, the error of photo 2 is
    // returned, unless deleting the info fails too, whose error then takes precedence.
    if (!st && result)
      result = st;
  }
  Status own = VXDatabaseObject::deleteObject();
  return own ? result : own;
}
