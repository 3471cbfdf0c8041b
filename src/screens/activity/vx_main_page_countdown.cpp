/*
 * Puts the countdown screen over a host view and ties the session's start to it. show() builds the
 * overlay, fades it in and starts the session when the fade is done; a tap goes to abortTapped(),
 * which forces the start instead. overlay_ marks an overlay as up until reset() drops it.
 */
#include "src/screens/activity/vx_main_page_countdown.h"

#include "platform/foundation/run_loop.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "src/screens/activity/vx_session_countdown_view_controller.h"
#include "src/screens/activity/vx_session_start_handler.h"
#include "src/session/vx_session_module.h"

using platform::ui::View;

VXMainPageCountdown::VXMainPageCountdown(std::weak_ptr<platform::ui::ViewController> parent,
                                         std::function<void()> started)
    : parent_(std::move(parent)), started_(std::move(started)) {}

VXMainPageCountdown::~VXMainPageCountdown() {
  // The delayed reset is registered under this pointer, so it has to go with the object.
  platform::RunLoop::main().cancelPerforms(this);
}

void VXMainPageCountdown::show(const std::shared_ptr<View>& host, View* front) {
  auto parent = parent_.lock();
  if (overlay_ || !parent || !host)
    return;
  auto handler = VXSessionStartHandler::sharedInstance();
  auto overlay = VXSessionCountdownViewController::initWithCountdownDuration(
      handler->startParameters()->countdownDuration());
  overlay_ = overlay;
  overlay->view()->setAlpha(0);
  overlay->setTapHintShown(false);
  // The still is taken before the overlay joins the host, so the overlay is not in its own
  // background.
  if (auto window = host->window())
    overlay->backgroundImageView->setImage(
        window->snapshotImage(platform::ui::Screen::mainScreen().scale()));
  // overlay_ keeps the overlay and with it this tap handler, so a strong capture would make a
  // cycle.
  std::weak_ptr<VXMainPageCountdown> weak = sharedAs<VXMainPageCountdown>();
  overlay->view()->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>(
      [weak](platform::ui::GestureRecognizer&) {
        if (auto self = weak.lock())
          self->abortTapped();
      }));
  parent->addChildViewController(overlay);
  overlay->view()->setFrame(host->bounds());
  overlay->view()->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                       platform::ui::kAutoresizingFlexibleHeight);
  host->addSubview(overlay->view());
  overlay->didMoveToParentViewController(parent.get());
  if (front)
    host->bringSubviewToFront(front);
  std::shared_ptr<View> overlayView = overlay->view();
  View::animateWithDuration(
      0.8, [overlayView] { overlayView->setAlpha(1); },
      [weak](bool) {
        auto self = weak.lock();
        if (!self)
          return;
        VXSessionStartHandler::sharedInstance()->startSession();
        if (self->started_)
          self->started_();
        // The page calls reset() when the session's start is announced, so the overlay may be gone
        // by now.
        if (self->overlay_)
          self->overlay_->setTapHintShown(true);
      });
}

void VXMainPageCountdown::abortTapped() {
  if (auto module = VXSessionModule::sharedModule())
    module->cancelCountdownState();
  if (overlay_)
    overlay_->abortCountdown();
  std::weak_ptr<VXMainPageCountdown> weak = sharedAs<VXMainPageCountdown>();
  // The forced start below does not wait for this; if the page has reset the overlay by then, the
  // second reset changes nothing.
  platform::RunLoop::main().performAfterDelay(this, "reset", 0.4, [weak] {
    if (auto self = weak.lock())
      self->reset();
  });
  VXSessionStartHandler::sharedInstance()->forceStartSession();
}
