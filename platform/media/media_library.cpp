/*
 * Holds a music library as an immutable snapshot that is built aside and then swapped in under
 * mutex_, so a reader gets either the old content or the new. An indexing run, on the worker
 * thread or the caller's, scans the folder, builds a snapshot, stores errors and stats, then
 * publishes; replaced scripted content goes through the same build and publish steps. runMutex_ is
 * held for a whole run, while mutex_ guards just the short exchanges of shared state. Publishing
 * ends with a notification queued on the main run loop.
 */
#include "platform/media/media_library.h"

#include <chrono>

#include "platform/foundation/app_home.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/music_folder_index.h"

namespace platform {

namespace {

std::mutex g_defaultMutex;
std::shared_ptr<MediaLibrary> g_default;

}  // namespace

std::shared_ptr<MediaLibrary> MediaLibrary::defaultMediaLibrary() {
  std::lock_guard lock(g_defaultMutex);
  // This also holds after a null library was installed, so callers then get a new empty library,
  // not null.
  if (!g_default)
    g_default = scriptedLibrary({});
  return g_default;
}

void MediaLibrary::setDefaultMediaLibrary(std::shared_ptr<MediaLibrary> library) {
  std::lock_guard lock(g_defaultMutex);
  g_default = std::move(library);
}

std::shared_ptr<MediaLibrary> MediaLibrary::libraryWithMusicFolder(
    std::filesystem::path folder,
    std::filesystem::path cacheFile) {
  std::shared_ptr<MediaLibrary> library(new MediaLibrary());
  library->folder_ = std::move(folder);
  library->cacheFile_ = cacheFile.empty()
                            ? std::filesystem::path(cachesDirectory()) / kMusicLibraryCacheFile
                            : std::move(cacheFile);
  library->scripted_ = false;
  // Readers dereference the snapshot without a check, so an empty one must be in place before the
  // first run.
  library->snapshot_ = makeSnapshot({}, {});
  return library;
}

std::shared_ptr<MediaLibrary> MediaLibrary::scriptedLibrary(
    std::vector<MediaItemInfo> items,
    std::vector<MediaPlaylistInfo> playlists) {
  std::shared_ptr<MediaLibrary> library(new MediaLibrary());
  library->snapshot_ = makeSnapshot(std::move(items), playlists);
  return library;
}

MediaLibrary::~MediaLibrary() {
  // The flag goes up before the join so that a running scan stops early and the worker does not
  // start another round. The worker uses a raw this pointer, so it must end before the members do.
  cancelled_ = true;
  if (worker_.joinable())
    worker_.join();
}

std::shared_ptr<const MediaLibrary::Snapshot> MediaLibrary::makeSnapshot(
    std::vector<MediaItemInfo> items,
    const std::vector<MediaPlaylistInfo>& playlists) {
  auto snapshot = std::make_shared<Snapshot>();
  for (auto& info : items) {
    auto item = std::make_shared<MediaItem>(std::move(info));
    // The first item with an id wins; a later one enters neither the map nor the list. Ids 7, 9, 7
    // give two items.
    if (!snapshot->byID.emplace(item->persistentID(), item).second) {
      logWarning("Two media items share the id " + std::to_string(item->persistentID()));
      continue;
    }
    snapshot->items.push_back(std::move(item));
  }
  for (const auto& info : playlists) {
    std::vector<std::shared_ptr<MediaItem>> members;
    for (auto id : info.itemIDs) {
      // Order and repeats survive: ids 5, 9, 5 with 9 unknown give item 5 twice.
      if (auto found = snapshot->byID.find(id); found != snapshot->byID.end())
        members.push_back(found->second);
    }
    snapshot->playlists.push_back(
        std::make_shared<MediaPlaylist>(info.persistentID, info.name, std::move(members)));
  }
  return snapshot;
}

std::shared_ptr<const MediaLibrary::Snapshot> MediaLibrary::snapshot() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

std::vector<std::shared_ptr<MediaItem>> MediaLibrary::items() const {
  return snapshot()->items;
}

std::vector<std::shared_ptr<MediaPlaylist>> MediaLibrary::playlists() const {
  return snapshot()->playlists;
}

std::shared_ptr<MediaItem> MediaLibrary::itemWithPersistentID(std::uint64_t id) const {
  auto snap = snapshot();
  auto found = snap->byID.find(id);
  return found == snap->byID.end() ? nullptr : found->second;
}

void MediaLibrary::publish(std::shared_ptr<const Snapshot> snapshot) {
  {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
  }
  // The weak pointer keeps a queued notification from prolonging the library's life; if the
  // library is gone by then, nothing is posted.
  std::weak_ptr<MediaLibrary> weak = sharedAs<MediaLibrary>();
  RunLoop::main().post([weak] {
    if (auto self = weak.lock())
      NotificationCenter::defaultCenter().post(kMPMediaLibraryDidChangeNotification, self);
  });
}

Status MediaLibrary::runIndex() {
  std::lock_guard run(runMutex_);
  auto index = media_detail::indexMusicFolder(folder_, cacheFile_, cancelled_);
  if (!index) {
    // A failed run replaces the errors alone; the earlier snapshot and stats stay readable.
    std::lock_guard lock(mutex_);
    errors_ = {index.error()};
    return index.error();
  }
  for (const auto& error : index->errors)
    logWarning(error.localizedDescription());
  auto snapshot = makeSnapshot(std::move(index->items), index->playlists);
  {
    // Stored before publishing, so observers of the notification find this run's errors and stats
    // already in place.
    std::lock_guard lock(mutex_);
    errors_ = std::move(index->errors);
    stats_ = index->stats;
  }
  publish(std::move(snapshot));
  return {};
}

void MediaLibrary::beginIndexing() {
  if (scripted_)
    return;
  std::unique_lock lock(mutex_);
  if (indexing_) {
    again_ = true;  // the folder may have changed since that run began
    return;
  }
  indexing_ = true;
  lock.unlock();
  // A finished thread stays joinable, and assigning over a joinable std::thread terminates the
  // program. With indexing_ false the old worker is past its last run, so the join is short.
  if (worker_.joinable())
    worker_.join();
  worker_ = std::thread([this] {
    for (;;) {
      if (auto status = runIndex(); !status)
        logWarning(status.error().localizedDescription());
      // Testing again_ and clearing indexing_ under one lock loses no request: a caller either
      // sets again_ in time for this test or finds indexing_ false and starts a new worker.
      std::lock_guard lock(mutex_);
      if (!again_ || cancelled_) {
        indexing_ = false;
        indexed_.notify_all();
        return;
      }
      again_ = false;
    }
  });
}

bool MediaLibrary::isIndexing() const {
  std::lock_guard lock(mutex_);
  return indexing_;
}

bool MediaLibrary::waitUntilIndexed(double timeoutSeconds) const {
  std::unique_lock lock(mutex_);
  // The condition is tested first, so an idle library returns true at once. indexNow() does not
  // set indexing_, so its runs are not waited for.
  return indexed_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                           [this] { return !indexing_; });
}

Status MediaLibrary::indexNow() {
  if (scripted_)
    return {};
  // If a background run is active, this waits on runMutex_ and then scans the folder once more
  // itself.
  return runIndex();
}

std::vector<Error> MediaLibrary::lastIndexErrors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

MediaIndexStats MediaLibrary::lastIndexStats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

void MediaLibrary::setScriptedContent(std::vector<MediaItemInfo> items,
                                      std::vector<MediaPlaylistInfo> playlists) {
  publish(makeSnapshot(std::move(items), playlists));
}

}  // namespace platform
