/*
 * Keeps a stack of view controllers and shows the last one's view between, or under, a navigation
 * bar and a toolbar. Later changes of the top controller update stack_ first and then go through
 * transition(), which swaps the views, refills the bar and completes the parent and appearance
 * callbacks. Frames come from contentFrameFor(), which reads the bars, so layout places the bars
 * first. While transitioning_ is set, layout leaves the sliding view alone, and the back button
 * and escape do nothing.
 */
#include "platform/ui/navigation_controller.h"

#include <algorithm>
#include <atomic>

#include "platform/ui/application.h"
#include "platform/ui/controls/bar_button_items.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace platform::ui {
namespace {

constexpr double kNavigationBarHeight = 44;
constexpr double kToolbarHeight = 44;

}  // namespace

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  if (root) {
    addChildViewController(root);
    stack_.push_back(root);
    root->didMoveToParentViewController(this);
  }
}

std::vector<std::shared_ptr<ViewController>> NavigationController::viewControllers() const {
  return stack_;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (top && top->presentedViewController())
    return top->presentedViewController();
  return top;
}

std::shared_ptr<NavigationBar> NavigationController::navigationBar() {
  if (!bar_) {
    Rect frame = navigationBarFrame();
    bar_ = std::make_shared<NavigationBar>(frame);
    bar_->setTopAttachedHeight(frame.minY());
    bar_->setAutoresizingMask(kAutoresizingFlexibleWidth);
  }
  return bar_;
}

Rect NavigationController::navigationBarFrame() {
  // Before the view loads, the place is estimated from the status bar and the screen, without
  // calling view(). A status bar 20 high at the top gives y = 20.
  if (!isViewLoaded()) {
    double top = Application::shared().statusBarFrame().maxY();
    return Rect(0, top, Screen::mainScreen().bounds().width(), kNavigationBarHeight);
  }
  Rect b = view()->bounds();
  return Rect(b.minX(), b.minY() + topBarsLength(), b.width(), kNavigationBarHeight);
}

std::shared_ptr<Toolbar> NavigationController::toolbar() {
  if (!toolbar_) {
    toolbar_ = std::make_shared<Toolbar>(
        Rect(0, 0, Screen::mainScreen().bounds().width(), kToolbarHeight));
    toolbar_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
    toolbar_->setHidden(true);
  }
  return toolbar_;
}

void NavigationController::loadView() {
  auto v = std::make_shared<View>(Screen::mainScreen().bounds());
  v->setBackgroundColor(Color::whiteColor());
  setView(v);
  v->addSubview(navigationBar());
  v->addSubview(toolbar());
  v->addGestureRecognizer(interactivePopGestureRecognizer());
  // The controller has to be owned by a shared_ptr: weak_from_this() is otherwise empty, and the
  // back action, the pan and the end of a transition all return without doing anything.
  std::weak_ptr<Object> weakSelf = weak_from_this();
  bar_->setBackAction([this, weakSelf] {
    // A tap while a transition runs is dropped.
    if (weakSelf.lock() && !transitioning_)
      popViewControllerAnimated(true);
  });
  // Showing or hiding the status bar moves the bar, wherever this controller sits.
  std::weak_ptr<View> weakView = v;
  statusBarObservation_ = NotificationCenter::defaultCenter().addObserver(
      kUIApplicationDidChangeStatusBarFrameNotification, nullptr, [weakView](const Notification&) {
        if (auto view = weakView.lock())
          view->setNeedsLayout();
      });
  // A controller put on the stack before the view loaded was not given a place by transition(), so
  // the top one's view goes in here, below the bar.
  if (auto top = topViewController()) {
    auto tv = top->view();
    tv->setFrame(contentFrame());
    tv->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    v->insertSubviewBelowSubview(tv, bar_.get());
  }
  updateBar();
}

Rect NavigationController::contentFrame() {
  return contentFrameFor(topViewController().get());
}

// Starts from the full bounds and moves an edge in only for a bar the controller does not extend
// under; a null controller extends under none. With bounds 320 by 480, the bar at y = 20, no
// toolbar and 49 covered at the bottom, top is 20 + 44 = 64 and bottom 480 - 49 = 431, so the
// height is 367.
Rect NavigationController::contentFrameFor(const ViewController* c) {
  Rect b = view()->bounds();
  double top = b.minY(), bottom = b.maxY();
  if (!barHidden_ && !(c && c->extendsUnderBar(kRectEdgeTop, bar_->isTranslucent())))
    top = navigationBarFrame().maxY();
  if (!toolbarHidden_ && !(c && c->extendsUnderBar(kRectEdgeBottom, toolbar_->isTranslucent())))
    bottom = std::min(bottom, toolbar_->frame().minY());
  // Bottom bars of the containers above (a tab bar) over this controller's view.
  double covered = bottomBarsLength();
  if (covered > 0 && !(c && c->extendsUnderBar(kRectEdgeBottom, true)))
    bottom = std::min(bottom, b.maxY() - covered);
  return Rect(b.minX(), top, b.width(), std::max(0.0, bottom - top));
}

void NavigationController::viewDidLayoutSubviews() {
  Rect b = view()->bounds();
  // The bar sits under the status bar and its background reaches up behind it;
  // without a status bar it sits at the top, whole.
  Rect barFrame = navigationBarFrame();
  bar_->setFrame(barFrame);
  bar_->setTopAttachedHeight(barFrame.minY() - b.minY());
  double bottom = b.maxY() - bottomBarsLength();
  // Placed before contentFrame() runs below, which reads this frame. With bounds 480 high and 49
  // covered, the toolbar's top is 431 - 44 = 387.
  toolbar_->setFrame(Rect(b.minX(), bottom - kToolbarHeight, b.width(), kToolbarHeight));
  auto topController = topViewController();
  // During a slide the animation owns the top view's frame; setting it here would make the view
  // jump to its end position.
  if (topController && topController->isViewLoaded() && !transitioning_)
    topController->view()->setFrame(contentFrame());
  if (topController)
    topController->barsChanged();
}

// Gives the bar the items of the whole stack, root first, so it must run after a change of stack_
// or of a hidden flag. Before the bar exists it does nothing; loadView() calls it once the bars
// are made.
void NavigationController::updateBar() {
  if (!bar_)
    return;
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (auto& c : stack_)
    items.push_back(c->navigationItem());
  bar_->setItems(std::move(items));
  bar_->setHidden(barHidden_);
  if (toolbar_)
    toolbar_->setHidden(toolbarHidden_);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool) {
  barHidden_ = hidden;
  updateBar();
  if (isViewLoaded()) {
    if (auto top = topViewController(); top && top->isViewLoaded()) {
      top->view()->setFrame(contentFrame());
      top->barsChanged();
    }
  }
}

void NavigationController::setToolbarHidden(bool hidden, bool) {
  bool changed = toolbarHidden_ != hidden;
  toolbarHidden_ = hidden;
  updateBar();
  if (changed && isViewLoaded())
    view()->setNeedsLayout();
}

std::shared_ptr<ScreenEdgePanGestureRecognizer>
NavigationController::interactivePopGestureRecognizer() {
  if (!popGesture_) {
    std::weak_ptr<Object> weak = weak_from_this();
    popGesture_ =
        std::make_shared<ScreenEdgePanGestureRecognizer>([this, weak](GestureRecognizer& g) {
          if (weak.lock())
            handleEdgePan(static_cast<PanGestureRecognizer&>(g));
        });
    popGesture_->setMaximumNumberOfTouches(1);
    popGesture_->setCancelsTouchesInView(true);
  }
  return popGesture_;
}

void NavigationController::handleEdgePan(PanGestureRecognizer& pan) {
  // Only a pan that starts at the leading edge, with something to go back to, pops.
  if (pan.state() != GestureRecognizerState::Ended)
    return;
  Point t = pan.translationInView(view().get());
  if (stack_.size() < 2)
    return;
  // In a view 320 wide, a drag of more than 160 pops at whatever speed it ends; a shorter one
  // needs a rightward velocity above 500. The views do not follow the finger: the pop starts when
  // it lifts.
  if (t.x > view()->bounds().width() / 2 || pan.velocityInView(view().get()).x > 500)
    popViewControllerAnimated(true);
}

// Going from A, B, C to A, D, removed holds B and C, D becomes a child, and D slides in over C as
// in a push. An empty list leaves no top controller, so the old view goes without animation.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list,
                                              bool animated) {
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> removed;
  for (auto& c : stack_)
    if (std::find(list.begin(), list.end(), c) == list.end())
      removed.push_back(c);
  for (auto& c : list) {
    if (c->parentViewController() != this)
      addChildViewController(c);
  }
  stack_ = list;
  auto to = topViewController();
  // The old top is left to the check after the early return, so that it is not told twice.
  for (auto& c : removed)
    if (c != from)
      c->willMoveToParentViewController(nullptr);
  if (from == to) {
    for (auto& c : removed)
      c->removeFromParentViewController();
    for (auto& c : stack_)
      c->didMoveToParentViewController(this);
    updateBar();
    return;
  }
  if (from && std::find(removed.begin(), removed.end(), from) != removed.end())
    from->willMoveToParentViewController(nullptr);
  transition(from, to, false, animated, removed);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> vc, bool animated) {
  if (!vc || vc->parentViewController() == this)
    return;
  auto from = topViewController();
  addChildViewController(vc);
  stack_.push_back(vc);
  transition(from, vc, false, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2)
    return nullptr;
  auto popped = stack_.back();
  popped->willMoveToParentViewController(nullptr);
  stack_.pop_back();
  transition(popped, topViewController(), true, animated, {popped});
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(
    bool animated) {
  if (stack_.empty())
    return {};
  return popToViewController(stack_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* target,
    bool animated) {
  auto it = std::find_if(stack_.begin(), stack_.end(), [&](auto& c) { return c.get() == target; });
  // A target already on top has nothing above it, so the result is empty too. For A, B, C, D and
  // target B, removed is C, D, and D is the view that slides away.
  if (it == stack_.end() || it + 1 == stack_.end())
    return {};
  std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
  auto from = stack_.back();
  for (auto& c : removed)
    c->willMoveToParentViewController(nullptr);
  stack_.erase(it + 1, stack_.end());
  transition(from, topViewController(), true, animated, removed);
  return removed;
}

// The caller has already changed stack_ and told the removed controllers they are leaving. Without
// a loaded view only the bar and the parent links change, with no appearance or delegate calls.
void NavigationController::transition(std::shared_ptr<ViewController> from,
                                      std::shared_ptr<ViewController> to,
                                      bool popping,
                                      bool animated,
                                      std::vector<std::shared_ptr<ViewController>> removed) {
  // Holds removed by value, so those controllers stay alive until the slide ends. Only a
  // controller still moving in gets didMove; one uncovered by a pop has been a child all along.
  auto finishMoves = [this, removed, to]() {
    for (auto& c : removed)
      c->removeFromParentViewController();
    if (to && to->isMovingToParentViewController())
      to->didMoveToParentViewController(this);
  };
  if (!isViewLoaded()) {
    updateBar();
    finishMoves();
    return;
  }
  // The done function uses this same value, so begin and end appearance calls go together even if
  // the state changes during the slide.
  bool visible = appearanceState() == AppearanceState::Appeared ||
                 appearanceState() == AppearanceState::Appearing;
  bool animate = animated && visible && View::areAnimationsEnabled() && from && to;
  if (to)
    to->loadViewIfNeeded();
  auto d = delegate();
  if (to && d)
    d->navigationControllerWillShowViewController(*this, *to, animated);
  if (visible) {
    if (from)
      from->beginAppearanceTransition(false, animate);
    if (to)
      to->beginAppearanceTransition(true, animate);
  }
  Rect frame = contentFrameFor(to.get());
  auto v = view();
  if (to) {
    auto tv = to->view();
    tv->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    // The start frame is set without animation, even when the caller is inside an animation block.
    // With the frame at x = 0 and 300 wide, a push brings the new view from 300 and sends the old
    // one to -100; a pop brings it from -100 and sends the old one to 300.
    View::performWithoutAnimation([&] {
      tv->setFrame(animate ? frame.offsetBy(popping ? -frame.width() / 3 : frame.width(), 0)
                           : frame);
    });
    // On a pop the returning view goes beneath the leaving one, which slides off it; on a push it
    // goes above the old one but still below the bar.
    if (popping && from && from->isViewLoaded() && from->view()->superview() == v.get())
      v->insertSubviewBelowSubview(tv, from->view().get());
    else
      v->insertSubviewBelowSubview(tv, bar_.get());
  }
  updateBar();
  std::weak_ptr<Object> weak = weak_from_this();
  auto done = [this, weak, from, to, visible, animated, finishMoves](bool) {
    // The slide may outlast the controller, so the weak pointer is checked before any member is
    // used.
    if (!weak.lock())
      return;
    transitioning_ = false;
    if (from && from->isViewLoaded() && from != to)
      from->view()->removeFromSuperview();
    if (visible) {
      if (from)
        from->endAppearanceTransition();
      if (to)
        to->endAppearanceTransition();
    }
    finishMoves();
    if (to) {
      if (auto d = delegate())
        d->navigationControllerDidShowViewController(*this, *to, animated);
    }
    Application::shared().updateStatusBarAppearance();
  };
  if (!animate)
    return done(true);
  transitioning_ = true;
  auto fv = from->view();
  auto tv = to->view();
  View::animateWithDuration(
      kTransitionDuration, 0, kAnimationOptionCurveEaseInOut,
      [&] {
        tv->setFrame(frame);
        fv->setFrame(frame.offsetBy(popping ? frame.width() : -frame.width() / 3, 0));
      },
      done);
}

namespace {
// The integer value of a StatusBarStyle, or -1 for none; one value serves every navigation
// controller. A style's own value must not be negative, as a negative one reads back as nullopt.
std::atomic<int> gDefaultStatusBarStyle{-1};
}  // namespace

void NavigationController::setDefaultPreferredStatusBarStyle(std::optional<StatusBarStyle> style) {
  gDefaultStatusBarStyle = style ? static_cast<int>(*style) : -1;
}

std::optional<StatusBarStyle> NavigationController::defaultPreferredStatusBarStyle() {
  int s = gDefaultStatusBarStyle;
  if (s < 0)
    return std::nullopt;
  return static_cast<StatusBarStyle>(s);
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
  return defaultPreferredStatusBarStyle().value_or(ViewController::preferredStatusBarStyle());
}

ViewController* NavigationController::childViewControllerForStatusBarStyle() const {
  ViewController* top = topViewController().get();
  // The class-wide style is the bars' style; a screen whose child covers the bars decides.
  if (defaultPreferredStatusBarStyle() && !(top && top->childViewControllerForStatusBarStyle()))
    return nullptr;
  return top;
}

ViewController* NavigationController::childViewControllerForStatusBarHidden() const {
  return topViewController().get();
}

bool NavigationController::accessibilityPerformEscape() {
  auto top = topViewController();
  if (!top || transitioning_)
    return false;
  auto item = top->navigationItem();
  const bool canPop = stack_.size() > 1;
  if (!item->leftItemsSupplementBackButton && (canPop || presentingViewController())) {
    for (const auto& left : item->leftBarButtonItems) {
      if (!left || !left->enabled || !left->action || isSpace(*left))
        continue;
      auto* system = dynamic_cast<SystemBarButtonItem*>(left.get());
      // Save or Done ends the search, even with other items after it, and leaves escape to the pop
      // below.
      if (system && (system->systemItem() == BarButtonSystemItem::Save ||
                     system->systemItem() == BarButtonSystemItem::Done))
        break;
      left->sendAction();
      return true;
    }
  }
  if (!canPop || item->hidesBackButton)
    return false;
  popViewControllerAnimated(true);
  return true;
}

}  // namespace platform::ui
