#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/media/media_item.h"

namespace platform {

// Posted on the main run loop (object: the library) when an indexing run changed
// what the library holds.
inline constexpr const char* kMPMediaLibraryDidChangeNotification =
    "MPMediaLibraryDidChangeNotification";

// The cache of a music folder's index, in Caches.
inline constexpr const char* kMusicLibraryCacheFile = "MusicLibrary.json";

// A playlist before its items are looked up: id, name and its items' ids in order.
struct MediaPlaylistInfo {
  std::uint64_t persistentID = 0;
  std::string name;
  std::vector<std::uint64_t> itemIDs;
};

// What one indexing run did.
struct MediaIndexStats {
  std::size_t filesSeen = 0;  // candidate music files in the folder
  std::size_t fromCache = 0;  // taken from the cache unchanged
  std::size_t read = 0;       // read again (new or changed)
  std::size_t items = 0;      // playable items in the library
  std::size_t playlists = 0;
};

// The user's music: a music folder indexed with TagLib in the background, or a
// scripted library (tests). Queries (media_query.h) read its latest complete
// index from any thread; indexing never shows half a folder.
class MediaLibrary : public Object {
 public:
  // The installed library; an empty scripted library until one is installed.
  static std::shared_ptr<MediaLibrary> defaultMediaLibrary();
  static void setDefaultMediaLibrary(std::shared_ptr<MediaLibrary> library);

  // A library of the folder's music. `cacheFile` empty: kMusicLibraryCacheFile in
  // Caches. Nothing is read until beginIndexing() or indexNow().
  static std::shared_ptr<MediaLibrary> libraryWithMusicFolder(std::filesystem::path folder,
                                                              std::filesystem::path cacheFile = {});
  // A library of exactly these items and playlists (cloud items too); playlist
  // ids of unknown items are left out.
  static std::shared_ptr<MediaLibrary> scriptedLibrary(
      std::vector<MediaItemInfo> items,
      std::vector<MediaPlaylistInfo> playlists = {});
  ~MediaLibrary() override;
  std::string className() const override { return "MPMediaLibrary"; }

  const std::filesystem::path& musicFolder() const { return folder_; }

  std::vector<std::shared_ptr<MediaItem>> items() const;
  std::vector<std::shared_ptr<MediaPlaylist>> playlists() const;
  std::shared_ptr<MediaItem> itemWithPersistentID(std::uint64_t id) const;

  // Indexes the folder on a background thread (again, when one is done);
  // kMPMediaLibraryDidChangeNotification follows on the main run loop. Nothing for
  // a scripted library.
  void beginIndexing();
  bool isIndexing() const;
  // Blocks until the running index is done (tests, start-up tools). False on timeout.
  bool waitUntilIndexed(double timeoutSeconds = 30) const;
  // Indexes on the calling thread and returns when the library holds the result.
  // Fails only when the folder cannot be read at all.
  Status indexNow();

  // What the last run left out or could only half read (unreadable files, bad
  // tags, broken playlists); each names its file.
  std::vector<Error> lastIndexErrors() const;
  MediaIndexStats lastIndexStats() const;

  // Scripted libraries: replace the content (posts the change notification).
  void setScriptedContent(std::vector<MediaItemInfo> items,
                          std::vector<MediaPlaylistInfo> playlists);

 private:
  struct Snapshot {
    std::vector<std::shared_ptr<MediaItem>> items;
    std::vector<std::shared_ptr<MediaPlaylist>> playlists;
    std::unordered_map<std::uint64_t, std::shared_ptr<MediaItem>> byID;
  };
  MediaLibrary() = default;
  static std::shared_ptr<const Snapshot> makeSnapshot(
      std::vector<MediaItemInfo> items,
      const std::vector<MediaPlaylistInfo>& playlists);
  std::shared_ptr<const Snapshot> snapshot() const;
  Status runIndex();
  void publish(std::shared_ptr<const Snapshot> snapshot);

  std::filesystem::path folder_;
  std::filesystem::path cacheFile_;
  bool scripted_ = true;

  mutable std::mutex mutex_;
  mutable std::condition_variable indexed_;
  std::shared_ptr<const Snapshot> snapshot_;
  std::vector<Error> errors_;
  MediaIndexStats stats_;
  bool indexing_ = false;
  bool again_ = false;
  std::atomic<bool> cancelled_{false};
  std::thread worker_;
  std::mutex runMutex_;  // one index run at a time
};

}  // namespace platform
