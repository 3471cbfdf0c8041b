/*
 * Registers a rule that leads to a delayed attempt to show a cling over the chart, and undoes the
 * screen's temporary changes once the cling completes. The attempt goes ahead only if the tab on
 * show holds a page of the expected class; otherwise the visit count is reset or nothing happens.
 * attach must supply the parts before show runs, because the card and chart are used without a
 * null check. show and clingDidCompleteWithGestures are a pair: sliding, status bar, overlay
 * registration and gesture recognizers changed in one are restored in the other.
 */
#include "src/screens/analysis/vx_graph_chart_hint.h"

#include <typeinfo>

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/navigation_controller.h"
#include "src/charts/vx_chart.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/analysis/vx_session_detail_graph_parts.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/image/vx_image_view_overlay.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;

void VXGraphChartHint::addRule() {
  // The rule engine keeps the callback, so it captures a weak pointer that doesn't prolong the
  // hint's life. The hint must already be owned by a shared_ptr here, or the weak pointer is empty
  // and nothing is ever shown.
  std::weak_ptr<VXGraphChartHint> weak = weak_from_this();
  auto rule = VXHitRule::hitRuleWithName(
      screenName_ + ".chart.detail", "", VXRuleEngine::eventIdentifierForScreen(screenName_), 2, {},
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        platform::DispatchQueue::main()->after(0.2, [weak] {
          if (auto hint = weak.lock())
            hint->show();
        });
      });
  VXRuleEngine::defaultEngine()->addRule(rule, screenName_);
}

void VXGraphChartHint::show() {
  auto tabs = parts_.tabs.lock();
  auto page = parts_.page.lock();
  if (!tabs || !page)
    return;
  const auto& pages = tabs->datasource();
  const long index = tabs->currentIndex();
  if (index < 0 || index >= static_cast<long>(pages.size()) || !pages[index]->viewController)
    return;
  auto& shown = *pages[index]->viewController;
  // Compares the pages' dynamic classes, not their identity, so another page of the same class
  // counts as this one.
  if (typeid(shown) != typeid(*page)) {
    // The user left the tab: count the visits again.
    platform::DispatchQueue::main()->async([screen = screenName_] {
      auto engine = VXRuleEngine::defaultEngine();
      engine->eventStore()->resetEvent(VXRuleEngine::eventIdentifierForScreen(screen));
    });
    return;
  }
  // Comes after the early returns: from here on the completion callback has to turn sliding back
  // on.
  tabs->enableSliding(false);
  auto sheet = VXStyleSheet::globalStyleSheet();
  const Color blueLight = graphColor(sheet->colorBlueLight(), Color::blueColor());
  std::shared_ptr<platform::graphics::Image> icon;
  if (auto image =
          imageNamed("ic_statistics", graphColor(sheet->colorWhite(), Color::whiteColor()))) {
    VXImageIconView iconView(*image, blueLight, Size{47, 47}, {}, Size{24, 24});
    icon = std::const_pointer_cast<platform::graphics::Image>(iconView.image());
  }
  auto navigation = page->navigationController();
  View* target = navigation ? navigation->view().get() : nullptr;
  const Rect enclosing = page->view()->convertRectToView(parts_.chartCard->frame(), target);
  cling_ = VXCling::initWithEnclosingRect(
      enclosing, graphText("View and analyze more"),
      graphText("Tap & hold to see every detail from your activity"), icon, 0.7);
  auto& chart = *parts_.chart;
  const Point centre{chart.frame().midX(), chart.frame().midY()};
  auto recognizers = cling_->setTapGestureAtPosition(centre, 0.5, 1, blueLight, {47, 47});
  for (const auto& recognizer : recognizers)
    chart.addGestureRecognizer(recognizer);
  if (auto share = VXShareHandler::sharedInstance())
    share->hideStatusBarIfNeeded();
  // Set before startCling so that the completion can reach this object.
  cling_->clingDelegate = std::static_pointer_cast<VXClingDelegate>(shared_from_this());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(cling_);
  cling_->startCling();
}

void VXGraphChartHint::clingDidCompleteWithGestures(VXCling& cling,
                                                    const VXClingRecognizers& gestures) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(cling.sharedAs<VXCling>());
  if (auto share = VXShareHandler::sharedInstance())
    share->showStatusBarIfNeeded();
  for (const auto& recognizer : gestures)
    parts_.chart->removeGestureRecognizer(recognizer.get());
  if (auto tabs = parts_.tabs.lock())
    tabs->enableSliding(true);
  // Done last, because cling_ may be the reference that keeps the cling parameter alive.
  cling_.reset();
}
