/*
 * Serves terrain heights from an SQLite cache of tiles and fills that cache by download. A height
 * query blends the four samples around a position, looking for their tiles in memory_ and then in
 * the database. It starts no downloads itself: ensureTilesAreAvailableForLatitude queues what is
 * missing around a position, and the operations come back through saveFile or
 * downloadOfTileFailed. lock_ guards the reading connection, its prepared lookup, the memory cache
 * and the neighbourhood record; inserts run under it too, on a short-lived connection of their
 * own.
 */
#include "src/metrics/elevation/vx_elevation_tile_manager.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/log.h"
#include "platform/foundation/operation_queue.h"
#include "src/framework/reachability/vx_internet_reachability_module.h"
#include "src/metrics/elevation/vx_elevation_tile_data.h"
#include "src/metrics/elevation/vx_elevation_tile_download_operation.h"

namespace {

constexpr const char* kFileName = "elevationTileCache.sqlite3";
// A row whose tile is NULL is a placeholder for a tile the service does not have; no row means the
// tile is still to be fetched. The index is not unique, so the table itself does not refuse a
// second row for the same tile.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS tiles ( tileId INTEGER PRIMARY KEY AUTOINCREMENT, tileSetId "
    "NUMERIC, tileX NUMERIC, tileY NUMERIC, tile BLOB)";
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS tilesTileSetIdXandY ON tiles (tileSetId,tileX,tileY)";
constexpr const char* kLookup =
    "select rowid from tiles where tileSetId = ? and tileX = ? and tileY = ?";
constexpr const char* kInsert =
    "insert into tiles (tileSetId, tileX, tileY, tile) values (?, ?, ?, ?)";
// Enough for the neighbourhood of a session and its way back; rows are small.
constexpr std::size_t kMemoryTiles = 64;

bool isValid(float value) {
  return value != VXElevationTileManager::kNoValue;
}

}  // namespace

VXElevationTileManager::VXElevationTileManager(std::string path)
    : path_(path.empty() ? databasePath() : std::move(path)),
      downloadQueue_(std::make_shared<platform::OperationQueue>()),
      tileSet_(VXElevationTileSet::srtm3()) {
  downloadQueue_->setMaxConcurrentOperationCount(1);
  downloadQueue_->setName("Elevation tile downloads");
  std::lock_guard<std::mutex> guard(lock_);
  // Opening does not yet read the file's content, so a damaged file shows up when
  // ensureDatabaseExists() runs its statements.
  openReadingConnection();
  if (db_ && !ensureDatabaseExists()) {
    // The cache holds only what can be downloaded again: keep the broken file aside for a
    // look and start a fresh one.
    const int code = sqlite3_extended_errcode(db_);
    // The error code had to be read first, since it belongs to the handle closed here.
    closeReadingConnection();
    // The low byte is the primary result code and the higher bits refine it. After any other error
    // the connection stays closed, and lookups outside memory find nothing.
    if ((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT) {
      std::error_code ec;
      std::filesystem::rename(path_, path_ + ".broken", ec);
      platform::logWarning("Elevation tile cache was not a database; rebuilt it");
      openReadingConnection();
      if (db_ && !ensureDatabaseExists())
        closeReadingConnection();
    }
  }
  if (db_ && sqlite3_prepare_v2(db_, kLookup, -1, &lookup_, nullptr) != SQLITE_OK) {
    lookup_ = nullptr;
  }
}

VXElevationTileManager::~VXElevationTileManager() {
  downloadQueue_->cancelAllOperations();
  std::lock_guard<std::mutex> guard(lock_);
  closeReadingConnection();
}

std::string VXElevationTileManager::databasePath() {
  return (std::filesystem::path(platform::cachesDirectory()) / kFileName).string();
}

sqlite3* VXElevationTileManager::openDatabaseConnection() const {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be released as
    // well; closing null does nothing.
    sqlite3_close(db);
    return nullptr;
  }
  // Waits up to 2000 ms for a lock held by another connection instead of failing at once.
  sqlite3_busy_timeout(db, 2000);
  return db;
}

void VXElevationTileManager::openReadingConnection() {
  db_ = openDatabaseConnection();
}

void VXElevationTileManager::closeReadingConnection() {
  // The statement goes first, because sqlite3_close refuses a connection that still has an
  // unfinalized one.
  if (lookup_)
    sqlite3_finalize(lookup_);
  lookup_ = nullptr;
  if (db_)
    sqlite3_close(db_);
  db_ = nullptr;
}

bool VXElevationTileManager::ensureDatabaseExists() {
  return sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_exec(db_, kCreateIndex, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::shared_ptr<const VXElevationTileSet> VXElevationTileManager::bestElevationTileSetForLatitude(
    double,
    double) const {
  return tileSet_;
}

float VXElevationTileManager::elevationForLatitude(
    double latitude,
    double longitude,
    const std::shared_ptr<const VXElevationTileSet>& set) {
  if (!set)
    return kNoValue;
  return elevationForTile(set->tileForLatitude(latitude, longitude));
}

// The caller holds lock_. The result is nullopt when no row is found, a CachedTile without data
// for a placeholder, and one with data for a stored tile. A miss is not remembered, so a tile
// saved later is found by the next call.
std::optional<VXElevationTileManager::CachedTile> VXElevationTileManager::tileLocked(int setId,
                                                                                     int x,
                                                                                     int y) {
  const Key key{setId, x, y};
  if (auto found = memory_.find(key); found != memory_.end())
    return found->second;
  if (!lookup_)
    return std::nullopt;
  sqlite3_reset(lookup_);
  sqlite3_bind_int(lookup_, 1, setId);
  sqlite3_bind_int(lookup_, 2, x);
  sqlite3_bind_int(lookup_, 3, y);
  if (sqlite3_step(lookup_) != SQLITE_ROW) {
    sqlite3_reset(lookup_);
    return std::nullopt;
  }
  const sqlite3_int64 rowid = sqlite3_column_int64(lookup_, 0);
  // The reset ends the read and invalidates the row's columns, so the rowid is copied out before
  // it.
  sqlite3_reset(lookup_);

  CachedTile tile;
  sqlite3_blob* blob = nullptr;
  // A placeholder's NULL cannot be opened as a blob.
  if (sqlite3_blob_open(db_, "main", "tiles", "tile", rowid, 0, &blob) == SQLITE_OK) {
    const int size = sqlite3_blob_bytes(blob);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size == 0 || sqlite3_blob_read(blob, bytes.data(), size, 0) == SQLITE_OK) {
      tile.data = std::make_shared<const VXElevationTileData>(
          reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), tileSet_->tileWidth());
    }
  }
  sqlite3_blob_close(blob);
  // Emptying the whole map keeps it at 64 entries or fewer without tracking their use; tiles
  // needed again are reread from the database. Callers hold their own shared pointer to the data,
  // so clearing does not pull it from under them.
  if (memory_.size() >= kMemoryTiles)
    memory_.clear();
  memory_.emplace(key, tile);
  return tile;
}

float VXElevationTileManager::elevationFromDBForTile(const VXElevationTile& tile) {
  if (!tile.tileSet)
    return kNoValue;
  const int height = tile.tileSet->tileHeight();
  const auto column = static_cast<int>(std::lround(tile.tileIndexX));
  const auto iy = static_cast<int>(std::lround(tile.tileIndexY));
  int y = tile.y;
  // Row 0 is the northern edge while tileIndexY counts from the south, so the row is flipped. With
  // 40 rows and y >= 0, index 0 reads row 39 and index 39 reads row 0. For y < 0 the rows are
  // shifted by one: index 39 reads row 1 and index 1 reads row 39.
  int row = height - iy - 1;
  if (tile.y < 0) {
    row = height - iy;
    // Southern tiles keep their northern edge in row 0; the southern edge row lies in
    // row 0 of the tile below, so it is read from there.
    if (iy == 0) {
      y = tile.y - 1;
      row = 0;
    }
  }
  std::lock_guard<std::mutex> guard(lock_);
  const auto cached = tileLocked(tile.tileSetId(), tile.x, y);
  if (!cached || !cached->data)
    return kNoValue;
  return cached->data->sample(row, column);
}

// Interpolates between the samples a (north-west), b (north-east), c (south-east) and d
// (south-west). For indices 12.25 and 7.5 with a = 100, b = 104, c = 98 and d = 90, top is 101,
// bottom is 92 and the result is 96.5.
float VXElevationTileManager::elevationForTile(const VXElevationTile& tile) {
  const float ix = tile.tileIndexX;
  const float iy = tile.tileIndexY;
  const float fx = ix - std::floor(ix);
  const float fy = iy - std::floor(iy);
  auto corner = [&](float cx, float cy) {
    VXElevationTile copy = tile;
    copy.tileIndexX = cx;
    copy.tileIndexY = cy;
    // Rounding up may leave the tile: index 39.5 becomes 40, which is sample 0 of the next one.
    // Near an edge the blend therefore needs the neighbouring tile as well.
    copy.fixTileAfterTileIndexChange();
    return elevationFromDBForTile(copy);
  };
  const float a = corner(std::floor(ix), std::ceil(iy));
  const float b = corner(std::ceil(ix), std::ceil(iy));
  const float c = corner(std::ceil(ix), std::floor(iy));
  const float d = corner(std::floor(ix), std::floor(iy));

  // A missing corner must not enter the blend, where -32768 would drag the height down. One valid
  // corner stands in for its edge and one valid edge for the result, so kNoValue comes out when
  // all four are missing.
  const float top = isValid(a) && isValid(b) ? b * fx + a * (1 - fx) : (isValid(b) ? b : a);
  const float bottom = isValid(d) && isValid(c) ? c * fx + d * (1 - fx) : (isValid(d) ? d : c);
  if (isValid(top) && isValid(bottom))
    return top * fy + bottom * (1 - fy);
  return isValid(bottom) ? bottom : top;
}

bool VXElevationTileManager::isTileAvailable(int tileX,
                                             int tileY,
                                             const std::shared_ptr<const VXElevationTileSet>& set) {
  if (!set)
    return false;
  std::lock_guard<std::mutex> guard(lock_);
  // A placeholder has a value here, though without data, so a tile the service answered with 404
  // counts as available and is not requested again.
  return tileLocked(set->tileSetId(), tileX, tileY).has_value();
}

// The caller holds lock_. Null bytes store a placeholder. Once a step fails, ok stays false and
// the later steps are skipped up to the rollback.
bool VXElevationTileManager::insertTile(const VXElevationTile& tile, const std::string* bytes) {
  sqlite3* db = openDatabaseConnection();
  if (!db)
    return false;
  bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_stmt* insert = nullptr;
  ok = ok && sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_int(insert, 1, tile.tileSetId());
    sqlite3_bind_int(insert, 2, tile.x);
    sqlite3_bind_int(insert, 3, tile.y);
    if (bytes) {
      // SQLITE_STATIC makes SQLite read the caller's buffer without copying it; the buffer
      // outlives the statement, which is finalized before this method returns.
      sqlite3_bind_blob(insert, 4, bytes->data(), static_cast<int>(bytes->size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_null(insert, 4);
    }
    ok = sqlite3_step(insert) == SQLITE_DONE;
  }
  sqlite3_finalize(insert);
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  // A failed step leaves nothing behind: no half-written tile reads as sea level.
  if (!ok)
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return ok;
}

bool VXElevationTileManager::saveFile(const std::optional<std::string>& filePath,
                                      const VXElevationTile& tile) {
  if (!filePath)
    return savePlaceholderIntoDBAsTile(tile);
  std::ifstream file(*filePath, std::ios::binary);
  if (!file)
    return false;
  // The file is read before lock_ is taken, so height queries do not wait for it.
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad())
    return false;
  std::lock_guard<std::mutex> guard(lock_);
  const bool ok = insertTile(tile, &bytes);
  // An entry cached earlier, such as a placeholder, would hide the new row; without it the next
  // lookup goes to the database.
  memory_.erase(Key{tile.tileSetId(), tile.x, tile.y});
  return ok;
}

bool VXElevationTileManager::savePlaceholderIntoDBAsTile(const VXElevationTile& tile) {
  std::lock_guard<std::mutex> guard(lock_);
  const bool ok = insertTile(tile, nullptr);
  memory_.erase(Key{tile.tileSetId(), tile.x, tile.y});
  return ok;
}

void VXElevationTileManager::deleteAllInvalidElevationTiles() {
  std::lock_guard<std::mutex> guard(lock_);
  memory_.clear();
  wholeNeighbourhood_.reset();
  // Tells a neighbourhood check already under way that its findings may be out of date, so it does
  // not record them.
  ++deletions_;
  // 3200 is 40 x 40 samples of 2 bytes. For a NULL tile both length() and the comparison give
  // NULL, so placeholders are kept.
  if (db_)
    sqlite3_exec(db_, "DELETE FROM tiles WHERE length(tile) <> 3200", nullptr, nullptr, nullptr);
}

// Position, connection, pause and an already complete neighbourhood are checked in turn before any
// tile is looked up. The limits are tested in negated form so that NaN, which fails every
// comparison, is turned away too.
void VXElevationTileManager::ensureTilesAreAvailableForLatitude(double latitude, double longitude) {
  // A position off the globe must not fetch the tiles around 0, 0.
  if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180))
    return;
  if (auto reachability = VXInternetReachabilityModule::sharedModule();
      reachability && !reachability->isInternetReachable())
    return;
  // Zero means no pause. An expired date is set back to zero, which spares later calls the look at
  // the clock.
  const double until = disabledUntilDate_.load();
  if (until != 0) {
    if (until > platform::Clock::current().now())
      return;
    disabledUntilDate_.store(0);
  }
  auto set = bestElevationTileSetForLatitude(latitude, longitude);
  const VXElevationTile centre = set->tileForLatitude(latitude, longitude);
  const int x = centre.x, y = centre.y;
  const Key centreKey{set->tileSetId(), x, y};
  std::uint64_t deletions = 0;
  {
    // Released before ensureTileWithX(), which takes lock_ again through isTileAvailable(); one
    // thread cannot lock a std::mutex twice.
    std::lock_guard<std::mutex> guard(lock_);
    if (wholeNeighbourhood_ == centreKey)
      return;
    deletions = deletions_;
  }
  const auto high = static_cast<int>(platform::Operation::Priority::High);
  const auto normal = static_cast<int>(platform::Operation::Priority::Normal);
  bool whole = ensureTileWithX(x, y, set, high);
  // The call stands before "&& whole", so each neighbour is checked and queued even after another
  // was found missing.
  for (auto [dx, dy] :
       {std::pair{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}})
    whole = ensureTileWithX(x + dx, y + dy, set, normal) && whole;
  // A tile that was just queued counts as missing, so the neighbourhood is recorded by a later
  // call that finds all nine. From then on, calls within the same centre tile return early.
  if (whole) {
    std::lock_guard<std::mutex> guard(lock_);
    if (deletions_ == deletions)
      wholeNeighbourhood_ = centreKey;
  }
}

bool VXElevationTileManager::ensureTileWithX(int x,
                                             int y,
                                             const std::shared_ptr<const VXElevationTileSet>& set,
                                             int priority) {
  if (isTileAvailable(x, y, set))
    return true;
  scheduleTileForDownloading(VXElevationTile(set, x, y), priority);
  return false;
}

void VXElevationTileManager::scheduleTileForDownloading(const VXElevationTile& tile, int priority) {
  // A cancelled download may still sit in the queue but cannot be relied on to deliver, so it does
  // not stop a new one.
  for (const auto& queued : downloadQueue_->operations()) {
    auto download = std::dynamic_pointer_cast<VXElevationTileDownloadOperation>(queued);
    if (download && !download->isCancelled() && download->tile().isEqualToTile(tile))
      return;
  }
  // A download saves its tile before it leaves the queue: one that ended since the caller
  // found the tile missing has stored it by now.
  if (isTileAvailable(tile.x, tile.y, tile.tileSet))
    return;
  auto self = sharedAs<VXElevationTileManager>();
  if (!self)
    return;
  auto operation = std::make_shared<VXElevationTileDownloadOperation>(tile, self);
  operation->setQueuePriority(static_cast<platform::Operation::Priority>(priority));
  downloadQueue_->addOperation(operation);
}

void VXElevationTileManager::downloadOfTileFailed() {
  // The date is set before the queue is cancelled, so a queued download that starts in between
  // sees the pause in main() and returns.
  disabledUntilDate_.store(platform::Clock::current().now() + kPauseAfterFailure);
  downloadQueue_->cancelAllOperations();
}
