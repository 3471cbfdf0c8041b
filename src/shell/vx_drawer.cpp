/*
 * Slides a menu panel over a main screen and dims what lies beside it. Whatever moves the panel, a
 * drag, a tap or setOpen(), ends in setDrawerViewToX(), which keeps the panel's position, the
 * black layer's edge and its opacity in step. The pan recognizer first asks
 * gestureRecognizerShouldBegin(), then feeds panDetected(), whose release hands over to setOpen().
 * isOpen_ holds the last state asked for and does not change during a drag. The panel controller
 * and its width are read when the view loads, so both have to be set before that.
 */
#include "src/shell/vx_drawer.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/color.h"
#include "platform/ui/navigation_controller.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/uikit/controllers/vx_view_controller.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerState;
using platform::ui::View;
using platform::ui::ViewController;

VXDrawer* VXDrawerOfViewController(const ViewController& controller) {
  // The search starts at the parent, so a drawer passed in is not its own answer.
  for (auto* parent = controller.parentViewController(); parent;
       parent = parent->parentViewController()) {
    if (auto* drawer = dynamic_cast<VXDrawer*>(parent))
      return drawer;
  }
  return nullptr;
}

bool VXViewControllerIsDrawerEnabled(const ViewController& controller) {
  // A screen built on the app's screen base answers for itself, and VXDrawerEnabledScreen is not
  // consulted for it even if it says no. A controller that is neither kind counts as not enabled.
  if (auto* screen = dynamic_cast<const VXViewController*>(&controller))
    return screen->isDrawerEnabled();
  auto* other = dynamic_cast<const VXDrawerEnabledScreen*>(&controller);
  return other && other->isDrawerEnabled();
}

VXDrawer::VXDrawer() = default;

VXDrawer::~VXDrawer() {
  // Asking isViewLoaded() first avoids calling view() on a drawer whose view was never loaded.
  if (auto v = isViewLoaded() ? view() : nullptr) {
    if (panRecognizer_)
      v->removeGestureRecognizer(panRecognizer_.get());
  }
  if (blackView_ && tapRecognizer_)
    blackView_->removeGestureRecognizer(tapRecognizer_.get());
}

void VXDrawer::viewDidLoad() {
  ViewController::viewDidLoad();
  auto root = view();
  const Rect bounds = root->bounds();

  mainViewContainer_ = std::make_shared<View>(bounds);
  mainViewContainer_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                          platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(mainViewContainer_);
  applyBackgroundPattern();
  // A main controller set before loading was only stored, so it is attached here. The order of
  // adding matters: main container, then black layer, then panel, each one above the last.
  if (mainViewController_)
    addMainViewControllerAsChildViewController();

  blackView_ = std::make_shared<View>(bounds);
  blackView_->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                  platform::ui::kAutoresizingFlexibleHeight);
  blackView_->setBackgroundColor(Color::blackColor());
  blackView_->setAlpha(0);
  root->addSubview(blackView_);

  if (drawerViewController_) {
    addChildViewController(drawerViewController_);
    auto panel = drawerViewController_->view();
    // The panel starts at x 0, in its open place; viewWillAppear() moves it to closed before it is
    // seen.
    panel->setFrame(Rect(0, 0, drawerViewWidth_, bounds.height()));
    panel->setAutoresizingMask(platform::ui::kAutoresizingFlexibleRightMargin |
                               platform::ui::kAutoresizingFlexibleHeight);
    panel->setClipsToBounds(true);
    root->addSubview(panel);
    drawerViewController_->didMoveToParentViewController(this);
  }

  // The recognizers' callbacks hold the drawer weakly, because the drawer owns the recognizers and
  // a strong reference would form a cycle.
  std::weak_ptr<VXDrawer> weak = sharedAs<VXDrawer>();
  panRecognizer_ =
      std::make_shared<platform::ui::PanGestureRecognizer>([weak](GestureRecognizer& r) {
        if (auto self = weak.lock())
          self->panDetected(r);
      });
  panRecognizer_->setDelegate(weak);
  panRecognizer_->setCancelsTouchesInView(true);
  // setSlidingEnabled() may have been called before the recognizer existed, so the stored value is
  // applied now.
  panRecognizer_->setEnabled(slidingEnabled_);
  root->addGestureRecognizer(panRecognizer_);

  tapRecognizer_ =
      std::make_shared<platform::ui::TapGestureRecognizer>([weak](GestureRecognizer& r) {
        if (auto self = weak.lock())
          self->tapDetected(r);
      });
  blackView_->addGestureRecognizer(tapRecognizer_);
}

void VXDrawer::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  // The drawer comes back closed after each appearance. The first time, a panel with a width still
  // lies at x 0, so this also posts the will-close notification.
  setOpen(false, false);
}

bool VXDrawer::prefersStatusBarHidden() const {
  return mainViewController_ ? mainViewController_->prefersStatusBarHidden() : true;
}

void VXDrawer::setSlidingEnabled(bool enabled) {
  slidingEnabled_ = enabled;
  if (panRecognizer_)
    panRecognizer_->setEnabled(enabled);
}

void VXDrawer::setMainViewController(std::shared_ptr<ViewController> controller) {
  if (controller == mainViewController_)
    return;
  if (mainViewController_) {
    // The old controller is told it is leaving before its view and its parent link go. The
    // isViewLoaded() check avoids touching a view that was never made.
    mainViewController_->willMoveToParentViewController(nullptr);
    if (mainViewController_->isViewLoaded())
      mainViewController_->view()->removeFromSuperview();
    mainViewController_->removeFromParentViewController();
  }
  mainViewController_ = std::move(controller);
  // Before the view loads, loading attaches it.
  if (isViewLoaded())
    addMainViewControllerAsChildViewController();
  applyBackgroundPattern();
}

void VXDrawer::addMainViewControllerAsChildViewController() {
  // The parent check makes a repeated call harmless: a controller already attached is not added
  // twice.
  if (!mainViewController_ || !mainViewContainer_ ||
      mainViewController_->parentViewController() == this)
    return;
  addChildViewController(mainViewController_);
  auto v = mainViewController_->view();
  v->setFrame(mainViewContainer_->bounds());
  v->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                         platform::ui::kAutoresizingFlexibleHeight);
  mainViewContainer_->addSubview(v);
  mainViewController_->didMoveToParentViewController(this);
}

void VXDrawer::setBackgroundPatternImage(std::shared_ptr<const platform::graphics::Image> image) {
  if (image == backgroundPatternImage_)
    return;
  backgroundPatternImage_ = std::move(image);
  applyBackgroundPattern();
}

void VXDrawer::applyBackgroundPattern() {
  if (!mainViewContainer_)
    return;
  if (backgroundPatternImage_)
    mainViewContainer_->setBackgroundColor(Color::patternImage(backgroundPatternImage_));
  else if (mainViewController_)
    mainViewContainer_->setBackgroundColor(Color::clearColor());
}

double VXDrawer::blackViewAlphaForPanelX(double panelX) const {
  // A panel of no width has no open position to darken towards.
  if (drawerViewWidth_ <= 0)
    return 0;
  // The opacity grows in proportion to the visible part of the panel. With a width of 270 and a
  // darkening of 0.4, a panel at -135 shows 135 points and gives 135 * 0.4 / 270 = 0.2; at 0 it
  // gives the full 0.4.
  const double right = panelX + drawerViewWidth_;
  return std::clamp(right * darkenViewAlpha_ / drawerViewWidth_, 0.0,
                    std::max(0.0, darkenViewAlpha_));
}

void VXDrawer::setDrawerViewToX(double x) {
  // A drag further left than closed would move the layer off its edge and give it a negative
  // opacity: the panel stays within -width...0.
  x = std::clamp(x, -std::max(0.0, drawerViewWidth_), 0.0);
  if (drawerViewController_ && drawerViewController_->isViewLoaded()) {
    auto panel = drawerViewController_->view();
    Rect f = panel->frame();
    if (f.origin.x != x) {
      f.origin.x = x;
      panel->setFrame(f);
    }
  }
  if (blackView_) {
    // The layer's left edge follows the panel's right edge: with a width of 270, x = -270 puts it
    // at 0 and x = 0 puts it at 270. Its width does not change.
    Rect f = blackView_->frame();
    if (f.origin.x != x + drawerViewWidth_) {
      f.origin.x = x + drawerViewWidth_;
      blackView_->setFrame(f);
    }
    blackView_->setAlpha(blackViewAlphaForPanelX(x));
  }
}

void VXDrawer::setOpen(bool open,
                       bool animated,
                       double velocity,
                       std::function<void(bool)> completion) {
  const double closedX = -drawerViewWidth_;
  double currentX = closedX;
  // Without a loaded panel the position counts as closed, so closing posts no notification.
  if (drawerViewController_ && drawerViewController_->isViewLoaded())
    currentX = drawerViewController_->view()->frame().origin.x;
  double target = 0;
  if (open) {
    notifications::postNotificationName(kNotifyVXDrawerWillOpen);
  } else {
    // Closing is announced only if the panel is away from its closed place, whereas opening is
    // announced on every call.
    if (currentX != closedX)
      notifications::postNotificationName(kNotifyVXDrawerWillClose);
    target = closedX;
  }
  // Set before any movement, so isOpen() already gives the new state while the panel is still
  // sliding.
  isOpen_ = open;
  if (!animated) {
    setDrawerViewToX(target);
    // Without animation the completion runs before setOpen() returns, and it is told true.
    if (completion)
      completion(true);
    return;
  }
  double duration = kDefaultAnimationDuration;
  // With a velocity the time is the remaining distance divided by it: from -90 to 0 at 300 points
  // a second takes 90 / 300 = 0.3 seconds. A velocity of 0 keeps the default duration.
  if (velocity > 0)
    duration = std::fabs(std::fabs(currentX) - std::fabs(target)) / velocity;
  std::weak_ptr<VXDrawer> weak = sharedAs<VXDrawer>();
  View::animateWithDuration(
      duration, 0, platform::ui::kAnimationOptionCurveEaseOut,
      [weak, target] {
        if (auto self = weak.lock())
          self->setDrawerViewToX(target);
      },
      std::move(completion));
}

bool VXDrawer::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer != panRecognizer_.get())
    return true;
  auto root = view();
  const Point translation = panRecognizer_->translationInView(root.get());
  // Only a mainly horizontal movement counts; an equal share of both directions is refused and
  // left to vertical scrolling.
  if (std::fabs(translation.x) <= std::fabs(translation.y))
    return false;
  // Where the finger went down: the pan only begins after some movement.
  const Point now = panRecognizer_->locationInView(root.get());
  // Subtracting the movement gives the touch-down point: a finger now at x 50 after moving 20
  // started at 30, inside the 35-point edge strip.
  const Point start{now.x - translation.x, now.y - translation.y};
  // Closing may start anywhere in the view, while opening has to start in the edge strip.
  const bool closing = isOpen_ && translation.x < 0;
  const bool opening = !isOpen_ && translation.x > 0 && start.x <= kEdgeStripWidth;
  if (!closing && !opening)
    return false;
  std::shared_ptr<ViewController> screen = mainViewController_;
  // Inside a navigation controller the screen on top decides, not the navigation controller
  // itself.
  if (auto nav = std::dynamic_pointer_cast<platform::ui::NavigationController>(screen))
    screen = nav->topViewController();
  if (!screen)
    return false;
  // Either the screen's own answer or its presence in the list is enough to allow the swipe.
  if (!VXViewControllerIsDrawerEnabled(*screen) &&
      std::find(drawerEnabledViewControllers_.begin(), drawerEnabledViewControllers_.end(),
                screen) == drawerEnabledViewControllers_.end())
    return false;
  // The ignored area is tested against the touch-down point, and it blocks closing swipes as well
  // as opening ones.
  if (auto* ignoring = dynamic_cast<VXDrawerIgnoredAreaProtocol*>(screen.get());
      ignoring && ignoring->ignoredArea().contains(start))
    return false;
  // Posted last, so a refused swipe sends no notification.
  notifications::postNotificationName(kNotifyVXDrawerBeginsSliding);
  return true;
}

bool VXDrawer::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer,
                                                              GestureRecognizer& other) {
  // Before the pan has begun, the other recognizer is left alone, since the swipe may still be
  // refused.
  if (&recognizer == panRecognizer_.get() &&
      (recognizer.state() == GestureRecognizerState::Began ||
       recognizer.state() == GestureRecognizerState::Changed) &&
      other.isEnabled()) {
    // Off and on again cancels what the other one recognised (a table's scrolling).
    other.setEnabled(false);
    other.setEnabled(true);
  }
  return true;
}

void VXDrawer::panDetected(GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<platform::ui::PanGestureRecognizer*>(&recognizer);
  if (!pan)
    return;
  auto root = view();
  const double x = pan->locationInView(root.get()).x;
  const auto state = pan->state();
  // Resetting lastX_ at the start keeps the jump from the previous drag's last point from being
  // read as a movement. Until the finger moves, direction_ keeps its earlier value.
  if (state == GestureRecognizerState::Began)
    lastX_ = x;
  if (lastX_ > x)
    direction_ = kDirectionLeft;
  else if (lastX_ < x)
    direction_ = kDirectionRight;
  lastX_ = x;
  switch (state) {
    case GestureRecognizerState::Possible:
    case GestureRecognizerState::Began:
    case GestureRecognizerState::Changed: {
      // The panel's place at the start is kept because the translation is counted from there: a
      // start at -270 and a movement of 100 put the panel at -170.
      if (state == GestureRecognizerState::Began && drawerViewController_)
        originX_ = drawerViewController_->view()->frame().origin.x;
      setDrawerViewToX(std::min(0.0, originX_ + pan->translationInView(root.get()).x));
      break;
    }
    case GestureRecognizerState::Cancelled:
    case GestureRecognizerState::Failed:
      // isOpen_ was not touched by the drag, so this puts the panel back where it was before,
      // without animation.
      setOpen(isOpen_, false);
      break;
    case GestureRecognizerState::Ended: {
      // The minimum keeps a slow release from crawling: a full width of 270 at 300 points a second
      // takes at most 0.9 seconds.
      const double velocity = std::max(kMinimumReleaseVelocity,
                                       std::fabs(pan->velocityInView(mainViewContainer_.get()).x));
      // The last direction of movement decides, not the distance: a panel dragged far out but
      // moving left at the end closes.
      setOpenWithVelocity(direction_ == kDirectionRight, velocity);
      break;
    }
  }
}

void VXDrawer::tapDetected(GestureRecognizer& recognizer) {
  if (!isOpen_ || !drawerViewController_)
    return;
  auto root = view();
  const Point p = recognizer.locationInView(root.get());
  // The panel's frame is in the same root coordinates as the point, so a tap inside the panel does
  // not close it.
  if (!drawerViewController_->view()->frame().contains(p))
    setOpen(false, true);
}
