#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "platform/foundation/object.h"
#include "src/metrics/elevation/vx_elevation_tile.h"

namespace platform {
class OperationQueue;
}  // namespace platform

struct sqlite3;
struct sqlite3_stmt;
class VXElevationTileData;

// The on-device cache of terrain tiles ("elevationTileCache.sqlite3" in Caches) and the
// height of a position from it. Lookups may come from any thread; every use of the
// database holds one lock. Writes use a connection of their own.
class VXElevationTileManager : public platform::Object {
 public:
  static constexpr float kNoValue = -32768.0f;

  // The cache at databasePath() unless another file is given.
  explicit VXElevationTileManager(std::string path = {});
  ~VXElevationTileManager() override;

  static std::string databasePath();
  const std::string& path() const { return path_; }

  std::shared_ptr<const VXElevationTileSet> bestElevationTileSetForLatitude(double latitude,
                                                                            double longitude) const;
  // Interpolated height in metres, kNoValue when the cache cannot tell.
  float elevationForLatitude(double latitude,
                             double longitude,
                             const std::shared_ptr<const VXElevationTileSet>& set);
  float elevationForTile(const VXElevationTile& tile);
  // The one sample at the tile's whole-numbered indices.
  float elevationFromDBForTile(const VXElevationTile& tile);

  // True when the cache holds the tile or a placeholder for it.
  bool isTileAvailable(int tileX, int tileY, const std::shared_ptr<const VXElevationTileSet>& set);
  // Stores the file's bytes as the tile; without a file, a placeholder. Nothing is stored
  // when any step fails.
  bool saveFile(const std::optional<std::string>& filePath, const VXElevationTile& tile);
  bool savePlaceholderIntoDBAsTile(const VXElevationTile& tile);
  // Removes rows whose body is not a whole tile; placeholders stay.
  void deleteAllInvalidElevationTiles();

  // Queues the download of the tile under the position and of its eight neighbours, those
  // neither cached nor queued; the centre first. Nothing while downloads are paused or the
  // internet is out of reach.
  void ensureTilesAreAvailableForLatitude(double latitude, double longitude);
  // True when the tile is cached; otherwise queues it.
  bool ensureTileWithX(int x,
                       int y,
                       const std::shared_ptr<const VXElevationTileSet>& set,
                       int priority);
  void scheduleTileForDownloading(const VXElevationTile& tile, int priority);
  // A download went wrong: no new ones for 180 s, and the queued ones are dropped.
  void downloadOfTileFailed();
  static constexpr double kPauseAfterFailure = 180.0;
  // Seconds since 1970; 0 when downloads are not paused.
  double disabledUntilDate() const { return disabledUntilDate_.load(); }
  void setDisabledUntilDate(double seconds) { disabledUntilDate_.store(seconds); }
  const std::shared_ptr<platform::OperationQueue>& downloadQueue() const { return downloadQueue_; }

 private:
  struct CachedTile {
    std::shared_ptr<const VXElevationTileData> data;  // null for a placeholder
  };
  using Key = std::tuple<int, int, int>;

  sqlite3* openDatabaseConnection() const;
  bool ensureDatabaseExists();
  void openReadingConnection();
  void closeReadingConnection();
  // The cached tile under the lock: nullopt when the cache has no row for it.
  std::optional<CachedTile> tileLocked(int setId, int x, int y);
  bool insertTile(const VXElevationTile& tile, const std::string* bytes);

  std::string path_;
  std::shared_ptr<platform::OperationQueue> downloadQueue_;
  // Written by the download thread, read by the scheduling one.
  std::atomic<double> disabledUntilDate_{0};
  std::shared_ptr<const VXElevationTileSet> tileSet_;
  std::mutex lock_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* lookup_ = nullptr;
  // Tiles read lately; rows are only ever added, so an entry stays true until a delete.
  std::map<Key, CachedTile> memory_;
  // The centre tile of the last neighbourhood found whole in the cache: a session's positions
  // stay in one tile for minutes, and rows go away only through a delete.
  std::optional<Key> wholeNeighbourhood_;
  std::uint64_t deletions_ = 0;  // deletes so far, so a check that overlapped one is not kept
};
