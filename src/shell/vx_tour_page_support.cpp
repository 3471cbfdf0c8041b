/*
 * Gives the tour's pages their shared building blocks: equality constraints, white fonts, a clear
 * root view, nib registration, title movement and screen reporting. The functions keep no state of
 * their own; they read the global style sheet, the main screen and the shared nib registry on each
 * call.
 */
#include "src/shell/vx_tour_page_support.h"

#include "platform/ui/screen.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/uikit/controllers/vx_view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::LayoutConstraintPtr;
using platform::ui::View;

// Sets a's attribute equal to b's attribute times the multiplier plus the constant.
LayoutConstraintPtr VXTourConstraint(const std::shared_ptr<View>& a,
                                     LayoutAttribute attributeA,
                                     const std::shared_ptr<View>& b,
                                     LayoutAttribute attributeB,
                                     double multiplier,
                                     double constant) {
  return LayoutConstraint::constraintWithItem(a.get(), attributeA,
                                              platform::ui::LayoutRelation::Equal, b.get(),
                                              attributeB, multiplier, constant);
}

// Without a global style sheet there is no font, so callers must accept nullopt; a sheet lacking
// its own white falls back to plain white.
std::optional<VXStyleSheetFont> VXTourFont(double size, long weight) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return std::nullopt;
  return sheet->fontWithCustomSize(size, weight, sheet->colorWhite().value_or(Color::whiteColor()));
}

std::optional<VXStyleSheetFont> VXTourStepFont(long step, long weight) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (!sheet)
    return std::nullopt;
  return sheet->fontWithSize(step, weight, sheet->colorWhite().value_or(Color::whiteColor()));
}

std::shared_ptr<View> VXTourRoot() {
  auto root = std::make_shared<View>(platform::ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(Color::clearColor());
  return root;
}

void VXTourRegisterNib(const char* name, platform::ui::NibRegistry::Builder builder) {
  auto& registry = platform::ui::NibRegistry::shared();
  // Page constructors call this for every instance, so only the first call registers a builder and
  // later ones leave it in place.
  if (!registry.hasNib(name))
    registry.registerNib(name, std::move(builder));
}

double VXTourScreenWidth() {
  return platform::ui::Screen::mainScreen().bounds().width();
}

// The title runs ahead of its page: the single-precision 1.6 of the layout's maths.
double VXTourLeadPosition(double x) {
  // At x 0 the element is centred. On a screen 320 wide, x 160 gives 160 + 100, about 260.
  return VXTourScreenWidth() * 0.5 + x / static_cast<double>(1.6f);
}

void VXTourReportScreen(const VXViewController& page) {
  // A page without a screen name is not reported.
  if (auto name = page.localyticsScreenName())
    VXAnalyticsTracking::tagScreen(*name);
}
