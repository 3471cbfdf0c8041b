/*
 * Keeps a registry of live windows and the one key window, and carries touches from a window to
 * gesture recognizers and views. A window registers itself hidden when built and leaves the
 * registry when destroyed; both the registry and the key pointer are non-owning. sendTouches does
 * the hit test when a touch begins, stores the view and recognizers in the touch, and reuses them
 * for later phases, recognizers before views. TouchSynthesizer feeds that same entry point, so the
 * same touch objects must go from down through move to up or cancel.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/foundation/application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/thread_checks.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/screen.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
namespace {

std::vector<Window*>& registry() {
  static auto* r = new std::vector<Window*>();  // windows may die during exit
  return *r;
}

Window* g_key = nullptr;

}  // namespace

// Only asks for a commit; the layout itself runs in the pass that the first window installs.
void View::scheduleLayoutPass() {
  Transaction::scheduleCommit();
}

Window::Window() : Window(Screen::mainScreen().bounds()) {}

Window::Window(const Rect& frame) : View(frame) {
  // The windows are laid out when the turn's transaction commits.
  static const bool installed = [] {
    // A static initializer runs once per process, so the first window installs one pass that
    // serves all windows.
    Transaction::setLayoutPass([] { Window::layoutAllWindows(); });
    return true;
  }();
  (void)installed;
  View::performWithoutAnimation([&] { setHidden(true); });
  registry().push_back(this);
}

Window::~Window() {
  std::erase(registry(), this);
  if (g_key == this)
    g_key = nullptr;
}

std::vector<Window*> Window::windows() {
  std::vector<Window*> out;
  for (auto* w : registry())
    if (!w->isHidden())
      out.push_back(w);
  // Stable, so windows of equal level keep creation order and the later one lies on top: levels 0,
  // 2000, 0 come out as first, third, second.
  std::stable_sort(out.begin(), out.end(),
                   [](Window* a, Window* b) { return a->windowLevel() < b->windowLevel(); });
  return out;
}

Window* Window::keyWindow() {
  return g_key;
}

Window* Window::windowForTouchAt(Point p) {
  auto shown = windows();
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    Window* w = *it;
    if (w->isUserInteractionEnabled() && w->hitTest(w->convertPointFromView(p, nullptr), nullptr))
      return w;
  }
  // Null when no window was hit and none is key.
  return g_key;
}

bool Window::isKeyWindow() const {
  return g_key == this;
}

void Window::makeKeyWindow() {
  if (g_key == this)
    return;
  // g_key still names the old window while it resigns, and already names the new one when
  // becomeKeyWindow runs.
  if (g_key)
    g_key->resignKeyWindow();
  g_key = this;
  becomeKeyWindow();
}

void Window::layoutAllWindows() {
  // A copy, because a window created during layout grows the registry and would invalidate the
  // iteration. Hidden windows are laid out too.
  auto list = registry();
  for (auto* w : list)
    w->layoutIfNeeded();
}

void Window::didAppearAsRoot() {
  if (!root_ || rootAppeared_)
    return;
  // Set before the callbacks, so a nested call returns at once and a root appears once until it is
  // replaced.
  rootAppeared_ = true;
  root_->beginAppearanceTransition(true, false);
  layoutIfNeeded();
  root_->endAppearanceTransition();
  Application::shared().updateStatusBarAppearance();
}

void Window::makeKeyAndVisible() {
  platform::assertMainThread("Window::makeKeyAndVisible");
  // A root installed while the window was hidden has had no appearance callbacks yet;
  // didAppearAsRoot delivers them below.
  View::performWithoutAnimation([&] { setHidden(false); });
  makeKeyWindow();
  didAppearAsRoot();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  platform::assertMainThread("Window::setRootViewController");
  if (controller == root_)
    return;
  bool shown = !isHidden();
  // Keeps the old controller alive after root_ is reassigned, until its view is removed and its
  // transition ended.
  auto old = root_;
  if (old && shown && rootAppeared_)
    old->beginAppearanceTransition(false, false);
  root_ = controller;
  rootAppeared_ = false;
  if (old && old->isViewLoaded())
    old->view()->removeFromSuperview();
  if (old && shown)
    old->endAppearanceTransition();
  if (!controller)
    return;
  auto v = controller->view();
  v->setFrame(bounds());
  v->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  // Index 0 puts the root view beneath subviews added straight to the window.
  insertSubviewAtIndex(v, 0);
  if (shown)
    didAppearAsRoot();
}

void Window::sendTouches(const TouchSet& touches, TouchPhase phase) {
  platform::assertMainThread("Window::sendTouches");
  if (touches.empty())
    return;
  // A handler may release the last outside reference to this window; this one holds it until the
  // dispatch is over.
  auto keep = sharedView();
  double t = Clock::current().monotonic();
  // Only new touches are dropped. Those already down still get their moves and ends, so
  // recognizers and views can finish.
  if (phase == TouchPhase::Began &&
      platform::Application::sharedApplication()->isIgnoringInteractionEvents())
    return;
  // Must be paired with endDispatch at the bottom, so nothing in between may return early.
  GestureRecognizer::beginDispatch();
  for (auto& touch : touches) {
    touch->setPhase(phase);
    touch->setTimestamp(t);
    if (phase != TouchPhase::Began)
      continue;
    touch->setWindow(this);
    Point p = touch->locationInWindow();
    touch->setPreviousLocationInWindow(p);
    // Taps close in time and place count up.
    if (lastTapTime_ >= 0 && t - lastTapTime_ <= 0.35 &&
        std::hypot(p.x - lastTapPoint_.x, p.y - lastTapPoint_.y) <= 20)
      touch->setTapCount(lastTapCount_ + 1);
    else
      touch->setTapCount(1);
    View* hit = hitTest(convertPointFromView(p, nullptr), nullptr);
    std::shared_ptr<View> hitView = hit ? hit->sharedView() : nullptr;
    touch->setView(hitView);
    // The longest delay any ancestor asks for wins; the hit view's own is not counted. Ancestors
    // with 0 and 0.15 give 0.15.
    double delay = 0;
    for (View* v = hit ? hit->superview() : nullptr; v; v = v->superview())
      delay = std::max(delay, v->delayForContentTouches());
    touch->viewBegan = delay <= 0;
    if (delay > 0)
      holdTouchBegan(touch, delay);
    // Collects recognizers from the hit view up to the window, so inner ones are delivered to
    // first.
    for (View* v = hit; v; v = v->superview()) {
      for (auto& r : v->gestureRecognizers()) {
        if (!r->wantsTouch(*touch))
          continue;
        touch->mutableRecognizers().push_back(r);
        GestureRecognizer::track(r);
      }
    }
    active_.push_back(touch);
  }
  Event event;
  event.setTimestamp(t);
  event.setAllTouches(active_);

  // Recognizers first, each with its touches of this change.
  std::vector<std::shared_ptr<GestureRecognizer>> order;
  // The map sorts by address, so `order` keeps the first-seen sequence, and its shared pointers
  // keep recognizers alive while handlers run. Two fingers on one recognizer arrive as one call
  // with two touches.
  std::map<GestureRecognizer*, TouchSet> perRecognizer;
  for (auto& touch : touches) {
    for (auto& w : touch->gestureRecognizers()) {
      auto r = w.lock();
      if (!r)
        continue;
      if (!perRecognizer.count(r.get()))
        order.push_back(r);
      perRecognizer[r.get()].push_back(touch);
    }
  }
  for (auto& r : order) {
    // Read just before delivery, so a recognizer that failed because of an earlier one in this
    // loop is skipped.
    auto s = r->state();
    if (s == GestureRecognizerState::Failed || s == GestureRecognizerState::Cancelled)
      continue;
    if (s == GestureRecognizerState::Ended && phase == TouchPhase::Began)
      continue;
    const TouchSet& set = perRecognizer[r.get()];
    switch (phase) {
      case TouchPhase::Began:
        r->touchesBegan(set, event);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        r->touchesMoved(set, event);
        break;
      case TouchPhase::Ended:
        r->touchesEnded(set, event);
        break;
      case TouchPhase::Cancelled:
        r->touchesCancelled(set, event);
        break;
    }
  }

  // Then the views, touches grouped by the view they began in.
  std::vector<std::shared_ptr<View>> views;
  std::map<View*, TouchSet> perView;
  for (auto& touch : touches) {
    // Checked after the recognizers ran, so a change they make to deliversToView counts in this
    // same phase.
    auto v = touch->view();
    if (!v || !touch->deliversToView)
      continue;
    if (!touch->viewBegan) {
      // Held back: a touch that ends before its wait is over begins at once.
      if (phase != TouchPhase::Ended)
        continue;
      // With a delay of 0.15 and a lift after 0.05, the view gets touchesBegan here and
      // touchesEnded below; the timer later finds viewBegan set and does nothing.
      beginHeldTouch(touch, event);
    }
    if (!perView.count(v.get()))
      views.push_back(v);
    perView[v.get()].push_back(touch);
  }
  for (auto& v : views) {
    const TouchSet& set = perView[v.get()];
    switch (phase) {
      case TouchPhase::Began:
        v->touchesBegan(set, &event);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        v->touchesMoved(set, &event);
        break;
      case TouchPhase::Ended:
        v->touchesEnded(set, &event);
        break;
      case TouchPhase::Cancelled:
        v->touchesCancelled(set, &event);
        break;
    }
  }
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    for (auto& touch : touches) {
      // Removed only after delivery, so the event still listed the lifted touches.
      std::erase(active_, touch);
      if (phase == TouchPhase::Ended) {
        // The next touch counts from this lift. After a lift at 1.00 with count 1, a touch at 1.20
        // ten points away gets count 2, one at 1.40 gets 1. Cancelled touches leave the record
        // alone.
        lastTapPoint_ = touch->locationInWindow();
        lastTapTime_ = t;
        lastTapCount_ = touch->tapCount();
      }
    }
  }
  GestureRecognizer::endDispatch();
}

void Window::holdTouchBegan(const TouchPtr& touch, double delay) {
  // Weak, so a waiting timer keeps neither the touch nor the window alive.
  std::weak_ptr<Touch> weakTouch = touch;
  std::weak_ptr<Window> weakSelf = std::static_pointer_cast<Window>(sharedView());
  RunLoop::main().postAfter(delay, [weakTouch, weakSelf] {
    auto t = weakTouch.lock();
    auto self = weakSelf.lock();
    if (!t || !self || t->viewBegan || !t->deliversToView || t->phase() == TouchPhase::Ended ||
        t->phase() == TouchPhase::Cancelled)
      return;
    Event event;
    event.setTimestamp(Clock::current().monotonic());
    event.setAllTouches(self->active_);
    self->beginHeldTouch(t, event);
  });
}

void Window::beginHeldTouch(const TouchPtr& touch, const Event& event) {
  // Set before the call, so the timer and an early lift cannot both begin the touch.
  touch->viewBegan = true;
  if (auto v = touch->view())
    v->touchesBegan({touch}, &event);
}

// --- synthesized touches ---

TouchPtr TouchSynthesizer::down(Point p) {
  return down(std::vector<Point>{p}).front();
}

TouchSet TouchSynthesizer::down(const std::vector<Point>& points) {
  TouchSet set;
  for (auto p : points) {
    auto t = std::make_shared<Touch>();
    // The location must be set before sending, since the hit test reads it.
    t->setLocationInWindow(p);
    set.push_back(t);
  }
  window_.sendTouches(set, TouchPhase::Began);
  return set;
}

void TouchSynthesizer::move(const TouchPtr& t, Point p) {
  move(TouchSet{t}, {p});
}

void TouchSynthesizer::move(const TouchSet& touches, const std::vector<Point>& points) {
  // Touches without a matching point keep their place but are still sent as moved.
  for (size_t i = 0; i < touches.size() && i < points.size(); ++i)
    touches[i]->setLocationInWindow(points[i]);
  window_.sendTouches(touches, TouchPhase::Moved);
}

void TouchSynthesizer::up(const TouchPtr& t) {
  up(TouchSet{t});
}

void TouchSynthesizer::up(const TouchSet& touches) {
  window_.sendTouches(touches, TouchPhase::Ended);
}

void TouchSynthesizer::cancel(const TouchPtr& t) {
  window_.sendTouches({t}, TouchPhase::Cancelled);
}

// Two calls at one point with no wait between them make a double tap.
void TouchSynthesizer::tap(Point p) {
  auto t = down(p);
  wait(0.05);
  up(t);
}

void TouchSynthesizer::drag(Point from, Point to, int steps, double seconds) {
  auto t = down(from);
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    wait(seconds / steps);
    // From x 0 to 100 in 4 steps over 0.2 seconds: waits of 0.05 and moves to 25, 50, 75 and 100.
    double f = static_cast<double>(i) / steps;
    move(t, Point{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  up(t);
}

void TouchSynthesizer::wait(double seconds) {
  auto& c = Clock::current();
  // With a real clock this returns at once without sleeping.
  if (auto* v = dynamic_cast<VirtualClock*>(&c))
    v->advance(seconds);
}

}  // namespace platform::ui
