/*
 * Shows a one-time style hint over the map page that invites the user to enlarge the map. addRule
 * registers a rule with the shared engine; on the opened event the engine asks mayShow and, if
 * that agrees, calls show. While the hint is up, list scrolling and tab sliding are off, the
 * status bar may be hidden and tap recognizers sit on the page's view.
 * clingDidCompleteWithGestures undoes this, so a new change made in show needs its counterpart
 * there.
 */
#include "src/screens/sessiondetail/vx_session_detail_map_cling.h"

#include "platform/ui/lists/collection_view.h"
#include "platform/ui/view_controller.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;

VXSessionDetailMapCling::VXSessionDetailMapCling(std::weak_ptr<platform::ui::ViewController> page,
                                                 std::shared_ptr<VXDatabaseSession> session)
    : page_(std::move(page)), session_(std::move(session)) {}

VXSessionDetailMapCling::~VXSessionDetailMapCling() = default;

// The object must already be owned by a shared pointer, so this cannot be called from the
// constructor. The rule holds it weakly: once it is gone, the condition is false and the action
// does nothing.
void VXSessionDetailMapCling::addRule() {
  std::weak_ptr<VXSessionDetailMapCling> weak = sharedAs<VXSessionDetailMapCling>();
  auto rule = VXScreenEventHitRule::screenEventHitRuleWithName(
      std::string(kRuleGroup) + ".mapDetailCling",
      "Show map cling on 2nd time the session details were opened in session detail if not yet "
      "looked at detailed map.",
      kRuleGroup, VXSessionDetailMainViewController::kSessionDetailOpenedEvent,
      VXHitModel::hitModelWithHitCount(2),
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto self = weak.lock();
        return self && self->mayShow();
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->show();
      });
  VXRuleEngine::defaultEngine()->addRule(rule, kRuleGroup);
}

bool VXSessionDetailMapCling::mayShow() const {
  auto page = page_.lock();
  if (!page || !session_ || session_->manuallyEntered())
    return false;
  // Once the detailed map has been opened, the hint has nothing left to teach and is ruled out for
  // good.
  if (VXRuleEngine::defaultEngine()->didEventEverOccur(kSessionDetailOpenedMapDetailsEvent))
    return false;
  auto overlays = VXOverlayManager::sharedInstance();
  // Without an overlay manager this test is skipped and does not block the hint.
  if (overlays && !overlays->canShowOverlay())
    return false;
  // Only while the page shows: otherwise the rule stays pending for a later opening instead of
  // firing on another tab.
  auto shown = tabs.lock();
  if (!shown)
    return false;
  const auto& pages = shown->datasource();
  const long index = shown->currentIndex();
  // The range is tested before the list is indexed. With three pages, -1 and 3 are both refused,
  // and a valid index still has to lead to this very page.
  return index >= 0 && index < static_cast<long>(pages.size()) &&
         pages[index]->viewController.get() == page.get();
}

// Takes the weak pointers afresh, since page or tabs may have gone since mayShow was asked.
void VXSessionDetailMapCling::show() {
  auto page = page_.lock();
  auto shown = tabs.lock();
  if (!page || !shown || shown->datasource().empty())
    return;
  auto sheet = VXStyleSheet::globalStyleSheet();
  if (auto view = list.lock()) {
    // The hint sits at a fixed place on the page, from y 108 to 244, so the list is moved to its
    // top and held there to keep the content in line with it.
    view->setContentOffset({0, 0}, true);
    view->setScrollEnabled(false);
  }
  shown->enableSliding(false);

  auto iconImage = platform::graphics::Image::imageNamed("ic_colored_traces");
  std::shared_ptr<platform::graphics::Image> icon;
  // If the image is missing, icon stays null and the hint appears without it.
  if (iconImage) {
    VXImageIconView iconView(*iconImage, sheet->colorBlueLight().value_or(Color::blueColor()),
                             Size{47, 47}, {}, Size{24, 24});
    icon = std::const_pointer_cast<platform::graphics::Image>(iconView.image());
  }
  cling_ = VXCling::initWithEnclosingRect(
      Rect(0, 108, page->view()->bounds().width(), 136),
      sessionDetailLocalized("More details one tap away", "More detail, one tap away"),
      sessionDetailLocalized("Tap the map to enlarge and view colored traces.",
                             "Tap the map to enlarge and view colored traces."),
      icon, 0.7);
  auto recognizers = cling_->setTapGestureAtPosition(
      {148, 70}, 0.4, 0, sheet->tintColor().value_or(Color::blueColor()), {44, 44});
  // The recognizers belong to the page's view from here on and have to be taken off again when the
  // hint completes.
  for (const auto& recognizer : recognizers)
    page->view()->addGestureRecognizer(recognizer);
  if (auto share = VXShareHandler::sharedInstance())
    share->hideStatusBarIfNeeded();
  // Delegate and overlay registration are in place before startCling, so a completion finds both
  // ready.
  cling_->clingDelegate =
      std::static_pointer_cast<VXClingDelegate>(sharedAs<VXSessionDetailMapCling>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(cling_);
  cling_->startCling();
}

// Does nothing before the first show or after a completion, when cling_ is null.
void VXSessionDetailMapCling::stop() {
  if (cling_)
    cling_->stopClingWithoutCompletion();
}

// Each part is restored only if it still exists, so this also works when the page or the list has
// already gone.
void VXSessionDetailMapCling::clingDidCompleteWithGestures(VXCling& cling,
                                                           const VXClingRecognizers& gestures) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(cling.sharedAs<VXCling>());
  if (auto share = VXShareHandler::sharedInstance())
    share->showStatusBarIfNeeded();
  if (auto view = list.lock())
    view->setScrollEnabled(true);
  if (auto page = page_.lock())
    for (const auto& recognizer : gestures)
      page->view()->removeGestureRecognizer(recognizer.get());
  // While the map is full screen sliding stays off; closing the map switches it back on.
  auto slide = parentTabs.lock();
  // An unset mapIsFullScreen counts as not full screen, so sliding is switched back on.
  if (!(mapIsFullScreen && mapIsFullScreen()) && slide)
    slide->enableSliding(true);
  // Released last: the cling argument may refer to this very object, and dropping the pointer
  // earlier could destroy it while it is still in use.
  cling_.reset();
}
