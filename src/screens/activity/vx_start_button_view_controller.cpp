/*
 * Drives the start control, a strip two pages wide whose visible page follows the session module's
 * state. Notifications and taps lead to updateButtonState, which redraws titles, colours and
 * scrolling from that state; an automatic pause is kept in isSessionAutoPaused and drawn as
 * running. Swiping the start page away to the right pauses the session and uncovers the page with
 * Resume and Finish. A start goes through startSession, where an open question shows an alert and
 * ends the call; the alert's answer changes a flag or setting and calls startSession again from
 * the top.
 */
#include "src/screens/activity/vx_start_button_view_controller.h"

#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/graphics/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/settings/vx_settings.h"
#include "src/framework/units/vx_unit_converter.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/screens/activity/vx_activity_settings.h"
#include "src/screens/activity/vx_main_page_view_controller.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/screens/common/vx_activity_log.h"
#include "src/screens/common/vx_activity_services.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/session/livetracking/vx_live_tracking_module.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_session_pause.h"
#include "src/uikit/image/vx_image_extensions.h"
#include "src/uikit/stylesheet/vx_readable_color.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/user/vx_user_module.h"
#include "src/workouts/vx_workout_constants.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::View;

namespace {

// Compared for equality with currentGPSAccuracy, so this one value stands for no fix and other
// readings pass without a warning.
constexpr std::uint64_t kStartButtonNoGPSFix = 16000;
// The comparison is "greater than": a session of 59999 ms still asks before it is finished, one of
// 60000 ms is stopped at once.
constexpr std::int32_t kStartButtonPlausibleDurationMs = 59999;

// Builds the view tree in code. The sizes are starting values for a strip of 320 by 50;
// viewDidLayoutSubviews replaces them with the real ones. The order of adding is the stacking
// order: the red view lies under the resume page and the arrow above the start button.
platform::ui::NibContents buildStartButtonNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 50));
  auto c = std::dynamic_pointer_cast<VXStartButtonViewController>(owner);
  auto blur = std::make_shared<View>(root->bounds());
  blur->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(blur);
  auto scroll = std::make_shared<platform::ui::ScrollView>(root->bounds());
  scroll->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(scroll);
  auto red = std::make_shared<View>(Rect(0, 0, 320, 50));
  auto resume = std::make_shared<View>(Rect(0, 0, 320, 50));
  auto start = std::make_shared<View>(Rect(320, 0, 320, 50));
  auto resumeButton = std::make_shared<Button>(Rect(0, 0, 160, 50));
  auto endButton = std::make_shared<Button>(Rect(160, 0, 160, 50));
  auto startButton = std::make_shared<Button>(Rect(0, 0, 320, 50));
  auto indicator = std::make_shared<platform::ui::ImageView>(Rect(12, 13, 24, 24));
  indicator->setContentMode(platform::ui::ContentMode::ScaleAspectFit);
  resume->addSubview(resumeButton);
  resume->addSubview(endButton);
  start->addSubview(startButton);
  start->addSubview(indicator);
  scroll->addSubview(red);
  scroll->addSubview(resume);
  scroll->addSubview(start);
  // An owner of another type still gets the views, but no members are filled in.
  if (c) {
    c->blurView = blur;
    c->scrollview = scroll;
    c->redEndlessView = red;
    c->resumeView = resume;
    c->startView = start;
    c->resumeButton = resumeButton;
    c->endButton = endButton;
    c->startButton = startButton;
    c->slideToStopIndicatorImageView = indicator;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"scrollview", scroll},
                      {"startButton", startButton},
                      {"resumeButton", resumeButton},
                      {"endButton", endButton}};
  return contents;
}

std::shared_ptr<VXSessionModule> startButtonSessionModule() {
  return VXSessionModule::sharedModule();
}

bool startButtonUserLoggedIn() {
  auto users = VXUserModule::sharedModule();
  return users && users->isCurrentUserLoggedIn();
}

// updateButtonState runs on many notifications and mostly finds the same values, so this and the
// background helper write to the view just when something differs.
void startButtonSetTitle(Button& button, const std::string& title) {
  if (button.titleForState(platform::ui::kControlStateNormal) != title)
    button.setTitle(title, platform::ui::kControlStateNormal);
}

void startButtonSetBackground(View& view, const Color& color) {
  if (view.backgroundColor() != color)
    view.setBackgroundColor(color);
}

}  // namespace

// May be called repeatedly; the name is registered once.
void VXStartButtonViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildStartButtonNib);
}

std::shared_ptr<VXStartButtonViewController> VXStartButtonViewController::initWithDefaultText(
    std::optional<std::string> text) {
  // Comes before the construction, because the constructor hands the nib name to the base class
  // and the name must be known when the view is loaded.
  registerNib();
  auto c = std::make_shared<VXStartButtonViewController>();
  c->defaultText = std::move(text);
  c->useOwnStartProcess = false;
  return c;
}

VXStartButtonViewController::VXStartButtonViewController()
    : VXKestravonBaseViewController(kNibName) {
  // A replaceable source for the accuracy. Without a GPS module it yields 0, which differs from
  // the no-fix value, so startSession shows no warning in that case.
  currentGPSAccuracy = [] {
    auto gps = VXGPSModule::sharedModule();
    return gps ? gps->currentGPSAccuracy() : std::uint64_t{0};
  };
}

// The callback of the repeating timer holds weak references and would do nothing after this point;
// invalidating ends the ticking as well.
VXStartButtonViewController::~VXStartButtonViewController() {
  if (countdownTimer)
    countdownTimer->invalidate();
}

// styleUI must run before updateButtonState, which paints with the colours stored there, and
// setupViews before both. An unfinished session found at this point brings up its countdown alert
// right away.
void VXStartButtonViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  gpsWarningShown = false;
  liveTrackingPermissionAlertAlreadyShown = false;
  setupViews();
  styleUI();
  localizeUI();
  updateButtonState();
  if (auto module = startButtonSessionModule();
      module && module->currentState() == VXSessionModuleStateOldSessionStillActive)
    showResumeOldSessionAlertView();
  registerNotifications();
}

void VXStartButtonViewController::setupViews() {
  startView->setHidden(false);
  resumeView->setHidden(true);
  scrollview->setPagingEnabled(false);
  // Swiping starts out disabled; the running state in updateButtonState turns it on.
  scrollview->setScrollEnabled(false);
  scrollview->setShowsHorizontalScrollIndicator(false);
  scrollview->setShowsVerticalScrollIndicator(false);
  view()->layoutIfNeeded();
  redEndlessView->setOpaque(true);
  // The views belong to this controller and keep these handlers, so a strong capture would form a
  // cycle and the controller would not be freed.
  std::weak_ptr<VXStartButtonViewController> weak = sharedAs<VXStartButtonViewController>();
  scrollview->setDelegate(weak);
  startButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->startButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  resumeButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->resumeButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  endButton->addTarget(
      [weak](platform::ui::Control&, const platform::ui::Event*) {
        if (auto self = weak.lock())
          self->endButtonTapped();
      },
      platform::ui::kControlEventTouchUpInside);
  // Read once in viewDidAppear.
  correctFramesAfterInitialization = true;
}

void VXStartButtonViewController::styleUI() {
  auto sheet = activitySheet();
  auto app = activityAppSheet();
  const Color green = VXStyleColorGreenDark();
  const Color red = activityColor(sheet->colorRed());
  // These colours are kept as members because updateButtonState applies them again at each change
  // of state. Running is clear, so the start page shows no fill of its own while a session is
  // recorded.
  sessionInactiveColor = green.withAlphaComponent(0.9);
  sessionRunningColor = Color::clearColor();
  sessionPausedResumeColor = green.withAlphaComponent(0.9);
  sessionPausedEndColor = red.withAlphaComponent(0.9);
  sessionCountdownColor = activityColor(sheet->tintColor());
  buttonDisabledColor = activityColor(sheet->colorGreyLight());
  redEndlessView->setBackgroundColor(red.withAlphaComponent(0.9));
  blurView->setBackgroundColor(Color::clearColor());
  setStyleSheetFont(*startButton,
                    sheet->fontWithCustomSize(20.0, 2, activityColor(sheet->colorWhite())));
  if (app) {
    setStyleSheetFont(*resumeButton, app->startButtonFont());
    setStyleSheetFont(*endButton, app->startButtonFont());
  }
  endButton->setBackgroundColor(sessionPausedEndColor);
  resumeButton->setBackgroundColor(sessionPausedResumeColor);
  slideToStopIndicatorImageView->setImage(
      // The button gives way to a slide to the right, the way the arrow points.
      imageNamed("ic_arrow_right", activityColor(sheet->tintColor())));
}

void VXStartButtonViewController::localizeUI() {
  endButton->setTitle(activityLocalized("Finish"), platform::ui::kControlStateNormal);
  startButton->setTitle(activityLocalized("Start Activity"), platform::ui::kControlStateNormal);
  resumeButton->setTitle(activityLocalized("Resume"), platform::ui::kControlStateNormal);
}

void VXStartButtonViewController::registerNotifications() {
  std::weak_ptr<VXStartButtonViewController> weak = sharedAs<VXStartButtonViewController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  // Each handler gets the controller only if it still exists, and the registrations are collected
  // in observers_.
  auto on =
      [&](const char* name,
          std::function<void(VXStartButtonViewController&, const platform::Notification&)> f) {
        observers_.push_back(
            center.addObserver(name, nullptr, [weak, f](const platform::Notification& n) {
              if (auto self = weak.lock())
                f(*self, n);
            }));
      };
  on(kNotifySessionDidStart, [](auto& self, auto&) { self.updateButtonState(); });
  on(kNotifySessionDidPause, [](auto& self, const platform::Notification& n) {
    auto pause = notifications::userObject(n).asObjectOf<VXSessionPause>();
    // A notification without a pause object counts as a pause by the user.
    const auto trigger = pause ? pause->pauseTrigger() : VXSessionPauseTriggerUser;
    // No redraw and no scrolling here: the flag makes later calls of updateButtonState treat the
    // session as running, and a resume clears it.
    if (trigger != VXSessionPauseTriggerUser) {
      // Auto pause keeps the running look.
      self.isSessionAutoPaused = true;
      return;
    }
    self.updateButtonState();
    auto module = startButtonSessionModule();
    const double w = self.view()->bounds().size.width;
    const double h = self.view()->bounds().size.height;
    // Asks the module again instead of trusting the notification: the resume page at x 0 is shown
    // if the session is really paused, otherwise the start page at x w.
    self.scrollview->scrollRectToVisible(Rect(module && module->sessionIsPaused() ? 0 : w, 0, w, h),
                                         true);
  });
  // The flag goes first, since updateButtonState reads it. In configure mode the redraw has
  // already scrolled to the page with "Done", so no further scroll is needed.
  auto resumed = [](VXStartButtonViewController& self, const platform::Notification&) {
    self.isSessionAutoPaused = false;
    self.updateButtonState();
    if (!self.configureMainscreenMode_)
      self.scrollToStartView();
  };
  on(kNotifySessionDidResume, resumed);
  on(kNotifySessionDidResumeOld, resumed);
  // The next session may ask about GPS and the Facebook permission again. Both flags are cleared
  // for a stopped session as well as for a reset one.
  auto ended = [](VXStartButtonViewController& self, const platform::Notification&) {
    self.gpsWarningShown = false;
    self.liveTrackingPermissionAlertAlreadyShown = false;
    self.updateButtonState();
  };
  on(kNotifySessionDidStop, ended);
  on(kNotifySessionDidReset, ended);
  on(kNotifyLiveTrackingStartedWithSession,
     [](auto& self, const platform::Notification& n) { self.postLiveTrackingStart(n); });
  // The start parameters feed the title and the ghost run check at the end of updateButtonState,
  // so a change in them needs a redraw.
  on(kNotifySessionStartParametersChanged, [](auto& self, auto&) { self.updateButtonState(); });
}

void VXStartButtonViewController::viewDidLayoutSubviews() {
  // Two pages as wide as the control: resume at x 0, start one page to the right.
  const double w = view()->bounds().size.width;
  const double h = view()->bounds().size.height;
  // Compared before the frames change. The scroll offset below is touched just on a real change of
  // size, so an ordinary layout pass does not pull the strip away during a swipe.
  const bool resized = scrollview->contentSize() != platform::graphics::Size(2 * w, h);
  // Leaves a frame alone if it already fits. The end button takes what the floor leaves over, so
  // an odd width has no gap: 321 gives 160 and 161. The arrow is centred, at y 13 for a height of
  // 50.
  auto set = [](View& v, const Rect& r) {
    if (v.frame() != r)
      v.setFrame(r);
  };
  set(*redEndlessView, Rect(0, 0, w, h));
  set(*resumeView, Rect(0, 0, w, h));
  set(*startView, Rect(w, 0, w, h));
  set(*resumeButton, Rect(0, 0, std::floor(w / 2), h));
  set(*endButton, Rect(std::floor(w / 2), 0, w - std::floor(w / 2), h));
  set(*startButton, Rect(0, 0, w, h));
  set(*slideToStopIndicatorImageView, Rect(12, std::round((h - 24) / 2), 24, 24));
  if (resized) {
    scrollview->setContentSize({2 * w, h});
    auto module = startButtonSessionModule();
    // An automatic pause keeps the start page here too, in line with updateButtonState.
    const bool paused = module && module->sessionIsPaused() && !isSessionAutoPaused;
    scrollview->setContentOffset({paused ? 0 : w, 0});
  }
}

void VXStartButtonViewController::viewDidAppear(bool animated) {
  VXKestravonBaseViewController::viewDidAppear(animated);
  // On the first appearance the start page is brought into view; later appearances leave the
  // scroll position as it is.
  if (correctFramesAfterInitialization) {
    correctFramesAfterInitialization = false;
    scrollview->scrollRectToVisible(startView->frame(), animated);
  }
}

// Can be called before the view is loaded: the redraw then returns at once and the one in
// viewDidLoad picks up the mode.
void VXStartButtonViewController::setConfigureMainscreenMode(bool mode) {
  configureMainscreenMode_ = mode;
  updateButtonState();
}

// Redraws the whole control from the current mode and state. It first puts the shared properties
// back to neutral, then lets one branch set what it needs, so it can be called at any time and
// repeatedly. A property that a branch changes has to be reset at the top or set in the other
// branches too.
void VXStartButtonViewController::updateButtonState() {
  // The outlets are empty until the view is loaded.
  if (!isViewLoaded())
    return;
  // The running branch adds a tap recognizer on each call. Without this removal they would pile up
  // and one tap would nudge the page several times. The list is a copy, so removing entries does
  // not disturb the loop.
  auto gestures = startView->gestureRecognizers();
  for (const auto& g : gestures)
    startView->removeGestureRecognizer(g.get());
  slideToStopIndicatorImageView->setHidden(true);
  scrollview->setPagingEnabled(false);
  scrollview->setDelaysContentTouches(false);
  startButtonSetBackground(*scrollview, Color::clearColor());
  startButton->setEnabled(true);
  auto sheet = activitySheet();
  const Color white = Color::whiteColor();
  const Color tint = activityColor(sheet->tintColor());

  // Takes precedence over the session state: the button reads "Done" even while a session runs,
  // and the shine and swiping are switched off.
  if (configureMainscreenMode_) {
    startButtonSetTitle(*startButton, activityLocalized("Done"));
    startButton->setTitleColor(white, platform::ui::kControlStateNormal);
    startButtonSetBackground(*startButton, tint);
    removeStartButtonMask();
    startView->setHidden(false);
    resumeView->setHidden(true);
    scrollview->scrollRectToVisible(startView->frame(), true);
    scrollview->setPagingEnabled(false);
    scrollview->setScrollEnabled(false);
    return;
  }
  auto module = startButtonSessionModule();
  // Here the automatic pause turns into the running look. Without a module the control looks
  // inactive.
  const VXSessionModuleState state =
      isSessionAutoPaused ? VXSessionModuleStateRunning
                          : (module ? module->currentState() : VXSessionModuleStateInactive);
  switch (state) {
    case VXSessionModuleStateInactive: {
      auto handler = VXSessionStartHandler::sharedInstance();
      // A fixed default text wins over the configuration's title. With a title such as "Run" and
      // the English texts the button reads "Start: Run".
      if (defaultText)
        startButtonSetTitle(*startButton, *defaultText);
      else if (const auto& title = handler->currentConfigurationTitle())
        startButtonSetTitle(*startButton, activityLocalized("Start") +
                                              activityLocalized(": %@").replace(
                                                  activityLocalized(": %@").find("%@"), 2, *title));
      startButtonSetBackground(*startButton, sessionInactiveColor);
      startButton->setTitleColor(white, platform::ui::kControlStateNormal);
      startView->setHidden(false);
      resumeView->setHidden(true);
      break;
    }
    case VXSessionModuleStateRunning: {
      startButtonSetTitle(*startButton, activityLocalized("Slide to Pause"));
      startButtonSetBackground(*startButton, sessionRunningColor);
      startButton->setTitleColor(tint, platform::ui::kControlStateNormal);
      slideToStopIndicatorImageView->setHidden(false);
      // While running, a tap must not reach startButtonTapped; the recognizer added below answers
      // it with a nudge that hints at the slide.
      startButton->setEnabled(false);
      // Paging makes a swipe settle on one of the two pages, which is what
      // scrollViewDidEndDecelerating relies on to tell a pause from an abandoned swipe.
      scrollview->setPagingEnabled(true);
      scrollview->setScrollEnabled(true);
      scrollview->setDelaysContentTouches(true);
      scrollview->setOpaque(true);
      startShineAnimation();
      std::weak_ptr<VXStartButtonViewController> weak = sharedAs<VXStartButtonViewController>();
      startView->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
          [weak](platform::ui::GestureRecognizer&) {
            if (auto self = weak.lock())
              self->nudgeStartView();
          }));
      // The strip needs the horizontal slide for itself while a session runs.
      VXActivityServices::setDrawerSlidingEnabled(false);
      startView->setHidden(false);
      // Both pages are visible here, since a swipe shows parts of both; the other states hide the
      // one not in use.
      resumeView->setHidden(false);
      break;
    }
    case VXSessionModuleStatePaused: {
      startButtonSetTitle(*endButton, activityLocalized("Finish"));
      startButtonSetTitle(*resumeButton, activityLocalized("Resume"));
      startButtonSetBackground(*endButton, sessionPausedEndColor);
      startButtonSetBackground(*resumeButton, sessionPausedResumeColor);
      resumeView->setHidden(false);
      startView->setHidden(true);
      scrollview->setPagingEnabled(false);
      scrollview->setScrollEnabled(false);
      scrollview->setDelaysContentTouches(false);
      // Jumps without animation: after a user's swipe the strip already rests here, and the start
      // page has just been hidden.
      scrollview->scrollRectToVisible(resumeView->frame(), false);
      break;
    }
    case VXSessionModuleStateOldSessionStillActive:
      // A tap on this button resumes without adding the pause, the same outcome as letting the
      // alert's countdown run out.
      startButtonSetTitle(*startButton, activityLocalized("Resume"));
      startButtonSetBackground(*startButton, sessionInactiveColor);
      startView->setHidden(false);
      resumeView->setHidden(true);
      break;
    case VXSessionModuleStateInCountdown:
      // The 10 in the title has to match the amount that startButtonTapped passes to
      // addCountdownDuration.
      startButtonSetTitle(*startButton,
                          activityLocalizedFormat("Add %d seconds", 10,
                                                  "Text for countdownview, to add seconds to the "
                                                  "existing countdown."));
      startButtonSetBackground(*startButton, sessionCountdownColor);
      startView->setHidden(false);
      resumeView->setHidden(true);
      break;
    default:
      break;
  }
  // No session may start with a ghost run still being built.
  if (VXSessionStartHandler::sharedInstance()->startParameters()->value(
          kStartKeyIsLoadingGhostRun)) {
    // Placed after the switch so that it overrides the colour and the enabled state chosen there.
    // Configure mode has returned earlier, so "Done" stays usable.
    startButtonSetBackground(*startButton, buttonDisabledColor);
    startButton->setEnabled(false);
  }
}

// Scrolls first and then redraws, so a state that wants the other page has the last word.
void VXStartButtonViewController::scrollToStartView() {
  scrollview->scrollRectToVisible(startView->frame(), true);
  updateButtonState();
}

// Also fine without a mask. The animations are removed before the mask is dropped; the completion
// of an unfinished shine returns early, so it does not call back into this method.
void VXStartButtonViewController::removeStartButtonMask() {
  if (auto mask = startButton->layer()->mask())
    mask->removeAllAnimations();
  startButton->layer()->setMask(nullptr);
}

// Lets a light pass over the title three times, two seconds each, by sliding a layer mask across
// the button. A new call replaces the mask of the one before.
void VXStartButtonViewController::startShineAnimation() {
  const double w = startButton->bounds().size.width;
  const double h = startButton->bounds().size.height;
  auto mask = std::make_shared<platform::ui::Layer>();
  mask->setBackgroundColor(Color::white(1, 0.6));
  mask->setContents(platform::graphics::Image::imageNamed("img_shineMask"));
  mask->setContentsGravity("center");
  // The layer is twice the button's width with its image in the middle. At a width of 320 it spans
  // -320 to 320, so the image starts centred on the left edge, and the slide by 320 takes it to
  // the right edge. The button stays covered by the layer all the way.
  mask->setFrame(Rect(-w, 0, 2 * w, h));
  auto slide = platform::ui::BasicAnimation::animationWithKeyPath("position.x");
  slide->setByValue(platform::ui::AnimValue(w));
  slide->setDuration(2.0);
  slide->setRepeatCount(3);
  std::weak_ptr<VXStartButtonViewController> weak = sharedAs<VXStartButtonViewController>();
  slide->setCompletion([weak](bool finished) {
    // An interrupted shine leaves its mask; only a finished one takes it away.
    if (!finished)
      return;
    if (auto self = weak.lock())
      self->removeStartButtonMask();
  });
  mask->addAnimation(slide, "slideAnim");
  startButton->layer()->setMask(mask);
}

// Moves the page 20 points to the right and back. Both steps are relative to the centre found when
// they run, so overlapping nudges add up to zero. The blocks hold the page itself, so the way back
// does not depend on this controller.
void VXStartButtonViewController::nudgeStartView() {
  std::shared_ptr<View> page = startView;
  View::animateWithDuration(
      0.3, 0, platform::ui::kAnimationOptionCurveEaseOut,
      [page] {
        auto c = page->center();
        page->setCenter({c.x + 20, c.y});
      },
      [page](bool) {
        View::animateWithDuration(0.3, 0, platform::ui::kAnimationOptionCurveEaseIn, [page] {
          auto c = page->center();
          page->setCenter({c.x - 20, c.y});
        });
      });
}

// Ends the session without the question that endButtonTapped asks for short ones, so what was
// recorded is handed to stopSession whatever its length.
void VXStartButtonViewController::forceSessionStop() {
  if (auto module = startButtonSessionModule())
    module->stopSession();
  removeStartButtonMask();
  scrollToStartView();
}

// The delegate hears of the tap in every mode, before anything else is decided. Configure mode
// ends there; otherwise the module's state picks the action, and a running or paused session is
// left alone.
void VXStartButtonViewController::startButtonTapped() {
  VXRuleEngine::defaultEngine()->reportEvent(kStartButtonClickedEvent);
  auto d = delegate.lock();
  if (d)
    d->startButtonTapped();
  if (configureMainscreenMode_) {
    if (d) {
      d->startButtonViewControllerTappedDone();
      // The delegate may have left configure mode in its callback, so the button is drawn again.
      updateButtonState();
    }
    return;
  }
  auto module = startButtonSessionModule();
  if (!module)
    return;
  switch (module->currentState()) {
    case VXSessionModuleStateInCountdown:
      module->addCountdownDuration(10);
      break;
    case VXSessionModuleStateOldSessionStillActive:
      module->resumeOldSessionAddPauseAsDuration(false);
      break;
    case VXSessionModuleStateInactive:
      // With useOwnStartProcess set, the tap ends with the delegate's startButtonTapped call and
      // no session is started from here.
      if (!useOwnStartProcess)
        startSession();
      break;
    default:
      break;
  }
}

// A swipe that came to rest at x 0 has uncovered the resume page, and this is what pauses the
// session. A swipe that fell back to the start page rests at x w and changes nothing.
void VXStartButtonViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& s) {
  if (s.contentOffset().x != 0)
    return;
  auto module = startButtonSessionModule();
  // Keeps a session that is not running from being paused through a late scroll event.
  if (!module || !module->sessionIsRunning())
    return;
  // Cleared before the pause, because the pause notification redraws the control and a set flag
  // would make it look running.
  isSessionAutoPaused = false;
  module->pauseSessionByTrigger(VXSessionPauseTriggerUser);
}

// Changes no views itself: the resume notification redraws the control and scrolls back to the
// start page.
void VXStartButtonViewController::resumeButtonTapped() {
  if (auto module = startButtonSessionModule())
    module->resumeSessionByTrigger(VXSessionPauseTriggerUser);
  VXRuleEngine::defaultEngine()->reportEvent(kSessionResumedEvent);
}

void VXStartButtonViewController::endButtonTapped() {
  auto module = startButtonSessionModule();
  if (!module)
    return;
  auto session = module->currentSession();
  // A missing session counts as too short and leads to the question below.
  const bool plausible = session && session->duration() > kStartButtonPlausibleDurationMs;
  auto liveInfo = session ? session->liveTrackingInfo() : nullptr;
  const bool live = liveInfo && liveInfo->liveTrackingEnabled().boolValue();
  // A LIVE session is stopped without asking, however short it is, so the offer to delete is
  // limited to short sessions that were not shared live.
  if (plausible || live) {
    module->stopSession();
    removeStartButtonMask();
    scrollToStartView();
  } else {
    showDeleteSessionAlertView();
  }
}

// Runs from the top after each answered dialog, so each check needs something that the answer
// changes: a flag, a stored setting or a permission. The order is store, GPS, introduction,
// Facebook permission, and at most one dialog is opened per call.
void VXStartButtonViewController::startSession() {
  // Before the countdown: without its store no session could follow it.
  if (VXSessionStartHandler::sharedInstance()->refuseStartWhenStoreUnavailable())
    return;
  auto store = VXSettings::settings();
  // The warning sets gpsWarningShown as it opens, so the call after "Continue" gets past this
  // point.
  if (currentGPSAccuracy() == kStartButtonNoGPSFix && !gpsWarningShown) {
    showGPSWarningAlertView();
    return;
  }
  // Logged-out users skip the introduction without using it up; it comes at their first start
  // after a login.
  const bool introductionDue =
      !store->get(settings::liveTrackingIntroductionAlreadyShown) && startButtonUserLoggedIn();
  if (introductionDue) {
    // Must be stored before the nested startSession call below, which would otherwise find the
    // introduction due again and call itself without end.
    store->set(settings::liveTrackingIntroductionAlreadyShown, true);
    if (!store->get(settings::liveTrackingEnabled))
      showLiveTrackingIntroductionAlert();
    else
      startSession();
    return;
  }
  // The answer "Don't Allow" changes none of the stored settings, so the flag alone lets the
  // following call through.
  if (store->get(settings::liveTrackingEnabled) && startButtonUserLoggedIn() &&
      store->get(settings::liveTrackingShareToSocialNetworks) &&
      !store->get(settings::facebookWritePermissionGranted).boolValue() &&
      !liveTrackingPermissionAlertAlreadyShown) {
    showLiveTrackingPermissionAlertView();
    return;
  }
  // Reached once all questions are settled, so a start that was held up by dialogs is reported one
  // time. With the countdown enabled the event precedes the countdown.
  VXRuleEngine::defaultEngine()->reportEvent(kSessionStartedEvent);
  if (store->get(settings::countdownOnStartEnabled)) {
    // The countdown belongs to the main page. If that page is gone, the session starts at once
    // instead of not at all.
    if (auto page = mainPageViewController.lock())
      page->showCountdownViewController();
    else
      VXSessionStartHandler::sharedInstance()->startSession();
  } else {
    VXSessionStartHandler::sharedInstance()->startSession();
  }
  updateButtonState();
}

// The common way to open an alert. The controller must be owned by a shared_ptr, since sharedAs
// passes it on as the delegate. The returned alert lets the caller follow it, as the countdown
// does.
std::shared_ptr<platform::ui::AlertView> VXStartButtonViewController::showAlert(
    int tag,
    std::string title,
    std::string message,
    std::optional<std::string> cancel,
    std::vector<std::string> others) {
  auto alert = platform::ui::AlertView::create(std::move(title), std::move(message),
                                               sharedAs<VXStartButtonViewController>(),
                                               std::move(cancel), std::move(others));
  // Has to be set before showing, as both callbacks route by the tag.
  alert->setTag(tag);
  currentAlert_ = alert;
  alert->show();
  return alert;
}

void VXStartButtonViewController::showGPSWarningAlertView() {
  // Marks the warning as given while it is still open; "Cancel" takes the mark back on dismissal.
  gpsWarningShown = true;
  showAlert(VXStartButtonAlertTagGPSWarning, activityLocalized("GPS signal is weak"),
            activityLocalized("Tracking may currently be inaccurate. To improve the signal, try "
                              "to be in open areas or turn on your mobile connection."),
            activityLocalized("Cancel"), {activityLocalized("Continue")});
}

void VXStartButtonViewController::showDeleteSessionAlertView() {
  showAlert(VXStartButtonAlertTagDeleteSession, activityLocalized("Already finished?"),
            activityLocalized("Perhaps you're a little short on time today. Would you like to "
                              "save or delete your activity?"),
            activityLocalized("Delete"), {activityLocalized("Save")});
}

std::string VXStartButtonViewController::resumeOldSessionAlertViewTitle() const {
  // One second left reads in the singular.
  return activityLocalizedFormat(
      resumeCountdown == 1 ? "Unfinished activity found. Resumes automatically in %d second"
                           : "Unfinished activity found. Resumes automatically in %d seconds",
      resumeCountdown, "Alert found old session title");
}

void VXStartButtonViewController::showResumeOldSessionAlertView() {
  resumeCountdown = 10;
  auto alert = showAlert(VXStartButtonAlertTagResumeOldSession, resumeOldSessionAlertViewTitle(),
                         "", std::nullopt,
                         {activityLocalized("Resume now"), activityLocalized("Stop and save"),
                          activityLocalized("Delete")});
  // The timer holds neither the controller nor the alert. If either is gone, a tick does nothing.
  std::weak_ptr<VXStartButtonViewController> weak = sharedAs<VXStartButtonViewController>();
  std::weak_ptr<platform::ui::AlertView> weakAlert = alert;
  countdownTimer =
      platform::RunLoop::main().scheduleTimer(1.0, true, [weak, weakAlert](platform::Timer&) {
        auto self = weak.lock();
        auto a = weakAlert.lock();
        if (self && a)
          self->updateResumeOldSessionAlertView(a);
      });
}

// Draws the present count, then lowers it. The first tick shows 10 once more and leaves 9; the
// tick that draws 0 closes the alert and resumes the session.
void VXStartButtonViewController::updateResumeOldSessionAlertView(
    const std::shared_ptr<platform::ui::AlertView>& alert) {
  alert->setTitle(resumeOldSessionAlertViewTitle());
  const std::int32_t shown = resumeCountdown;
  --resumeCountdown;
  if (shown <= 0) {
    // No button has the index -1, so the dismissal handler chooses nothing and the resume below is
    // the single action. Timer and handler may both call stopResumeCountdown; the second call
    // finds no timer and does nothing.
    alert->dismissWithClickedButtonIndex(-1, true);
    stopResumeCountdown();
    if (auto module = startButtonSessionModule())
      module->resumeOldSessionAddPauseAsDuration(false);
  }
}

void VXStartButtonViewController::stopResumeCountdown() {
  if (countdownTimer)
    countdownTimer->invalidate();
  countdownTimer.reset();
}

void VXStartButtonViewController::showAddPauseToSessionAlertView() {
  auto module = startButtonSessionModule();
  const double now = platform::RecordingClock::now();
  // Whole seconds since the session was last saved, with the fraction dropped: 125.9 becomes 125.
  // Without a module the text reports a pause of 0.
  const auto gap = static_cast<std::int32_t>(
      module ? now - module->lastSessionSavedUnixTimeStampInSeconds() : 0);
  std::string format = activityLocalized(
      "The pause was %@. Would you like to add this duration and the distance from your last "
      "tracked position to this activity?",
      "Should the time and distance that was traveled while the app did not run be added to the "
      "session?");
  if (auto at = format.find("%@"); at != std::string::npos)
    format.replace(at, 2, VXUnitConverter::largeStringForTimeInSeconds(gap));
  showAlert(VXStartButtonAlertTagAddPause, format, "", std::nullopt,
            {activityLocalized("Add"), activityLocalized("Don't Add")});
}

void VXStartButtonViewController::showLiveTrackingPermissionAlertView() {
  showAlert(VXStartButtonAlertTagFacebookPermission, activityLocalized("Permissions Required"),
            activityLocalized(
                "Please allow Kestravon to post your LIVE tracking session starts to Facebook."),
            activityLocalized("Don't Allow"), {activityLocalized("Allow")});
}

void VXStartButtonViewController::showLiveTrackingIntroductionAlert() {
  // Posting to Facebook is promised just to users whose read permission is there, because "Enable"
  // turns sharing on for them alone.
  const bool facebookRead =
      VXSettings::settings()->get(settings::facebookReadPermissionGranted).boolValue();
  showAlert(VXStartButtonAlertTagLiveTrackingIntroduction,
            activityLocalized("Get motivation with LIVE Tracking"),
            activityLocalized(facebookRead ? "Enable LIVE Tracking, post to Facebook and receive "
                                             "cheers from friends & fans."
                                           : "Enable LIVE Tracking and receive cheers from "
                                             "friends & fans."),
            activityLocalized("No"), {activityLocalized("Enable")});
}

// The callback goes back through startSession, not straight to the start. Both callers have set
// liveTrackingPermissionAlertAlreadyShown, so a refused request does not bring up the permission
// dialog again.
void VXStartButtonViewController::askForFacebookWritePermissionsAndCallStartSession() {
  std::weak_ptr<VXStartButtonViewController> weak = sharedAs<VXStartButtonViewController>();
  auto done = [weak] {
    if (auto self = weak.lock())
      self->startSession();
  };
  if (auto poster = VXActivityServices::socialPoster()) {
    poster->requestFacebookWritePermissions(done);
  } else {
    // A refused or impossible request still starts the session.
    VXActivityLogInfo("Facebook permission: not available");
    done();
  }
}

// Posts a link to the session when it starts with LIVE Tracking. Tracking, sharing, a logged-in
// user and the Twitter permission are all required; if one is missing the method ends silently,
// while a missing poster is logged.
void VXStartButtonViewController::postLiveTrackingStart(const platform::Notification& n) {
  auto store = VXSettings::settings();
  auto session = notifications::userObject(n).asObjectOf<VXDatabaseSession>();
  if (!session || !store->get(settings::liveTrackingEnabled) ||
      !store->get(settings::liveTrackingShareToSocialNetworks) || !startButtonUserLoggedIn() ||
      !store->get(settings::twitterPermissionGranted).boolValue())
    return;
  auto poster = VXActivityServices::socialPoster();
  if (!poster) {
    VXActivityLogInfo("Twitter post: not available");
    return;
  }
  std::string site =
      store->get(settings::kestravonWebsiteURLString).value_or(kVXProductionWebsiteURLString);
  // The path appended below begins with a slash, so the slashes at the end of the setting go
  // first: a base ending in "//" and the id 42 still end in a single "/sport-sessions/42". The
  // test for empty guards the call of back.
  while (!site.empty() && site.back() == '/')
    site.pop_back();
  poster->postToTwitter(
      activityLocalized("Follow me live & cheer me on with #Kestravon LIVE Tracking! ",
                        "Twitter LiveTracking Text -Follow me live & cheer me on with #Kestravon "
                        "LIVE Tracking! -Live Session Link-"),
      site + "/sport-sessions/" + std::to_string(session->globalId()));
}

void VXStartButtonViewController::alertViewClickedButtonAtIndex(platform::ui::AlertView& alert,
                                                                int index) {
  // Only a user's tap on "Delete" deletes the short session; see the dismissal below.
  if (alert.tag() == VXStartButtonAlertTagDeleteSession && index == 0) {
    if (auto module = startButtonSessionModule())
      module->deleteSession();
    // Takes the alert out of the dismissal switch, which would otherwise go on to stop the session
    // that was just deleted.
    alert.setTag(0);
    removeStartButtonMask();
    scrollToStartView();
  }
}

// Acts on the answer once the alert is gone, so a follow-up alert does not open on top of the old
// one. A cancel title takes index 0 and the other button index 1; the two dialogs without a cancel
// title count their buttons from 0.
void VXStartButtonViewController::alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert,
                                                                     int index) {
  auto module = startButtonSessionModule();
  auto store = VXSettings::settings();
  switch (alert.tag()) {
    case VXStartButtonAlertTagGPSWarning:
      // After "Cancel" no start follows, and the cleared flag makes the next attempt warn again if
      // there is still no fix.
      if (index == alert.cancelButtonIndex())
        gpsWarningShown = false;
      else
        startSession();
      break;
    case VXStartButtonAlertTagDeleteSession:
      // Any dismissal but the tap on "Delete" keeps what was recorded.
      if (module)
        module->stopSession();
      removeStartButtonMask();
      scrollToStartView();
      break;
    case VXStartButtonAlertTagResumeOldSession:
      // Comes before the choice, so no later tick can resume a session that is being saved,
      // deleted or asked about.
      stopResumeCountdown();
      // "Resume now" leads to a second question instead of resuming; the session continues once
      // that one is dismissed. The other two buttons end the session here.
      if (index == 0)
        showAddPauseToSessionAlertView();
      else if (index == 1 && module)
        module->stopSession();
      else if (index == 2 && module)
        module->deleteSession();
      break;
    case VXStartButtonAlertTagAddPause:
      // The session resumes for either answer, and index 0, "Add", counts the pause as duration.
      if (module)
        module->resumeOldSessionAddPauseAsDuration(index == 0);
      break;
    case VXStartButtonAlertTagFacebookPermission:
      // Set for both answers, before startSession can run its permission check again.
      liveTrackingPermissionAlertAlreadyShown = true;
      if (index == 1)
        askForFacebookWritePermissionsAndCallStartSession();
      else
        startSession();
      break;
    case VXStartButtonAlertTagLiveTrackingIntroduction:
      if (index == 1) {
        store->set(settings::liveTrackingEnabled, true);
        // The user has just decided about LIVE Tracking, so the separate permission dialog is
        // skipped for this start. With the read permission present, the write permission is
        // requested directly.
        liveTrackingPermissionAlertAlreadyShown = true;
        if (store->get(settings::facebookReadPermissionGranted).boolValue()) {
          store->set(settings::liveTrackingShareToSocialNetworks, true);
          askForFacebookWritePermissionsAndCallStartSession();
        } else {
          startSession();
        }
      } else {
        // "No" switches the feature off, which also makes the sharing check in the next
        // startSession call fail, so the start goes ahead without a Facebook question.
        store->set(settings::liveTrackingEnabled, false);
        startSession();
      }
      break;
    default:
      break;
  }
}
