/*
 * Makes the getters of this group and their name table from the same list; the getters answer
 * nullopt until a sheet overrides them.
 */
#pragma once

#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/stylesheet/vx_style_value.h"

// Values of the feature pager.
#define VX_STYLE_SHEET_FEATURE_PRESENTATION_VALUES(X) \
  X(VXStyleSheetFont, featurePresentationHeadlineFont) \
  X(VXStyleSheetFont, featurePresentationTitleFont) \
  X(VXStyleSheetFont, featurePresentationDescriptionFont) \
  X(platform::graphics::Color, featurePresentationIconBackgroundColor)

class VXStyleSheetFeaturePresentation {
 public:
  virtual ~VXStyleSheetFeaturePresentation() = default;
  // The three fonts bring their text colour with them as VXStyleSheetFont, while the icon
  // background is a colour alone.
  VX_STYLE_SHEET_FEATURE_PRESENTATION_VALUES(VX_STYLE_VALUE_DECLARE)

  static const std::vector<VXStyleValueName<VXStyleSheetFeaturePresentation>>& featurePresentationValueNames() {
    static const std::vector<VXStyleValueName<VXStyleSheetFeaturePresentation>> names = {VX_STYLE_SHEET_FEATURE_PRESENTATION_VALUES(VX_STYLE_VALUE_NAME)};
    return names;
  }
};
