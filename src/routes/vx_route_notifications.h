#pragma once

// What the route screens tell the app: kNotifySessionStartParameterRouteSelected (the posting
// screen as object, the chosen VXDatabaseRoute as user object, none for "no route"),
// kNotifyRouteSelectedSearchResult ({"route", "ranking"}), kNotifyRouteDetailOpenedForRoute
// (the route), kNotifyRouteDetailRateButtonClicked, kNotifyRouteDetailRatedRoute ({"route",
// "rating"}) and kNotifyRouteDetailFlaggedRoute ({"route", "flagged"}). The analytics, which
// observe them, hold the names.
#include "src/analytics/vx_analytics_notification_names.h"
