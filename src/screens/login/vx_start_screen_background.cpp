/*
 * Paints and blurs what lies behind the start screen. The clear flag decides first: with it set,
 * setUp makes the root transparent and blurBelowPages does nothing, while styleOverlay does not
 * look at it. The outlets are weak and locked at each use, so setUp without a holder still colours
 * the root.
 */
#include "src/screens/login/vx_start_screen_background.h"

#include <cmath>

#include "platform/ui/layout/layout_constraint.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/user/login/vx_login_strategy.h"

namespace {

constexpr double kStartScreenRestingOffset = 0.08802;

}  // namespace

void VXStartScreenBackground::setUp(platform::ui::View& root, VXLoginStrategy* strategy) {
  if (clear_) {
    root.setBackgroundColor(platform::graphics::Color::clearColor());
    return;
  }
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    root.setBackgroundColor(sheet->loginMainBackgroundColor());
  auto custom = strategy ? strategy->loginCustomBackgroundView() : nullptr;
  auto holder = backgroundView.lock();
  if (!custom || !holder)
    return;
  // Turned off so that the two formats alone place the view, edge to edge in the holder.
  custom->setTranslatesAutoresizingMaskIntoConstraints(false);
  holder->addSubview(custom);
  for (const char* format : {"H:|[view]|", "V:|[view]|"})
    if (auto made = platform::ui::LayoutConstraint::constraintsWithVisualFormat(format, 0, {},
                                                                                {{"view", custom}}))
      platform::ui::addConstraints(*holder, *made);
}

void VXStartScreenBackground::styleOverlay(VXLoginStrategy* strategy) {
  if (strategy)
    if (auto overlay = strategy->darkOverlayColor())
      if (auto black = blackView.lock())
        black->setBackgroundColor(*overlay);
}

void VXStartScreenBackground::blurBelowPages(
    platform::ui::View& root,
    const std::vector<std::shared_ptr<platform::ui::View>>& hidden,
    VXLoginStrategy* strategy) {
  if (clear_)
    return;
  // Just an explicit false stops the blur; no strategy or no answer lets it go on.
  if (strategy)
    if (auto wanted = strategy->blurBackgroundView(); wanted && !*wanted)
      return;
  blur_.blurBelow(root, hidden, blackView.lock());
}

double VXStartScreenBackground::offsetForXPosition(double x, double width) {
  if (width <= 0)
    return kStartScreenRestingOffset;
  // Falls evenly on both sides: at width 320, x 160 gives 0.04401 and x 320 or -320 gives 0.
  return kStartScreenRestingOffset - std::fabs(x) * kStartScreenRestingOffset / width;
}
