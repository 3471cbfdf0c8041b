#pragma once

// Names the history and the manual entry post; each value is its name.

inline constexpr const char* kNotifyHistoryDidUpdateNumberOfShownSessions =
    "kNotifyHistoryDidUpdateNumberOfShownSessions";
inline constexpr const char* kNotifyHistoryStatisticsIndexDidChange =
    "kNotifyHistoryStatisticsIndexDidChange";
inline constexpr const char* kNotifyHistorySessionDeleted = "kNotifyHistorySessionDeleted";
inline constexpr const char* kNotifyHistoryManualSessionAdded = "kNotifyHistoryManualSessionAdded";
inline constexpr const char* kNotifyManualActivityCreationCancelled =
    "kNotifyManualActivityCreationCancelled";
