#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/dispatch_queue.h"
#include "src/network/client/vx_network_engine.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/session/vx_session_aware_object.h"
#include "src/user/vx_user_module.h"

class VXDatabaseGeoImage;

// What the photo upload reports, on the module's queue.
class VXGeoImageUploaderDelegate {
 public:
  virtual ~VXGeoImageUploaderDelegate() = default;
  virtual void willStartUploadingGeoImageWithObjectId(const std::string&) {}
  virtual void didUploadGeoImageWithObjectId(const std::string&) {}
  virtual void failedUploadingGeoImageWithObjectId(const std::string&, const platform::Error&) {}
};

// Uploads the photos not yet on the server, oldest first, one after the other on a serial queue
// of its own, after every session sync; merges the photos of sessions that come from the
// server. A photo the server refuses does not hold up the others: it is tried again after the
// next sync.
class VXGeoTaggingModule : public VXSessionAwareObject, public VXSessionSyncModuleDelegate {
  VX_MODULE(VXGeoTaggingModule,
            VX_DEPENDENCY(networkEngine),
            VX_DEPENDENCY(syncModule),
            VX_DEPENDENCY(userModule))

 public:
  static constexpr const char* kQueueLabel = "com.kestravon.ios.sync.geoImages";
  static constexpr std::int32_t kDefaultMaxGeoImageSize = 800;

  VXGeoTaggingModule();
  ~VXGeoTaggingModule() override;

  std::weak_ptr<VXNetworkEngine> networkEngine;
  std::weak_ptr<VXSessionSyncModule> syncModule;
  std::weak_ptr<VXUserModule> userModule;

  std::shared_ptr<VXGeoImageUploaderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<VXGeoImageUploaderDelegate>& delegate) {
    delegate_ = delegate;
  }
  using VXFrameworkModule::setDelegate;
  bool syncing() const { return syncing_; }
  bool shouldCancel() const { return shouldCancel_; }
  const platform::DispatchQueuePtr& dispatchQueue() const { return queue_; }

  // Starts the upload chain unless one runs or a session sync does.
  void startUpload();
  void startImageUpload() { startUpload(); }
  // Stops the chain after the photo in flight.
  void cancel() { shouldCancel_ = true; }
  void finish();

  // The photo as the upload sends it; the file's bytes only when it can be read.
  static VXNetworkGeoImage networkGeoImageForDatabaseGeoImage(VXDatabaseGeoImage& geoImage);

  // Framework module.
  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;
  void shutdownModule() override { cancel(); }

  // Sync delegate: a sync cancels the chain, its end starts it again.
  void syncModuleWillBeginSync(VXSessionSyncModule&) override { cancel(); }
  void syncModuleDidFinishSync(VXSessionSyncModule&) override { startUpload(); }

  // Transformer: photos never travel in the session upload; downloaded photos are merged.
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>&, VXNetworkSession&) override {}
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;

 private:
  struct Chain;
  void uploadAndUpdateGeoImages(const std::shared_ptr<Chain>& chain);
  // The oldest waiting photo of an uploaded session of the user, skipping the ones that failed
  // in this chain; photos without a session are marked never to be uploaded.
  static std::optional<std::pair<VXNetworkGeoImage, std::string>>
  notUploadedNetworkGeoImageWithCoreDataObjectId(const Chain& chain);

  std::weak_ptr<VXGeoImageUploaderDelegate> delegate_;
  std::atomic<bool> syncing_{false};
  std::atomic<bool> shouldCancel_{false};
  platform::DispatchQueuePtr queue_;
};
