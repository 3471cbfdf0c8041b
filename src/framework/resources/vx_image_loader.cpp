/*
 * Loads one image through up to three operations, tried in order: memory cache, file, download.
 * _start() works out the cache name, adds the operations and hands over to the base loader, which
 * runs the first one available. Their completion blocks decode data where needed and call
 * finishImage(), which fills the caches and publishes image_. mutex_ guards cacheName_ and image_,
 * while the flags and file size are atomics. The functions at the end share loaders through a
 * pool, keyed by identifier.
 */
#include "src/framework/resources/vx_image_loader.h"

#include <filesystem>

#include "platform/foundation/file_manager.h"

using platform::Data;
using platform::URL;
using platform::graphics::Image;

namespace {
// Applies to each side alone: 16384 by 16384 passes, 16385 by 1 does not.
constexpr int kMaxImageSide = 16384;
constexpr std::int64_t kUndecodableImageCode = 1;
}  // namespace

std::shared_ptr<Image> VXDecodeImageData(const Data& data) {
  if (data.empty())
    return nullptr;
  auto image = Image::imageWithData(data);
  if (!image || image->pixelWidth() < 1 || image->pixelHeight() < 1 ||
      image->pixelWidth() > kMaxImageSide || image->pixelHeight() > kMaxImageSide)
    return nullptr;
  return image;
}

platform::Error VXUndecodableImageError() {
  return resourceLoadingErrorWithCode(kUndecodableImageCode);
}

std::string VXImageLoader::identifierForFileURL(const std::optional<URL>& fileUrl,
                                                const std::optional<URL>& remoteUrl) {
  if (remoteUrl)
    return remoteUrl->absoluteString();
  return fileUrl ? fileUrl->absoluteString() : std::string();
}

// The base class is initialised first, so the identifier is computed before the URLs are moved
// into the members.
VXImageLoader::VXImageLoader(std::optional<URL> fileUrl, std::optional<URL> remoteUrl)
    : VXResourceLoader(identifierForFileURL(fileUrl, remoteUrl)),
      fileUrl_(std::move(fileUrl)),
      remoteUrl_(std::move(remoteUrl)),
      imageCache_(sharedImageCache()) {}

std::shared_ptr<VXResourceCache> VXImageLoader::sharedImageCache() {
  static const auto cache = std::make_shared<VXResourceCache>(kVXImageCacheCountLimit);
  return cache;
}

// Loaders that have already finished keep their own image_; just the shared cache is emptied.
void VXImageLoader::resetImageCache() {
  sharedImageCache()->removeAllObjects();
}

std::string VXImageLoader::cacheName() const {
  std::lock_guard lock(mutex_);
  return cacheName_;
}

std::shared_ptr<Image> VXImageLoader::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

void VXImageLoader::_start() {
  // One name serves as memory key and as disk path. The file URL wins, so with both URLs a
  // download is stored at the file's own path; a remote URL alone gets a path derived from its
  // text.
  std::string name = fileUrl_ ? fileUrl_->path()
                     : remoteUrl_ ? VXResourceCachePathForURL(remoteUrl_->absoluteString())
                                  : std::string();
  {
    std::lock_guard lock(mutex_);
    cacheName_ = name;
  }
  // The blocks take weak pointers to loader and operation: an operation that held itself strongly
  // through its own block would never be freed.
  std::weak_ptr<VXImageLoader> weak = sharedAs<VXImageLoader>();
  if (useMemoryCache_ && !name.empty()) {
    auto memory = std::make_shared<VXCacheLoadingOperation>(imageCache_, name);
    std::weak_ptr<VXCacheLoadingOperation> op = memory;
    memory->setCompletionBlockIfNotCanceled([weak, op] {
      auto self = weak.lock();
      auto o = op.lock();
      if (!self || !o)
        return;
      auto image = o->cachedObject().asObjectOf<Image>();
      if (!image) {  // evicted since the check
        // Tests this operation again and, if it is no longer available, moves on to the file or
        // the download.
        self->_resume();
        return;
      }
      self->loadedFromMemory_ = true;
      // The image came from the cache, so there is no data to write and nothing to store again.
      self->finishImage(image, nullptr, false, false);
    });
    _addLoadingOperation(memory);
  }
  if (useDiskCache_ && !name.empty()) {
    auto file = std::make_shared<VXFileURLLoadingOperation>(URL::fileURL(name));
    std::weak_ptr<VXFileURLLoadingOperation> op = file;
    file->setCompletionBlockIfNotCanceled([weak, op] {
      auto self = weak.lock();
      auto o = op.lock();
      if (!self || !o)
        return;
      self->loadedFromDisk_ = true;
      auto data = o->loadedData().value_or(Data{});
      self->imageFileSize_ = data.size();
      // The bytes are already on disk, so at most the memory cache is filled. Data that does not
      // decode gives null, and finishImage() then changes nothing.
      self->finishImage(VXDecodeImageData(data), &data, false, self->useMemoryCache_);
    });
    _addLoadingOperation(file);
  }
  if (remoteUrl_) {
    auto network = std::make_shared<VXURLLoadingOperation>(*remoteUrl_);
    std::weak_ptr<VXURLLoadingOperation> op = network;
    network->setCompletionBlockIfNotCanceled([weak, op] {
      auto self = weak.lock();
      auto o = op.lock();
      if (!self || !o)
        return;
      self->loadedFromNetwork_ = true;
      auto error = o->error();
      // Set even when there is no error, which clears one left by an earlier run.
      self->setError(error);
      auto data = o->loadedData().value_or(Data{});
      self->imageFileSize_ = data.size();
      // A failed download (an error page among them) is never decoded, kept or cached.
      if (error)
        return;
      auto image = VXDecodeImageData(data);
      if (!image) {
        self->setError(VXUndecodableImageError());
        return;
      }
      self->finishImage(image, &data, self->useDiskCache_, self->useMemoryCache_);
    });
    _addLoadingOperation(network);
  }
  // Must come last: the base takes the first operation from the list and finishes at once when the
  // list is empty.
  VXResourceLoader::_start();
}

// A failed disk write is recorded as the loader's error, but the image still goes to the memory
// cache and to image_.
void VXImageLoader::finishImage(std::shared_ptr<Image> image,
                                const Data* data,
                                bool cacheOnDisk,
                                bool cacheInMemory) {
  if (!image)
    return;
  std::string name = cacheName();
  if (data && cacheOnDisk && !name.empty()) {
    auto& files = platform::FileManager::defaultManager();
    std::string folder = std::filesystem::path(name).parent_path().string();
    if (auto made = files.createDirectoryAtPath(folder, true); !made)
      setError(made.error());
    // A whole file or none: written beside and renamed into place.
    if (auto written = platform::writeFileAtomically(name, *data); !written)
      setError(written.error());
  }
  if (cacheInMemory && !name.empty())
    imageCache_->setObject(name, platform::Value(image));
  std::lock_guard lock(mutex_);
  image_ = std::move(image);
}

// A loader of another class under the same identifier fails the cast and counts as not found. The
// new loader gets its queueing delegate before it joins the pool, so whoever finds it there finds
// it set up.
std::shared_ptr<VXImageLoader> imageLoaderForFileURL(VXResourceLoaderPool& pool,
                                                     const std::optional<URL>& fileUrl,
                                                     const std::optional<URL>& remoteUrl) {
  std::string id = VXImageLoader::identifierForFileURL(fileUrl, remoteUrl);
  if (auto existing = std::dynamic_pointer_cast<VXImageLoader>(pool.resourceLoaderForIdentifier(id)))
    return existing;
  auto loader = std::make_shared<VXImageLoader>(fileUrl, remoteUrl);
  loader->setQueueingDelegate(pool.sharedAs<VXResourceLoaderPool>());
  pool.addResourceLoader(loader);
  return loader;
}

std::shared_ptr<VXImageLoader> imageLoaderForRemoteURL(VXResourceLoaderPool& pool,
                                                       const URL& remoteUrl) {
  return imageLoaderForFileURL(pool, std::nullopt, remoteUrl);
}

std::shared_ptr<VXImageLoader> imageLoaderForFilePath(VXResourceLoaderPool& pool,
                                                      const std::optional<std::string>& filePath,
                                                      const std::optional<std::string>& remotePath) {
  std::optional<URL> file;
  if (filePath)
    file = URL::fileURL(*filePath);
  std::optional<URL> remote;
  if (remotePath)
    remote = URL::parse(*remotePath);
  return imageLoaderForFileURL(pool, file, remote);
}

// If the text does not parse, the loader has neither URL: it adds no operations and finishes
// without an image.
std::shared_ptr<VXImageLoader> imageLoaderForRemotePath(VXResourceLoaderPool& pool,
                                                        const std::string& remotePath) {
  return imageLoaderForFilePath(pool, std::nullopt, remotePath);
}
