/*
 * Runs the location manager and turns its raw fixes into the session's trace. processLocation
 * posts each fix unfiltered, then checks position, spacing, accuracy, age, capture state and
 * plausibility; what passes enters gpsBuffer_, from which processGPSData builds a location, feeds
 * distance and speed and announces it. Session notifications switch capturingEnabled_, which
 * decides whether fixes are recorded, and lastUsedLocation_ is the reference for spacing and
 * course. One-shot timers add a standstill point, restart the manager when no fix has been
 * recorded for a while, and switch the hardware off in a long pause.
 */
#include "src/session/vx_gps_module.h"

#include <cmath>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/location/heading.h"
#include "src/database/core/vx_database.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/helper.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/objects/session.h"
#include "src/session/vx_gps_notifications.h"
#include "src/session/vx_session_log.h"
#include "src/session/vx_session_pause.h"
#include "src/session/vx_session_settings.h"
#include "src/session/vx_trace_info_conversion.h"

namespace {

// 14 km/h: slower sessions wait longer before a standstill is assumed.
constexpr double kStopDetectionSpeed = 3.88888889;
constexpr double kSlowStopDetectionDelay = 20.0;
constexpr double kFastStopDetectionDelay = 10.0;

// Cuts toward zero: 1.2349 s gives 1234 ms. The bound lies just under the 64-bit maximum of about
// 9.22e18, as converting a larger double is undefined; such values and NaN give 0.
std::int64_t millisOf(double seconds) {
  const double ms = std::trunc(seconds * 1000.0);
  if (!std::isfinite(ms) || std::fabs(ms) > 9.0e18)
    return 0;
  return static_cast<std::int64_t>(ms);
}

// Halves round away from zero, so 12.5 gives 13. The bound stays under the 32-bit maximum of
// 2147483647, and values beyond it or not finite give 0.
std::int32_t roundedMetres(float metres) {
  const double r = std::round(static_cast<double>(metres));
  if (!std::isfinite(r) || std::fabs(r) > 2.0e9)
    return 0;
  return static_cast<std::int32_t>(r);
}

}  // namespace

VXGPSModule::VXGPSModule()
    : speedCalculator_(std::make_unique<VXSpeedCalculator>()),
      gpsAccuracyController_(std::make_shared<VXGPSAccuracyController>()) {
  // A failure is only logged and the module goes on, so processGPSData still checks that
  // createObject returned something.
  if (auto status = VXDatabase::setupDatabaseStackWithDatabaseClasses(
          {&VXDatabaseLocationInfo::databaseClassInfo(),
           &VXDatabaseSpeedInfo::databaseClassInfo()});
      !status)
    VXSessionLogError("the location store cannot be set up: " +
                      status.error().localizedDescription());
  const auto defaults = VXSettings::defaults();
  defaults->set(settings::maxValidGPSAccuracy, 163);
  defaults->set(settings::goodGPSAccuracy, 80);
  defaults->set(settings::maxValidGpsVerticalAccuracy, 160);
  defaults->set(settings::maxGpsPositionAge, 180.0f);
  defaults->set(settings::speedFilterForInvalidAcceleration, 1.3f);
  defaults->set(settings::useKestravonElevationService, true);
  defaults->set(settings::elevationServiceRefreshRate, 60);
  defaults->set(settings::elevationServiceCanyonThreshold, 5.0f);
  defaults->set(settings::gpsLostTimeout, 30);
  defaults->set(settings::vfbSaySystemEvents, true);

  notifications::addObserver(this, kNotifyGpsEnable,
                             [this](const platform::Notification&) { enableGPS(); });
  notifications::addObserver(this, kNotifyGpsDisable,
                             [this](const platform::Notification&) { disableGPS(); });
  if (VXHelper::isBackgroundSupported()) {
    notifications::addObserver(
        this, platform::kUIApplicationDidEnterBackgroundNotification,
        [this](const platform::Notification&) { applicationDidEnterBackground(); });
    notifications::addObserver(
        this, platform::kUIApplicationWillEnterForegroundNotification,
        [this](const platform::Notification&) { applicationWillEnterForeground(); });
  }
}

VXGPSModule::~VXGPSModule() {
  // Observers go first, so no notification can reach the module while it is being taken down.
  notifications::removeObserver(this);
  shutdownModule();
}

// The destructor calls this too, so it must bear a second run: the timers are null by then and the
// manager is gone.
void VXGPSModule::shutdownModule() {
  cancelTimer(stopDetectionTimer_);
  cancelTimer(restartLocationManagerTimer_);
  cancelTimer(disableGPSwhenLongPausedTimer_);
  if (locationManager_) {
    locationManager_->stopUpdatingLocation();
    locationManager_->stopUpdatingHeading();
    locationManager_->setDelegate({});
    locationManager_.reset();
  }
}

std::vector<std::string> VXGPSModule::optionalModules() const {
  return {"VXSessionModule", VXElevationModuleInterface::kClassName};
}

// MARK: Hardware

std::shared_ptr<platform::LocationManager> VXGPSModule::getLocationManager() {
  if (locationManager_)
    return locationManager_;
  locationManager_ = platform::LocationManager::create();
  locationManager_->setDelegate(sharedAs<VXGPSModule>());
  locationManager_->setDesiredAccuracy(platform::kCLLocationAccuracyBest);
  locationManager_->setDistanceFilter(platform::kCLDistanceFilterNone);
  locationManager_->requestAlwaysAuthorization();
  if (platform::LocationManager::headingAvailable()) {
    locationManager_->setHeadingFilter(1.0);
    locationManager_->startUpdatingHeading();
  }
  // A new manager may pause itself. Since disableGPS drops the manager, this value returns with
  // the next one, which is why startTracking turns it off after enableGPS and not before.
  locationManager_->setPausesLocationUpdatesAutomatically(true);
  locationManager_->setActivityType(platform::ActivityType::kFitness);
  return locationManager_;
}

void VXGPSModule::enableGPS() {
  auto manager = getLocationManager();
  manager->startUpdatingLocation();
  if (platform::LocationManager::headingAvailable())
    manager->startUpdatingHeading();
  enableRestartLocationManagerTimer();
  // Whoever turns the GPS on also cancels the pending switch-off of a long pause.
  cancelTimer(disableGPSwhenLongPausedTimer_);
}

void VXGPSModule::disableGPS() {
  // While fixes are being recorded, a disable request from any caller is ignored, so the trace
  // cannot be cut off.
  if (capturingEnabled_)
    return;
  cancelTimer(stopDetectionTimer_);
  cancelTimer(restartLocationManagerTimer_);
  if (locationManager_) {
    locationManager_->stopUpdatingLocation();
    if (platform::LocationManager::headingAvailable())
      locationManager_->stopUpdatingHeading();
    locationManager_->setDelegate({});
    locationManager_.reset();
  }
  cancelTimer(disableGPSwhenLongPausedTimer_);
}

void VXGPSModule::restartLocationManager() {
  // This timer has just fired. Dropping it and arming a new one at the end repeats the restart
  // until a fix is recorded.
  restartLocationManagerTimer_.reset();
  auto manager = getLocationManager();
  manager->stopUpdatingLocation();
  manager->startUpdatingLocation();
  if (platform::LocationManager::headingAvailable()) {
    manager->setHeadingFilter(1.0);
    manager->stopUpdatingHeading();
    manager->startUpdatingHeading();
  }
  enableRestartLocationManagerTimer();
}

void VXGPSModule::enableRestartLocationManagerTimer() {
  // Arming replaces the running timer, so each recorded fix pushes the restart back by a full
  // interval.
  cancelTimer(restartLocationManagerTimer_);
  restartLocationManagerTimer_ =
      scheduleOnce(kRestartInterval, &VXGPSModule::restartLocationManager);
}

// Takes the member by reference and leaves it null, so a cancelled timer can be cancelled again
// without harm.
void VXGPSModule::cancelTimer(std::shared_ptr<platform::Timer>& timer) {
  if (timer)
    timer->invalidate();
  timer.reset();
}

std::shared_ptr<platform::Timer> VXGPSModule::scheduleOnce(double seconds,
                                                           void (VXGPSModule::*method)()) {
  // The weak pointer keeps a pending timer from holding the module alive or calling it after it is
  // gone.
  std::weak_ptr<VXGPSModule> weak = sharedAs<VXGPSModule>();
  return platform::RunLoop::main().scheduleTimer(seconds, false, [weak, method](platform::Timer&) {
    if (auto self = weak.lock())
      ((*self).*method)();
  });
}

float VXGPSModule::currentDisplayAltitude() const {
  auto elevation = elevationModule.lock();
  return elevation ? elevation->currentElevation()
                   : VXElevationModuleInterface::kUndefinedElevation;
}

void VXGPSModule::addDelegate(const std::shared_ptr<VXGPSModuleDelegate>& delegate) {
  // Held weakly, so the caller must keep the delegate alive. One added twice is told twice.
  if (delegate)
    delegates_.push_back(delegate);
}

void VXGPSModule::removeDelegate(const VXGPSModuleDelegate* delegate) {
  // Expired delegates are swept out along the way.
  std::erase_if(delegates_, [delegate](const auto& weak) {
    auto d = weak.lock();
    return !d || d.get() == delegate;
  });
}

template <typename Call>
void VXGPSModule::tellDelegates(Call call) {
  // Works on a copy because a delegate may add or remove delegates during the call. One removed
  // meanwhile is still told in this round if it is alive.
  const auto snapshot = delegates_;
  for (const auto& weak : snapshot) {
    if (auto d = weak.lock())
      call(*d);
  }
}

// MARK: The fix gate

void VXGPSModule::locationManagerDidUpdateToLocationFromLocation(
    platform::LocationManager&,
    const platform::Location& newLocation,
    const std::optional<platform::Location>&) {
  // The manager's own previous location is not used; spacing is measured from lastUsedLocation_.
  processLocation(newLocation);
}

void VXGPSModule::postInvalid(const platform::Location& fix) {
  // Carries the raw fix, whereas kNotifyGpsDataValid carries a VXDatabaseLocation; listeners to
  // both must unpack them differently.
  notifications::postNotificationName(kNotifyGpsDataInvalid, sharedAs<platform::Object>(),
                                      platform::toObjectValue(fix));
}

void VXGPSModule::elevationForRawFix(const platform::Location& fix) {
  if (auto elevation = elevationModule.lock())
    elevation->calculateElevationForCLLocation(fix);
}

void VXGPSModule::processLocation(const platform::Location& raw) {
  // Unknown speed and course are -1, never NaN, for everything downstream.
  platform::Location fix = raw;
  if (!std::isfinite(fix.speed))
    fix.speed = -1;
  if (!std::isfinite(fix.course))
    fix.course = -1;
  // Goes out before the checks. VXAutoPauseModule needs fixes during a pause as well, when capture
  // is off, or an auto-pause would have nothing to end on.
  notifications::postNotificationName(kNotifyGpsUnfiltered, sharedAs<platform::Object>(),
                                      platform::toObjectValue(fix));
  // A position that is not on the globe (or a time that is no time) is no fix.
  if (!platform::coordinate2DIsValid(fix.coordinate) ||
      !std::isfinite(fix.timestamp.timeIntervalSince1970())) {
    postInvalid(fix);
    return;
  }
  if (lastUsedLocation_) {
    const double dt = fix.timestamp.timeIntervalSince1970() -
                      lastUsedLocation_->timestamp.timeIntervalSince1970();
    // Also catches a fix older than the last used one, whose dt is negative. These fixes are
    // dropped without an invalid notification.
    if (dt < kMinimumFixSpacing)
      return;
    // Measured from the last used fix, not the last received one, so small steps add up until they
    // reach the minimum.
    if (fix.distanceFromLocation(*lastUsedLocation_) < kMinimumFixDistance) {
      postInvalid(fix);
      return;
    }
  }
  // Set before the accuracy and age checks, so it may be a fix that is then rejected.
  mostRecentLocation_ = fix;

  const auto settings = VXSettings::settings();
  const double maxAccuracy = settings->get(settings::maxValidGPSAccuracy);
  // Written as negated comparisons so that NaN is rejected too. With the default limit, 163 m
  // still passes and 0 does not.
  if (!(fix.horizontalAccuracy > 0) || !(fix.horizontalAccuracy <= maxAccuracy)) {
    elevationForRawFix(fix);
    postInvalid(fix);
    return;
  }
  const double now = platform::RecordingClock::now();
  // Whole seconds in either direction: with the default limit of 180, a fix 180.9 s old counts as
  // 180 and passes, while one 181 s in the future is rejected.
  const double age = std::fabs(std::trunc(fix.timestamp.timeIntervalSince1970() - now));
  if (!(age <= settings->get(settings::maxGpsPositionAge))) {
    postInvalid(fix);
    return;
  }
  // Outside capture the elevation is still kept up to date, but lastUsedLocation_ does not move.
  if (!capturingEnabled_) {
    elevationForRawFix(fix);
    postInvalid(fix);
    return;
  }
  // Only this check can reject the fix; the result of the second one is discarded.
  if (!posBasedPCheck_.checkPlausibility(fix)) {
    postInvalid(fix);
    return;
  }
  (void)gpsBasedPCheck_.checkPlausibility(fix);
  gpsBuffer_.push_back(fix);
  // Keeps the newest gpsBufferSize_ + 1 fixes and drops the oldest first.
  while (gpsBuffer_.size() > static_cast<std::size_t>(gpsBufferSize_ + 1))
    gpsBuffer_.pop_front();
  if (capturingEnabled_) {
    processGPSData();
    // Must follow processGPSData, which still needs the previous fix here: with both points equal
    // the course would come out as -1.
    lastUsedLocation_ = fix;
  }
}

// MARK: Accepted fixes

void VXGPSModule::processGPSData() {
  auto session = currentSession();
  auto info = session ? session->locationInfo() : nullptr;
  if (!info || gpsBuffer_.empty())
    return;
  const platform::Location& fix = gpsBuffer_.back();
  auto location = VXDatabaseLocation::createObject();
  if (!location)
    return;
  // The stored coordinates are narrowed to float, while the distance between buffered fixes is
  // computed from their doubles.
  location->setLatitude(static_cast<float>(fix.coordinate.latitude));
  location->setLongitude(static_cast<float>(fix.coordinate.longitude));
  location->setGpsHorizontalAccuracy(static_cast<float>(fix.horizontalAccuracy));
  location->setGpsVerticalAccuracy(static_cast<float>(fix.verticalAccuracy));
  // The fix's own time; the timestamp below is the recording clock's, so the two can differ.
  location->setGpsUnixTimestamp(millisOf(fix.timestamp.timeIntervalSince1970()));
  location->setUnixTimestamp(millisOf(platform::RecordingClock::now()));
  location->setSessionDuration(session->traceDuration());

  auto elevation = elevationModule.lock();
  // Must run before the gain and loss are read, because this call updates them for the session.
  location->setElevation(elevation ? elevation->calculateElevationForLocation(*location, fix)
                                   : VXElevationModuleInterface::kUndefinedElevation);
  location->setSessionElevationGain(info->elevationGain());
  location->setSessionElevationLoss(info->elevationLoss());

  // The first fix after the buffer was cleared has no predecessor, so it brings no speed, distance
  // step or course.
  if (gpsBuffer_.size() < 2) {
    // For a session taken up again, the gap from its last stored point to the first new fix is
    // added once: 5000 m stored and a gap of 120 m give 5120 m.
    if (sessionWasResumedFromOld_ && info->locationsCount() > 0) {
      if (auto last = info->lastLocation()) {
        const platform::Location lastFix(last->latitude(), last->longitude());
        const double gap = lastFix.distanceFromLocation(fix);
        if (std::isfinite(gap))
          session->setDistance(static_cast<float>(gap + session->distance()));
      }
    }
    // Cleared even if nothing was added, so a later first fix cannot add the gap again.
    sessionWasResumedFromOld_ = false;
  } else {
    const float speed = speedCalculator_->speedFromLocation(
        VXInternalLocation::locationFromCLLocation(fix, *location));
    const platform::Location& previous = gpsBuffer_[gpsBuffer_.size() - 2];
    const float delta = static_cast<float>(previous.distanceFromLocation(fix));
    if (auto distance = distanceModule.lock())
      distance->newDistanceDelta(delta, VXDistanceDeltaTypeGPS);
    if (auto speedModuleRef = speedModule.lock())
      speedModuleRef->newSpeedData(speed, VXSpeedSourceTypeGPS, 1.0f);
    location->setSpeed(speed);

    // Each recorded fix restarts the wait for a standstill. An average of 3 m/s waits 20 s and one
    // of 5 m/s waits 10 s; without speed info the average counts as 0 and waits 20 s.
    cancelTimer(stopDetectionTimer_);
    auto speedInfo = session->speedInfo();
    const double average = speedInfo ? static_cast<double>(speedInfo->avgSpeed()) : 0.0;
    stopDetectionTimer_ = scheduleOnce(
        average < kStopDetectionSpeed ? kSlowStopDetectionDelay : kFastStopDetectionDelay,
        &VXGPSModule::stopDetected);
    const int course = lastUsedLocation_ ? calcCourseFromLocation(*lastUsedLocation_, fix) : -1;
    notifications::postNotificationName(kNotifyGpsCompassDataWithObject,
                                        sharedAs<platform::Object>(), platform::Value(course));
  }
  // Read after the distance module has run, so the location includes the step that led to it.
  location->setSessionDistance(session->distance());
  // Added before the notification, so listeners already find the location in the trace.
  info->addLocation(location);
  notifications::postNotificationName(kNotifyGpsDataValid, sharedAs<platform::Object>(),
                                      platform::Value(location));
  enableRestartLocationManagerTimer();
}

// Runs when no further fix was recorded within the delay, and closes the movement with a copy of
// the last point at speed 0. The timer fires once, so a long stop gives one such point until a new
// fix arms it again.
void VXGPSModule::stopDetected() {
  stopDetectionTimer_.reset();
  auto session = currentSession();
  auto info = session ? session->locationInfo() : nullptr;
  // A pause leaves the timer running, so it can fire while capture is off; nothing may be added
  // then.
  if (!capturingEnabled_ || !info || !info->startLocation())
    return;
  auto last = info->lastLocation();
  // A copy, so that the recorded point keeps its own speed and times.
  auto standstill = last ? last->copyObject() : nullptr;
  if (!standstill)
    return;
  standstill->setSpeed(0);
  standstill->setSpeedType(2);
  // With an empty buffer the GPS time copied from the last point stays.
  if (!gpsBuffer_.empty())
    standstill->setGpsUnixTimestamp(millisOf(gpsBuffer_.back().timestamp.timeIntervalSince1970()));
  standstill->setUnixTimestamp(millisOf(platform::RecordingClock::now()));
  standstill->setSessionDuration(session->traceDuration());
  if (auto speed = speedModule.lock())
    speed->newSpeedData(0, VXSpeedSourceTypeGPS, 1.0f);
  info->addLocation(standstill);
  notifications::postNotificationName(kNotifyGpsDataValid, sharedAs<platform::Object>(),
                                      platform::Value(standstill));
}

// Whole degrees clockwise from north, from plain differences of latitude and longitude; -1 when
// the points coincide. The arcsine gives 0 to 90 and the signs choose the quadrant.
int VXGPSModule::calcCourseFromLocation(const platform::Location& a, const platform::Location& b) {
  const double dLat = b.coordinate.latitude - a.coordinate.latitude;
  const double dLon = b.coordinate.longitude - a.coordinate.longitude;
  if (dLat == 0 && dLon == 0)
    return -1;
  double e = std::asin(std::fabs(dLon) / std::sqrt(dLat * dLat + dLon * dLon)) * 180.0 / M_PI;
  // Example with differences of one degree: north-east keeps 45, south-east becomes 180 - 45 =
  // 135, north-west -45 and south-west 45 - 180 = -135; the last two become 315 and 225 once 360
  // is added.
  if (dLon > 0) {
    if (dLat < 0)
      e = 180 - e;
  } else if (dLat > 0) {
    e = -e;
  } else {
    e = e - 180;
  }
  if (e < 0)
    e += 360;
  // Tiny differences can have squares that underflow to 0, and the division then leaves no finite
  // angle.
  if (!std::isfinite(e))
    return -1;
  return static_cast<int>(e);
}

// MARK: Manager events

void VXGPSModule::locationManagerDidFailWithError(platform::LocationManager&,
                                                  const platform::Error& error) {
  // A denial is announced once; applicationWillEnterForeground allows the next announcement. Other
  // errors are ignored.
  if (error.code != platform::kCLErrorDenied || !shouldNotifyDelegateAboutLocationDenied_)
    return;
  shouldNotifyDelegateAboutLocationDenied_ = false;
  notifications::postNotificationName(kNotifyGpsUserDeniedLocationAccess,
                                      sharedAs<platform::Object>(), platform::Value());
}

void VXGPSModule::locationManagerDidPauseLocationUpdates(platform::LocationManager& manager) {
  // Without an active session the manager's own pause is taken as a reason to switch off. During
  // one it is undone, which also covers a manager created anew after a long pause with automatic
  // pausing on.
  if (!sessionIsActive()) {
    disableGPS();
    return;
  }
  manager.setPausesLocationUpdatesAutomatically(false);
  manager.startUpdatingLocation();
}

void VXGPSModule::locationManagerDidResumeLocationUpdates(platform::LocationManager&) {
  enableGPS();
}

void VXGPSModule::locationManagerDidUpdateHeading(platform::LocationManager&,
                                                  const platform::Heading& heading) {
  notifications::postNotificationName(kNotifyMagnCompassDataWithObject,
                                      sharedAs<platform::Object>(),
                                      platform::toObjectValue(heading));
}

void VXGPSModule::applicationDidEnterBackground() {
  // An auto-pause keeps the GPS running in the background, because only new fixes can end it.
  if (!sessionIsActive() ||
      (sessionIsPaused() && sessionPauseTrigger_ == VXSessionPauseTriggerUser))
    disableGPS();
}

void VXGPSModule::applicationWillEnterForeground() {
  enableGPS();
  shouldNotifyDelegateAboutLocationDenied_ = true;
}

// MARK: Session

void VXGPSModule::resetPlausibilityChecks() {
  posBasedPCheck_.resetValidData();
  gpsBasedPCheck_.resetValidData();
}

void VXGPSModule::startTracking() {
  capturingEnabled_ = true;
  // Without this the first fix would be measured against a leftover fix from before the start.
  gpsBuffer_.clear();
  resetPlausibilityChecks();
  enableGPS();
  sessionPauseTrigger_ = 0;
  if (locationManager_)
    locationManager_->setPausesLocationUpdatesAutomatically(false);
}

void VXGPSModule::sessionDidStart(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStart(n);
  startTracking();
}

void VXGPSModule::sessionDidResumeOld(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResumeOld(n);
  // Set before tracking starts, because the first recorded fix uses it up.
  sessionWasResumedFromOld_ = notifications::userObject(n).boolValue();
  startTracking();
}

void VXGPSModule::sessionDidPause(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidPause(n);
  auto pause = notifications::userObject(n).asObjectOf<VXSessionPause>();
  // A notification without a pause object gives trigger 0, which is treated like a pause that is
  // not automatic.
  sessionPauseTrigger_ = pause ? pause->pauseTrigger() : 0;
  capturingEnabled_ = false;
  // An auto-pause gets no switch-off timer, however long it lasts. Other pauses turn the GPS off
  // after kLongPauseInterval unless enableGPS cancels the timer first.
  if (sessionPauseTrigger_ != VXSessionPauseTriggerAutoPause) {
    cancelTimer(disableGPSwhenLongPausedTimer_);
    disableGPSwhenLongPausedTimer_ = scheduleOnce(kLongPauseInterval, &VXGPSModule::disableGPS);
  }
}

void VXGPSModule::sessionDidResume(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidResume(n);
  capturingEnabled_ = true;
  // After a user's pause the way covered meanwhile is not counted, as the next fix has no
  // predecessor. After an auto-pause the buffer stays, and the next fix is measured from the last
  // one before it.
  if (sessionPauseTrigger_ == VXSessionPauseTriggerUser)
    gpsBuffer_.clear();
  resetPlausibilityChecks();
  enableGPS();
  // Cleared last, since the buffer decision above still needs the trigger.
  sessionPauseTrigger_ = 0;
}

void VXGPSModule::sessionDidStop(const platform::Notification& n) {
  VXSessionAwareObject::sessionDidStop(n);
  // Taken from the notification, not from currentSession(), so the trace closed here is that of
  // the session being stopped.
  auto session = notifications::userObject(n).asObjectOf<VXDatabaseSession>();
  auto info = session ? session->locationInfo() : nullptr;
  if (!info)
    return;
  if (info->locationsCount() > 0) {
    if (auto last = info->lastLocation()) {
      // The trace ends with a copy of its last point at the session's end time, so it spans the
      // full duration even if no fix came near the end.
      if (auto end = last->copyObject()) {
        end->setUnixTimestamp(session->endUnixTimestamp());
        end->setSessionDuration(session->traceDuration());
        info->addLocation(end);
      }
    }
  }
  // The files first: a delegate may save the session, which stores its end, and an ended
  // session must find its traces on disk. The rows stay (the delegates read them) until the
  // session module has stored the end.
  if (auto status = info->writeTracesToDisk(); !status)
    VXSessionLogError("the location traces were not written: " +
                      status.error().localizedDescription());
  tellDelegates([](VXGPSModuleDelegate& d) { d.sessionDidStopWillMoveLocationDataToDisk(); });
  tellDelegates([](VXGPSModuleDelegate& d) { d.sessionDidStopDidMoveLocationDataToDisk(); });
}

void VXGPSModule::sessionWillReset(const platform::Notification& n) {
  VXSessionAwareObject::sessionWillReset(n);
  speedCalculator_->reset();
  capturingEnabled_ = false;
  // Otherwise the next session's first fix could be dropped for lying too close to the old
  // session's last one.
  lastUsedLocation_.reset();
  sessionPauseTrigger_ = 0;
  // A pending standstill must not be added once the session is being reset.
  cancelTimer(stopDetectionTimer_);
  enableGPS();
  // Follows enableGPS, which may have created the manager; outside tracking it may pause itself
  // again.
  if (locationManager_)
    locationManager_->setPausesLocationUpdatesAutomatically(true);
}

// MARK: Transformer

void VXGPSModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                      VXNetworkSession& network) {
  auto info = database ? database->locationInfo() : nullptr;
  if (!info)
    return;
  // Without location info the method returns earlier and leaves the network session's fields
  // untouched.
  network.locationTraceData = networkLocationTraceData(*info);
  network.upwardInMeter = roundedMetres(info->elevationGain());
  network.downwardInMeter = roundedMetres(info->elevationLoss());
}

void VXGPSModule::writeDatabaseObject(const std::shared_ptr<VXDatabaseSession>& database,
                                      VXNetworkSession& network,
                                      const VXSessionTransformationOptions& options) {
  auto info = database ? database->locationInfo() : nullptr;
  if (!info)
    return;
  // Only the trace is limited to the range; the gain and loss below are totals of the whole
  // session.
  network.locationTraceData =
      networkLocationLiveTrackingTraceDataInRange(*info, options.locationRange);
  network.upwardInMeter = roundedMetres(info->elevationGain());
  network.downwardInMeter = roundedMetres(info->elevationLoss());
}

void VXGPSModule::writeNetworkObject(const VXNetworkSession& network,
                                     const std::shared_ptr<VXDatabaseSession>& database) {
  if (database)
    updateLocationInfoFromNetworkSession(*database, network);
}
