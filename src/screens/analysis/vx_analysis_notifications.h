/*
 * Defines the notification names as inline constants, so that every file including the header
 * shares one definition. Posters and observers do best to use the constants, since a misspelt
 * literal still compiles and simply fails to match; the spelling inside each value counts as much
 * as that of its name.
 */
#pragma once

// Names the splits and graphs page and the heart-rate page post; each value is its name.

inline constexpr const char* kNotifySessionDetailViewedGraph = "kNotifySessionDetailViewedGraph";
inline constexpr const char* kNotifySessionDetailViewedHeartRate =
    "kNotifySessionDetailViewedHeartRate";
inline constexpr const char* kNotifySessionDetailGraphViewedOptions =
    "kNotifySessionDetailGraphViewedOptions";
inline constexpr const char* kNotifySessionDetailGraphChangedSplitBase =
    "kNotifySessionDetailGraphChangedSplitBase";
inline constexpr const char* kNotifySessionDetailGraphChangedSplitSize =
    "kNotifySessionDetailGraphChangedSplitSize";
inline constexpr const char* kNotifySessionDetailGraphViewedSplitsFullsize =
    "kNotifySessionDetailGraphViewedSplitsFullsize";
inline constexpr const char* kNotifySessionDetailGraphScolledSplits =
    "kNotifySessionDetailGraphScolledSplits";
inline constexpr const char* kNotifySessionDetailGraphScolledOver =
    "kNotifySessionDetailGraphScolledOver";
