#pragma once

// Names and files the Activity screen shares with the rest of the app; each value is its name.
// The start sources, the live values' files and the names the analytics observe are declared
// with the analytics' names.
#include "src/analytics/vx_analytics_notification_names.h"

// Posted (no sender) after every refresh of the live values; user object a dictionary from
// the position in decimal digits to the VXSessionStat shown there.
inline constexpr const char* kNotifyMainViewSessionStatsUpdated =
    "kNotifyMainViewSessionStatsUpdated";
