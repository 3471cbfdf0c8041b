#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/media/media_library.h"

namespace platform::media_detail {

struct FolderIndex {
  std::vector<MediaItemInfo> items;
  std::vector<MediaPlaylistInfo> playlists;
  std::vector<Error> errors;
  MediaIndexStats stats;
};

// Reads the folder's music files (those libsndfile decodes) and M3U playlists,
// taking unchanged files (same size and modification time) from the cache file
// and writing it anew. Fails only when the folder cannot be read.
Result<FolderIndex> indexMusicFolder(const std::filesystem::path& folder,
                                     const std::filesystem::path& cacheFile,
                                     const std::atomic<bool>& cancelled);

// A file name the indexer looks at as music.
bool isMusicFileName(const std::filesystem::path& path);

}  // namespace platform::media_detail
