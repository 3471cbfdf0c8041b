/*
 * Downloads one elevation tile and reports the outcome to the tile manager. main() checks for
 * cancellation and the manager's pause, then startDownloading() runs a LargeFileDownloader with
 * this object as its delegate. The callbacks sign the request, check the finished file and save
 * it, store a placeholder or start a pause. They rely on temporaryPath_, which is set before the
 * downloader starts, while mutex_ guards the downloader pointer.
 */
#include "src/metrics/elevation/vx_elevation_tile_download_operation.h"

#include <strings.h>

#include <filesystem>

#include "platform/foundation/clock.h"
#include "src/framework/helpers/helper.h"
#include "src/metrics/elevation/vx_elevation_tile_manager.h"
#include "src/metrics/elevation/vx_elevation_tile_service.h"
#include "src/network/client/vx_network_engine.h"
#include "src/network/client/vx_server_operation.h"

VXElevationTileDownloadOperation::VXElevationTileDownloadOperation(
    VXElevationTile tile,
    std::weak_ptr<VXElevationTileManager> tileManager)
    : tile_(std::move(tile)), tileManager_(std::move(tileManager)) {}

VXElevationTileDownloadOperation::~VXElevationTileDownloadOperation() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (currentLargeFileDownloader_)
    currentLargeFileDownloader_->cancel();
}

void VXElevationTileDownloadOperation::cancel() {
  // Cancelled before the lock is taken: startDownloading() checks isCancelled() under the same
  // lock, so a cancel is either seen there or finds the downloader already stored.
  platform::Operation::cancel();
  std::lock_guard<std::mutex> guard(mutex_);
  if (currentLargeFileDownloader_)
    currentLargeFileDownloader_->cancel();
}

void VXElevationTileDownloadOperation::main() {
  if (isCancelled())
    return;
  // Queued while another download was failing: the pause holds for it too.
  auto manager = tileManager_.lock();
  if (!manager || manager->disabledUntilDate() > platform::Clock::current().now())
    return;
  // No strong reference is held during the transfer, so a running download does not keep the
  // manager alive; the callbacks lock the weak pointer again.
  manager.reset();
  startDownloading();
}

void VXElevationTileDownloadOperation::startDownloading() {
  auto base = VXElevationTileServiceBaseURL();
  auto url = base ? platform::URL::parse(tile_.downloadPath(), *base) : std::nullopt;
  // Without a usable address the operation just ends, with neither a pause nor a placeholder.
  if (!url)
    return;
  temporaryPath_ = VXHelper::pathForTemporaryFileWithPrefix("tile");
  auto downloader = std::make_shared<LargeFileDownloader>(*url, temporaryPath_);
  downloader->setDelegate(sharedAs<VXElevationTileDownloadOperation>());
  downloader->setContext(platform::Value(temporaryPath_));
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (isCancelled())
      return;
    currentLargeFileDownloader_ = downloader;
  }
  // Called with mutex_ released, so that cancel() can take it and reach the downloader during the
  // transfer.
  downloader->startDownloading();
  std::lock_guard<std::mutex> guard(mutex_);
  currentLargeFileDownloader_.reset();
}

void VXElevationTileDownloadOperation::largeFileDownloader(LargeFileDownloader&,
                                                           platform::URLRequest& request) {
  auto engine = VXNetworkEngine::defaultEngine();
  const auto secret = engine ? engine->appSecret() : std::nullopt;
  // Without the app's secret the request goes unsigned; the service refuses it and the
  // downloads pause.
  if (!engine || !secret)
    return;
  VXServerOperation::authorizeURLRequest(request, engine->appKey(), engine->appVersion(), *secret);
}

bool VXElevationTileDownloadOperation::isDownloadedFileValid(
    LargeFileDownloader& downloader) const {
  const auto headers = downloader.responseHTTPHeaders();
  bool marked = false;
  if (headers.isDictionary()) {
    for (const auto& [name, value] : headers.asDictionary()) {
      if (strcasecmp(name.c_str(), kVXElevationTileMarkerHeader) == 0)
        marked = value.isString() && value.stringValue() == kVXElevationTileMarkerValue;
    }
  }
  // The error code overload reports a missing file instead of throwing. The size has to match
  // exactly: 40 x 40 samples of 2 bytes make 3200 for srtm3.
  std::error_code ec;
  const auto size = std::filesystem::file_size(temporaryPath_, ec);
  return marked && !ec && tile_.tileSet &&
         size == static_cast<std::uintmax_t>(tile_.tileSet->tileSizeInBytes());
}

void VXElevationTileDownloadOperation::downloadingDidEnd(LargeFileDownloader& downloader) {
  std::error_code ec;
  auto manager = tileManager_.lock();
  if (isDownloadedFileValid(downloader)) {
    // A tile that could not be stored stays missing, so a later check of its neighbourhood
    // schedules it again.
    if (manager)
      manager->saveFile(temporaryPath_, tile_);
    std::filesystem::remove(temporaryPath_, ec);
    return;
  }
  std::filesystem::remove(temporaryPath_, ec);
  if (manager)
    manager->downloadOfTileFailed();
}

void VXElevationTileDownloadOperation::downloadingFor(LargeFileDownloader&,
                                                      const platform::Error& error) {
  std::error_code ec;
  std::filesystem::remove(temporaryPath_, ec);
  auto manager = tileManager_.lock();
  // A cancelled transfer says nothing about the state of the service, so it must not start or
  // prolong the pause.
  if (isCancelled() || !manager)
    return;
  const auto status = error.userInfo.isDictionary()
                          ? error.userInfo[LargeFileDownloader::kStatusCodeKey]
                          : platform::Value();
  // This answer concerns one tile and not the service, so the other downloads go on.
  if (status.isNumber() && status.integerValue() == 404) {
    manager->saveFile(std::nullopt, tile_);
    return;
  }
  manager->downloadOfTileFailed();
}
