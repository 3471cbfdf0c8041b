/*
 * Supplies the starting values for the tracker's settings, which differ from the zeros a plain
 * constructed struct holds.
 */
#include "src/tracker/tarvo/vx_tarvo_configuration.h"

VXTarvoCoreConfiguration VXTarvoCoreConfiguration::defaultCoreConfiguration() {
  VXTarvoCoreConfiguration c;
  c.unitSystem = 1;
  c.timeFormat = 0;
  c.testModeEnabled = false;
  c.tarvoMode = 0;
  c.stepSensitivityUpperThreshold = 6;
  c.stepSensitivityLowerThreshold = -6;
  c.correlationThreshold = 60;
  c.sleepSensitivityUpperThreshold = 6;
  c.sleepSensitivityLowerThreshold = -6;
  c.smartPedometerDelay = 12;
  c.maximumStepsPerMinute = 255;
  // One second, which setCoreConfigurationRequest sends as 16 sixteenths.
  c.advertisingPacketInterval = 1.0f;
  c.transmissionPower = 4;
  c.assigned = false;
  c.timeSubView = true;
  c.stepsSubView = true;
  c.distanceSubView = false;
  c.caloriesSubView = true;
  c.activeMinutesSubView = true;
  return c;
}

VXTarvoIdleNotificationConfiguration
VXTarvoIdleNotificationConfiguration::defaultIdleNotificationConfiguration() {
  VXTarvoIdleNotificationConfiguration c;
  // The notification starts switched off, yet the window from 8:00 to 17:00 is filled in for when
  // it is enabled.
  c.idleNotificationEnabled = false;
  c.inactiveThresholdPerMinute = 5;
  c.inactiveTimePeriod = 60;
  c.activeStartTimeHours = 8;
  c.activeStartTimeMinutes = 0;
  c.activeEndTimeHours = 17;
  c.activeEndTimeMinutes = 0;
  return c;
}

VXTarvoViewerModeConfiguraton VXTarvoViewerModeConfiguraton::defaultViewerModeConfiguration() {
  // The positions stay 0, and the request sends icons only from position 1 on.
  return VXTarvoViewerModeConfiguraton();
}
