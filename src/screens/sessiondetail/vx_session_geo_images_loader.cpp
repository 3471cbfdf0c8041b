/*
 * Starts an image loader for each stored photo of a session on a global queue and brings the
 * results back to the main queue. loadSessionImages answers the photo ids at once, while the
 * background block finds the session again by its id and gives each loader a completion block. A
 * shared counter ties the steps together: a new load, cancel and the destructor raise it, and
 * callbacks that carry an older number return without reporting.
 */
#include "src/screens/sessiondetail/vx_session_geo_images_loader.h"

#include <atomic>
#include <cmath>

#include "platform/foundation/app_home.h"
#include "platform/foundation/dispatch_queue.h"
#include "src/database/objects/vx_database_geo_image.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/resources/vx_image_loader.h"
#include "src/session/geotagging/vx_geo_image_files.h"

namespace {

// The requester token of one load: loaders report per requester.
std::uint64_t nextGeoImagesRequester() {
  // Atomic because the numbers are drawn on a global queue, where two loads can ask at the same
  // time. Each photo's loader gets its own number, even within one load.
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// Writes the downloaded photo's facts into its record (main thread).
void writeBackDownloadedGeoImage(const std::string& objectId,
                                 const platform::graphics::Image& image,
                                 const std::string& cacheName,
                                 std::uint64_t fileSize) {
  // A failed lookup and a null record are treated alike: without a record there is nothing to
  // update, and the image is still reported.
  auto found = VXDatabaseGeoImage::findByObjectId(objectId);
  auto record = found ? *found : nullptr;
  if (!record)
    return;
  const auto size = image.size();
  record->setImageHeight(static_cast<std::int32_t>(std::trunc(size.height)));
  record->setImageWidth(static_cast<std::int32_t>(std::trunc(size.width)));
  // Stored with the home directory shortened to a tilde; the next load expands it again through
  // expandedPathInsideHome.
  record->setFilePath(platform::abbreviateWithTilde(cacheName));
  record->setFileSize(static_cast<std::int32_t>(fileSize));
  (void)record->save();
}

}  // namespace

VXSessionGeoImagesLoader::VXSessionGeoImagesLoader(std::shared_ptr<VXResourceLoaderPool> pool)
    : pool_(std::move(pool)) {}

VXSessionGeoImagesLoader::~VXSessionGeoImagesLoader() {
  cancel();
}

void VXSessionGeoImagesLoader::cancel() {
  // Raises the number behind the pointer, which the callbacks compare with their own copy. The
  // loaders themselves are not stopped, but a download that ends later skips its write-back too.
  ++*generation_;
}

std::vector<std::string> VXSessionGeoImagesLoader::loadSessionImages(
    const std::shared_ptr<VXDatabaseSession>& session,
    ImageHandler onImage,
    std::function<void()> allStarted) {
  // Must run before the counter is copied below: from 4 it goes to 5, and this load then carries
  // 5.
  cancel();
  std::vector<std::string> ids;
  if (session)
    if (auto info = session->geoImageInfo())
      for (const auto& geoImage : info->geoImages())
        ids.push_back(geoImage->objectId());
  const std::string sessionId = session ? session->objectId() : std::string();
  std::weak_ptr<std::uint64_t> generation = generation_;
  const std::uint64_t mine = *generation_;
  // False once this object is gone, since the counter is held weakly, or once the number has moved
  // on. The counter is a plain integer, so this is only asked on the main queue.
  auto current = [generation, mine] {
    auto g = generation.lock();
    return g && *g == mine;
  };
  std::weak_ptr<VXResourceLoaderPool> weakPool = pool_;
  platform::DispatchQueue::global()->async([sessionId, weakPool, current, onImage, allStarted] {
    auto pool = weakPool.lock();
    auto found = sessionId.empty() ? platform::Result<std::shared_ptr<VXDatabaseSession>>(
                                         std::shared_ptr<VXDatabaseSession>())
                                   : VXDatabaseSession::findByObjectId(sessionId);
    auto session = found ? *found : nullptr;
    if (pool && session) {
      if (auto info = session->geoImageInfo()) {
        for (const auto& geoImage : info->geoImages()) {
          const std::string objectId = geoImage->objectId();
          // Only files inside the app home: records may come from an old database.
          std::optional<std::string> file =
              geotagging::expandedPathInsideHome(geoImage->filePath());
          std::optional<std::string> remote;
          if (!geoImage->remoteUrl().empty())
            remote = geoImage->remoteUrl();
          auto loader = imageLoaderForFilePath(*pool, file, remote);
          if (!loader)
            continue;
          // The loader keeps its completion block, so a strong pointer in the block would make the
          // loader keep itself alive.
          std::weak_ptr<VXImageLoader> weakLoader = loader;
          loader->addCompletionBlock(
              [objectId, weakLoader, current, onImage](VXResourceLoader&) {
                // The pool calls back on the main queue.
                auto loader = weakLoader.lock();
                if (!loader || !current())
                  return;
                auto image = loader->image();
                if (!image)
                  return;  // missing, empty, damaged or refused: the page keeps loading
                if (loader->loadedFromNetwork() && !loader->error())
                  writeBackDownloadedGeoImage(objectId, *image, loader->cacheName(),
                                              loader->imageFileSize());
                if (onImage)
                  onImage(objectId, image);
              },
              nextGeoImagesRequester());
          // Started only after the block is attached, so that a quick result still finds it.
          loader->start();
        }
      }
    }
    // Queued even when the session or the pool is gone, so `allStarted` also follows an empty
    // load. It says that the loaders were started, not that they have finished.
    platform::DispatchQueue::main()->async([current, allStarted] {
      if (current() && allStarted)
        allStarted();
    });
  });
  return ids;
}
