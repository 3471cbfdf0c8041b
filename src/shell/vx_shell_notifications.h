#pragma once

// Names of the shell's notifications and link parameters that others observe or pass.

inline constexpr const char* kNotifyVXDrawerWillOpen = "kNotifyVXDrawerWillOpen";
inline constexpr const char* kNotifyVXDrawerWillClose = "kNotifyVXDrawerWillClose";
inline constexpr const char* kNotifyVXDrawerBeginsSliding = "kNotifyVXDrawerBeginsSliding";
// Spelled so: links in the wild carry this name.
inline constexpr const char* kMagicLinkParameterLaunchURLSource = "lauchURLSource";
