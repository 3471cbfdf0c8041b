#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "src/session/sync/vx_session_sync_module.h"

class VXAdXHandler;
class VXRouteSyncService;

// What the manager reports to above the session library, handed in by start-up. Without them it
// logs that they are not available.
struct VXSessionSyncReceivers {
  std::shared_ptr<VXAdXHandler> attribution;
  // Held weakly: the route module's life decides.
  std::weak_ptr<VXRouteSyncService> routeSync;
};

// The app's owner of the session sync: sizes the pages by device, syncs on returning to the
// foreground after 12 hours, starts a sync at login and stops it at logout, reports uploads to
// the install attribution and starts the route sync once, after the first finished sync.
class VXSessionSyncManager : public platform::Object, public VXSessionSyncModuleDelegate {
 public:
  static constexpr double kForegroundSyncTimeoutInHours = 12.0;
  static constexpr const char* kSessionUploadedEvent = "sportsession_uploaded";

  // The manager listens to the module from here on.
  static std::shared_ptr<VXSessionSyncManager> initWithSyncModule(
      const std::shared_ptr<VXSessionSyncModule>& module,
      VXSessionSyncReceivers receivers = {});
  ~VXSessionSyncManager() override;

  // 50 on the oldest phones, pods and pads; 100 on every other device.
  static std::uint64_t syncPageSizeForPlatformType(unsigned platformType);

  const std::shared_ptr<VXSessionSyncModule>& syncModule() const { return syncModule_; }
  const VXSessionSyncReceivers& receivers() const { return receivers_; }
  bool startRouteSyncAfterFirstSessionSyncFinished() const {
    return startRouteSyncAfterFirstSessionSyncFinished_;
  }

  void onUserChanged(const platform::Notification& notification);

  void syncModuleDidUploadSessionWithIdentifier(VXSessionSyncModule&, const std::string&) override;
  void syncModuleDidFinishSync(VXSessionSyncModule&) override;

 private:
  VXSessionSyncManager(std::shared_ptr<VXSessionSyncModule> module,
                       VXSessionSyncReceivers receivers);

  std::shared_ptr<VXSessionSyncModule> syncModule_;
  const VXSessionSyncReceivers receivers_;
  std::atomic<bool> startRouteSyncAfterFirstSessionSyncFinished_{true};
  platform::ObserverToken userChangedToken_;
};
