#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/value.h"
#include "src/session/vx_session_aware_object.h"

class VXDatabaseLocation;

inline constexpr const char* kNotifyCurrentGradeChanged = "kNotifyCurrentGradeChanged";
inline constexpr const char* kNotifyCurrentRateOfClimbChanged = "kNotifyCurrentRateOfClimbChanged";

// The values of a stored location that grade and rate of climb use.
struct VXGradeLocation {
  float sessionDistance = 0;         // m
  std::int32_t sessionDuration = 0;  // ms
  float elevation = -32768.0f;       // m, -32768 when none
  float speed = 0;                   // m/s
  float sessionElevationGain = 0;
  float sessionElevationLoss = 0;

  static VXGradeLocation from(const VXDatabaseLocation& location);
  // Distance, duration, gain and loss at 0, the elevation kept.
  VXGradeLocation atStart() const;
};

// The running session's grade over about the last 20 s of travel and its rate of climb
// over the last 60 s, both posted on the main queue. Main thread.
class VXGradeModule : public VXSessionAwareObject {
  VX_MODULE(VXGradeModule)

 public:
  static constexpr std::int32_t kMinimumSessionDuration = 10000;  // ms

  VXGradeModule();
  ~VXGradeModule() override;
  static std::shared_ptr<VXGradeModule> sharedVXFGradeModule() { return sharedModule(); }

  bool checkForCorrectConfiguration() override { return sessionModule() != nullptr; }
  void frameworkDidFinishStartup() override { registerNotifications(); }
  void registerNotifications();

  // Null before the first value and after a reset.
  const platform::Value& currentGradeNumber() const { return currentGradeNumber_; }
  const platform::Value& currentRateOfClimbNumber() const { return currentRateOfClimbNumber_; }
  float currentGrade() const;
  float currentRateOfClimb() const;
  void setCurrentGradeNumber(platform::Value number);
  void setCurrentRateOfClimbNumber(platform::Value number);
  int currentLocationArrayIndexForInterpolation() const { return cursor_; }

  void reset();
  void sessionDidReset(const platform::Notification& n) override;
  void sessionDidResumeOld(const platform::Notification& n) override;

  // The steps, on the session's stored locations (oldest first).
  void calculateCurrentGradeWithNewLocation(const VXGradeLocation& location,
                                            const std::vector<VXGradeLocation>& stored,
                                            std::int32_t sessionDuration);
  void calculateRateOfClimb(const std::vector<VXGradeLocation>& stored,
                            std::int32_t sessionDuration);
  static std::optional<VXGradeLocation> generateLocationWithTargetSessionDistance(
      float target,
      const VXGradeLocation& now,
      const std::vector<VXGradeLocation>& stored);
  // ok turns false when no stored location lies 60 s or less before now.
  std::optional<VXGradeLocation> generateLocationFromPast60SecondsAgo(
      bool& ok,
      const VXGradeLocation& now,
      const std::vector<VXGradeLocation>& stored);
  static VXGradeLocation interpolatedLocationBetween(const VXGradeLocation& a,
                                                     const VXGradeLocation& b,
                                                     float target,
                                                     bool targetValueIsDistanceBased);

 private:
  void notifiedNewValidGpsLocation(const platform::Notification& n);
  void notifiedSessionDurationUpdate(const platform::Notification& n);
  const std::vector<VXGradeLocation>& storedLocations();

  // The session's stored locations converted so far; a location's fields are read through its
  // context, so each is converted once. lastStored_ is the row behind the last entry: when it
  // is no longer where it was, the list changed and is converted anew.
  std::vector<VXGradeLocation> stored_;
  std::size_t storedRows_ = 0;
  std::weak_ptr<VXDatabaseLocation> lastStored_;
  platform::Value currentGradeNumber_;
  platform::Value currentRateOfClimbNumber_;
  int cursor_ = 0;
};
