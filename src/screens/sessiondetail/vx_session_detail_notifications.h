/*
 * Holds string constants that the poster and the observer of a session detail event can share, so
 * neither spells the name by hand. The constants are inline, so every source file that includes
 * them refers to the same objects. Each string must stay distinct, since two equal strings would
 * be one name.
 */
#pragma once

// Names the pages of a finished session post; each value is its name.

inline constexpr const char* kNotifySessionDetailViewedAdditionalInfo =
    "kNotifySessionDetailViewedAdditionalInfo";
inline constexpr const char* kNotifySessionDetailAddedPicture = "kNotifySessionDetailAddedPicture";
inline constexpr const char* kNotifySessionDetailViewedPicture =
    "kNotifySessionDetailViewedPicture";
inline constexpr const char* kNotifySessionDetailPicturesScrolled =
    "kNotifySessionDetailPicturesScrolled";
inline constexpr const char* kNotifySessionDetailInfoChangedWeather =
    "kNotifySessionDetailInfoChangedWeather";
inline constexpr const char* kNotifySessionDetailInfoChangedTemperature =
    "kNotifySessionDetailInfoChangedTemperature";
inline constexpr const char* kNotifySessionDetailInfoChangedMood =
    "kNotifySessionDetailInfoChangedMood";
inline constexpr const char* kNotifySessionDetailInfoChangedTerrain =
    "kNotifySessionDetailInfoChangedTerrain";
inline constexpr const char* kNotifySessionDetailInfoAddedNote =
    "kNotifySessionDetailInfoAddedNote";
