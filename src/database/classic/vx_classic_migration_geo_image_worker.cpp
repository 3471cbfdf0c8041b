/*
 * Copies the photo rows of the old file into the imported sessions. Each row is matched to its new
 * session through the id map that the session import fills, so that import must come first. Rows
 * without a migrated session, or with a file name that could leave the photo folder, are skipped.
 * The image files themselves are not touched; a record just gets a path to its file.
 */
#include <sqlite3.h>

#include <filesystem>
#include <map>

#include "platform/foundation/app_home.h"
#include "src/database/classic/vx_classic_migration_helper.h"
#include "src/database/classic/vx_classic_migration_workers.h"
#include "src/database/objects/vx_database_session_records.h"

namespace {

using H = VXClassicMigrationHelper;

// Positions in the SELECT list of migrateDatabase, counted from 0; a change to that list must be
// made here too. Columns 0 and 10 are selected but not read.
enum GeoImageColumn {
  kNote = 1,
  kWidth = 2,
  kHeight = 3,
  kFileSize = 4,
  kTimestamp = 5,
  kSessionDuration = 6,
  kSessionDistance = 7,
  kLongitude = 8,
  kLatitude = 9,
  kGlobalImageId = 11,
  kFileName = 12,
  kImageSessionId = 13,
};

}  // namespace

bool VXClassicMigrationWorkerDBGeoImage::isPlainFileName(const std::string& name) {
  // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it and
  // look for the slash alone.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

std::string VXClassicMigrationWorkerDBGeoImage::getImageDirectory() {
  return (std::filesystem::path(platform::documentsDirectory()) / "images").string();
}

void VXClassicMigrationWorkerDBGeoImage::migrateDatabase(sqlite3* connection) {
  auto h = handler();
  if (!h)
    return;
  auto rows = H::prepare(connection,
                         "SELECT isUploaded, note, width, height, filesize, timestamp, duration, "
                         "distance, longitude, latitude, image_id, global_image_id, filename, "
                         "session_id FROM geoimagedata");
  if (!rows) {
    h->errorOccuredWithError(
        h->errorWithCode(VXClassicMigrationErrorGeoImages, "Error selecting Geo Images: %s"));
    return;
  }
  const std::filesystem::path folder = getImageDirectory();
  std::map<std::string, std::shared_ptr<VXDatabaseSession>> sessions;
  while (sqlite3_step(rows.get()) == SQLITE_ROW) {
    auto* row = rows.get();
    const std::string sessionId =
        h->migratedObjectId(VXMigrationInfoDBSessionIds, H::fetchInt64(row, kImageSessionId));
    if (sessionId.empty())
      continue;
    // The name comes from the old file: joined to the photo folder it must stay there.
    const auto fileName = H::fetchString(row, kFileName);
    if (fileName && !isPlainFileName(*fileName))
      continue;
    // Rows of one session share one object, so later photos are added to the same record; a
    // session not found is looked up again at its next row.
    auto& session = sessions[sessionId];
    if (!session) {
      auto found = VXDatabaseSession::findByObjectId(sessionId);
      session = found ? *found : nullptr;
    }
    auto photos = session ? session->geoImageInfo() : nullptr;
    auto image = photos ? VXDatabaseGeoImage::createObject() : nullptr;
    if (!image)
      continue;
    if (auto note = H::fetchString(row, kNote))
      image->setNote(*note);
    // Read as a double and then clamped, so a width of 3000000000 becomes 2147483647 instead of
    // overflowing.
    image->setImageWidth(H::clampedInt32(H::fetchDouble(row, kWidth)));
    image->setImageHeight(H::clampedInt32(H::fetchDouble(row, kHeight)));
    image->setFileSize(H::clampedInt32(H::fetchDouble(row, kFileSize)));
    image->setUnixTimestamp(H::millisFromSeconds(H::fetchDouble(row, kTimestamp)));
    image->setSessionDuration(H::clampedInt32(H::fetchDouble(row, kSessionDuration)));
    image->setSessionDistance(H::fetchFloat(row, kSessionDistance));
    // Latitude goes first here, although the query lists longitude first.
    image->setLocation(
        platform::Location(H::fetchDouble(row, kLatitude), H::fetchDouble(row, kLongitude)));
    image->setGlobalGeoImageId(H::fetchInt64(row, kGlobalImageId));
    // Kept relative to the app home, as the app's own photos are; a row without a name keeps
    // its values but has no file.
    if (fileName)
      image->setFilePath(platform::abbreviateWithTilde((folder / *fileName).string()));
    photos->addGeoImage(*image);
    // Saved after each photo; a failed save is reported and the next row is still tried.
    if (auto saved = session->save(); !saved)
      h->errorOccuredWithError(saved.error());
  }
}
