#pragma once

// What the route screens tell the app. Names equal their values.

// The route chosen for the next session: the posting screen as object, the chosen
// VXDatabaseRoute as user object (none for "no route"). The session start handler stores it,
// an open route chooser closes, the routes section returns to its first screen.
inline constexpr const char* kNotifySessionStartParameterRouteSelected =
    "kNotifySessionStartParameterRouteSelected";
// A route row was tapped: {"route": the route, "ranking": its 1-based place in the list}.
inline constexpr const char* kNotifyRouteSelectedSearchResult = "kNotifyRouteSelectedSearchResult";
// The detail page appeared: the route as user object.
inline constexpr const char* kNotifyRouteDetailOpenedForRoute = "kNotifyRouteDetailOpenedForRoute";
inline constexpr const char* kNotifyRouteDetailRateButtonClicked =
    "kNotifyRouteDetailRateButtonClicked";
// {"route": the route, "rating": the stars given}.
inline constexpr const char* kNotifyRouteDetailRatedRoute = "kNotifyRouteDetailRatedRoute";
// {"route": the route, "flagged": the new flag state}.
inline constexpr const char* kNotifyRouteDetailFlaggedRoute = "kNotifyRouteDetailFlaggedRoute";
