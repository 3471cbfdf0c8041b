#pragma once

// Names and files the Activity screen shares with the rest of the app; each value is its name.

// The start sources, the user object of kNotifyUserStartedSessionWithSource.
inline constexpr const char* kStartSessionSourceTypeMainView = "mainPage";
inline constexpr const char* kStartSessionSourceTypeSessionSetup = "sessionSetup";
inline constexpr const char* kStartSessionSourceTypeThirdParty = "thirdParty";
inline constexpr const char* kNotifyUserStartedSessionWithSource =
    "kNotifyUserStartedSessionWithSource";
// The live values' catalogue (a resource) and layout (a working copy in Documents).
inline constexpr const char* kVisibleSessionStatsPlist = "visibleSessionStats.plist";
inline constexpr const char* kAvailableSessionStatsPlist = "availableSessionStats.plist";
// Posted when the user put another value at a position.
inline constexpr const char* kNotifyMainViewSessionStatsSwitched =
    "kNotifyMainViewSessionStatsSwitched";
inline constexpr const char* kNotifyMainViewSetMapFullScreen = "kNotifyMainViewSetMapFullScreen";

// Posted (no sender) after every refresh of the live values; user object a dictionary from
// the position in decimal digits to the VXSessionStat shown there.
inline constexpr const char* kNotifyMainViewSessionStatsUpdated =
    "kNotifyMainViewSessionStatsUpdated";
