/*
 * Holds the string names of the events about fixes, compass data, location access, GPS switching,
 * accuracy, speed and distance, so that poster and observer share one constant. Being inline
 * constexpr, they can be included in several source files without breaking the one-definition
 * rule.
 */
#pragma once

// What the GPS pipeline posts; each value equals its name.
inline constexpr const char* kNotifyGpsUnfiltered = "kNotifyGpsUnfiltered";
inline constexpr const char* kNotifyGpsDataInvalid = "kNotifyGpsDataInvalid";
inline constexpr const char* kNotifyGpsDataValid = "kNotifyGpsDataValid";
inline constexpr const char* kNotifyGpsCompassDataWithObject = "kNotifyGpsCompassDataWithObject";
inline constexpr const char* kNotifyMagnCompassDataWithObject = "kNotifyMagnCompassDataWithObject";
inline constexpr const char* kNotifyGpsUserDeniedLocationAccess =
    "kNotifyGpsUserDeniedLocationAccess";
inline constexpr const char* kNotifyGpsEnable = "kNotifyGpsEnable";
inline constexpr const char* kNotifyGpsDisable = "kNotifyGpsDisable";
inline constexpr const char* kNotifyGPSAccuracyChanged = "kNotifyGPSAccuracyChanged";
inline constexpr const char* kNotifySpeedHasChanged = "kNotifySpeedHasChanged";
inline constexpr const char* kNotifyDistanceHasChanged = "kNotifyDistanceHasChanged";
