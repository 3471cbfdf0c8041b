#pragma once

// Internal to the tour's pages: the fonts, root and scrolling lead both kinds of page share.
#include <memory>
#include <optional>

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/view.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"

class VXViewController;

platform::ui::LayoutConstraintPtr VXTourConstraint(const std::shared_ptr<platform::ui::View>& a,
                                                   platform::ui::LayoutAttribute attributeA,
                                                   const std::shared_ptr<platform::ui::View>& b,
                                                   platform::ui::LayoutAttribute attributeB,
                                                   double multiplier,
                                                   double constant);
// White text of the given point size, or of the style sheet's size step.
std::optional<VXStyleSheetFont> VXTourFont(double size, long weight);
std::optional<VXStyleSheetFont> VXTourStepFont(long step, long weight);
// A clear screen-sized root: the pages lie over the container's landscape.
std::shared_ptr<platform::ui::View> VXTourRoot();
void VXTourRegisterNib(const char* name, platform::ui::NibRegistry::Builder builder);
double VXTourScreenWidth();
// Where a page's leading element stands when the page has scrolled by x.
double VXTourLeadPosition(double x);
void VXTourReportScreen(const VXViewController& page);
