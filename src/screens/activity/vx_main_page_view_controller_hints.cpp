/*
 * Guides a first-time user around the page with bubbles, a feature presentation, a swipe
 * demonstration and an animated arrow. Rules registered with the rule engine decide when a prompt
 * may appear: their conditions look for a free overlay slot, and their actions call back into the
 * page through weak pointers. A bubble, cling or presentation is kept in a member and registered
 * as an overlay while it is up; its delegate callback unregisters it and clears the member. That
 * callback has to run before the slot counts as free again. The arrow stays outside this registry
 * and runs as a chain of animations, each started by the completion of the one before.
 */
#include <cmath>

#include "platform/foundation/bundle.h"
#include "platform/ui/navigation_bar.h"
#include "src/database/classic/vx_classic_migration_settings.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rules.h"
#include "src/rules/features/vx_feature_presentation_helper.h"
#include "src/screens/activity/vx_activity_prompts.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_main_view_controller.h"
#include "src/screens/activity/vx_session_setup_view_controller.h"
#include "src/screens/activity/vx_visible_session_stats_view.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/screens/common/vx_sport_type_chooser_cell.h"
#include "src/session/vx_session_module.h"
#include "src/tracker/modules/alerts/vx_tarvo_viewer_handler.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::AffineTransform;
using platform::graphics::Color;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::View;
namespace prompts = activity_prompts;

namespace {

// The tags let the single dismissal callback tell the two bubbles apart, so they must stay
// different from each other.
constexpr int kStartSetupBubbleTag = 2;
constexpr int kDrawerBubbleTag = 3;
constexpr Size kHintBubbleBarButtonSize{30, 30};

}  // namespace

// Gives the view whose coordinates the bubble and cling rectangles are converted to. With a
// navigation controller that is its view, which also covers the bar, so buttons in the bar and
// content below it share one space. The pointer is borrowed and must not be kept.
View* VXMainPageViewController::navigationView() {
  if (auto* nav = navigationController())
    return nav->view().get();
  return view().get();
}

// Builds six rules and hands them to the default engine. Conditions and actions capture the page
// and the engine weakly, so a rule held by the engine keeps neither alive; a lambda that finds its
// target gone does nothing or reports false.
void VXMainPageViewController::setupRulez() {
  const std::string screen = kMainViewControllerScreenName;
  const std::string event = VXRuleEngine::eventIdentifierForScreen(screen);
  auto engine = VXRuleEngine::defaultEngine();
  std::weak_ptr<VXRuleEngine> weakEngine = engine;
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  // Shared by the three rules that have no appearance count of their own; the later ones pass a
  // plain count instead, 1 for the bubbles and 5 for the swipe cling.
  const auto every = VXHitModel::hitModelWithHitCount(1, 1, 0);

  auto feature = VXHitRule::hitRuleWithName(
      screen + ".featureRule",
      "Shows the feature presentation screen if the user updated to a new major version and new "
      "features should be presented",
      event, every,
      [](const auto&) {
        // The order matters because this condition also writes a setting. With no features to show
        // or the overlay slot taken it returns before the write, so the version is recorded only
        // when the condition is about to hold.
        if (!VXFeaturePresentationHelper::shouldDisplayFeaturesForCurrentVersion() ||
            !prompts::overlaySlotFree())
          return false;
        std::string version;
        if (auto bundle = platform::Bundle::mainBundle())
          version = bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue();
        // Stored here rather than in the action, so the version is already marked when the
        // presentation is requested, even if the helper then has no controller to give.
        VXSettings::settings()->set(settings::lastFeaturePresentationVersion,
                                    std::optional<std::string>(version));
        return true;
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showFeaturePresentation();
      });
  auto tarvoConnect = VXHitRule::hitRuleWithName(
      screen + ".tarvoInitialConnectRule",
      "Shows the user a motivational alert to use his tarvo the first time he connects to it",
      kTarvoViewerModuleConnectedToTarvo, every,
      [weakEngine](const auto&) {
        auto e = weakEngine.lock();
        // The rule is evaluated against the stored count of the connect event, so the second and
        // later connections fail here. A first connection that finds another overlay up fails too,
        // and by the next one the count has moved past 1.
        return e && e->hitCountOfEvent(kTarvoViewerModuleConnectedToTarvo) == 1 &&
               prompts::overlaySlotFree();
      },
      [](const auto&, const auto&) {
        if (auto handler = VXTarvoViewerHandler::sharedInstance())
          handler->showTarvoViewerInitialConnectAlert();
      });
  tarvoConnect->setMarkSatisfiedWhenOverruled(true);
  auto tarvoFound = VXHitRule::hitRuleWithName(
      screen + ".tarvoFoundRule",
      "Shows the user information about an tarvo that cannot be connected",
      kTarvoViewerModuleFoundTarvoWithState, every,
      [](const auto&) { return prompts::overlaySlotFree(); },
      [](const auto&, const platform::Dictionary& objects) {
        // The pairing state travels in the event's dictionary under the event's own name. A
        // missing or null entry ends the action without an alert, so no state is made up from
        // absent data.
        auto it = objects.find(kTarvoViewerModuleFoundTarvoWithState);
        if (it == objects.end() || it->second.isNull())
          return;
        if (auto handler = VXTarvoViewerHandler::sharedInstance())
          handler->showTarvoViewerAlertForPairingState(it->second.unsignedIntValue());
      });
  tarvoFound->setMarkSatisfiedWhenOverruled(true);
  auto newMenu = VXHitRule::hitRuleWithName(
      screen + ".newMenuBubble",
      "Show new menu hint bubble at first appearence of main VC after app start for existing "
      "users",
      event, 1,
      [](const auto&) {
        return !prompts::drawerOpen() && prompts::overlaySlotFree() && !prompts::sessionActive();
      },
      [weak](const auto&, const auto&) {
        auto self = weak.lock();
        if (!self)
          return;
        // Both kinds of user end up in this one rule: classic users get the menu bubble first,
        // with the setup bubble following from a tap, while others go straight to the setup
        // bubble.
        if (VXSettings::settings()->get(settings::isKestravonClassicUser))
          self->showNewMenuAndStartSetupHints();
        else
          self->showStartSetupHint();
      });
  newMenu->setMarkSatisfiedWhenOverruled(true);
  auto startSetup = VXHitRule::hitRuleWithName(
      screen + ".startSetupBubble",
      "Show start setup hint bubble at first appearence of main VC after app start if not yet "
      "shown by first rule",
      event, 1,
      [weak, weakEngine](const auto&) {
        auto self = weak.lock();
        auto e = weakEngine.lock();
        // The shown event is reported by showStartSetupHint itself, so once the bubble has
        // appeared by way of the menu rule, this condition stays false. The setup page must also
        // be off screen, since the bubble points at the button leading to it.
        return self && e && !prompts::sessionActive() &&
               !e->didEventEverOccur(kStartSetupHintShownEvent) && !prompts::drawerOpen() &&
               !self->sessionSetupVisible() && prompts::overlaySlotFree();
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showStartSetupHint();
      });
  auto swipe = VXHitRule::hitRuleWithName(
      screen + ".sessionSetupSwipe",
      "Shows the user after the 5th appearance on mainscreen how to swipe to the session setup if "
      "he never done it before.",
      event, 5,
      [weak, weakEngine](const auto&) {
        auto self = weak.lock();
        auto e = weakEngine.lock();
        // A swipe event that was ever recorded rules the cling out for good, so the fifth
        // appearance matters only to users who have not swiped yet.
        return self && e && !e->didEventEverOccur(kSessionSetupSwipeEvent) &&
               !prompts::drawerOpen() && !self->configureMainscreenMode() &&
               prompts::overlaySlotFree() && !prompts::sessionActive();
      },
      [weak](const auto&, const auto&) {
        if (auto self = weak.lock())
          self->showSessionSetupCling();
      });
  // All six are filed under the main screen's name, including the two triggered by Tarvo events
  // rather than by the screen's own event.
  for (const auto& rule : std::vector<std::shared_ptr<VXBaseRule>>{
           feature, tarvoConnect, tarvoFound, newMenu, startSetup, swipe})
    engine->addRule(rule, screen);
}

// Bubbles -----------------------------------------------------------------------------------

void VXMainPageViewController::showStartSetupHint() {
  // The two bubbles are shown one after the other, so the menu bubble gives up its overlay
  // registration and is hidden before the setup bubble takes its place.
  if (drawerHintBubble) {
    prompts::unregisterOverlay(drawerHintBubble);
    drawerHintBubble->hideHintBubble();
  }
  // Without the button there is nothing to point at. Leaving here also skips the shown event
  // below, so the start setup rule is not blocked by a bubble that never appeared.
  if (!sessionSetupButton_)
    return;
  View* target = navigationView();
  const Rect frame = sessionSetupButton_->convertRectToView(sessionSetupButton_->bounds(), target);
  const Size size = kHintBubbleBarButtonSize;
  // The box is centred horizontally on the button but set 14 above its middle, not half its
  // height. For a button centred at (100, 40) the box starts at (85, 26), and its own centre lies
  // at y 41, one point lower than the button's.
  sessionSetupHintBubble = VXHintBubble::initWithRectInWindow(
      Rect(frame.midX() - size.width / 2, frame.midY() - 14, size.width, size.height),
      activityLocalized("Go, go, go!"),
      activityLocalized("Tap here to select Activity Type, Workout & get started!"), true, true);
  sessionSetupHintBubble->setTag(kStartSetupBubbleTag);
  sessionSetupHintBubble->delegate =
      std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXMainPageViewController>());
  prompts::registerOverlay(sessionSetupHintBubble);
  sessionSetupHintBubble->showHintBubble();
  // Reported only after the bubble is up; the start setup rule reads this event to avoid showing
  // the same hint again.
  VXRuleEngine::defaultEngine()->reportEvent(kStartSetupHintShownEvent);
}

void VXMainPageViewController::showNewMenuAndStartSetupHints() {
  // The drawer button is drawn by the bar: its frame comes from the bar's item frames.
  std::optional<Rect> buttonFrame;
  if (auto* nav = navigationController()) {
    auto bar = nav->navigationBar();
    // Frames are matched by item identity and converted from the bar's coordinates. If the left
    // item is not among them, or there is no navigation controller, the menu bubble is skipped and
    // the setup hint is shown directly.
    for (const auto& [item, frame] : bar->buttonItemFrames())
      if (item == leftBarButtonItem_)
        buttonFrame = bar->convertRectToView(frame, navigationView());
  }
  if (!buttonFrame) {
    showStartSetupHint();
    return;
  }
  const Rect frame = *buttonFrame;
  const Size size = kHintBubbleBarButtonSize;
  // The width serves both offsets: the bubble's box is square.
  drawerHintBubble = VXHintBubble::initWithRectInWindow(
      Rect(frame.midX() - size.width / 2, frame.midY() - size.width / 2, size.width, size.height),
      activityLocalized("Just for you"),
      activityLocalized("Our new menu design offers you a fun, effortless experience!"), false,
      true);
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  // This recognizer carries the sequence on to the setup hint; opening the drawer is handled
  // separately in the dismissal callback. The page is captured weakly because the bubble is also
  // held by the page, and a strong capture would close a cycle.
  drawerHintBubble->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      platform::ui::GestureRecognizer::Action([weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->showStartSetupHint();
      })));
  drawerHintBubble->setTag(kDrawerBubbleTag);
  drawerHintBubble->delegate =
      std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXMainPageViewController>());
  prompts::registerOverlay(drawerHintBubble);
  drawerHintBubble->showHintBubble();
}

// Receives the end of either bubble, tapped or not. It frees the overlay slot first, then clears
// the member, and only a tap goes on to the feature the bubble advertised: the drawer or the
// session setup.
void VXMainPageViewController::hintBubbleDismissedOnTap(VXHintBubble& bubble, bool onTap) {
  prompts::unregisterOverlay(bubble.sharedAs<VXHintBubble>());
  if (bubble.tag() == kDrawerBubbleTag) {
    if (onTap)
      if (auto shell = VXActivityServices::shell())
        shell->setDrawerOpen(true, true);
    // Compared by address so that a late report from an older bubble does not clear a newer one
    // stored in the same member.
    if (drawerHintBubble.get() == &bubble)
      drawerHintBubble.reset();
  } else if (bubble.tag() == kStartSetupBubbleTag) {
    if (sessionSetupHintBubble.get() == &bubble)
      sessionSetupHintBubble.reset();
    if (onTap)
      showSessionSetup();
  }
}

void VXMainPageViewController::hideHintBubbles() {
  // Exactly one page is asked to hide its bubbles, chosen by which is visible. A setup page of
  // another class, or a main page not yet made, is passed over, and this page's own bubbles are
  // still hidden below.
  if (sessionSetupVisible_) {
    if (auto setup =
            std::dynamic_pointer_cast<VXSessionSetupViewController>(sessionSetupViewController_))
      setup->hideHintBubbles();
  } else if (mainViewController_) {
    mainViewController_->hideHintBubbles();
  }
  // Hiding reports back and clears the member: hold them meanwhile.
  if (auto bubble = sessionSetupHintBubble)
    bubble->hideHintBubble();
  if (auto bubble = drawerHintBubble)
    bubble->hideHintBubble();
}

// Feature presentation ------------------------------------------------------------------------

void VXMainPageViewController::showFeaturePresentation() {
  auto pager = VXFeaturePresentationHelper::featureDetailViewController();
  if (!pager)
    return;
  pager->delegate = std::static_pointer_cast<VXFeatureDetailViewControllerDelegate>(
      sharedAs<VXMainPageViewController>());
  pager->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
  pager->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
  // The member is what the finishing callback compares against, so it is set before the
  // presentation starts.
  featurePresentation_ = pager;
  prompts::registerOverlay(pager);
  if (auto shell = VXActivityServices::shell())
    shell->showModalViewController(pager, true, {});
}

// Runs the chosen action first, while the presentation is still up, and then closes it. Cleanup
// waits for the shell to finish closing, so the overlay slot stays taken during the transition;
// without a shell it runs at once.
void VXMainPageViewController::featureDetailViewControllerFinishedWithActionBlock(
    VXFeatureDetailViewController& controller,
    const std::function<void()>& action) {
  if (action)
    action();
  auto pager = controller.sharedAs<VXFeatureDetailViewController>();
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  // The closure owns the controller until closing ends, which keeps it valid for unregistering.
  // The page is held weakly and its member is cleared only if it still refers to this same
  // controller.
  auto finish = [weak, pager] {
    prompts::unregisterOverlay(pager);
    if (auto self = weak.lock(); self && self->featurePresentation_ == pager)
      self->featurePresentation_.reset();
  };
  if (auto shell = VXActivityServices::shell())
    shell->closeModalViewController(pager, true, finish);
  else
    finish();
}

void VXMainPageViewController::featureDetailViewControllerDidScrollToToItemAtIndex(
    VXFeatureDetailViewController&,
    int index) {
  // The index counts from zero and the tracked names from one, so index 0 is reported as
  // feature_presentation_screen_1.
  VXAnalyticsTracking::trackScreenView("feature_presentation_screen_" + std::to_string(index + 1));
}

// Swipe cling ---------------------------------------------------------------------------------

void VXMainPageViewController::showSessionSetupCling() {
  auto& main = mainViewController();
  auto values = main ? main->visibleSessionStatsView : nullptr;
  if (!values)
    return;
  auto sheet = activitySheet();
  std::shared_ptr<platform::graphics::Image> icon;
  if (auto image =
          activitySportTypeImage(VXSettings::settings()->get(settings::currentSportType),
                                 activityColor(sheet->colorWhite(), Color::whiteColor()))) {
    VXImageIconView iconView(*image, activityColor(sheet->colorBlueLight(), Color::blueColor()),
                             Size{47, 47}, {}, Size{24, 24});
    // The icon view is a local that only renders the image; the shared pointer keeps the result
    // alive after the view is gone. An activity type with no image leaves the icon null.
    icon = std::const_pointer_cast<platform::graphics::Image>(iconView.image());
  }
  const Rect valuesFrame = values->frame();
  // The highlighted rectangle is converted to the navigation view, while the gesture below is
  // placed with the unconverted frame.
  const Rect rect = main->view()->convertRectToView(valuesFrame, navigationView());
  sessionSetupCling = VXCling::initWithEnclosingRect(
      rect, activityLocalized("Access Activity Setup"),
      activityLocalized("Swipe down to select Activity, Workout & get started!"), icon, 0.7);
  // The gesture starts at the horizontal middle of the values, 25 down, and points along (0, 1),
  // which is downward. The length scales with the values: a height of 90 gives 90 / 1.5 = 60.
  auto recognizers = sessionSetupCling->setSwipeGestureAtStartPosition(
      {valuesFrame.midX(), 25.0}, {0, 1}, valuesFrame.height() / 1.5, 1.25, true,
      activityColor(sheet->colorBlue(), Color::blueColor()));
  // The recognizers are attached to the page's view, not to the cling, so they have to be taken
  // off again when the cling reports completion.
  for (const auto& r : recognizers)
    view()->addGestureRecognizer(r);
  VXActivityServices::setDrawerSlidingEnabled(false);
  sessionSetupCling->clingDelegate =
      std::static_pointer_cast<VXClingDelegate>(sharedAs<VXMainPageViewController>());
  prompts::registerOverlay(sessionSetupCling);
  sessionSetupCling->startCling();
}

void VXMainPageViewController::stopSessionSetupCling() {
  // The local copy keeps the cling alive through the call, since the completion callback may clear
  // the member while stopCling is still running.
  if (auto cling = sessionSetupCling)
    cling->stopCling();
}

void VXMainPageViewController::clingDidCompleteWithGestures(VXCling& cling,
                                                            const VXClingRecognizers& gestures) {
  for (const auto& r : gestures)
    view()->removeGestureRecognizer(r.get());
  // The registry holds its overlay weakly, yet the cling may outlive us in the window.
  prompts::unregisterOverlay(cling.sharedAs<VXCling>());
  if (sessionSetupCling.get() == &cling)
    sessionSetupCling.reset();
}

// Arrow ---------------------------------------------------------------------------------------

double VXMainPageViewController::indicatorTravel() const {
  auto& main = const_cast<VXMainPageViewController*>(this)->mainViewController();
  if (!main || !main->visibleSessionStatsView)
    return 0;
  return main->visibleSessionStatsView->bounds().height();
}

void VXMainPageViewController::showSessionSetupIndicator() {
  if (!sessionSetupAccessible_ || !sessionSetupIndicatorView)
    return;
  view()->addSubview(sessionSetupIndicatorView);
  std::weak_ptr<platform::ui::ImageView> arrow = sessionSetupIndicatorView;
  // Two passes take about 2.5 seconds: 0.75 of waiting, 0.25 sliding in, 0.25 bouncing and 0.25
  // fading, then the same again after a shorter wait of 0.25. The completion ignores its flag, so
  // the arrow leaves the view after an interrupted run as well.
  slideInSessionSetupIndicatorTimes(2, 0.75, [arrow](bool) {
    if (auto a = arrow.lock())
      a->removeFromSuperview();
  });
}

// Plays one pass of slide, bounce and fade, then calls itself with one pass fewer until none is
// left and completion gets true. An interrupted step, or a page that has gone, ends the chain with
// false. The arrow view must exist when this is called with a positive count.
void VXMainPageViewController::slideInSessionSetupIndicatorTimes(
    int passes,
    double delay,
    std::function<void(bool)> completion) {
  if (passes < 1) {
    completion(true);
    return;
  }
  auto arrow = sessionSetupIndicatorView;
  const double h = indicatorTravel();
  // Each pass starts from the same state, centred on the top edge and transparent, whatever the
  // previous one left behind.
  arrow->setCenter({view()->bounds().midX(), 0});
  arrow->setAlpha(0);
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  View::animateWithDuration(
      0.25, delay, platform::ui::kAnimationOptionAllowUserInteraction,
      [arrow, h] {
        arrow->setTransform(AffineTransform::makeTranslation(0, h / 11));
        arrow->setAlpha(1);
      },
      [weak, arrow, passes, completion](bool finished) {
        auto self = weak.lock();
        if (!self || !finished) {
          completion(false);
          return;
        }
        self->bounceSessionSetupIndicatorTimes(1, [weak, arrow, passes, completion](bool done) {
          auto self = weak.lock();
          if (!self || !done) {
            completion(false);
            return;
          }
          View::animateWithDuration(
              0.25, [arrow] { arrow->setAlpha(0); },
              [weak, arrow, passes, completion](bool faded) {
                auto self = weak.lock();
                if (!self || !faded) {
                  completion(false);
                  return;
                }
                // Reset only once the arrow has faded out, so the jump back to its starting place
                // is not seen.
                arrow->setTransform(AffineTransform::identity());
                self->slideInSessionSetupIndicatorTimes(passes - 1, 0.25, completion);
              });
        });
      });
}

// One bounce lifts the arrow slightly from its resting offset and lowers it again, then recurses
// with the remaining count. Both halves must finish; otherwise completion receives false and the
// calling pass stops too.
void VXMainPageViewController::bounceSessionSetupIndicatorTimes(
    int bounces,
    std::function<void(bool)> completion) {
  if (bounces <= 0) {
    completion(true);
    return;
  }
  auto arrow = sessionSetupIndicatorView;
  const double h = indicatorTravel();
  // With a travel of 152 the arrow rests at about 13.8 and rises by 2 to about 11.8. Below 38 the
  // rounding gives 0, so the bounce takes its time but does not move.
  const double b = std::round(h / 76);
  std::weak_ptr<VXMainPageViewController> weak = sharedAs<VXMainPageViewController>();
  View::animateWithDuration(
      0.15, [arrow, h, b] { arrow->setTransform(AffineTransform::makeTranslation(0, h / 11 - b)); },
      [weak, arrow, h, bounces, completion](bool finished) {
        if (!finished || weak.expired()) {
          completion(false);
          return;
        }
        View::animateWithDuration(
            0.1, [arrow, h] { arrow->setTransform(AffineTransform::makeTranslation(0, h / 11)); },
            [weak, bounces, completion](bool back) {
              auto self = weak.lock();
              if (!self || !back) {
                completion(false);
                return;
              }
              self->bounceSessionSetupIndicatorTimes(bounces - 1, completion);
            });
      });
}

// Puts the arrow back to transparent and untransformed, then drops its running animations. The
// view itself is not removed here; that belongs to the completion given in
// showSessionSetupIndicator.
void VXMainPageViewController::cancelSessionSetupIndicatorAnimation() {
  if (!sessionSetupIndicatorView)
    return;
  sessionSetupIndicatorView->setAlpha(0);
  sessionSetupIndicatorView->setTransform(AffineTransform::identity());
  sessionSetupIndicatorView->layer()->removeAllAnimations();
}
