/*
 * Shows a one-time bubble over the first option of the full-screen map and passes a tap on the
 * highlighted spot on to that option. The rule's event asks the stored callback for the map,
 * showOverMap() places and registers the bubble, and the dismissal callback unregisters it and
 * presses the button. The map is held weakly in between, so it may close while the bubble is up.
 */
#include "src/screens/sessiondetail/vx_colored_trace_hint.h"

#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_session_detail_style.h"
#include "src/uikit/controllers/vx_overlay_manager.h"

using platform::graphics::Rect;
using platform::graphics::Size;

void VXColoredTraceHint::addRule(
    const std::string& group,
    std::function<std::shared_ptr<VXMapViewController>()> fullScreenMap) {
  fullScreenMap_ = std::move(fullScreenMap);
  // Nothing in this class removes the rule, so it can outlive the hint; the weak pointer then
  // locks to null and the event does nothing.
  std::weak_ptr<VXColoredTraceHint> weak = sharedAs<VXColoredTraceHint>();
  auto rule = VXHitRule::hitRuleWithName(
      group + ".coloredTraceHintBubble",
      "Show colored trace hint bubble on 1st time in fullscreen map.",
      kSessionDetailOpenedMapDetailsEvent, 1, {},
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->showOverFullScreenMap();
      });
  VXRuleEngine::defaultEngine()->addRule(rule, group);
}

void VXColoredTraceHint::showOverFullScreenMap() {
  if (auto map = fullScreenMap_ ? fullScreenMap_() : nullptr)
    showOverMap(map);
}

void VXColoredTraceHint::showOverMap(const std::shared_ptr<VXMapViewController>& map) {
  // The first option button is the coloured-trace choice the bubble points at.
  auto button = map->mapOptionButtons()[0];
  auto options = map->mapOptionsContainerView();
  if (!button || !options)
    return;
  map_ = map;
  auto sheet = sessionDetailStyleSheet();
  const Size size = sheet ? sheet->hintBubbleBarButtonSize() : Size{30, 30};
  // Converting to a null view gives window coordinates, which the bubble expects. The highlight
  // takes the style sheet's size, not the button's: a button centred at (340, 80) with the 30 by
  // 30 fallback gives Rect(325, 65, 30, 30).
  const Rect b = button->convertRectToView(button->bounds(), nullptr);
  const Rect rect(b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height);
  bubble_ = VXHintBubble::initWithRectInWindow(
      rect, sessionDetailLocalized("Live in color!", "Live in color!"),
      sessionDetailLocalized("Adjust colored traces to represent your pace, heart rate & more!",
                             "Adjust colored traces to represent your pace, heart rate & more!"),
      true, true);
  bubble_->setTag(1);
  bubble_->delegate =
      std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXColoredTraceHint>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(bubble_);
  bubble_->showHintBubble();
}

// Any dismissed bubble is unregistered, but only the current one goes further. If showOverMap()
// ran twice, dismissing the older bubble leaves the newer one in bubble_ alone.
void VXColoredTraceHint::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onHighlight) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(bubble.sharedAs<VXHintBubble>());
  if (&bubble != bubble_.get())
    return;
  if (auto map = map_.lock(); onHighlight && map)
    if (auto button = map->mapOptionButtons()[0])
      button->sendActionsForControlEvents(platform::ui::kControlEventTouchUpInside);
  // Comes last, as this may release the very object that `bubble` refers to.
  bubble_.reset();
}
