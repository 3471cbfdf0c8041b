#pragma once

#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/http_client.h"
#include "platform/maps/tile_template.h"

namespace platform::graphics {
class Image;
}

namespace platform::maps {

class TileDiskCache;

// Fetches tile bodies for tile overlays, blocking the calling worker: file
// templates from disk, http and https through URL loading with the disk cache
// in Caches. At most four downloads run at once; a 404 is remembered for an
// hour; bodies over 1 MiB and anything that is not a PNG or JPEG that decodes
// are refused. At most kMaxRememberedMissing 404s are remembered, the oldest going first.
// Any thread but the main one.
class TileLoader {
 public:
  static constexpr size_t kMaxTileBytes = 1 << 20;
  static constexpr int kMaxConcurrentDownloads = 4;
  static constexpr double kNotFoundMemorySeconds = 3600;
  static constexpr size_t kMaxRememberedMissing = 1024;

  static TileLoader& shared();

  Result<Data> load(const TileURLTemplate& tmpl,
                    const TileOverlayPath& path,
                    URLLoadCancellation* cancellation = nullptr);

  // The disk cache under Caches/MapTiles, with the limits from the settings.
  TileDiskCache& diskCache();
  // Tiles decoded lately, by URL, so a map shown again or panned back does not
  // decode them again; the least recently used go past kDecodedCacheBytes.
  static constexpr size_t kDecodedCacheBytes = 48 << 20;
  std::shared_ptr<const graphics::Image> decodedTile(const std::string& url);
  void storeDecodedTile(const std::string& url, std::shared_ptr<const graphics::Image> image);

  // Forgets remembered 404s and decoded tiles and reopens the cache (tests: a new app home).
  void reset();
  // Downloads started (tests: one request per tile).
  std::uint64_t downloads() const { return downloads_; }
  // How many 404s are remembered (tests).
  size_t rememberedMissingCount();

 private:
  TileLoader();
  Result<Data> loadFile(const std::string& url);
  Result<Data> download(const TileURLTemplate& tmpl,
                        const TileOverlayPath& path,
                        const std::string& url,
                        URLLoadCancellation* cancellation);
  bool rememberedMissing(const std::string& url);
  void rememberMissing(const std::string& url);

  std::mutex mutex_;
  std::condition_variable slotFreed_;
  int running_ = 0;
  std::map<std::string, double> notFound_;  // url → monotonic time of the 404
  std::list<std::string> notFoundOrder_;    // oldest first
  std::unique_ptr<TileDiskCache> cache_;
  std::string cacheRoot_;
  std::atomic<std::uint64_t> downloads_{0};
  struct Decoded {
    std::string url;
    std::shared_ptr<const graphics::Image> image;
    size_t bytes = 0;
  };
  std::mutex decodedMutex_;
  std::list<Decoded> decoded_;  // most recently used first
  std::map<std::string, std::list<Decoded>::iterator> decodedByURL_;
  size_t decodedBytes_ = 0;
};

}  // namespace platform::maps
