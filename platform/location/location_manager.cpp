/*
 * Shares one location source and one compass among the process's managers and passes their
 * readings on to delegates. Starting or stopping a manager changes its flags, and LocationServices
 * then compares the flags of the live managers with the state of the source and starts or stops it
 * to match. A fix comes back through deliver(), which stores it, hands it to the managers that
 * want it for filtering and pause detection, and then tells the observers. Callbacks that result
 * from a start call or a status change are posted to the main run loop, while fixes, headings and
 * source errors reach the delegate directly. Nothing here locks, so the flags and lists rely on
 * main-thread use.
 */
#include "platform/location/location_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/location/location_source.h"

namespace platform {
namespace {

// Fixes within this radius (or within their own accuracy) count as standing still.
constexpr double kStillRadius = 15.0;

// The shorter way round the circle, from 0 to 180: for 350 and 10 the plain difference is 340, so
// the result is 20.
double headingDifference(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

bool grants(AuthorizationStatus status) {
  return status == AuthorizationStatus::kAuthorizedAlways ||
         status == AuthorizationStatus::kAuthorizedWhenInUse;
}

template <typename Source>
void stopIfRunning(const std::shared_ptr<Source>& source) {
  if (source && source->isRunning())
    source->stop();
}

// Runs work with the manager's delegate on the next turn of the main run loop,
// when both still exist then.
template <typename Work>
void postToDelegate(const std::shared_ptr<LocationManager>& manager, Work work) {
  // Weak, so that a waiting callback does not keep a released manager alive.
  std::weak_ptr<LocationManager> weak = manager;
  RunLoop::main().post([weak, work = std::move(work)] {
    auto self = weak.lock();
    if (!self)
      return;
    // The delegate is looked up when the work runs, so one set after the call that posted it still
    // gets the callback.
    if (auto delegate = self->delegate())
      work(*self, *delegate);
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// LocationManagerDelegate

void LocationManagerDelegate::locationManagerDidUpdateLocations(
    LocationManager& manager,
    const std::vector<Location>& locations) {
  // Within a batch each fix is paired with the one before it; only the first needs the fix
  // delivered before the batch, which receive() has saved by now. It is empty for a manager's
  // first delivery.
  std::optional<Location> previous = manager.lastDeliveredBefore_;
  for (const auto& location : locations) {
    locationManagerDidUpdateToLocationFromLocation(manager, location, previous);
    previous = location;
  }
}

// ---------------------------------------------------------------------------
// LocationManager

std::shared_ptr<LocationManager> LocationManager::create() {
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<LocationManager> manager(new LocationManager());
  LocationServices::shared().add(manager);
  return manager;
}

// The weak pointers to this manager have already expired here, but its flags can still be read,
// and remove() needs them.
LocationManager::~LocationManager() {
  LocationServices::shared().remove(this);
}

void LocationManager::setDelegate(std::weak_ptr<LocationManagerDelegate> delegate) {
  delegate_ = std::move(delegate);
}

double LocationManager::automaticPauseDelay() const {
  if (pauseDelay_)
    return *pauseDelay_;
  // Athletes stop at crossings and for a drink; do not cut a workout short.
  return activityType_ == ActivityType::kFitness ? 300.0 : 180.0;
}

void LocationManager::startUpdatingLocation() {
  auto self = sharedAs<LocationManager>();
  auto& services = LocationServices::shared();
  updating_ = true;
  if (paused_) {
    paused_ = false;
    stillAnchor_.reset();
    postToDelegate(self, [](LocationManager& m, LocationManagerDelegate& d) {
      d.locationManagerDidResumeLocationUpdates(m);
    });
  }
  // kNotDetermined passes this check without an error: updating_ stays set, and the source starts
  // from broadcastStatus() once permission is granted.
  if (!services.enabled_ || services.status_ == AuthorizationStatus::kDenied ||
      services.status_ == AuthorizationStatus::kRestricted) {
    postToDelegate(self, [](LocationManager& m, LocationManagerDelegate& d) {
      // The app may have stopped updates between the post and this turn; it then hears no error.
      if (m.updating_)
        d.locationManagerDidFailWithError(
            m, Error(kCLErrorDomain, kCLErrorDenied, "Location access was denied"));
    });
    return;
  }
  // updating_ stays true here as well, so a source installed later by setSource() starts for this
  // manager without another call.
  if (!services.source_) {
    postToDelegate(self, [](LocationManager& m, LocationManagerDelegate& d) {
      if (m.updating_)
        d.locationManagerDidFailWithError(
            m, Error(kCLErrorDomain, kCLErrorLocationUnknown, "No location source is installed"));
    });
    return;
  }
  services.updateSourceRunning();
}

// Clearing paused_ here means that the next start after a stop is a plain start, with no
// did-resume callback.
void LocationManager::stopUpdatingLocation() {
  updating_ = false;
  paused_ = false;
  stillAnchor_.reset();
  LocationServices::shared().updateSourceRunning();
}

bool LocationManager::headingAvailable() {
  return LocationServices::shared().headingSource_ != nullptr;
}

void LocationManager::startUpdatingHeading() {
  // Set before the compass check, so that a compass installed later starts for this manager.
  updatingHeading_ = true;
  if (!headingAvailable()) {
    postToDelegate(sharedAs<LocationManager>(), [](LocationManager& m, LocationManagerDelegate& d) {
      if (m.updatingHeading_)
        d.locationManagerDidFailWithError(
            m, Error(kCLErrorDomain, kCLErrorHeadingFailure, "This device has no compass"));
    });
    return;
  }
  LocationServices::shared().updateHeadingSourceRunning();
}

void LocationManager::stopUpdatingHeading() {
  updatingHeading_ = false;
  // With no earlier heading to compare against, the first reading after a restart passes the
  // filter, however small the change.
  lastHeadingDelivered_.reset();
  LocationServices::shared().updateHeadingSourceRunning();
}

std::optional<Location> LocationManager::location() const {
  auto& services = LocationServices::shared();
  // The last fix is kept while access is withheld, and shows again once access is granted.
  return services.authorized() ? services.lastLocation_ : std::nullopt;
}

std::optional<Heading> LocationManager::heading() const {
  return LocationServices::shared().lastHeading_;
}

void LocationManager::requestWhenInUseAuthorization() {
  LocationServices::shared().request(AuthorizationStatus::kAuthorizedWhenInUse);
}

void LocationManager::requestAlwaysAuthorization() {
  LocationServices::shared().request(AuthorizationStatus::kAuthorizedAlways);
}

AuthorizationStatus LocationManager::authorizationStatus() {
  return LocationServices::shared().status_;
}

bool LocationManager::locationServicesEnabled() {
  return LocationServices::shared().enabled_;
}

// Tells whether the device has stayed near one anchor fix for the whole pause delay, and moves the
// anchor as a side effect. A first fix, one too far away or one at 1 m/s or faster becomes the new
// anchor and restarts the count. With an accuracy of 40 m, a fix 30 m away still counts as still,
// since the larger of 15 and 40 applies. An unknown speed of -1 does not count as movement.
bool LocationManager::stillFor(const Location& fix) {
  if (!stillAnchor_ ||
      stillAnchor_->distanceFromLocation(fix) > std::max(kStillRadius, fix.horizontalAccuracy) ||
      fix.speed >= 1.0) {
    stillAnchor_ = fix;
    return false;
  }
  return fix.timestamp.timeIntervalSince(stillAnchor_->timestamp) >= automaticPauseDelay();
}

void LocationManager::receive(const Location& fix) {
  // Runs before the distance filter, because a device standing still produces just the fixes that
  // the filter drops, and they must count towards the pause.
  bool pauseNow = pausesAutomatically_ && stillFor(fix);
  // Measured from the last delivered fix, not the last received one, so slow movement adds up:
  // with a filter of 10 m and steps of 4 m in a line, the fixes at 4 and 8 are dropped and the one
  // at 12 is delivered.
  bool filtered = distanceFilter_ > 0 && lastDelivered_ &&
                  lastDelivered_->distanceFromLocation(fix) < distanceFilter_;
  auto delegate = delegate_.lock();
  if (!filtered) {
    // Both fields must be up to date before the callback, whose default version reads
    // lastDeliveredBefore_ as the old location.
    lastDeliveredBefore_ = lastDelivered_;
    lastDelivered_ = fix;
    if (delegate)
      delegate->locationManagerDidUpdateLocations(*this, {fix});
  }
  // updating_ is tested again because the delegate may have stopped updates in the callback above.
  if (pauseNow && updating_ && !paused_) {
    // Set before the callback, so that a delegate that calls startUpdatingLocation() from it
    // resumes at once.
    paused_ = true;
    stillAnchor_.reset();
    if (delegate)
      delegate->locationManagerDidPauseLocationUpdates(*this);
    // The source stops only if no other manager wants fixes. This can happen inside the source's
    // own didUpdate call, so a source has to cope with stop() at that point.
    LocationServices::shared().updateSourceRunning();
  }
}

void LocationManager::receiveHeading(const Heading& heading) {
  // Compared with the last heading that passed, so a slow turn gets through once its small steps
  // add up to the filter.
  if (headingFilter_ > 0 && lastHeadingDelivered_ &&
      headingDifference(lastHeadingDelivered_->magneticHeading, heading.magneticHeading) <
          headingFilter_)
    return;
  lastHeadingDelivered_ = heading;
  if (auto delegate = delegate_.lock())
    delegate->locationManagerDidUpdateHeading(*this, heading);
}

void LocationManager::receiveError(const Error& error) {
  if (auto delegate = delegate_.lock())
    delegate->locationManagerDidFailWithError(*this, error);
}

// ---------------------------------------------------------------------------
// LocationServices

LocationServices& LocationServices::shared() {
  // Never destroyed: a source torn down at exit would reach for a run loop
  // that is already gone.
  static auto* services = new LocationServices();
  return *services;
}

void LocationServices::add(const std::shared_ptr<LocationManager>& manager) {
  std::erase_if(managers_, [](const auto& weak) { return weak.expired(); });
  managers_.push_back(manager);
}

// When called from the destructor, lock() already fails for the manager being destroyed, so its
// entry goes as an expired one; the pointer comparison covers a manager that is still alive.
void LocationServices::remove(const LocationManager* manager) {
  bool wasActive = manager->updating_ || manager->updatingHeading_;
  std::erase_if(managers_, [manager](const auto& weak) {
    auto m = weak.lock();
    return !m || m.get() == manager;
  });
  if (wasActive) {
    updateSourceRunning();
    updateHeadingSourceRunning();
  }
}

// Returns strong references in a separate list, so callers can loop over it while delegates create
// or release managers, and a manager stays alive during its turn.
std::vector<std::shared_ptr<LocationManager>> LocationServices::managers() const {
  std::vector<std::shared_ptr<LocationManager>> out;
  for (const auto& weak : managers_)
    if (auto m = weak.lock())
      out.push_back(std::move(m));
  return out;
}

bool LocationServices::authorized() const {
  return enabled_ && grants(status_);
}

void LocationServices::setSource(std::shared_ptr<LocationSource> source) {
  // The old source has to stop before it is replaced, since updateSourceRunning() looks only at
  // the installed one.
  stopIfRunning(source_);
  source_ = std::move(source);
  // Late callbacks from the old source carry the old number and are dropped. The number changes
  // before the new source starts, because its sink captures it.
  ++generation_;
  updateSourceRunning();
}

void LocationServices::setHeadingSource(std::shared_ptr<HeadingSource> source) {
  stopIfRunning(headingSource_);
  headingSource_ = std::move(source);
  ++generation_;
  updateHeadingSourceRunning();
}

// An answer of kAuthorizedAlways grants whatever was asked for; another answer becomes the status
// as it is, so asking for always with an answer of when-in-use gives when-in-use. Once decided,
// the status can only rise from when-in-use to always here. A denied status stays denied, and no
// callback follows.
void LocationServices::request(AuthorizationStatus wanted) {
  AuthorizationStatus next = status_;
  if (status_ == AuthorizationStatus::kNotDetermined) {
    if (answer_ == AuthorizationStatus::kAuthorizedAlways)
      next = wanted;
    else
      next = answer_;
  } else if (status_ == AuthorizationStatus::kAuthorizedWhenInUse &&
             wanted == AuthorizationStatus::kAuthorizedAlways &&
             answer_ == AuthorizationStatus::kAuthorizedAlways) {
    next = AuthorizationStatus::kAuthorizedAlways;
  }
  setAuthorizationStatus(next);
}

void LocationServices::setAuthorizationStatus(AuthorizationStatus status) {
  if (status == status_)
    return;
  status_ = status;
  broadcastStatus();
}

void LocationServices::setLocationServicesEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  broadcastStatus();
}

void LocationServices::broadcastStatus() {
  // What a delegate hears is the status as seen with the services switch.
  AuthorizationStatus visible = enabled_ ? status_ : AuthorizationStatus::kDenied;
  for (const auto& manager : managers()) {
    // The status is captured by value, so two changes before the next turn are reported as two
    // separate values.
    postToDelegate(manager, [visible](LocationManager& m, LocationManagerDelegate& d) {
      d.locationManagerDidChangeAuthorizationStatus(m, visible);
    });
    // Updates in progress also get an error when access is refused. updating_ stays set, so a
    // later grant starts the source again.
    if (manager->updating_ && !authorized() && status_ != AuthorizationStatus::kNotDetermined) {
      postToDelegate(manager, [](LocationManager& m, LocationManagerDelegate& d) {
        if (m.updating_)
          d.locationManagerDidFailWithError(
              m, Error(kCLErrorDomain, kCLErrorDenied, "Location access was denied"));
      });
    }
  }
  updateSourceRunning();
  updateHeadingSourceRunning();
}

// Starts or stops a source so that it runs exactly when wanted; a failed start
// reaches the managers that wanted it on the next turn of the main run loop.
template <typename Source, typename Start>
void LocationServices::matchRunning(Source& source, bool wanted, bool heading, Start start) {
  // Makes repeated calls harmless, so callers can ask for an update after each change of a flag.
  if (wanted == source.isRunning())
    return;
  if (!wanted) {
    source.stop();
    return;
  }
  Status started = start(generation_);
  if (started)
    return;
  // Posted because start() may be running inside the app's own startUpdatingLocation() call. If
  // the generation has changed by then, the error is dropped.
  RunLoop::main().post([this, generation = generation_, heading, error = started.error()] {
    if (generation == generation_)
      deliverError(error, heading);
  });
}

void LocationServices::updateSourceRunning() {
  if (!source_)
    return;
  bool wanted = false;
  if (authorized()) {
    // One manager that is updating and not paused is enough to keep the source running.
    for (const auto& manager : managers())
      wanted = wanted || (manager->updating_ && !manager->paused_);
  }
  matchRunning(*source_, wanted, false, [this](uint64_t generation) {
    LocationSource::Sink sink;
    sink.didUpdate = [this, generation](const Location& fix) {
      if (generation == generation_)
        deliver(fix);
    };
    sink.didFail = [this, generation](const Error& error) {
      if (generation == generation_)
        deliverError(error, false);
    };
    return source_->start(std::move(sink));
  });
}

void LocationServices::updateHeadingSourceRunning() {
  if (!headingSource_)
    return;
  // Unlike fixes, headings do not depend on authorization.
  bool wanted = false;
  for (const auto& manager : managers())
    wanted = wanted || manager->updatingHeading_;
  matchRunning(*headingSource_, wanted, true, [this](uint64_t generation) {
    return headingSource_->start([this, generation](const Heading& heading) {
      if (generation == generation_)
        deliverHeading(heading);
    });
  });
}

std::uint64_t LocationServices::addLastLocationObserver(std::function<void()> observer) {
  // Tokens count up from 1 and are not reused after a removal, so an old token cannot remove a
  // newer observer.
  const std::uint64_t token = nextObserverToken_++;
  lastLocationObservers_.emplace_back(token, std::move(observer));
  return token;
}

void LocationServices::removeLastLocationObserver(std::uint64_t token) {
  std::erase_if(lastLocationObservers_,
                [token](const auto& entry) { return entry.first == token; });
}

void LocationServices::lastLocationChanged() {
  // A copy: an observer may add or remove observers.
  auto observers = lastLocationObservers_;
  // Each token is looked up in the live list just before its call: if observer 1 removes observer
  // 2, 2 is skipped in this same round. An observer added during the round is first called at the
  // next change.
  for (const auto& [token, observer] : observers)
    if (std::any_of(lastLocationObservers_.begin(), lastLocationObservers_.end(),
                    [token = token](const auto& entry) { return entry.first == token; }))
      observer();
}

void LocationServices::deliver(const Location& fix) {
  // Stored first, so that location() called from a delegate already returns this fix. It is
  // stored, and observers are told, even without authorization.
  lastLocation_ = fix;
  if (authorized())
    for (const auto& manager : managers())
      if (manager->updating_ && !manager->paused_)
        manager->receive(fix);
  // After the managers: a map showing the fix sees what the app made of it.
  lastLocationChanged();
}

void LocationServices::deliverHeading(const Heading& heading) {
  lastHeading_ = heading;
  for (const auto& manager : managers())
    if (manager->updatingHeading_)
      manager->receiveHeading(heading);
}

void LocationServices::deliverError(const Error& error, bool heading) {
  for (const auto& manager : managers()) {
    // A paused manager hears no location errors, just as it gets no fixes.
    bool listening = heading ? manager->updatingHeading_ : manager->updating_ && !manager->paused_;
    if (listening)
      manager->receiveError(error);
  }
}

double LocationServices::currentSpeed(double maxAge) const {
  // Written as a negation so that NaN is treated like zero and the negative value for an unknown
  // speed.
  if (!lastLocation_ || !(lastLocation_->speed > 0))
    return 0;
  // Fixes carry the recording's date.
  const double age = RecordingClock::now() - lastLocation_->timestamp.timeIntervalSince1970();
  // The limit itself still counts: with maxAge 3, a fix 3.0 s old gives its speed and one 3.1 s
  // old gives 0.
  return age <= maxAge ? lastLocation_->speed : 0;
}

// Managers and observers stay registered and managers keep their flags. The status fields are set
// directly, so delegates hear nothing of the change.
void LocationServices::reset() {
  stopIfRunning(source_);
  stopIfRunning(headingSource_);
  source_.reset();
  headingSource_.reset();
  ++generation_;
  status_ = AuthorizationStatus::kNotDetermined;
  answer_ = AuthorizationStatus::kAuthorizedAlways;
  enabled_ = true;
  lastHeading_.reset();
  // Observers are told only if there was a fix to lose.
  if (lastLocation_) {
    lastLocation_.reset();
    lastLocationChanged();
  }
}

}  // namespace platform
