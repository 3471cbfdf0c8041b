#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/location/heading.h"
#include "platform/location/location.h"

namespace platform {

class LocationManager;
class LocationSource;
class HeadingSource;

// Values as the phone numbers them.
enum class AuthorizationStatus : int {
  kNotDetermined = 0,
  kRestricted = 1,
  kDenied = 2,
  kAuthorizedAlways = 3,
  kAuthorizedWhenInUse = 4,
};

enum class ActivityType : int {
  kOther = 1,
  kAutomotiveNavigation = 2,
  kFitness = 3,
  kOtherNavigation = 4,
};

// Everything optional: the defaults do nothing, except that the multi-fix
// callback falls back on the older one-fix callback for each fix, as the phone
// does for a delegate that implements only the older one.
class LocationManagerDelegate {
 public:
  virtual ~LocationManagerDelegate() = default;

  virtual void locationManagerDidUpdateLocations(LocationManager& manager,
                                                 const std::vector<Location>& locations);
  // newLocation, and the fix delivered before it to this manager (if any).
  virtual void locationManagerDidUpdateToLocationFromLocation(
      LocationManager& manager,
      const Location& newLocation,
      const std::optional<Location>& oldLocation) {}
  // kCLErrorDomain; kCLErrorDenied when the user refused, kCLErrorLocationUnknown
  // when no fix can be had for now.
  virtual void locationManagerDidFailWithError(LocationManager& manager, const Error& error) {}
  virtual void locationManagerDidChangeAuthorizationStatus(LocationManager& manager,
                                                           AuthorizationStatus status) {}
  virtual void locationManagerDidPauseLocationUpdates(LocationManager& manager) {}
  virtual void locationManagerDidResumeLocationUpdates(LocationManager& manager) {}
  virtual void locationManagerDidUpdateHeading(LocationManager& manager, const Heading& heading) {}
};

// The phone's location manager. Main thread only; every delegate callback is
// made on the main run loop. Fixes and headings come from the process-wide
// LocationServices below.
class LocationManager : public Object {
 public:
  static std::shared_ptr<LocationManager> create();
  ~LocationManager() override;

  // Held weakly; nothing is called after the delegate is gone.
  void setDelegate(std::weak_ptr<LocationManagerDelegate> delegate);
  std::shared_ptr<LocationManagerDelegate> delegate() const { return delegate_.lock(); }

  double desiredAccuracy() const { return desiredAccuracy_; }
  void setDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
  // Minimum metres between delivered fixes; kCLDistanceFilterNone for all.
  double distanceFilter() const { return distanceFilter_; }
  void setDistanceFilter(double metres) { distanceFilter_ = metres; }
  ActivityType activityType() const { return activityType_; }
  void setActivityType(ActivityType type) { activityType_ = type; }
  // When on, updates pause by themselves once the device has stood still for
  // automaticPauseDelay() seconds of fix time (did-pause callback); they
  // resume with the next startUpdatingLocation (did-resume callback).
  bool pausesLocationUpdatesAutomatically() const { return pausesAutomatically_; }
  void setPausesLocationUpdatesAutomatically(bool on) { pausesAutomatically_ = on; }
  // Stillness that triggers an automatic pause; depends on the activity type
  // unless set.
  double automaticPauseDelay() const;
  void setAutomaticPauseDelay(double seconds) { pauseDelay_ = seconds; }

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const { return updating_; }
  bool isLocationUpdatesPaused() const { return paused_; }

  static bool headingAvailable();
  // Minimum change in degrees between delivered headings; kCLHeadingFilterNone for all.
  double headingFilter() const { return headingFilter_; }
  void setHeadingFilter(double degrees) { headingFilter_ = degrees; }
  void startUpdatingHeading();
  void stopUpdatingHeading();
  bool isUpdatingHeading() const { return updatingHeading_; }

  // The most recent fix of the device (of any manager), when authorized.
  std::optional<Location> location() const;
  std::optional<Heading> heading() const;

  // Asks for permission when not yet determined; the answer arrives as a
  // did-change-authorization callback.
  void requestWhenInUseAuthorization();
  void requestAlwaysAuthorization();

  static AuthorizationStatus authorizationStatus();
  static bool locationServicesEnabled();

  LocationManager(const LocationManager&) = delete;
  LocationManager& operator=(const LocationManager&) = delete;

 private:
  friend class LocationServices;
  friend class LocationManagerDelegate;
  LocationManager() = default;
  void receive(const Location& fix);
  void receiveHeading(const Heading& heading);
  void receiveError(const Error& error);
  bool stillFor(const Location& fix);

  std::weak_ptr<LocationManagerDelegate> delegate_;
  double desiredAccuracy_ = kCLLocationAccuracyBest;
  double distanceFilter_ = kCLDistanceFilterNone;
  ActivityType activityType_ = ActivityType::kOther;
  bool pausesAutomatically_ = true;
  std::optional<double> pauseDelay_;
  double headingFilter_ = 1.0;
  bool updating_ = false;
  bool paused_ = false;
  bool updatingHeading_ = false;
  std::optional<Location> lastDelivered_;
  std::optional<Location> lastDeliveredBefore_;  // the from-location of the older callback
  std::optional<Location> stillAnchor_;
  std::optional<Heading> lastHeadingDelivered_;
};

// The device's location hardware as the process sees it: the installed source,
// the user's authorization answer, the last fix. Main thread only.
class LocationServices {
 public:
  static LocationServices& shared();

  // Source of fixes; started while any manager updates. nullptr: no fixes
  // (managers that start get kCLErrorLocationUnknown).
  void setSource(std::shared_ptr<LocationSource> source);
  std::shared_ptr<LocationSource> source() const { return source_; }
  // Source of compass readings; without one headingAvailable() is false.
  void setHeadingSource(std::shared_ptr<HeadingSource> source);
  std::shared_ptr<HeadingSource> headingSource() const { return headingSource_; }

  // What the simulated user answers to a permission request (default: always).
  void setAuthorizationAnswer(AuthorizationStatus answer) { answer_ = answer; }
  // Sets the status as the user would in the settings; managers are told.
  void setAuthorizationStatus(AuthorizationStatus status);
  AuthorizationStatus authorizationStatus() const { return status_; }
  void setLocationServicesEnabled(bool enabled);
  bool locationServicesEnabled() const { return enabled_; }
  bool authorized() const;

  std::optional<Location> lastLocation() const { return lastLocation_; }
  // Told whenever lastLocation() changes (each delivered fix, a reset), so a view that
  // shows it needs no timer of its own. Returns the token that removes it.
  std::uint64_t addLastLocationObserver(std::function<void()> observer);
  void removeLastLocationObserver(std::uint64_t token);
  // The device's speed now, metres per second: the last fix's, while it is at most maxAge
  // seconds old (fixes come about once a second while it moves), else 0.
  double currentSpeed(double maxAge = 3.0) const;
  std::optional<Heading> lastHeading() const { return lastHeading_; }

  // Back to a fresh state: no sources, status not determined, answer always,
  // services enabled, no last fix (tests).
  void reset();

 private:
  friend class LocationManager;
  LocationServices() = default;
  void add(const std::shared_ptr<LocationManager>& manager);
  void remove(const LocationManager* manager);
  std::vector<std::shared_ptr<LocationManager>> managers() const;
  void request(AuthorizationStatus wanted);
  void updateSourceRunning();
  void updateHeadingSourceRunning();
  template <typename Source, typename Start>
  void matchRunning(Source& source, bool wanted, bool heading, Start start);
  void deliver(const Location& fix);
  void deliverHeading(const Heading& heading);
  void deliverError(const Error& error, bool heading);
  void broadcastStatus();
  void lastLocationChanged();

  std::vector<std::weak_ptr<LocationManager>> managers_;
  std::shared_ptr<LocationSource> source_;
  std::shared_ptr<HeadingSource> headingSource_;
  AuthorizationStatus status_ = AuthorizationStatus::kNotDetermined;
  AuthorizationStatus answer_ = AuthorizationStatus::kAuthorizedAlways;
  bool enabled_ = true;
  std::optional<Location> lastLocation_;
  std::optional<Heading> lastHeading_;
  uint64_t generation_ = 0;  // tells callbacks of a replaced source apart
  std::vector<std::pair<std::uint64_t, std::function<void()>>> lastLocationObservers_;
  std::uint64_t nextObserverToken_ = 1;
};

}  // namespace platform
