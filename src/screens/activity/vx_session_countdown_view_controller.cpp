/*
 * Shows the countdown overlay and lets notifications drive it; it runs no timer of its own. Once
 * loaded, it listens for the countdown's start, each new value and its stop, and turns them into
 * label text, animation and speech requests. Music and the audio session are claimed for the last
 * five seconds and given back through a flag that keeps the two calls paired. A stop or an abort
 * ends in the same fade, which removes the view and then the controller.
 */
#include "src/screens/activity/vx_session_countdown_view_controller.h"

#include "platform/graphics/geometry.h"
#include "platform/ui/nib_registry.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/screens/common/vx_activity_style.h"
#include "src/screens/common/vx_activity_texts.h"
#include "src/session/vx_session_constants.h"
#include "src/uikit/stylesheet/vx_style_sheet_font.h"
#include "src/uikit/views/vx_dynamic_blur_view.h"
#include "src/voice/vx_audio_session_module.h"
#include "src/voice/vx_voice_notifications.h"

using platform::graphics::AffineTransform;
using platform::graphics::Rect;
using platform::ui::View;

namespace {

// Builds the views in code at 320 x 568 and lets the autoresizing masks fit them to the real size.
// The hint starts at 310, right where the number's frame ends (150 + 160), and both have flexible
// top and bottom margins.
platform::ui::NibContents buildCountdownNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(Rect(0, 0, 320, 568));
  const unsigned fill =
      platform::ui::kAutoresizingFlexibleWidth | platform::ui::kAutoresizingFlexibleHeight;
  auto background = std::make_shared<platform::ui::ImageView>(root->bounds());
  background->setAutoresizingMask(fill);
  auto blur = std::make_shared<VXDynamicBlurView>(root->bounds());
  blur->setAutoresizingMask(fill);
  auto number = std::make_shared<platform::ui::Label>(Rect(0, 150, 320, 160));
  number->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleTopMargin |
                              platform::ui::kAutoresizingFlexibleBottomMargin);
  number->setTextAlignment(platform::graphics::TextAlignment::Center);
  auto hint = std::make_shared<platform::ui::Label>(Rect(0, 310, 320, 24));
  hint->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleTopMargin |
                            platform::ui::kAutoresizingFlexibleBottomMargin);
  hint->setTextAlignment(platform::graphics::TextAlignment::Center);
  // Later subviews lie on top, so the order matters: the blur covers the background, and the
  // number and hint stay readable above the blur.
  root->addSubview(background);
  root->addSubview(blur);
  root->addSubview(number);
  root->addSubview(hint);
  // The controller's members are filled here, before viewDidLoad uses them. For an owner of
  // another type the views are still built and returned.
  if (auto c = std::dynamic_pointer_cast<VXSessionCountdownViewController>(owner)) {
    c->backgroundImageView = background;
    c->blurView = blur;
    c->countdownLabel = number;
    c->tapHintLabel = hint;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"countdownLabel", number}, {"tapHintLabel", hint}};
  return contents;
}

}  // namespace

void VXSessionCountdownViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildCountdownNib);
}

std::shared_ptr<VXSessionCountdownViewController>
VXSessionCountdownViewController::initWithCountdownDuration(std::int32_t seconds) {
  // The constructor hands kNibName to the base class, so the nib has to be registered first.
  // Repeated calls do nothing once the name is known.
  registerNib();
  auto c = std::make_shared<VXSessionCountdownViewController>();
  c->startCountdown = seconds;
  return c;
}

VXSessionCountdownViewController::VXSessionCountdownViewController()
    : VXKestravonBaseViewController(kNibName) {}

VXSessionCountdownViewController::~VXSessionCountdownViewController() {
  observers_.clear();
}

void VXSessionCountdownViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName("session_countdown");
  auto sheet = activitySheet();
  setStyleSheetFont(*countdownLabel,
                    sheet->fontWithCustomSize(125.0, 0, activityColor(sheet->tintColor())));
  setStyleSheetFont(*tapHintLabel, sheet->fontSubline());
  // A frosted light panel: the hint and the number read on it whatever map lies under it.
  blurView->setBlurTintColor(platform::graphics::Color::white(1, 0.7));
  tapHintLabel->setText(activityLocalized("Tap to start immediately"));
  // The observers hold the controller weakly, so being subscribed does not keep it alive, and a
  // notification that arrives after it is gone finds null and does nothing.
  std::weak_ptr<VXSessionCountdownViewController> weak =
      sharedAs<VXSessionCountdownViewController>();
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(kNotifySessionCountdownDidStart, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->notifySessionCountdownDidStart();
                                          }));
  observers_.push_back(center.addObserver(
      kNotifySessionCountdownDurationChanged, nullptr, [weak](const platform::Notification& n) {
        if (auto self = weak.lock())
          self->notifySessionCountdownDurationChanged(notifications::userObject(n).intValue());
      }));
  observers_.push_back(center.addObserver(kNotifySessionCountdownDidStop, nullptr,
                                          [weak](const platform::Notification&) {
                                            if (auto self = weak.lock())
                                              self->notifySessionCountdownDidStop();
                                          }));
  // A still picture of the screen beneath: the blur is drawn once.
  blurView->setDynamic(false);
}

void VXSessionCountdownViewController::notifySessionCountdownDidStart() {
  // The blur is not dynamic, so it is refreshed here to picture the screen as it is when the
  // countdown starts.
  blurView->updateAsynchronously(false, nullptr);
  std::shared_ptr<View> number = countdownLabel;
  View::animateWithDuration(0.65, [number] {
    number->setAlpha(0);
    number->setTransform(AffineTransform::makeScale(0.85, 0.85));
  });
}

void VXSessionCountdownViewController::notifySessionCountdownDurationChanged(std::int32_t n) {
  // The starting number gets no pulse, because its fade-out belongs to
  // notifySessionCountdownDidStart. Later numbers fade in for 0.65 s and out for 0.3 s, 0.95 s in
  // all, which is over before the next one when values come a second apart.
  if (n != startCountdown) {
    std::shared_ptr<View> number = countdownLabel;
    View::animateWithDuration(
        0.65,
        [number] {
          number->setAlpha(1.0);
          number->setTransform(AffineTransform::identity());
        },
        [number](bool) {
          View::animateWithDuration(0.3, [number] {
            number->setAlpha(0);
            number->setTransform(AffineTransform::makeScale(0.85, 0.85));
          });
        });
  }
  countdownLabel->setText(std::to_string(n));
  // Zero is shown but not spoken, and the audio session stays held until the stop or abort
  // releases it.
  if (n <= 0)
    return;
  // Above five only multiples of ten are spoken: 20 is, 17 is not. The release matters when the
  // value climbs back above five after the session was claimed; otherwise it does nothing.
  if (n > 5) {
    if (n % 10 == 0)
      speak(n);
    deactivateAudioSession();
    return;
  }
  // Claimed before speak, so the request to pause the music goes out ahead of the first of the
  // closing numbers.
  if (n == 5)
    activateAudioSession();
  speak(n);
}

void VXSessionCountdownViewController::speak(std::int32_t n) {
  // The number travels as text with a leading "#", so 5 is posted as "#5".
  notifications::postNotificationName(kNotifyVoiceFeedbackTextWithObject,
                                      sharedAs<VXSessionCountdownViewController>(),
                                      platform::Value("#" + std::to_string(n)));
}

void VXSessionCountdownViewController::activateAudioSession() {
  // The flag lets a second 5 pass without pausing the music twice.
  if (audioSessionIsActivated_)
    return;
  notifications::postNotificationName(kNotifyDisableMusic,
                                      sharedAs<VXSessionCountdownViewController>(), {});
  if (auto audio = VXAudioSessionModule::sharedModule())
    audio->setActive();
  // Set even when there is no audio module, since the music was already asked to pause and
  // deactivateAudioSession must later ask for it back.
  audioSessionIsActivated_ = true;
}

void VXSessionCountdownViewController::deactivateAudioSession() {
  // This is called on each value above five and again at the end. Without the check, each of those
  // calls would ask for music that this screen never paused.
  if (!audioSessionIsActivated_)
    return;
  notifications::postNotificationName(kNotifyEnableMusic,
                                      sharedAs<VXSessionCountdownViewController>(), {});
  if (auto audio = VXAudioSessionModule::sharedModule())
    audio->setInActive();
  audioSessionIsActivated_ = false;
}

void VXSessionCountdownViewController::notifySessionCountdownDidStop() {
  animateViewOut();
  deactivateAudioSession();
}

void VXSessionCountdownViewController::abortCountdown() {
  // An abort after a stop, or the reverse, gives the music back only once, thanks to the flag.
  deactivateAudioSession();
  animateViewOut();
}

void VXSessionCountdownViewController::setTapHintShown(bool shown) {
  tapHintLabel->setHidden(!shown);
}

void VXSessionCountdownViewController::animateViewOut() {
  std::shared_ptr<View> v = view();
  std::weak_ptr<VXSessionCountdownViewController> weak =
      sharedAs<VXSessionCountdownViewController>();
  // The callbacks hold the view strongly, so it lasts until the fade is done even if the
  // controller goes first. The controller is held weakly and leaves its parent only if it still
  // exists.
  View::animateWithDuration(
      0.3, [v] { v->setAlpha(0); },
      [weak, v](bool) {
        v->removeFromSuperview();
        if (auto self = weak.lock())
          self->removeFromParentViewController();
      });
}
