/*
 * Declares a session module that takes in location fixes and also takes part in converting
 * sessions. Two streams of events meet here: fixes, headings and errors arrive through the
 * location manager callbacks, while starts, pauses and stops arrive through the overrides
 * inherited from VXSessionAwareObject. Both work on the same members, such as the capturing flag,
 * the fix buffer, the last locations and the timers, and the class declares no lock for them. Code
 * that calls in from elsewhere therefore has to stay on the thread that delivers those events.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "platform/location/location.h"
#include "platform/location/location_manager.h"
#include "src/session/vx_distance_module.h"
#include "src/session/vx_elevation_module_interface.h"
#include "src/session/vx_gps_accuracy_controller.h"
#include "src/session/vx_session_aware_object.h"
#include "src/session/vx_speed_calculator.h"
#include "src/session/vx_speed_module.h"
#include "src/session/vx_speed_plausibility_check.h"

class VXDatabaseLocation;

// Told just before and after a stopped session's locations move into the trace files.
class VXGPSModuleDelegate {
 public:
  virtual ~VXGPSModuleDelegate() = default;
  // Both calls have empty bodies, so a delegate overrides just the one it needs.
  virtual void sessionDidStopWillMoveLocationDataToDisk() {}
  virtual void sessionDidStopDidMoveLocationDataToDisk() {}
};

// Owns the location manager. Every raw fix is announced, passed through the gate (spacing,
// movement, position, accuracy, age, plausibility, a capturing session) and, when accepted,
// becomes a stored location of the running session with elevation, speed and distance. At
// stop the locations move into the trace files. Main thread only.
class VXGPSModule : public VXSessionAwareObject, public platform::LocationManagerDelegate {
  // The names listed as dependencies are those of the public weak pointers elevationModule,
  // speedModule and distanceModule below, so keep both places in step.
  VX_MODULE(VXGPSModule,
            VX_DEPENDENCY(elevationModule),
            VX_DEPENDENCY(speedModule),
            VX_DEPENDENCY(distanceModule))

 public:
  // Seconds.
  static constexpr double kRestartInterval = 60.0;
  static constexpr double kLongPauseInterval = 30.0;
  static constexpr double kMinimumFixSpacing = 2.0;
  // A distance, unlike the intervals above it, so the seconds do not apply here.
  static constexpr double kMinimumFixDistance = 1.0;

  VXGPSModule();
  ~VXGPSModule() override;

  static std::shared_ptr<VXGPSModule> sharedGPSModule() { return sharedModule(); }
  std::vector<std::string> optionalModules() const override;
  // Registering hands the session module a shared pointer to this object, which does not exist yet
  // while the constructor runs, so it waits for the end of startup.
  void frameworkDidFinishStartup() override { registerSelfAsTransformer(); }
  void shutdownModule() override;

  void enableGPS();
  void disableGPS();
  void reenableGPS() { enableGPS(); }
  // Reads through the accuracy controller without a null check, so the controller must exist
  // before the first call.
  std::uint64_t currentGPSAccuracy() const { return gpsAccuracyController_->currentAccuracy(); }
  // Empty until a location has been stored. The reference points at the live member, so copy the
  // value if it must outlast the next update.
  const std::optional<platform::Location>& mostRecentLocation() const {
    return mostRecentLocation_;
  }
  float currentDisplayAltitude() const;
  void addDelegate(const std::shared_ptr<VXGPSModuleDelegate>& delegate);
  // Takes a plain pointer because it serves for identity alone: a delegate in its own destructor
  // can still name itself when no shared pointer to it is left.
  void removeDelegate(const VXGPSModuleDelegate* delegate);

  // Degrees 0-359 (0 north, 90 east) on the plane of latitude and longitude; -1 for no move.
  static int calcCourseFromLocation(const platform::Location& from, const platform::Location& to);

  bool capturingEnabled() const { return capturingEnabled_; }
  bool sessionWasResumedFromOld() const { return sessionWasResumedFromOld_; }
  std::uint64_t sessionPauseTrigger() const { return sessionPauseTrigger_; }
  // This is the live buffer rather than a snapshot, so do not hold iterators into it while further
  // fixes can arrive.
  const std::deque<platform::Location>& gpsBuffer() const { return gpsBuffer_; }
  const std::optional<platform::Location>& lastUsedLocation() const { return lastUsedLocation_; }
  const std::shared_ptr<platform::LocationManager>& locationManager() const {
    return locationManager_;
  }
  // Judged by the pointer alone: a timer that has fired or been invalidated still counts until the
  // member is reset.
  bool hasStopDetectionTimer() const { return stopDetectionTimer_ != nullptr; }
  bool hasLongPauseTimer() const { return disableGPSwhenLongPausedTimer_ != nullptr; }
  VXSpeedCalculator& speedCalculator() { return *speedCalculator_; }

  // The pipeline of one raw fix.
  void processLocation(const platform::Location& fix);
  void stopDetected();
  void restartLocationManager();

  // Location manager.
  void locationManagerDidUpdateToLocationFromLocation(
      platform::LocationManager& manager,
      const platform::Location& newLocation,
      const std::optional<platform::Location>& oldLocation) override;
  void locationManagerDidFailWithError(platform::LocationManager& manager,
                                       const platform::Error& error) override;
  void locationManagerDidPauseLocationUpdates(platform::LocationManager& manager) override;
  void locationManagerDidResumeLocationUpdates(platform::LocationManager& manager) override;
  void locationManagerDidUpdateHeading(platform::LocationManager& manager,
                                       const platform::Heading& heading) override;
  void applicationDidEnterBackground();
  void applicationWillEnterForeground();

  // Transformer: the location trace and the elevation totals.
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network) override;
  void writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                           VXNetworkSession& network,
                           const VXSessionTransformationOptions& options) override;
  void writeNetworkObject(const VXNetworkSession& network,
                          const std::shared_ptr<VXDatabaseSession>& database) override;

  void sessionDidStart(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;
  void sessionDidPause(const platform::Notification& n) override;
  // The base versions of sessionDidPause and sessionDidResume forward to sessionPaused and
  // sessionResumed, so an override that leaves out the base call cuts those off.
  void sessionDidResume(const platform::Notification& n) override;
  void sessionDidStop(const platform::Notification& n) override;
  void sessionWillReset(const platform::Notification& n) override;

  // The three modules are held weakly, so this one does not keep them alive; lock the pointer at
  // each use and allow for null.
  std::weak_ptr<VXElevationModuleInterface> elevationModule;
  std::weak_ptr<VXSpeedModule> speedModule;
  std::weak_ptr<VXDistanceModule> distanceModule;

 private:
  std::shared_ptr<platform::LocationManager> getLocationManager();
  void processGPSData();
  void startTracking();
  void resetPlausibilityChecks();
  void enableRestartLocationManagerTimer();
  // Takes the member by reference, so the pointer that hasStopDetectionTimer() and
  // hasLongPauseTimer() look at can be cleared together with the timer.
  void cancelTimer(std::shared_ptr<platform::Timer>& timer);
  // The callback has no arguments and no result, a shape that stopDetected(),
  // restartLocationManager() and disableGPS() share.
  std::shared_ptr<platform::Timer> scheduleOnce(double seconds, void (VXGPSModule::*method)());
  void postInvalid(const platform::Location& fix);
  void elevationForRawFix(const platform::Location& fix);
  template <typename Call>
  void tellDelegates(Call call);

  std::unique_ptr<VXSpeedCalculator> speedCalculator_;
  bool capturingEnabled_ = false;
  bool sessionWasResumedFromOld_ = false;
  bool shouldNotifyDelegateAboutLocationDenied_ = true;
  std::int32_t gpsBufferSize_ = 3;
  GPSSpeedPlausibilityCheck gpsBasedPCheck_;
  std::deque<platform::Location> gpsBuffer_;
  std::optional<platform::Location> lastUsedLocation_;
  std::optional<platform::Location> mostRecentLocation_;
  PositionBasedSpeedPlausibilityCheck posBasedPCheck_;
  std::shared_ptr<platform::Timer> restartLocationManagerTimer_;
  // Zero equals none of the VXSessionPauseTrigger constants, which begin at 1.
  std::uint64_t sessionPauseTrigger_ = 0;
  std::shared_ptr<platform::Timer> stopDetectionTimer_;
  std::shared_ptr<platform::LocationManager> locationManager_;
  std::shared_ptr<platform::Timer> disableGPSwhenLongPausedTimer_;
  std::shared_ptr<VXGPSAccuracyController> gpsAccuracyController_;
  // A delegate may die without being removed, so an entry can be expired and has to be locked
  // before it is called.
  std::vector<std::weak_ptr<VXGPSModuleDelegate>> delegates_;
};
