#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/operation_queue.h"
#include "src/framework/resources/large_file_downloader.h"
#include "src/metrics/elevation/vx_elevation_tile.h"

class VXElevationTileManager;

// Fetches one tile into a temporary file and hands the result to the tile manager: a valid
// tile is stored, a 404 leaves a placeholder, anything else pauses the downloads. Runs on the
// manager's download queue, one at a time.
class VXElevationTileDownloadOperation : public platform::Operation,
                                         public LargeFileDownloaderDelegate {
 public:
  VXElevationTileDownloadOperation(VXElevationTile tile,
                                   std::weak_ptr<VXElevationTileManager> tileManager);
  ~VXElevationTileDownloadOperation() override;

  const VXElevationTile& tile() const { return tile_; }
  void cancel() override;

  // Downloader delegate.
  void largeFileDownloader(LargeFileDownloader& downloader, platform::URLRequest& request) override;
  void downloadingDidEnd(LargeFileDownloader& downloader) override;
  void downloadingFor(LargeFileDownloader& downloader, const platform::Error& error) override;
  bool isDownloadedFileValid(LargeFileDownloader& downloader) const;

 protected:
  void main() override;

 private:
  void startDownloading();

  VXElevationTile tile_;
  // Weak: a download finishing after the manager went stores nothing.
  std::weak_ptr<VXElevationTileManager> tileManager_;
  std::mutex mutex_;  // the downloader, reached by cancel() from other threads
  std::shared_ptr<LargeFileDownloader> currentLargeFileDownloader_;
  std::string temporaryPath_;
};
