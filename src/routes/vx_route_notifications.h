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
// The route search screen's filters, map, search button, places, opened routes and list switch.
inline constexpr const char* kNotifyRouteSearchParameterChanged =
    "kNotifyRouteSearchParameterChanged";
inline constexpr const char* kNotifyRoutesSearchMapDragged = "kNotifyRoutesSearchMapDragged";
inline constexpr const char* kNotifyRoutesSearchButtonTapped = "kNotifyRoutesSearchButtonTapped";
inline constexpr const char* kNotifyRoutesSearchLocationSelected =
    "kNotifyRoutesSearchLocationSelected";
inline constexpr const char* kNotifyRouteSelectedFrom = "kNotifyRouteSelectedFrom";
inline constexpr const char* kNotifyRoutesSearchSwitchToListOrBack =
    "kNotifyRoutesSearchSwitchToListOrBack";
// The route screens' map enlarged, create button and category list; the analytics tag a screen
// for each. User object of the category: "flagged", "completed" or "created".
inline constexpr const char* kNotifyRoutesDetailViewControllerEnlargeMap =
    "kNotifyRoutesDetailViewControllerEnlargeMap";
inline constexpr const char* kNotifyRouteCreateButtonTapped = "kNotifyRouteCreateButtonTapped";
inline constexpr const char* kNotifyRouteMainViewControllerDidSelectRouteCategory =
    "kNotifyRouteMainViewControllerDidSelectRouteCategory";
