#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/date.h"

// The tracker's own settings; the thresholds and radio values are the tracker's
// tuning and pass through unchanged.
struct VXTarvoCoreConfiguration {
  std::uint64_t unitSystem = 0;  // 0 metric, 1 imperial
  std::uint64_t timeFormat = 0;
  bool testModeEnabled = false;
  std::uint64_t tarvoMode = 0;  // 0 default, 1 a further mode, 2 viewer mode
  std::int64_t stepSensitivityUpperThreshold = 0;
  std::int64_t stepSensitivityLowerThreshold = 0;
  std::uint64_t correlationThreshold = 0;
  std::int64_t sleepSensitivityUpperThreshold = 0;
  std::int64_t sleepSensitivityLowerThreshold = 0;
  std::uint64_t smartPedometerDelay = 0;
  std::uint64_t maximumStepsPerMinute = 0;
  std::optional<platform::Date> lastSleepEndDate;
  float advertisingPacketInterval = 0;  // seconds; 1/16 s on the wire
  std::uint64_t transmissionPower = 0;
  bool assigned = false;
  bool timeSubView = false;
  bool stepsSubView = false;
  bool distanceSubView = false;
  bool caloriesSubView = false;
  bool activeMinutesSubView = false;

  static VXTarvoCoreConfiguration defaultCoreConfiguration();
  // No longer used by the tracker: always 0.
  std::uint64_t advertisingDuration() const { return 0; }
  void setAdvertisingDuration(std::uint64_t) {}
};

struct VXTarvoIdleNotificationConfiguration {
  bool idleNotificationEnabled = false;
  std::uint64_t inactiveThresholdPerMinute = 0;
  std::uint64_t inactiveTimePeriod = 0;
  std::uint64_t activeStartTimeHours = 0;
  std::uint64_t activeStartTimeMinutes = 0;
  std::uint64_t activeEndTimeHours = 0;
  std::uint64_t activeEndTimeMinutes = 0;

  static VXTarvoIdleNotificationConfiguration defaultIdleNotificationConfiguration();
};

// The layout of the viewer-mode screen (the name is spelled as the app always has).
struct VXTarvoViewerModeConfiguraton {
  std::int32_t viewerPositionDuration = 0;
  std::int32_t viewerPositionDistance = 0;
  std::int32_t viewerPositionCurrentPace = 0;
  std::int32_t viewerPositionAveragePace = 0;
  std::int32_t viewerPositionAverageSpeed = 0;
  std::int32_t viewerPositionHeartRate = 0;
  std::int32_t viewerPositionCalories = 0;
  std::int32_t viewerPositionDynamicParameter1 = 0;
  std::int32_t viewerPositionDynamicParameter2 = 0;
  std::int32_t viewerPositionDynamicParameter3 = 0;
  bool displayAlwaysOn = false;
  std::optional<std::vector<std::uint8_t>> icon1, icon2, icon3;  // 128 bytes each when set

  static VXTarvoViewerModeConfiguraton defaultViewerModeConfiguration();
};

struct VXTarvoConfiguration {
  std::optional<VXTarvoCoreConfiguration> core;
  std::optional<VXTarvoIdleNotificationConfiguration> idleNotification;
  std::optional<VXTarvoViewerModeConfiguraton> viewerMode;
};
