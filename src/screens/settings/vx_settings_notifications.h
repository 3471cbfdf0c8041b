/*
 * Gives the settings area's notifications fixed names, defined inline so that many sources can
 * include them without clashing definitions. The social sharing screen posts one of them when a
 * login succeeds.
 */
#pragma once

// Names the settings screens post; each value is its name.

inline constexpr const char* kNotifySettingsTarvoViewModeConnectionToggleChanged =
    "kNotifySettingsTarvoViewModeConnectionToggleChanged";
inline constexpr const char* kNotifySettingsTarvoViewModeTogglesChanged =
    "kNotifySettingsTarvoViewModeTogglesChanged";
inline constexpr const char* kNotifySettingsTarvoViewModeOrderChanged =
    "kNotifySettingsTarvoViewModeOrderChanged";
inline constexpr const char* kNotifySettingsHeartRateMonitorConnected =
    "kNotifySettingsHeartRateMonitorConnected";
// Posted for Facebook and Twitter alike, with the name alone, so an observer can't tell from it
// which network was connected.
inline constexpr const char* kNotifySettingsSocialAccountConnected =
    "kNotifySettingsSocialAccountConnected";
inline constexpr const char* kNotifySettingsLikedKestravonOnSocial =
    "kNotifySettingsLikedKestravonOnSocial";
inline constexpr const char* kNotifySettingsRatedApp = "kNotifySettingsRatedApp";
