/*
 * Loads pictures by URL through three levels: memory, a folder inside Caches, then the network.
 * The path built from the URL's hash is both the file name and the memory key, so all levels agree
 * on what a URL means. loadImageWithURL() picks the level and queues an operation, and the result
 * reaches the caller's block on the main run loop. A download is stored in both caches once it has
 * decoded as a picture.
 */
#include "src/framework/resources/vx_url_image_loader.h"

#include <filesystem>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_request.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/resources/vx_image_loader.h"

using platform::graphics::Image;
namespace fs = std::filesystem;

namespace {

// The folder, made absolute and plain, when it lies inside Caches.
std::optional<std::string> insideCaches(const std::string& path) {
  // Both paths are resolved first, so symbolic links and ".." can't hide where the folder lies:
  // "Caches/a/../../b" becomes a sibling of Caches and is refused. Comparing component by
  // component also keeps out a folder such as "Caches2", which a plain text prefix test would let
  // in.
  fs::path caches = fs::weakly_canonical(fs::path(platform::cachesDirectory()));
  fs::path folder = fs::weakly_canonical(fs::path(path));
  auto c = caches.begin(), f = folder.begin();
  for (; c != caches.end(); ++c, ++f)
    if (f == folder.end() || *f != *c)
      return std::nullopt;
  if (f == folder.end())  // Caches itself is no folder of one loader
    return std::nullopt;
  return folder.string();
}

}  // namespace

std::shared_ptr<VXURLImageLoader> VXURLImageLoader::withRelativeCachePath(
    const std::string& relativePath) {
  // An absolute right-hand side would replace the Caches part in the path join below, and an empty
  // one would mean Caches itself. A path that climbs out with ".." is caught by
  // withAbsolutePath().
  if (relativePath.empty() || fs::path(relativePath).is_absolute())
    return nullptr;
  return withAbsolutePath((fs::path(platform::cachesDirectory()) / relativePath).string());
}

std::shared_ptr<VXURLImageLoader> VXURLImageLoader::withAbsolutePath(const std::string& path) {
  auto folder = insideCaches(path);
  if (!folder)
    return nullptr;
  return std::make_shared<VXURLImageLoader>(*folder);
}

VXURLImageLoader::VXURLImageLoader(std::string path)
    : basePath_(std::move(path)),
      networkQueue_(std::make_shared<platform::OperationQueue>()),
      localQueue_(std::make_shared<platform::OperationQueue>()),
      memory_(kVXURLImageMemoryLimit) {
  // Downloads run one at a time, so a second request for the same URL waits for the first and then
  // finds its picture through the check at the top of download(). Reads from memory and disk may
  // overlap, up to ten at once.
  networkQueue_->setMaxConcurrentOperationCount(1);
  localQueue_->setMaxConcurrentOperationCount(10);
  auto& files = platform::FileManager::defaultManager();
  if (!files.fileExistsAtPath(basePath_))
    (void)files.createDirectoryAtPath(basePath_, true);
}

std::string VXURLImageLoader::imagePathFromURL(const platform::URL& url) const {
  return (fs::path(basePath_) / VXHelper::sha1(url.absoluteString())).string();
}

bool VXURLImageLoader::imageStoredInMemoryOrLocallyAtPath(const std::string& path) const {
  return memory_.objectForKey(path).has_value() ||
         platform::FileManager::defaultManager().fileExistsAtPath(path);
}

// Returns null when the file can't be read or decoded. A null is not put in memory, so the next
// call tries the disk again.
std::shared_ptr<Image> VXURLImageLoader::imageFromCacheOrDisk(const std::string& path) {
  if (auto hit = memory_.objectForKey(path))
    return *hit;
  auto data = platform::readFile(path);
  if (!data)
    return nullptr;
  auto image = VXDecodeImageData(*data);
  if (image)
    memory_.setObject(path, image);
  return image;
}

std::shared_ptr<Image> VXURLImageLoader::download(const platform::URL& url,
                                                  const std::string& path) {
  // Checked again because the picture may have been stored while this operation waited in the
  // queue.
  if (imageStoredInMemoryOrLocallyAtPath(path))
    return imageFromCacheOrDisk(path);
  platform::URLRequest request(url);
  // The loader does its own caching; a local HTTP cache could otherwise answer with the old
  // picture after an invalidation.
  request.cachePolicy = platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
  auto loaded = platform::sendSynchronousRequest(request);
  if (!loaded)
    return nullptr;
  int status = loaded->response.statusCode;
  if (status < 200 || status >= 300)
    return nullptr;
  // Only a picture is kept: an error page or a cut-off body would be served from
  // the folder ever after.
  auto image = VXDecodeImageData(loaded->data);
  if (!image)
    return nullptr;
  (void)platform::writeFileAtomically(path, loaded->data);
  // The result of the file write is ignored: if it fails, the picture is still delivered and
  // served from memory.
  memory_.setObject(path, image);
  return image;
}

std::shared_ptr<VXURLImageLoaderOperation> VXURLImageLoader::loadImageWithURLString(
    const std::optional<std::string>& text,
    CompletionBlock block) {
  std::optional<platform::URL> url;
  if (text)
    url = platform::URL::parse(*text);
  return loadImageWithURL(url, std::move(block));
}

std::shared_ptr<VXURLImageLoaderOperation> VXURLImageLoader::loadImageWithURL(
    const std::optional<platform::URL>& url,
    CompletionBlock block) {
  if (!url || !url->isValid()) {
    // An invalid URL still reports to the block, with a null image and on the main run loop like
    // other results; only the returned operation is null.
    platform::RunLoop::main().post([block = std::move(block)] {
      if (block)
        block(nullptr);
    });
    return nullptr;
  }
  const std::string path = imagePathFromURL(*url);
  auto operation = std::make_shared<VXURLImageLoaderOperation>(*url);
  // The operation holds its work, which holds deliver, so a strong pointer here would form a cycle
  // and keep the operation alive.
  std::weak_ptr<VXURLImageLoaderOperation> weakOp = operation;
  // Queued work doesn't keep the loader alive; if the loader is gone when the work runs, the block
  // gets null.
  std::weak_ptr<VXURLImageLoader> weakSelf = sharedAs<VXURLImageLoader>();
  auto deliver = [weakOp, block](std::shared_ptr<Image> image) {
    platform::RunLoop::main().post([weakOp, block, image = std::move(image)] {
      // Cancellation is checked at the last moment on the main run loop, so cancelling from there
      // before delivery keeps the block from running at all. An operation that has already been
      // released doesn't stop the delivery.
      auto op = weakOp.lock();
      if (op && op->isCancelled())
        return;
      if (block)
        block(image);
    });
  };
  auto found = memory_.objectForKey(path);
  if (found) {
    // The image is captured, so its removal from memory before the operation runs does no harm. A
    // hit takes the same queued route as a file, which gives the caller an operation to cancel
    // here too.
    operation->setWork([deliver, image = *found] { deliver(image); });
    localQueue_->addOperation(operation);
  } else if (platform::FileManager::defaultManager().fileExistsAtPath(path)) {
    operation->setWork([weakSelf, deliver, path] {
      auto self = weakSelf.lock();
      deliver(self ? self->imageFromCacheOrDisk(path) : nullptr);
    });
    localQueue_->addOperation(operation);
  } else {
    platform::URL u = *url;
    operation->setWork([weakSelf, deliver, u, path] {
      auto self = weakSelf.lock();
      deliver(self ? self->download(u, path) : nullptr);
    });
    networkQueue_->addOperation(operation);
  }
  return operation;
}

void VXURLImageLoader::invalidateImageWithURLString(const std::optional<std::string>& text) {
  if (!text)
    return;
  if (auto url = platform::URL::parse(*text))
    invalidateImageWithURL(*url);
}

void VXURLImageLoader::invalidateImageWithURL(const platform::URL& url) {
  // The file goes before the memory entry. In the other order, a load that came between the two
  // steps could read the old file back into memory.
  std::string path = imagePathFromURL(url);
  (void)platform::FileManager::defaultManager().removeItemAtPath(path);
  memory_.removeObject(path);
}

void VXURLImageLoader::clearImageCacheMemory() {
  // The files stay, so later loads decode them from disk without a download.
  memory_.removeAllObjects();
}

// Only the disk copies go; pictures in memory are still served until clearImageCacheMemory() or an
// invalidation removes them.
void VXURLImageLoader::clearCacheDirectory() {
  auto& files = platform::FileManager::defaultManager();
  if (files.fileExistsAtPath(basePath_))
    (void)files.removeItemAtPath(basePath_);
}
