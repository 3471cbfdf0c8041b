// The detail screen's prompts: the share hint, the rate dialog and the list of our
// other apps, each a rule of the screen's group so that at most one fires per visit.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bundle.h"
#include "platform/foundation/date.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/analytics/vx_analytics_tracking.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/helpers/app_configuration.h"
#include "src/framework/helpers/tools.h"
#include "src/framework/settings/vx_settings.h"
#include "src/rules/crosspromo/vx_cross_promo_handler.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/rules/engine/vx_rule_event_store.h"
#include "src/rules/engine/vx_rules.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/sessiondetail/vx_additional_info_icon_helper.h"
#include "src/screens/sessiondetail/vx_session_detail_alert_header_view.h"
#include "src/screens/sessiondetail/vx_session_detail_main_view_controller.h"
#include "src/sharing/core/vx_share_handler.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Rect;

namespace {

// 90 days of 86,400 seconds: 90 * 86,400 = 7,776,000.
constexpr double kNinetyDays = 7'776'000;
// 20 days of 86,400 seconds: 20 * 86,400 = 1,728,000.
constexpr double kTwentyDays = 1'728'000;

// The version the rate and cross promo conditions store in the settings and compare against on
// later visits.
std::string appVersion() {
  auto bundle = platform::Bundle::mainBundle();
  return bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue()
                : std::string();
}

// Without an overlay manager nothing counts as busy, so the prompts are then not held back.
bool overlaysBusy() {
  auto overlays = VXOverlayManager::sharedInstance();
  return overlays && !overlays->canShowOverlay();
}

// Prefixes the suffix with the screen's name. The rate rule is also looked up in the event store
// by this name, so changing a suffix cuts the rule off from what was recorded under the old one.
std::string ruleName(const char* suffix) {
  return std::string(VXSessionDetailMainViewController::kScreenName) + "." + suffix;
}

// The English text serves both as the key and as the note for translators, so editing a text here
// also changes the key it is looked up by.
std::string localized(const std::string& key) {
  return sessionDetailLocalized(key, key);
}

}  // namespace

// Adds the rules to the shared engine under the screen's name. For each, the hit numbers say when
// it is due, the condition decides whether it may fire, and the action shows the prompt. The
// actions hold the controller weakly, so a rule neither keeps a closed screen alive nor acts on
// it.
void VXSessionDetailMainViewController::setupRulez() {
  auto engine = VXRuleEngine::defaultEngine();
  std::weak_ptr<VXSessionDetailMainViewController> weak =
      sharedAs<VXSessionDetailMainViewController>();
  // Read once here: the hit numbers and the cross promo wait keep this value for as long as the
  // rules exist.
  const bool pro = Tools::isProVersion();

  auto shareHint = VXHitRule::hitRuleWithName(
      ruleName("shareHintBubble"),
      "Show share hint bubble in session detail after 3rd session if not yet looked shared a "
      "session.",
      VXRuleEngine::eventIdentifierForScreen(kScreenName), 1,
      [](const std::shared_ptr<VXRuleEvent>&) {
        // Like the other prompts it waits while another overlay is up: shown over one,
        // it would point at the button from beneath it.
        if (overlaysBusy())
          return false;
        auto rules = VXRuleEngine::defaultEngine();
        // One shared session, at any time, ends this hint for good.
        if (rules->didEventEverOccur(kSessionDetailSharedSessionEvent))
          return false;
        if (VXSettings::settings()->get(settings::showShareViewAutomatically))
          return false;
        // With two started sessions the hint still waits; the third lets it through.
        if (rules->hitCountOfEvent(kSessionStartedEvent) < 3)
          return false;
        // Without a shell the drawer counts as closed, so the hint may show.
        auto shell = VXActivityServices::shell();
        return !(shell && shell->isDrawerOpen());
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->showShareSessionHint();
      });
  engine->addRule(shareHint, kScreenName);

  // The setting is read while the rules are set up, not when they fire, so a later change takes
  // effect with the next setup.
  if (VXSettings::settings()->get(settings::showRateDialog)) {
    // The conditions tell the action whether the user rated before.
    auto alreadyRated = std::make_shared<bool>(false);
    const std::string rateName = ruleName("rateUs");
    auto rateUs = VXScreenEventHitRule::screenEventHitRuleWithName(
        rateName,
        "Show Rate Us Dialog in session detail after 2nd (LITE)/1st (PRO) session if user has "
        "not rated yet and after that every 6th session. If the user rated the app and at least "
        "90 days have passed, the dialog will be displayed again.",
        kScreenName, kSessionCompletedEvent, pro ? VXHitModel{1, 7, 0} : VXHitModel{2, 7, 0},
        [alreadyRated, rateName](const std::shared_ptr<VXRuleEvent>&) {
          if (overlaysBusy())
            return false;
          // Written before every path that returns true, so the action sees the answer of the same
          // evaluation that let it run.
          auto rules = VXRuleEngine::defaultEngine();
          *alreadyRated = rules->didEventEverOccur(kAppRatedEvent);
          // A user who never rated is held back by the hit numbers alone; the version and the 90
          // days below matter only after a rating.
          if (!*alreadyRated)
            return true;
          auto settingsStore = VXSettings::settings();
          const auto last = settingsStore->get(settings::lastRatedAppVersion);
          const std::string version = appVersion();
          // With no version to compare against, the current one becomes the baseline and this
          // visit shows nothing. The next evaluation can then tell whether the app was updated.
          if (!last) {
            settingsStore->set(settings::lastRatedAppVersion, version);
            return false;
          }
          // Storing the new version before agreeing makes each such update count once: the next
          // evaluation compares the version with itself and goes on to the 90 days.
          if (VXAppVersionHelper::isMajorOrMinorVersionUpdateFromOldVersion(last, version)) {
            settingsStore->set(settings::lastRatedAppVersion, version);
            return true;
          }
          auto store = rules->eventStore();
          // The wait runs from the date recorded for this rule, not from the rating itself. With
          // no store, no record or no date the answer is no. A rule satisfied at second 1,000,000
          // may fire again only after second 8,776,000.
          auto info = store ? store->ruleEventInfoForRulename(rateName, std::nullopt) : nullptr;
          auto fired = info ? info->satisfiedDate() : std::nullopt;
          return fired && fired->timeIntervalSince1970() + kNinetyDays <
                              platform::Date::now().timeIntervalSince1970();
        },
        [weak, alreadyRated](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
          auto self = weak.lock();
          if (!self)
            return;
          self->showRateDialog(*alreadyRated);
          VXAnalyticsTracking::trackEventWithCategory("app_rating", "show", "after_session",
                                                      std::nullopt);
        });
    // Only this rule sets the flag. Its condition reads the satisfied date back, so whatever
    // counts as satisfied also moves the start of the 90 days.
    rateUs->setMarkSatisfiedWhenOverruled(true);
    engine->addRule(rateUs, kScreenName);
  }

  // The numbers follow the description: {5, 10, 3} is the 5th session, then every 10th, three
  // times in all, while {3, 3, 0} is every 3rd session, with no limit described.
  auto crossPromo = VXScreenEventHitRule::screenEventHitRuleWithName(
      ruleName("crossPromo"),
      "PRO: Show cross promo screen after the 5th session then after every 10th session, 3 times "
      "altogether. LITE: Show cross promo screen after every 3rd session.",
      kScreenName, kSessionCompletedEvent, pro ? VXHitModel{5, 10, 3} : VXHitModel{3, 3, 0},
      [pro](const std::shared_ptr<VXRuleEvent>&) {
        if (overlaysBusy())
          return false;
        auto rules = VXRuleEngine::defaultEngine();
        // Until the download button has been pressed once, the hit numbers alone decide.
        if (!rules->didEventEverOccur(kCrossPromoDownloadButtonPressed))
          return true;
        auto settingsStore = VXSettings::settings();
        const auto last = settingsStore->get(settings::lastCrossPromoUsedAppVersion);
        const std::string version = appVersion();
        if (!last) {
          settingsStore->set(settings::lastCrossPromoUsedAppVersion, version);
          return false;
        }
        if (VXAppVersionHelper::isMajorOrMinorVersionUpdateFromOldVersion(last, version)) {
          // Clearing the recorded press together with storing the version sends later evaluations
          // through the early return above, until the button is pressed again.
          if (auto store = rules->eventStore())
            store->resetEvent(kCrossPromoDownloadButtonPressed);
          settingsStore->set(settings::lastCrossPromoUsedAppVersion, version);
          return true;
        }
        auto lastDownload = rules->lastOccurrenceOfEvent(kCrossPromoDownloadButtonPressed);
        // Counts from the latest press and needs strictly more than the wait: 90 days in PRO, 20
        // in LITE. A LITE press at second 0 still blocks at 1,728,000 and no longer at 1,728,001.
        return lastDownload &&
               lastDownload->timeIntervalSince1970() + (pro ? kNinetyDays : kTwentyDays) <
                   platform::Date::now().timeIntervalSince1970();
      },
      [weak](const std::shared_ptr<VXRuleEvent>&, const platform::Dictionary&) {
        if (auto self = weak.lock())
          self->showCrossPromoScreen();
      });
  engine->addRule(crossPromo, kScreenName);
}

// Points a bubble at the first right bar button and shows nothing when the bar, the button or its
// frame is missing. A tap on the bubble runs shareButtonPressed(), so the share button has to stay
// first among those items.
void VXSessionDetailMainViewController::showShareSessionHint() {
  auto nav = navigationController();
  auto bar = nav ? nav->navigationBar() : nullptr;
  const auto& items = navigationItem()->rightBarButtonItems;
  if (!bar || items.empty())
    return;
  std::optional<Rect> buttonFrame;
  // Finds the button by identity and converts its frame from the bar's coordinates to those of the
  // navigation controller's view.
  for (const auto& [item, frame] : bar->buttonItemFrames())
    if (item == items.front())
      buttonFrame = bar->convertRectToView(frame, nav->view().get());
  if (!buttonFrame)
    return;
  auto sheet = std::dynamic_pointer_cast<VXKestravonStyleSheet>(VXStyleSheet::globalStyleSheet());
  const platform::graphics::Size size =
      sheet ? sheet->hintBubbleBarButtonSize() : platform::graphics::Size{30, 30};
  // Centred on the button sideways, while the top sits a fixed 13 above its middle whatever the
  // height. A button with its middle at (350, 42) and a 30 by 30 size gives x 335, y 29.
  sessionHintBubble_ = VXHintBubble::initWithRectInWindow(
      Rect(buttonFrame->midX() - size.width / 2, buttonFrame->midY() - 13, size.width, size.height),
      localized("Share your success"),
      localized("Show friends what you've accomplished, boost motivation & gain support!"), true,
      true);
  // The tag is how the dismissal below recognises this bubble. Tag, delegate and registration are
  // all in place before the bubble shows, so its dismissal can undo them.
  sessionHintBubble_->setTag(kShareHintBubbleTag);
  sessionHintBubble_->delegate =
      std::static_pointer_cast<VXHintBubbleDelegate>(sharedAs<VXSessionDetailMainViewController>());
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(sessionHintBubble_);
  sessionHintBubble_->showHintBubble();
}

void VXSessionDetailMainViewController::hintBubbleDismissedOnTap(VXHintBubble& bubble,
                                                                 bool dismissedOnTap) {
  // Unregistered before the tag is checked, so any bubble that reports here gives up its overlay
  // entry, and before sharing starts.
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(bubble.sharedAs<platform::Object>());
  if (bubble.tag() != kShareHintBubbleTag)
    return;
  if (dismissedOnTap)
    shareButtonPressed();
  // Comes last because this may drop the final reference to the bubble passed in.
  sessionHintBubble_.reset();
}

// Builds, styles and registers the dialog before showing it. The flag from the rule's condition
// switches the texts between a first request and a repeated one.
void VXSessionDetailMainViewController::showRateDialog(bool alreadyRated) {
  auto sheet = VXStyleSheet::globalStyleSheet();
  auto header = VXSessionDetailAlertHeaderView::initWithHeaderImage(
      platform::graphics::Image::imageNamed("img_rating.jpg"), localized("Thank you"),
      alreadyRated ? sessionDetailLocalized("for your loyalty!",
                                            "Part of thanking text 'Thank you for your loyalty!'")
                   : localized("for using Kestravon!"));
  auto kestravon = std::dynamic_pointer_cast<VXKestravonStyleSheet>(sheet);
  std::shared_ptr<const platform::graphics::Image> closeIcon;
  // The icon stays null when the app's own sheet is not installed or names no tint for it.
  if (kestravon)
    if (auto tint = kestravon->alertViewCloseIconColor())
      closeIcon = imageNamed("ic_close_x", *tint);
  rateDialog_ = VXAlertView::make(
      header,
      std::static_pointer_cast<VXAlertViewDelegate>(sharedAs<VXSessionDetailMainViewController>()),
      alreadyRated ? localized("We have improved Kestravon.")
                   : localized("Do you enjoy Kestravon?"),
      alreadyRated ? localized("Please take a moment to rate it again!")
                   : localized("Recommend it by leaving a kind review in the App Store!"),
      localized("Yes, rate it now!"), localized("No, maybe later"), closeIcon);
  // Without a sheet the alert keeps its own fonts and colours; a sheet without a corner radius
  // likewise leaves the alert's radius alone.
  if (sheet) {
    const auto black = platform::graphics::Color::blackColor();
    rateDialog_->headlineFont = sheet->fontWithSize(4, 2, sheet->tintColor().value_or(black));
    rateDialog_->subtitleFont =
        sheet->fontWithSize(3, 2, sheet->fontColorGreyDark().value_or(black));
    rateDialog_->alertViewBackgroundColor = sheet->alertViewBgColor();
    if (auto radius = sheet->alertViewCornerRadius())
      rateDialog_->alertViewCornerRadius = *radius;
    rateDialog_->separatorColor = sheet->alertViewSeperatorColor();
  }
  rateDialog_->paddingBetweenHeadlineAndCustomView = 6;
  rateDialog_->paddingBetweenSubtitleAndHeadline = 6;
  rateDialog_->paddingBetweenSubtitleAndButton = 6;
  // Registered until alertViewDidCloseWithButtonType() takes it out again, so the conditions above
  // can see that an overlay is up.
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(rateDialog_);
  rateDialog_->showWithAnimation(VXAlertViewAnimationInPlace);
}

void VXSessionDetailMainViewController::alertViewDidCloseWithButtonType(VXAlertView& alert,
                                                                        unsigned buttonType) {
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->unregisterOverlay(alert.sharedAs<platform::Object>());
  // Compared by address, so another alert that closes does not drop the rate dialog. The alert is
  // not used after this point, as the reset may release it.
  if (&alert == rateDialog_.get())
    rateDialog_.reset();
  if (buttonType != VXAlertViewButtonTypeApprove)
    return;
  // The approving tap itself counts as rated; nothing here learns whether a review was written.
  // From now on the rate rule takes its path for users who rated before.
  VXRuleEngine::defaultEngine()->reportEvent(kAppRatedEvent);
  Tools::rateAppInAppStoreWithUTMContent("session_detail");
  VXAnalyticsTracking::trackEventWithCategory("app_rating", "click", "after_session", std::nullopt);
}

// Asks the handler for the list of apps and hands it to the shell to present modally, with this
// controller as its delegate.
void VXSessionDetailMainViewController::showCrossPromoScreen() {
  auto handler = VXCrossPromoHandler::sharedInstance();
  if (!handler)
    return;
  const std::string utm = "?utm_source=" + Tools::systemAppName() +
                          "&utm_medium=ios&utm_campaign=cross_promo.after_session";
  auto list = handler->crossPromoViewControllerWithPresentationStyle(
      1, utm,
      std::static_pointer_cast<VXCrossPromoTableViewControllerDelegate>(
          sharedAs<VXSessionDetailMainViewController>()));
  // Checked before registering, so a missing list leaves no entry with the overlay manager.
  if (!list)
    return;
  if (auto overlays = VXOverlayManager::sharedInstance())
    overlays->registerOverlay(list);
  if (auto shell = VXActivityServices::shell())
    shell->showModalViewController(list, true, {});
}

void VXSessionDetailMainViewController::crossPromoViewControllerDidPressDownloadWithApp(
    VXCrossPromoTableViewController&,
    const std::shared_ptr<VXDownloadableAppItem>&) {
  // Reported for any app in the list. The cross promo condition looks for this event and measures
  // its wait from it.
  VXRuleEngine::defaultEngine()->reportEvent(kCrossPromoDownloadButtonPressed);
}

void VXSessionDetailMainViewController::crossPromoViewControllerWillPresentWithPresentationStyle(
    unsigned) {
  // Paired with the call on dismissal below: a change to one needs the same change to the other,
  // or the status bar stays hidden or shows over the list.
  if (auto handler = VXShareHandler::sharedInstance())
    handler->hideStatusBarIfNeeded();
}

void VXSessionDetailMainViewController::crossPromoViewControllerWillDismissWithPresentationStyle(
    unsigned) {
  if (auto handler = VXShareHandler::sharedInstance())
    handler->showStatusBarIfNeeded();
}
