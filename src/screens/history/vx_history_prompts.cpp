/*
 * Registers two rules with the shared rule engine and carries out what they ask for. One reacts to
 * a login followed by a visit to the history and leads to the question about unassigned sessions;
 * the other reacts to visits and leads to the bubble at the add button. The rules' closures reach
 * the history through a weak pointer and call it, not this object. The destructor takes the rules
 * out of the engine again.
 */
#include "src/screens/history/vx_history_prompts.h"

#include "src/database/objects/vx_database_user.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/history/cells/vx_history_texts.h"
#include "src/screens/history/vx_history_notifications.h"
#include "src/screens/history/vx_history_unbound_sessions_prompt.h"
#include "src/screens/history/vx_history_view_controller.h"
#include "src/shell/vx_shell_screens.h"
#include "src/user/vx_user_module.h"

using platform::graphics::Point;
using platform::graphics::Rect;

VXHistoryPrompts::VXHistoryPrompts(std::weak_ptr<VXHistoryViewController> history)
    : history_(std::move(history)) {}

VXHistoryPrompts::~VXHistoryPrompts() {
  // When addRules never ran there is nothing to remove, and the engine isn't touched.
  if (!rules_.empty())
    VXRuleEngine::defaultEngine()->removeRulesFromArray(rules_);
}

// Meant to be called once: rules_ holds just the latest pair, and the destructor removes only what
// is in it.
void VXHistoryPrompts::addRules() {
  auto engine = VXRuleEngine::defaultEngine();
  const char* screen = VXHistoryViewController::kScreenName;
  const std::string screenEvent = VXRuleEngine::eventIdentifierForScreen(screen);
  // The engine keeps the rules, so a strong pointer in their closures would keep the screen alive
  // with them.
  auto weak = history_;
  auto unbound = VXPatternRule::patternRuleWithName(
      historyFormat("%@.unbounded_session", {screen}),
      "Shows an alert to ask the user if he wants to bound the unassigned sessions of the "
      "localUser. Should only happen once per userChange! (After fresh Login and first time on "
      "HistoryScreen)",
      {kMasterViewControllerUserLoggedInEvent, screenEvent},
      [](const std::shared_ptr<VXRuleEvent>&) {
        // Asks only for a signed-in account. The local user is the one the unassigned sessions
        // belong to, so there is no one to give them to while it is current.
        auto users = VXUserModule::sharedModule();
        auto user = users ? users->currentUser() : nullptr;
        return user && !user->isLocalUser();
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto history = weak.lock())
          history->checkForUnboundedSessions();
      });
  auto bubble = VXHitRule::hitRuleWithName(
      historyFormat("%@.manual_session_bubble", {screen}),
      "Shows a bubble to onboard the user to manual sessions.", screenEvent,
      VXHitModel::hitModelWithHitCount(1, 5, 0),
      [weak](const std::shared_ptr<VXRuleEvent>&) {
        auto history = weak.lock();
        if (!history)
          return false;
        // Someone who has already used the button needs no introduction to it.
        if (VXRuleEngine::defaultEngine()->didEventEverOccur(kHistoryManualSessionButtonEvent))
          return false;
        // The visit event alone doesn't prove that the history is still in front; with another
        // screen on top, the bubble would point at the wrong bar.
        auto nav = history->navigationController();
        auto top = nav ? nav->topViewController() : nullptr;
        return top && std::dynamic_pointer_cast<VXHistoryViewController>(top) != nullptr;
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto history = weak.lock())
          history->showManualSessionBubble();
      });
  rules_ = {unbound, bubble};
  for (const auto& rule : rules_)
    engine->addRule(rule);
}

void VXHistoryPrompts::checkForUnboundedSessions() {
  // Created on the first check and kept, so later checks use the same prompt object.
  if (!unbound_)
    unbound_ = std::make_shared<VXHistoryUnboundSessionsPrompt>();
  unbound_->checkForUnboundedSessions();
}

void VXHistoryPrompts::showManualSessionBubble() {
  auto history = history_.lock();
  auto nav = history ? history->navigationController() : nullptr;
  // The bubble is placed in window coordinates, so nothing is shown while the view isn't in a
  // window.
  auto window = history && history->view() ? history->view()->window() : nullptr;
  if (!nav || !window)
    return;
  const platform::graphics::Size size{30, 30};
  // The add button is the outermost right item of the bar.
  const Rect bar = nav->navigationBar()->frame();
  // Converting to a null view gives window coordinates. In a bar 375 wide and 44 high the centre
  // is (345, 22); with the bar 20 below the window's top it becomes (345, 42), and the rectangle
  // starts at (330, 27).
  const Point centre =
      nav->navigationBar()->convertPointToView({bar.width() - 8 - 22, bar.height() / 2}, nullptr);
  const Rect rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height);
  bubble_ = VXHintBubble::initWithRectInWindow(
      rect, historyLocalized("Manual entry"),
      historyLocalized("Add workouts you've already completed here!"), true, true);
  if (bubble_)
    bubble_->showHintBubble();
}

// Does nothing if no bubble was made. bubble_ stays set, so manualSessionBubble still returns it.
void VXHistoryPrompts::hideManualSessionBubble() {
  if (bubble_)
    bubble_->hideHintBubble();
}
