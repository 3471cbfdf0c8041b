/*
 * Declares route getters that answer nullopt by default, together with the table that probes them,
 * from one shared list.
 */
#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// Values of the route screens (the inactive trace colour also of the session maps).
#define VX_STYLE_SHEET_UI_ROUTES_VALUES(X) \
  X(platform::graphics::Color, routesActiveTraceColor) \
  X(platform::graphics::Color, routesInactiveTraceColor) \
  X(platform::graphics::Color, routesSlidingTabHairlineColor) \
  X(platform::graphics::Color, routesSlidingTabInactiveColor) \
  X(platform::graphics::Size, routesSlidingTabIconSize) \
  X(platform::graphics::Size, routesCheckmarkIconSize) \
  X(platform::graphics::Color, routesElevationLineColor)

class VXStyleSheetUIRoutes {
 public:
  virtual ~VXStyleSheetUIRoutes() = default;
  VX_STYLE_SHEET_UI_ROUTES_VALUES(VX_STYLE_VALUE_DECLARE)

  static const std::vector<VXStyleValueName<VXStyleSheetUIRoutes>>& routesValueNames() {
    // The lambdas call the getter by name on the group type; the call is virtual, so probing a
    // concrete sheet through this base runs its override. The table is filled once, on first use.
    static const std::vector<VXStyleValueName<VXStyleSheetUIRoutes>> names = {VX_STYLE_SHEET_UI_ROUTES_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
