/*
 * Connects the app to the session sync module and keeps the two in step for as long as the manager
 * lives. The factory registers the manager as a delegate, sets page size and foreground timeout,
 * then observes user changes, which become start or stop calls. In return, the module's upload and
 * finish calls are passed on to the receivers. Without a module the manager still exists, but user
 * changes do nothing.
 */
#include "src/session/sync/vx_session_sync_manager.h"

#include "src/framework/analytics/vx_adx_handler.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/device_hardware.h"
#include "src/session/sync/vx_route_sync_service.h"
#include "src/session/vx_session_log.h"

std::shared_ptr<VXSessionSyncManager> VXSessionSyncManager::initWithSyncModule(
    const std::shared_ptr<VXSessionSyncModule>& module,
    VXSessionSyncReceivers receivers) {
  // The constructor is private, so make_shared could not reach it. The shared pointer has to exist
  // before addDelegate, which keeps only a weak reference.
  std::shared_ptr<VXSessionSyncManager> manager(
      new VXSessionSyncManager(module, std::move(receivers)));
  if (module) {
    module->addDelegate(manager);
    module->setSyncPageSize(syncPageSizeForPlatformType(platformType()));
    module->startSyncAfterApplicationWillEnterForegroundAndMinimumSyncTimeoutInHours(
        kForegroundSyncTimeoutInHours);
  }
  // Captured weakly because the manager holds the observer's token: a strong capture would keep
  // the manager alive through its own observer.
  std::weak_ptr<VXSessionSyncManager> weak = manager;
  manager->userChangedToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyVXUserModuleUserChanged, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->onUserChanged(n);
      });
  return manager;
}

VXSessionSyncManager::VXSessionSyncManager(std::shared_ptr<VXSessionSyncModule> module,
                                           VXSessionSyncReceivers receivers)
    : syncModule_(std::move(module)), receivers_(std::move(receivers)) {}

VXSessionSyncManager::~VXSessionSyncManager() {
  userChangedToken_ = {};
  // By now weak references to the manager have expired, so the module drops its entry in the sweep
  // for expired delegates, not by matching this pointer.
  if (syncModule_)
    syncModule_->removeDelegate(this);
}

std::uint64_t VXSessionSyncManager::syncPageSizeForPlatformType(unsigned type) {
  switch (type) {
    case VXDevicePlatformiPhone1G:
    case VXDevicePlatformiPhone3G:
    case VXDevicePlatformiPhone3GS:
    case VXDevicePlatformiPhone4:
    case VXDevicePlatformiPod1G:
    case VXDevicePlatformiPod2G:
    case VXDevicePlatformiPod3G:
    case VXDevicePlatformiPod4G:
    case VXDevicePlatformiPad1G:
    case VXDevicePlatformiPad2G:
      return 50;
    default:
      return 100;
  }
}

void VXSessionSyncManager::onUserChanged(const platform::Notification& notification) {
  if (!syncModule_)
    return;
  if (notifications::userObject(notification).isNull())
    syncModule_->stopSync();
  else
    syncModule_->startSync();
}

void VXSessionSyncManager::syncModuleDidUploadSessionWithIdentifier(VXSessionSyncModule&,
                                                                    const std::string&) {
  if (receivers_.attribution)
    receivers_.attribution->sendEvent(kSessionUploadedEvent);
  else
    VXSessionLogError("sync: install attribution not available");
}

void VXSessionSyncManager::syncModuleDidFinishSync(VXSessionSyncModule&) {
  // The exchange succeeds for just one finish, which turns true into false; later finishes find
  // false and return.
  bool expected = true;
  if (!startRouteSyncAfterFirstSessionSyncFinished_.compare_exchange_strong(expected, false))
    return;
  if (auto routes = receivers_.routeSync.lock())
    routes->syncRoutesForCurrentUser();
  else
    VXSessionLogError("sync: route sync not available");
}
