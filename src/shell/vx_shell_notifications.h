#pragma once

// Names of the shell's notifications and link parameters that others observe or pass. The
// drawer's opening and closing are declared with the analytics' names, which observe them.
#include "src/analytics/vx_analytics_notification_names.h"

inline constexpr const char* kNotifyVXDrawerBeginsSliding = "kNotifyVXDrawerBeginsSliding";
// Spelled so: links in the wild carry this name.
inline constexpr const char* kMagicLinkParameterLaunchURLSource = "lauchURLSource";
