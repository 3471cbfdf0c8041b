#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

// The tracker's clock and time zone, with which every tracker timestamp is converted.
struct VXTarvoDate {
  double tarvoTimeIntervalSince1970 = 0;  // local seconds: UTC seconds plus secondsFromGMT
  std::int64_t secondsFromGMT = 0;
  bool isDeviceAssigned = false;

  static std::shared_ptr<VXTarvoDate> dateWithUTCDate(platform::Date date,
                                                      std::int64_t secondsFromGMT);
  double timeIntervalSince1970() const {
    return tarvoTimeIntervalSince1970 - static_cast<double>(secondsFromGMT);
  }
  platform::TimeZone timeZone() const;
  std::string description() const;
};

// The user profile kept on the tracker.
struct VXTarvoUser {
  std::uint64_t height = 0;  // cm
  std::uint64_t weight = 0;  // kg
  std::uint64_t gender = 0;  // 0 male, any other value female
  std::optional<platform::Date> birthday;
  std::uint64_t strideLength = 0;  // cm
  std::uint64_t dailyGoalInSteps = 0;

  static VXTarvoUser defaultTarvoUser();
  std::string description() const;
};

struct VXTarvoActivitySummaryDay {
  std::uint64_t day = 0, month = 0, year = 0;
  std::uint64_t stepCount = 0, distance = 0, calories = 0, activeMinutes = 0;
};

struct VXTarvoSleep {
  std::optional<platform::Date> sleepModeActivatedDate;
  std::optional<platform::Date> sleepModeDeactivatedDate;
};

// A series of one-byte samples.
struct VXTarvoValueSet {
  double tarvoStartTimestamp = 0;  // as received, local seconds
  std::optional<platform::Date> startDate;
  std::vector<std::int32_t> values;
};

struct VXTarvoAcceleration {
  std::int64_t x = 0, y = 0, z = 0;
};

struct VXTarvoAccelerationData {
  std::optional<platform::Date> startDate;
  std::vector<VXTarvoAcceleration> accelerations;
};

struct VXTarvoOffsetData {
  std::int64_t stepsOffset = 0, caloriesOffset = 0, distanceOffset = 0, activeMinutesOffset = 0;
  std::string description() const;
};

// The service's store of downloaded data.
struct VXTarvoData {
  std::optional<std::vector<VXTarvoActivitySummaryDay>> activitySummary;
  std::optional<std::vector<VXTarvoSleep>> sleepSummary;
  std::optional<std::vector<platform::Date>> happyTrackingData;
  std::optional<VXTarvoValueSet> ambientData;
  std::optional<VXTarvoValueSet> temperatureData;
  std::optional<VXTarvoValueSet> stepData;
  std::optional<VXTarvoOffsetData> offsetData;
};

enum VXTarvoAlarmType : std::uint64_t {
  kVXTarvoAlarmTypeOff = 0,
  kVXTarvoAlarmTypeDate = 1,
  kVXTarvoAlarmTypeWeekday = 2,
};

struct VXTarvoAlarm {
  static constexpr std::int64_t kNoWeekday = 128;
  std::uint64_t alarmType = kVXTarvoAlarmTypeOff;
  std::uint64_t hour = 0, minute = 0, day = 0, month = 0;
  std::int64_t weekday = kNoWeekday;
};

struct VXTarvoAlarmSet {
  std::optional<VXTarvoAlarm> alarm1, alarm2, alarm3;
};

// What a clear-data request erases on the tracker.
struct VXTarvoClearData {
  bool clearActivityData = false;
  bool clearActivityDataWithoutToday = false;
  bool clearSleepData = false;
  bool clearHappyData = false;
  bool clearStepData = false;
  bool clearTemperatureData = false;
  bool clearAmbientData = false;
  std::optional<std::int64_t> keepRecentMinutes;

  static VXTarvoClearData defaultClearData();
};

struct VXTarvoVibrationPatternItem {
  float vibrationDuration = 0;  // seconds
  float pauseDuration = 0;      // seconds
};

struct VXTarvoVibration {
  std::uint64_t repeatCount = 0;
  std::vector<VXTarvoVibrationPatternItem> pattern;  // at most the first 8 are sent
};

// The live values of viewer mode. The converting setters read isMetric when called.
struct VXTarvoViewerData {
  bool isMetric = true;
  bool activateDisplay = false;
  bool shouldVibrate = false;
  std::int64_t durationHours = 0, durationMinutes = 0, durationSeconds = 0;
  float distance = 0;  // km or miles
  float currentSpeed = 0, averageSpeed = 0;  // km/h or mph
  std::int64_t currentPaceMinutes = 0, currentPaceSeconds = 0;
  std::int64_t averagePaceMinutes = 0, averagePaceSeconds = 0;
  std::int64_t heartRate = 0;
  std::uint64_t calories = 0;
  std::optional<std::string> dynamicParameter1, dynamicParameter2, dynamicParameter3;

  void setDistance(float metres);
  void setDuration(std::int32_t seconds);
  void setCurrentSpeed(float metresPerSecond);
  void setAverageSpeed(float metresPerSecond);
};
