/*
 * Defines the shared vocabulary between the session module and its observers: the states it moves
 * through, the reasons for a pause, and the names of its notifications. Many notifications come in
 * pairs, with the will form posted before the step and the did form after it. States and triggers
 * are plain 64-bit numbers, so they travel in a notification as simple values and the compiler
 * does not reject an unknown one.
 */
#pragma once

#include <cstdint>

// The session's states, pause triggers and the notifications of the session module.

using VXSessionModuleState = std::uint64_t;
inline constexpr VXSessionModuleState VXSessionModuleStateInactive = 0;
inline constexpr VXSessionModuleState VXSessionModuleStateRunning = 1;
inline constexpr VXSessionModuleState VXSessionModuleStatePaused = 2;
// A session from an earlier run has been loaded but its clock stands still until it is resumed,
// stopped or deleted.
inline constexpr VXSessionModuleState VXSessionModuleStateOldSessionStillActive = 3;
// No session object exists yet in this state; it is created when the countdown ends.
inline constexpr VXSessionModuleState VXSessionModuleStateInCountdown = 4;

using VXSessionPauseTrigger = std::uint64_t;
// The session module treats this trigger apart: each other value counts as an automatic pause.
inline constexpr VXSessionPauseTrigger VXSessionPauseTriggerUser = 1;
inline constexpr VXSessionPauseTrigger VXSessionPauseTriggerSpeedSensor = 2;
inline constexpr VXSessionPauseTrigger VXSessionPauseTriggerAutoPause = 3;

inline constexpr const char* kNotifySessionCountdownDidStart = "kNotifySessionCountdownDidStart";
// Carries the remaining seconds.
inline constexpr const char* kNotifySessionCountdownDurationChanged =
    "kNotifySessionCountdownDurationChanged";
inline constexpr const char* kNotifySessionCountdownDidStop = "kNotifySessionCountdownDidStop";
inline constexpr const char* kNotifySessionWillStart = "kNotifySessionWillStart";
inline constexpr const char* kNotifySessionDidStart = "kNotifySessionDidStart";
inline constexpr const char* kNotifySessionDurationUpdate = "kNotifySessionDurationUpdate";
inline constexpr const char* kNotifySessionWillPause = "kNotifySessionWillPause";
inline constexpr const char* kNotifySessionDidPause = "kNotifySessionDidPause";
inline constexpr const char* kNotifySessionWillResume = "kNotifySessionWillResume";
inline constexpr const char* kNotifySessionDidResume = "kNotifySessionDidResume";
inline constexpr const char* kNotifySessionWillStop = "kNotifySessionWillStop";
inline constexpr const char* kNotifySessionDidStop = "kNotifySessionDidStop";
inline constexpr const char* kNotifySessionWillDelete = "kNotifySessionWillDelete";
inline constexpr const char* kNotifySessionDidDelete = "kNotifySessionDidDelete";
inline constexpr const char* kNotifySessionWillReset = "kNotifySessionWillReset";
inline constexpr const char* kNotifySessionDidReset = "kNotifySessionDidReset";
// This and the did form carry a flag that tells whether the time away was added to the duration.
inline constexpr const char* kNotifySessionWillResumeOld = "kNotifySessionWillResumeOld";
inline constexpr const char* kNotifySessionDidResumeOld = "kNotifySessionDidResumeOld";
// Carries the new state and is posted just when the state differs from the one before.
inline constexpr const char* kNotifySessionModuleStateChanged = "kNotifySessionModuleStateChanged";
