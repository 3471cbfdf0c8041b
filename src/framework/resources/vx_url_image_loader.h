#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/cache.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/url.h"
#include "platform/graphics/image.h"

// One request of the URL image loader; cancelling it before its work ends keeps
// its block from being called.
class VXURLImageLoaderOperation : public platform::BlockOperation {
 public:
  explicit VXURLImageLoaderOperation(platform::URL url)
      : BlockOperation(nullptr), url_(std::move(url)) {}
  const platform::URL& url() const { return url_; }
  void setUrl(platform::URL url) { url_ = std::move(url); }
  void setWork(std::function<void()> work) { work_ = std::move(work); }

 protected:
  void main() override {
    if (work_)
      work_();
  }

 private:
  platform::URL url_;
  std::function<void()> work_;
};

// Pictures a screen fetches by URL and keeps in a folder of its own under Caches,
// each file named by the SHA-1 of its URL. Downloads run one at a time, lookups up
// to ten at a time; blocks are called on the main run loop. Only a 2xx answer
// that decodes is written (whole, by a rename) and kept in memory, in a
// least-recently-used table of kVXURLImageMemoryLimit images.
class VXURLImageLoader : public platform::Object {
 public:
  using CompletionBlock = std::function<void(std::shared_ptr<platform::graphics::Image>)>;

  // nullptr for a folder that would lie outside Caches.
  static std::shared_ptr<VXURLImageLoader> withRelativeCachePath(const std::string& relativePath);
  static std::shared_ptr<VXURLImageLoader> withAbsolutePath(const std::string& path);

  // nullptr (and the block called with nothing, later, on the main run loop) for
  // no text or one that does not parse.
  std::shared_ptr<VXURLImageLoaderOperation> loadImageWithURLString(
      const std::optional<std::string>& text,
      CompletionBlock block);
  std::shared_ptr<VXURLImageLoaderOperation> loadImageWithURL(const std::optional<platform::URL>& url,
                                                              CompletionBlock block);
  void invalidateImageWithURLString(const std::optional<std::string>& text);
  void invalidateImageWithURL(const platform::URL& url);
  void clearImageCacheMemory();
  void clearCacheDirectory();
  bool imageStoredInMemoryOrLocallyAtPath(const std::string& path) const;
  std::shared_ptr<platform::graphics::Image> imageFromCacheOrDisk(const std::string& path);
  std::string imagePathFromURL(const platform::URL& url) const;
  const std::string& localImageBasePath() const { return basePath_; }
  size_t memoryCount() const { return memory_.count(); }

  explicit VXURLImageLoader(std::string path);

 private:
  std::shared_ptr<platform::graphics::Image> download(const platform::URL& url,
                                                      const std::string& path);

  std::string basePath_;
  std::shared_ptr<platform::OperationQueue> networkQueue_;
  std::shared_ptr<platform::OperationQueue> localQueue_;
  mutable platform::Cache<std::string, std::shared_ptr<platform::graphics::Image>> memory_;
};

inline constexpr size_t kVXURLImageMemoryLimit = 50;
