#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "src/framework/core/vx_framework_module.h"
#include "src/network/client/vx_network_engine.h"
#include "src/session/vx_session_module.h"
#include "src/user/vx_user_module.h"

class VXSessionSyncModule;
class VXDatabaseUser;
class VXDatabaseSession;

// What a sync tells its observers. Every call arrives on the main queue, in the order the
// sync issued them; identifiers are object ids of stored sessions.
class VXSessionSyncModuleDelegate {
 public:
  virtual ~VXSessionSyncModuleDelegate() = default;
  virtual void syncModuleWillBeginSync(VXSessionSyncModule&) {}
  // A local session got its first server id.
  virtual void syncModuleDidUploadSessionWithIdentifier(VXSessionSyncModule&, const std::string&) {}
  // The server refused a local session; it is marked invalid.
  virtual void syncModuleCouldNotUploadInvalidSessionWithIdentifier(VXSessionSyncModule&,
                                                                    const std::string&) {}
  // A stored session took the server's changes, or a server session was stored.
  virtual void syncModuleDidUpdateSessionWithIdentifier(VXSessionSyncModule&, const std::string&) {}
  virtual void syncModuleWillDeleteSessionWithIdentifier(VXSessionSyncModule&, const std::string&) {
  }
  virtual void syncModuleDidDeleteSessionWithIdentifier(VXSessionSyncModule&, const std::string&) {}
  virtual void syncModuleDidFailWithError(VXSessionSyncModule&, const platform::Error&) {}
  virtual void syncModuleDidCancelSync(VXSessionSyncModule&) {}
  virtual void syncModuleDidFinishPageSync(VXSessionSyncModule&) {}
  virtual void syncModuleDidFinishSync(VXSessionSyncModule&) {}
};

inline constexpr const char* kVXSessionSyncErrorDomain = "com.kestravon.ios.framework.sync";
enum VXSessionSyncErrorCode : int {
  VXSessionSyncErrorUserNotFound = 1,
  VXSessionSyncErrorNotConfigured = 2,
  // The server answered a pass without confirming any of its uploads: they are still local.
  VXSessionSyncErrorUploadsNotConfirmed = 3,
};

// Keeps the current user's stored sessions and the server's in step: uploads finished and
// changed sessions a page at a time with the local deletions, and applies the server's pages.
// Passes run on a serial queue of the module's own, which is also the server client's callback
// queue; the database is used there through that thread's own context, and sessions cross to
// the main thread as object ids only.
class VXSessionSyncModule : public VXFrameworkModule {
  VX_MODULE(VXSessionSyncModule,
            VX_DEPENDENCY(networkEngine),
            VX_DEPENDENCY(sessionModule),
            VX_DEPENDENCY(userModule))

 public:
  static constexpr const char* kQueueLabel = "com.kestravon.iphone.syncDispatchQueue";
  // Trace options asked of the server with includeTraces: GPS, heart rate, speed, elevation.
  static constexpr std::uint64_t kTraceOptionsAll = 86;

  VXSessionSyncModule();
  ~VXSessionSyncModule() override;

  std::weak_ptr<VXNetworkEngine> networkEngine;
  std::weak_ptr<VXSessionModule> sessionModule;
  std::weak_ptr<VXUserModule> userModule;

  std::uint64_t syncPageSize() const { return syncPageSize_; }
  void setSyncPageSize(std::uint64_t size) { syncPageSize_ = size; }
  bool includeTraces() const { return includeTraces_; }
  void setIncludeTraces(bool on) { includeTraces_ = on; }
  bool enableUpload() const { return enableUpload_; }
  void setEnableUpload(bool on) { enableUpload_ = on; }
  std::optional<platform::Date> defaultMaxSyncDate() const;
  void setDefaultMaxSyncDate(std::optional<platform::Date> date);
  // Position of the running (or last) sync.
  std::optional<platform::Date> lastServerSyncDate() const;
  double minimumSyncTimeoutInHours() const { return minimumSyncTimeoutInHours_; }
  const platform::DispatchQueuePtr& dispatchQueue() const { return queue_; }

  // Main thread.
  void startSync();
  void startSyncAfterDelay(double seconds);
  void startSyncAfterApplicationWillEnterForegroundAndMinimumSyncTimeoutInHours(double hours);
  // Asks a running sync to stop at its next check; nothing when none runs.
  void stopSync();
  bool isSyncing() const { return syncing_; }
  bool cancelSync() const { return cancelSync_; }
  // The current user's device time of the last completed pass.
  std::optional<platform::Date> lastLocalSyncDate() const;
  void addDelegate(const std::shared_ptr<VXSessionSyncModuleDelegate>& delegate);
  void removeDelegate(const VXSessionSyncModuleDelegate* delegate);

  // Framework module.
  bool checkForCorrectConfiguration() override;
  void shutdownModule() override;

  // What the will-enter-foreground observer runs.
  void applicationWillEnterForeground();

  // Steps of a pass, run on the sync queue (public for measurement): the uploads of the user's
  // next pass (nothing with uploads off), and the application of one server page.
  std::optional<VXNSessionSyncUploads> sessionUploadsForUserWithIdentifier(
      const std::string& userId);
  void handleSessionSyncResponse(const VXNSyncV3SessionSuccessResponse& page,
                                 const std::string& userId);

 private:
  using Call = std::function<void(VXSessionSyncModuleDelegate&, VXSessionSyncModule&)>;
  struct PageOutcome;

  void post(Call call);
  // Ends the running sync at once for a user change (delegates hear it cancelled); whatever
  // its requests still answer is ignored.
  void abandonRunningSync();
  // Sync queue: marks the running handler's sync; false when that sync was abandoned.
  bool enterHandler(std::uint64_t generation);
  // Posts unless the running handler's sync was abandoned.
  void report(Call call);
  // Ends the running handler's sync (not an abandoned one) and posts the call, if any.
  void endSync(Call call);
  std::weak_ptr<VXSessionSyncModule> weakSelf();

  // Sync queue.
  void continueSyncForUserWithIdentifier(const std::string& userId);
  std::optional<VXNSessionSyncUploads> sessionUploadsForUser(VXDatabaseUser& user);
  size_t sessionUploadsLeftForUser(VXDatabaseUser& user) const;
  void handlePage(const std::shared_ptr<VXNSyncV3SessionSuccessResponse>& page,
                  const std::string& userId);
  void handleSyncFinished(const std::string& userId);
  void handleSyncError(const std::shared_ptr<VXNErrorResponse>& error);
  void endSyncWithError(platform::Error error);

  std::atomic<std::uint64_t> syncPageSize_{10};
  std::atomic<bool> includeTraces_{false};
  std::atomic<bool> enableUpload_{true};
  std::atomic<bool> syncing_{false};
  std::atomic<bool> cancelSync_{false};
  std::atomic<double> minimumSyncTimeoutInHours_{0};

  mutable std::mutex datesMutex_;
  std::optional<platform::Date> defaultMaxSyncDate_;
  std::optional<platform::Date> lastServerSyncDate_;

  std::mutex delegatesMutex_;
  std::vector<std::weak_ptr<VXSessionSyncModuleDelegate>> delegates_;

  platform::DispatchQueuePtr queue_;
  // Each sync's number; a user change abandons the running one. Guarded by reportMutex_.
  std::mutex reportMutex_;
  std::uint64_t generation_ = 0;
  // The sync whose handler runs on the sync queue. Sync queue only.
  std::uint64_t handlerGeneration_ = 0;
  // Uploads left when the running pass started; a pass that confirms none of them ends the
  // sync instead of offering the same sessions again and again. Sync queue only.
  size_t uploadsLeftAtPassStart_ = 0;
  // What each session offered in the running pass looked like (its basic fields as the server
  // gets them), by object id: a session that differs from it when the answer comes was changed
  // meanwhile. Sync queue only.
  std::map<std::string, platform::Value> offered_;
  // The running pass kept a change made while its upload was on the way. Sync queue only.
  bool keptChangesInPass_ = false;
  platform::ObserverToken foregroundToken_;
};
