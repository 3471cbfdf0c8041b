/*
 * Fetches the image data of one map tile and remembers results so that the same tile is not
 * fetched needlessly. A load checks the tile's position, then reads a file directly or goes
 * through the remembered 404 answers, the disk cache and finally the network. Decoded images live
 * in a separate least recently used cache that callers fill and query themselves. One mutex guards
 * the 404 memory, the disk cache pointer and the download slots, another the decoded images;
 * neither is held during a network request.
 */
#include "platform/maps/tile_loader.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/url.h"
#include "platform/foundation/worker_pool.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_io.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/tile_disk_cache.h"

namespace platform::maps {
namespace {

Error tileError(const std::string& why, const std::string& url) {
  return Error(map_error::kDomain, map_error::kServerFailure, why,
               Value::dictionary({{url_error::kFailingURLStringKey, url}}));
}

bool looksLikeImage(const Data& data) {
  static const unsigned char png[] = {0x89, 'P', 'N', 'G'};
  // The size checks come first so that the comparisons stay within the data. Only the leading
  // bytes are examined, so a damaged image can pass; download therefore decodes it as well.
  bool isPng = data.size() > 8 && std::equal(png, png + 4, data.begin());
  bool isJpeg = data.size() > 3 && data[0] == 0xFF && data[1] == 0xD8;
  return isPng || isJpeg;
}

}  // namespace

TileLoader& TileLoader::shared() {
  static auto* loader = new TileLoader();  // workers may still load during exit
  return *loader;
}

TileLoader::TileLoader() = default;

TileDiskCache& TileLoader::diskCache() {
  // Takes the mutex itself, so it must not be called with mutex_ held.
  std::lock_guard lock(mutex_);
  std::string root = (std::filesystem::path(cachesDirectory()) / "MapTiles").string();
  // The root is worked out on each call, so a changed caches directory gets a new cache. The size
  // and age limits are read only when one is made. The returned reference is good until reset or a
  // new root replaces the cache.
  if (!cache_ || cacheRoot_ != root) {
    cache_ = std::make_unique<TileDiskCache>(root, map_settings::cacheMaxBytes(),
                                             map_settings::cacheMaxAgeSeconds());
    cacheRoot_ = root;
  }
  return *cache_;
}

void TileLoader::reset() {
  {
    std::lock_guard lock(mutex_);
    notFound_.clear();
    notFoundOrder_.clear();
    cache_.reset();
    map_settings::forgetCachedAPIKey();
    cacheRoot_.clear();
  }
  // The first lock has been released by now, so the two mutexes are never held together and need
  // no fixed order. The count of running downloads is left alone, because those downloads still
  // give back their slots.
  std::lock_guard lock(decodedMutex_);
  decoded_.clear();
  decodedByURL_.clear();
  decodedBytes_ = 0;
}

std::shared_ptr<const graphics::Image> TileLoader::decodedTile(const std::string& url) {
  std::lock_guard lock(decodedMutex_);
  auto it = decodedByURL_.find(url);
  if (it == decodedByURL_.end())
    return nullptr;
  // Moves the entry to the front as most recently used. Splicing keeps list iterators valid, so
  // the map needs no update.
  decoded_.splice(decoded_.begin(), decoded_, it->second);
  return it->second->image;
}

void TileLoader::storeDecodedTile(const std::string& url,
                                  std::shared_ptr<const graphics::Image> image) {
  if (!image || url.empty())
    return;
  // Counted as four bytes per pixel: a 256 by 256 tile takes 262144 bytes.
  size_t bytes = size_t(image->pixelWidth()) * size_t(image->pixelHeight()) * 4;
  // An image larger than the whole cache would push out every other entry and then itself.
  if (bytes > kDecodedCacheBytes)
    return;
  std::lock_guard lock(decodedMutex_);
  // The old entry for this URL goes first, or its bytes would stay counted and its list node would
  // lose its place in the map.
  if (auto it = decodedByURL_.find(url); it != decodedByURL_.end()) {
    decodedBytes_ -= it->second->bytes;
    decoded_.erase(it->second);
    decodedByURL_.erase(it);
  }
  decoded_.push_front({url, std::move(image), bytes});
  decodedByURL_[url] = decoded_.begin();
  decodedBytes_ += bytes;
  while (decodedBytes_ > kDecodedCacheBytes) {
    // The new image fits the limit by itself, so the loop ends before reaching it. The map entry
    // is erased before pop_back, because last refers into the node being removed.
    Decoded& last = decoded_.back();
    decodedBytes_ -= last.bytes;
    decodedByURL_.erase(last.url);
    decoded_.pop_back();
  }
}

bool TileLoader::rememberedMissing(const std::string& url) {
  std::lock_guard lock(mutex_);
  auto it = notFound_.find(url);
  if (it == notFound_.end())
    return false;
  // Uses the monotonic clock, so setting the wall clock neither prolongs nor shortens the memory.
  if (Clock::current().monotonic() - it->second < kNotFoundMemorySeconds)
    return true;
  // An expired entry leaves both the map and the order list; the trimming in rememberMissing
  // relies on the two holding the same URLs.
  notFound_.erase(it);
  notFoundOrder_.remove(url);
  return false;
}

void TileLoader::rememberMissing(const std::string& url) {
  std::lock_guard lock(mutex_);
  const double now = Clock::current().monotonic();
  // A repeated 404 renews the time and moves the URL to the back, which keeps the list ordered
  // from oldest to newest.
  if (auto [it, added] = notFound_.try_emplace(url, now); !added) {
    it->second = now;
    notFoundOrder_.remove(url);
  }
  notFoundOrder_.push_back(url);
  // A map panned over a server without tiles there must not grow this without end.
  while (notFound_.size() > kMaxRememberedMissing) {
    // The front of the list is the URL whose 404 is oldest.
    notFound_.erase(notFoundOrder_.front());
    notFoundOrder_.pop_front();
  }
}

size_t TileLoader::rememberedMissingCount() {
  std::lock_guard lock(mutex_);
  return notFound_.size();
}

Result<Data> TileLoader::load(const TileURLTemplate& tmpl,
                              const TileOverlayPath& path,
                              URLLoadCancellation* cancellation) {
  // A level has 2^z tiles per side: at z = 3 there are 8, so x and y run from 0 to 7. A level
  // outside 0 to 30 gives a count of 0, which refuses every tile and keeps the shift within a
  // 32-bit long.
  long count = path.z >= 0 && path.z < 31 ? 1L << path.z : 0;
  if (path.x < 0 || path.y < 0 || path.x >= count || path.y >= count)
    return tileError("No such tile", tmpl.text());
  std::string url = tmpl.urlStringForPath(path, map_settings::apiKey());
  // File tiles skip the 404 memory and the disk cache, so a file that appears or changes is seen
  // on the next load.
  if (tmpl.isFile())
    return loadFile(url);
  if (rememberedMissing(url))
    return tileError("The tile server has no such tile (HTTP 404)", url);
  // The key is the template's text and the tile's position, not the finished URL, which is made
  // with the API key; a new key still finds tiles stored earlier.
  if (auto cached = diskCache().tile(tmpl.text(), path.z, path.x, path.y))
    return *cached;
  return download(tmpl, path, url, cancellation);
}

Result<Data> TileLoader::loadFile(const std::string& urlText) {
  auto url = URL::parse(urlText);
  if (!url || !url->isFileURL())
    return tileError("The tile file URL is not valid", urlText);
  std::filesystem::path file = url->path();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    return tileError("No tile file", urlText);
  // Checked before reading so that a huge file is not pulled into memory. If the size cannot be
  // read, file_size returns the largest value, which is refused here too.
  if (std::filesystem::file_size(file, ec) > kMaxTileBytes)
    return tileError("The tile file is too large", urlText);
  std::ifstream in(file, std::ios::binary);
  Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is tested again because the file may have grown since the first check.
  if (data.size() > kMaxTileBytes || !looksLikeImage(data))
    return tileError("The tile file is not a PNG or JPEG image", urlText);
  return data;
}

Result<Data> TileLoader::download(const TileURLTemplate& tmpl,
                                  const TileOverlayPath& path,
                                  const std::string& urlText,
                                  URLLoadCancellation* cancellation) {
  auto url = URL::parse(urlText);
  if (!url)
    return tileError("The tile URL is not valid", urlText);
  {
    // Public tile servers limit clients; a worker waiting here lets another run.
    WorkerPool::BlockingScope waiting;
    // The test for a free slot and the increment below happen under one lock, so two workers
    // cannot both take the last slot.
    std::unique_lock lock(mutex_);
    // Cancelling does not signal this wait, so it looks again now and then.
    while (running_ >= kMaxConcurrentDownloads && !(cancellation && cancellation->isCancelled()))
      slotFreed_.wait_for(lock, std::chrono::milliseconds(50));
    // Asked again after the wait, since the loop ends for a free slot as well as for a
    // cancellation. Returning here is before the increment, so there is no slot to give back.
    if (cancellation && cancellation->isCancelled())
      return url_error::make(url_error::kCancelled, "The tile is no longer needed", urlText);
    ++running_;
  }
  ++downloads_;
  URLRequest request(*url, URLRequestCachePolicy::ReloadIgnoringLocalCacheData, 15);
  request.setValue(map_settings::kUserAgent, "User-Agent");
  request.setValue("image/png,image/jpeg", "Accept");
  request.httpShouldHandleCookies = false;
  request.maximumResponseLength = kMaxTileBytes;
  request.totalTimeoutInterval = 30;
  // The lambda limits the blocking scope to the request itself. The local cancellation object
  // fills in when the caller gave none, as the call needs one.
  Result<URLLoadResult> answer = [&] {
    WorkerPool::BlockingScope waiting;
    URLLoadCancellation none;
    return sendSynchronousRequest(request, cancellation ? *cancellation : none);
  }();
  {
    std::lock_guard lock(mutex_);
    // The slot is returned before the answer is examined, so each of the error returns below
    // leaves it free for others.
    --running_;
  }
  slotFreed_.notify_all();
  if (!answer)
    return answer.error();
  int status = answer->response.statusCode;
  // Only a 404 is remembered; after other failures the next load asks the server again.
  if (status == 404) {
    rememberMissing(urlText);
    return tileError("The tile server has no such tile (HTTP 404)", urlText);
  }
  if (status != 200)
    return tileError("The tile server answered HTTP " + std::to_string(status), urlText);
  Data& body = answer->data;
  // The cheap test runs first and spares decoding what is plainly not an image. The full decode
  // keeps a damaged tile from being stored and served from disk until it expires.
  if (!looksLikeImage(body) || !graphics::decodeImage(body))
    return tileError("The tile is not a PNG or JPEG image", urlText);
  // Stored before the return moves the data out of body. The result of storing is not reported, so
  // a full disk does not fail the load.
  diskCache().store(tmpl.text(), path.z, path.x, path.y, body);
  return std::move(body);
}

}  // namespace platform::maps
