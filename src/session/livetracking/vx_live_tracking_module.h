#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "src/session/geotagging/vx_geo_tagging_module.h"
#include "src/session/vx_session_aware_object.h"
#include "src/session/vx_session_start_parameters.h"
#include "src/user/vx_user_module.h"

class VXDatabaseGeoImage;

// Start keys of a session with live tracking.
inline const VXSessionStartKey<bool> kStartKeyLiveTrackingEnabled{"liveTrackingEnabled"};
inline const VXSessionStartKey<bool> kStartKeyLiveTrackingCheeringEnabled{
    "liveTrackingCheeringEnabled"};
inline const VXSessionStartKey<bool> kStartKeyLiveTrackingShareToSocialNetworks{
    "liveTrackingShareToSocialNetworks"};

// Object: the module; user object: the VXDatabaseSession.
inline constexpr const char* kNotifyLiveTrackingStartedWithSession =
    "kNotifyLiveTrackingStartedWithSession";
// The voice coach's notifications: a voice token to speak, a local audio file to play.
inline constexpr const char* kNotifyLiveTrackingVoiceFeedbackText =
    "kNotifyVoiceFeedbackTextWithObject";
inline constexpr const char* kNotifyLiveTrackingVoiceFeedbackCustomCheering =
    "kNotifyVoiceFeedbackCustomCheering";

// Streams the running session to the server so friends can follow it and cheer: opens a live
// session, sends the new part of the traces at the server's interval, uploads the photos taken
// meanwhile, plays the cheers and closes the live session at the stop. Everything but the cheer
// download runs on the main thread.
class VXLiveTrackingModule : public VXSessionAwareObject {
  VX_MODULE(VXLiveTrackingModule,
            VX_DEPENDENCY(networkEngine),
            VX_DEPENDENCY(userModule),
            VX_DEPENDENCY(geoTaggingModule))

 public:
  enum State : int {
    kStateIdle = 0,
    kStateStartFailed = 1,  // retried at every tick
    kStateStarting = 2,
    kStateTracking = 3,
    kStateUpdating = 4,
    kStateEnded = 5,
  };
  static constexpr std::int32_t kDefaultUpdateInterval = 30;
  static constexpr std::int32_t kDefaultMaxNumberOfLocationsToSend = 30;

  VXLiveTrackingModule();
  ~VXLiveTrackingModule() override;

  std::weak_ptr<VXNetworkEngine> networkEngine;
  std::weak_ptr<VXUserModule> userModule;
  std::weak_ptr<VXGeoTaggingModule> geoTaggingModule;

  int state() const { return state_; }
  bool liveTrackingEnabled() const { return liveTrackingEnabled_; }
  void setLiveTrackingEnabled(bool on) { liveTrackingEnabled_ = on; }
  bool cheeringEnabled() const { return cheeringEnabled_; }
  bool shareToSocialNetworks() const { return shareToSocialNetworks_; }
  bool isUploadingImages() const { return isUploadingImages_; }
  bool triedToSendliveTrackingStart() const { return triedToSendliveTrackingStart_; }
  std::int64_t currentUpdateInterval() const { return currentUpdateInterval_; }
  std::int64_t currentMaxLocationsToSend() const { return currentMaxLocationsToSend_; }
  std::int64_t lastTransferedLocationIndex() const { return lastTransferedLocationIndex_; }
  std::int64_t lastTransferedElevationIndex() const { return lastTransferedElevationIndex_; }
  std::int64_t lastTransferedHeartRateIndex() const { return lastTransferedHeartRateIndex_; }
  std::int64_t lastTransferedSpeedIndex() const { return lastTransferedSpeedIndex_; }
  size_t queuedGeoImageCount() const { return geoImages_.size(); }
  const std::shared_ptr<platform::Timer>& updateLocationTimer() const { return timer_; }

  // A photo the photo screen saved; queued on the main queue when live tracking is on. Any
  // thread: the record travels by object id.
  void addLiveGeoImage(const std::string& geoImageObjectId);

  // The tick and its timer.
  void updateLocation();
  void updateLocationAfter(double seconds);
  void disableTimer();
  void playCheerings(const std::vector<VXNetworkCheering>& cheers);
  void reset();

  // Framework module.
  bool checkForCorrectConfiguration() override;
  void frameworkDidFinishStartup() override;

  // Session calls.
  void sessionDidStart(const platform::Notification& notification) override;
  void sessionDidResume(const platform::Notification& notification) override;
  void sessionDidResumeOld(const platform::Notification& notification) override;
  void sessionWillStop(const platform::Notification& notification) override;
  void sessionDidStop(const platform::Notification& notification) override;
  void sessionDidReset(const platform::Notification& notification) override;

  // Transformer: the live-tracking flag and the cheering summary.
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;
  void writeAdditionalInfoFromNetworkObject(
      const VXNetworkSession& network,
      const std::shared_ptr<VXDatabaseSession>& database) override;
  using VXSessionAwareObject::writeDatabaseObject;

 private:
  VXSessionTransformationOptions transformationOptionsForCurrentState() const;
  void sendStartSessionRequest();
  void sendEndSessionRequest();
  void resumeLiveTrackingSession();
  void uploadGeoImage();
  void handleUpdateResponse(const std::shared_ptr<VXNLiveTrackingUpdateSuccessResponse>& r);
  std::weak_ptr<VXLiveTrackingModule> weakSelf();

  bool liveTrackingEnabled_ = false;
  bool cheeringEnabled_ = false;
  bool shareToSocialNetworks_ = false;
  bool isUploadingImages_ = false;
  bool triedToSendliveTrackingStart_ = false;
  int state_ = kStateIdle;
  std::int64_t currentUpdateInterval_ = kDefaultUpdateInterval;
  std::int64_t currentMaxLocationsToSend_ = kDefaultMaxNumberOfLocationsToSend;
  std::int64_t lastTransferedLocationIndex_ = 0;
  std::int64_t lastTransferedElevationIndex_ = 0;
  std::int64_t lastTransferedHeartRateIndex_ = 0;
  std::int64_t lastTransferedSpeedIndex_ = 0;
  std::int64_t lastLocationIndexSent_ = 0;
  std::int64_t lastElevationIndexSent_ = 0;
  std::int64_t lastHeartRateIndexSent_ = 0;
  std::int64_t lastSpeedIndexSent_ = 0;
  // Object ids of the photos waiting for the live upload.
  std::deque<std::string> geoImages_;
  std::shared_ptr<platform::Timer> timer_;
  VXSettingsObserverToken intervalObserver_;
  VXSettingsObserverToken maxLocationsObserver_;
};
