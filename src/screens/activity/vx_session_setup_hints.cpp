/*
 * Decides when to suggest auto pause and live tracking, and shows the suggestion as a bubble at
 * the matching button. setupRulez hands the conditions to the rule engine under the screen's name;
 * a rule that fires calls showHint, which creates the bubble, registers it as an overlay and
 * becomes its delegate. A tap comes back through hintBubbleDismissedOnTap, which undoes that
 * registration and drops the bubble. The object must be owned by a shared pointer before
 * setupRulez or showHint runs, as both ask for one to itself.
 */
#include "src/screens/activity/vx_session_setup_hints.h"

#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/session/vx_auto_pause_module.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"
#include "src/user/vx_user_module.h"
#include "src/voice/vx_voice_settings.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::View;

VXSessionSetupHints::VXSessionSetupHints(std::string screenName,
                                         std::weak_ptr<platform::ui::Button> autoPauseButton,
                                         std::weak_ptr<platform::ui::Button> liveTrackingButton,
                                         HostView hostView)
    : screenName_(std::move(screenName)),
      autoPauseButton_(std::move(autoPauseButton)),
      liveTrackingButton_(std::move(liveTrackingButton)),
      hostView_(std::move(hostView)) {}

VXSessionSetupHints::~VXSessionSetupHints() {
  // Uses the same group name as setupRulez, so two live instances with one screen name would share
  // a group.
  if (auto engine = VXRuleEngine::defaultEngine())
    engine->clearRuleGroup(screenName_);
}

void VXSessionSetupHints::setupRulez() {
  auto engine = VXRuleEngine::defaultEngine();
  const std::string event = VXRuleEngine::eventIdentifierForScreen(screenName_);
  const std::string& screen = screenName_;
  // The engine keeps these callbacks. Strong pointers in them would keep this object alive and tie
  // the engine to itself in a cycle.
  std::weak_ptr<VXSessionSetupHints> weak = sharedAs<VXSessionSetupHints>();
  std::weak_ptr<VXRuleEngine> weakEngine = engine;
  std::vector<std::shared_ptr<VXBaseRule>> rules;
  // The sport is read once, here. Choosing another sport later neither adds nor removes this rule
  // until setupRulez runs again.
  if (VXAutoPauseModule::isAutoPauseSupportedForSportType(
          VXSettings::settings()->get(settings::currentSportType)))
    rules.push_back(VXHitRule::hitRuleWithName(
        screen + ".autoPauseHint",
        "Show auto pasue hint if after 10 resumed sessions auto pause has never been used.", event,
        1,
        [weakEngine](const auto&) {
          auto e = weakEngine.lock();
          // Nine resumes are not enough, the tenth is. A single recorded use of auto pause rules
          // the hint out for good, however high the count.
          return e && e->hitCountOfEvent(kSessionResumedEvent) > 9 &&
                 !e->didEventEverOccur(kSessionUsedAutoPause);
        },
        [weak](const auto&, const auto&) {
          if (auto self = weak.lock())
            self->showAutoPauseHint();
        }));
  rules.push_back(VXHitRule::hitRuleWithName(
      screen + ".liveTrackingHint",
      "Show live tracking hint 2nd time session setup opens if no livetracking used yet.", event, 2,
      [weakEngine](const auto&) {
        auto e = weakEngine.lock();
        if (!e || e->didEventEverOccur(kSessionStartedWithLiveTrackingEvent))
          return false;
        auto users = VXUserModule::sharedModule();
        // A stored "on" counts only with a logged-in user, so someone who is logged out still gets
        // the hint, unless a session was ever started with live tracking.
        return !VXSettings::settings()->get(settings::liveTrackingEnabled) || !users ||
               !users->isCurrentUserLoggedIn();
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showLiveTrackingHint();
      }));
  engine->addRulesFromArray(rules, screenName_);
}

void VXSessionSetupHints::showHint(bool autoPause) {
  // The buttons are held weakly; if the screen has already let go of this one, there is nothing to
  // point at and no bubble is made.
  auto button = (autoPause ? autoPauseButton_ : liveTrackingButton_).lock();
  if (!button)
    return;
  View* target = hostView_ ? hostView_() : nullptr;
  Rect rect = button->convertRectToView(button->bounds(), target);
  auto bubble =
      autoPause
          ? VXHintBubble::initWithRectInWindow(
                rect, activityLocalized("Try Auto Pause"),
                activityLocalized("No more manual pauses! Use this feature so your app "
                                  "stops whenever you do."),
                true, false)
          : VXHintBubble::initWithRectInWindow(
                rect, activityLocalized("LIVE Tracking"),
                activityLocalized("Use LIVE Tracking and receive cheers from friends & fans!"),
                true, false);
  // The tag is how hintBubbleDismissedOnTap tells the bubbles apart, so 1 and 2 must match the
  // values tested there.
  bubble->setTag(autoPause ? 1 : 2);
  (autoPause ? autoPauseHint_ : liveTrackingHint_) = bubble;
  bubble->delegate =
      std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXSessionSetupHints>());
  VXOverlayManager::sharedInstance()->registerOverlay(bubble);
  bubble->showHintBubble();
}

void VXSessionSetupHints::hideAutoPauseHint() {
  // Hiding leaves the pointer set. It changes only when the bubble is dismissed by a tap or a new
  // one replaces it, so a non-null autoPauseHint() does not prove the bubble is visible.
  if (autoPauseHint_)
    autoPauseHint_->hideHintBubble();
}

void VXSessionSetupHints::hideLiveTrackingHint() {
  if (liveTrackingHint_)
    liveTrackingHint_->hideHintBubble();
}

void VXSessionSetupHints::hideHintBubbles() {
  hideAutoPauseHint();
  hideLiveTrackingHint();
}

void VXSessionSetupHints::showAutoPauseNotAvailable(platform::ui::Button& button, View& in) {
  // Made on first use and kept, so later calls only point the same note at the given button again
  // and restart from there with a 3 second dismissal.
  if (!autoPauseNotAvailableInfo_) {
    autoPauseNotAvailableInfo_ = std::make_shared<VXPopTipView>(
        activityLocalized("Auto Pause is not available for this Sport Type"));
    autoPauseNotAvailableInfo_->setBackgroundColor(Color::blackColor().withAlphaComponent(0.5));
    autoPauseNotAvailableInfo_->setBorderWidth(0);
    autoPauseNotAvailableInfo_->setTextColor(Color::whiteColor());
    autoPauseNotAvailableInfo_->setHas3DStyle(false);
  }
  autoPauseNotAvailableInfo_->presentPointingAtView(button, in, true);
  autoPauseNotAvailableInfo_->autoDismissAnimated(true, 3.0);
}

void VXSessionSetupHints::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool) {
  // Unregistering comes first because the reset below may drop the last owner of the bubble, after
  // which the reference must not be used. A bubble with any other tag is unregistered but leaves
  // both pointers alone.
  VXOverlayManager::sharedInstance()->unregisterOverlay(bubble.sharedAs<VXHintBubble>());
  if (bubble.tag() == 2)
    liveTrackingHint_.reset();
  else if (bubble.tag() == 1)
    autoPauseHint_.reset();
}
