#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/url.h"
#include "platform/graphics/image.h"
#include "src/framework/resources/vx_resource_loader.h"
#include "src/framework/resources/vx_resource_loader_pool.h"

// Outside pictures taken only when they decode to a side of 1 to 16384 pixels.
std::shared_ptr<platform::graphics::Image> VXDecodeImageData(const platform::Data& data);
// The error of data that is no picture (or an empty one).
platform::Error VXUndecodableImageError();

// The resource loader of one image: the memory cache, then its file, then the
// download, which is kept on disk and in memory. A download that reports an error
// (any answer outside 2xx) or does not decode is never written or cached.
class VXImageLoader : public VXResourceLoader {
 public:
  // The loader's identifier: the whole remote URL when there is one, else the
  // file URL; two hosts' images never share a loader.
  static std::string identifierForFileURL(const std::optional<platform::URL>& fileUrl,
                                          const std::optional<platform::URL>& remoteUrl);
  VXImageLoader(std::optional<platform::URL> fileUrl, std::optional<platform::URL> remoteUrl);
  explicit VXImageLoader(platform::URL remoteUrl) : VXImageLoader(std::nullopt, std::move(remoteUrl)) {}

  // The process-wide image cache: file paths to images, at most
  // kVXImageCacheCountLimit of them (nothing here hears of memory pressure).
  static std::shared_ptr<VXResourceCache> sharedImageCache();
  static void resetImageCache();

  const std::optional<platform::URL>& url() const { return remoteUrl_; }
  const std::optional<platform::URL>& fileUrl() const { return fileUrl_; }
  const std::optional<platform::URL>& remoteUrl() const { return remoteUrl_; }
  std::string cacheName() const;
  bool useDiskCache() const { return useDiskCache_; }
  void setUseDiskCache(bool u) { useDiskCache_ = u; }
  bool useMemoryCache() const { return useMemoryCache_; }
  void setUseMemoryCache(bool u) { useMemoryCache_ = u; }
  bool loadedFromDisk() const { return loadedFromDisk_; }
  bool loadedFromMemory() const { return loadedFromMemory_; }
  bool loadedFromNetwork() const { return loadedFromNetwork_; }
  std::shared_ptr<platform::graphics::Image> image() const;
  std::uint64_t imageFileSize() const { return imageFileSize_; }
  const std::shared_ptr<VXResourceCache>& imageCache() const { return imageCache_; }
  void setImageCache(std::shared_ptr<VXResourceCache> cache) { imageCache_ = std::move(cache); }

 protected:
  void _start() override;

 private:
  void finishImage(std::shared_ptr<platform::graphics::Image> image,
                   const platform::Data* data,
                   bool cacheOnDisk,
                   bool cacheInMemory);

  std::optional<platform::URL> fileUrl_;
  std::optional<platform::URL> remoteUrl_;
  std::atomic<bool> useDiskCache_{true};
  std::atomic<bool> useMemoryCache_{true};
  std::atomic<bool> loadedFromDisk_{false};
  std::atomic<bool> loadedFromMemory_{false};
  std::atomic<bool> loadedFromNetwork_{false};
  std::atomic<std::uint64_t> imageFileSize_{0};
  std::shared_ptr<VXResourceCache> imageCache_;
  mutable std::mutex mutex_;
  std::string cacheName_;
  std::shared_ptr<platform::graphics::Image> image_;
};

inline constexpr size_t kVXImageCacheCountLimit = 100;

// The pool's image loader for the arguments: the one registered under their
// identifier, or a new one with the pool as its queueing delegate.
std::shared_ptr<VXImageLoader> imageLoaderForFileURL(VXResourceLoaderPool& pool,
                                                     const std::optional<platform::URL>& fileUrl,
                                                     const std::optional<platform::URL>& remoteUrl);
std::shared_ptr<VXImageLoader> imageLoaderForRemoteURL(VXResourceLoaderPool& pool,
                                                       const platform::URL& remoteUrl);
// Paths and URL texts; an unparsable text counts as none.
std::shared_ptr<VXImageLoader> imageLoaderForFilePath(VXResourceLoaderPool& pool,
                                                      const std::optional<std::string>& filePath,
                                                      const std::optional<std::string>& remotePath);
std::shared_ptr<VXImageLoader> imageLoaderForRemotePath(VXResourceLoaderPool& pool,
                                                        const std::string& remotePath);
