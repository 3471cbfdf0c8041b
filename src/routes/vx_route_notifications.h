#pragma once

// What the route screens tell the app (the analytics observe them).

// The posting screen as object, the chosen VXDatabaseRoute as user object, none for "no route".
inline constexpr const char* kNotifySessionStartParameterRouteSelected =
    "kNotifySessionStartParameterRouteSelected";
// {"route", "ranking"}.
inline constexpr const char* kNotifyRouteSelectedSearchResult = "kNotifyRouteSelectedSearchResult";
// The route.
inline constexpr const char* kNotifyRouteDetailOpenedForRoute = "kNotifyRouteDetailOpenedForRoute";
// {"route", "rating"}.
inline constexpr const char* kNotifyRouteDetailRatedRoute = "kNotifyRouteDetailRatedRoute";
inline constexpr const char* kNotifyRouteDetailRateButtonClicked =
    "kNotifyRouteDetailRateButtonClicked";
// {"route", "flagged"}.
inline constexpr const char* kNotifyRouteDetailFlaggedRoute = "kNotifyRouteDetailFlaggedRoute";
