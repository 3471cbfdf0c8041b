/*
 * Turns touches into gestures through a state machine shared by tap, long press, pan, swipe and
 * pinch. Subclasses update their measurements in the touch methods and ask for a state with
 * setState, which may refuse it (canBegin), hold it back (blockedByRequirement) or pass it to
 * applyState. That settles conflicts with recognizers on the same touches, cancels the view's
 * touches, runs the actions and wakes those that waited. Recognizers find each other through the
 * arena, a global list that track fills. Finished ones keep their state until they are reset,
 * after the outermost dispatch or from a posted task.
 */
#include "platform/ui/gesture_recognizer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/control.h"
#include "platform/ui/view.h"

namespace platform::ui {
namespace {

using S = GestureRecognizerState;

// Weak entries, so being listed keeps no recognizer alive. The vector is never freed and so stays
// usable while other statics are destroyed at exit.
std::vector<std::weak_ptr<GestureRecognizer>>& arena() {
  static auto* a = new std::vector<std::weak_ptr<GestureRecognizer>>();
  return *a;
}

int g_dispatchDepth = 0;
bool g_resetPosted = false;

// Loops run over this copy of strong references because delegates, actions and state changes
// called from them may alter the arena or release a recognizer.
std::vector<std::shared_ptr<GestureRecognizer>> arenaSnapshot() {
  std::vector<std::shared_ptr<GestureRecognizer>> out;
  for (auto& w : arena())
    if (auto r = w.lock())
      out.push_back(r);
  return out;
}

bool isTerminal(S s) {
  return s == S::Ended || s == S::Cancelled || s == S::Failed;
}

void resetFinished() {
  for (auto& r : arenaSnapshot()) {
    // A finished recognizer with a finger still down stays finished, so the rest of that touch
    // cannot start it again.
    if (isTerminal(r->state()) && !r->hasTouchesDown()) {
      r->reset();
      std::erase_if(arena(), [&](auto& w) { return w.lock() == r || w.expired(); });
    }
  }
}

// Within a dispatch, endDispatch does the reset. Outside one, as when a timer fails a tap, a task
// is posted, and the flag keeps it to one at a time.
void postReset() {
  if (g_dispatchDepth > 0 || g_resetPosted)
    return;
  g_resetPosted = true;
  RunLoop::main().post([] {
    g_resetPosted = false;
    resetFinished();
  });
}

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Taps that follow each other (and the long press) wait at most this long.
constexpr double kTapInterval = 0.35;
// Points a finger may stray from a tap's start; a pan begins at the same distance.
constexpr double kTapSlop = 10;

}  // namespace

GestureRecognizer::GestureRecognizer(Action action) {
  actions_.push_back(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setEnabled(bool e) {
  enabled_ = e;
  // One still in Possible needs no change here, since wantsTouch turns away new touches while
  // disabled.
  if (!e && state_ != S::Possible && !isTerminal(state_))
    setState(isActive() ? S::Cancelled : S::Failed);
}

void GestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<GestureRecognizer>& other) {
  requiredToFail_.push_back(other);
}

Point GestureRecognizer::locationInView(const View* view) const {
  // Falls back from the touches still down to those seen in this gesture, then to the last known
  // point, so an action run after the last finger lifts still gets a position. Several touches are
  // averaged: (10, 20) and (30, 40) give (20, 30).
  const TouchSet& set = touches_.empty() ? seenTouches_ : touches_;
  if (set.empty())
    return view ? view->convertPointFromView(lastLocation_, nullptr) : lastLocation_;
  double x = 0, y = 0;
  for (auto& t : set) {
    Point p = t->locationInView(view);
    x += p.x;
    y += p.y;
  }
  return Point{x / set.size(), y / set.size()};
}

Point GestureRecognizer::locationOfTouch(size_t index, const View* view) const {
  if (index >= touches_.size())
    return {};
  return touches_[index]->locationInView(view);
}

bool GestureRecognizer::hasTouchesDown() const {
  for (auto& t : touches_)
    if (t->phase() != TouchPhase::Ended && t->phase() != TouchPhase::Cancelled)
      return true;
  return false;
}

void GestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
  for (auto& t : touches) {
    touches_.push_back(t);
    // touches_ loses a finger when it lifts, while seenTouches_ keeps it until reset; conflicts
    // between recognizers are judged by the latter.
    seenTouches_.push_back(t);
    lastLocation_ = t->locationInWindow();
  }
}

void GestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
  if (!touches.empty())
    lastLocation_ = touches.back()->locationInWindow();
}

void GestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
  for (auto& t : touches) {
    lastLocation_ = t->locationInWindow();
    std::erase(touches_, t);
  }
}

void GestureRecognizer::touchesCancelled(const TouchSet& touches, const Event&) {
  for (auto& t : touches)
    std::erase(touches_, t);
  if (state_ == S::Possible)
    setState(S::Failed);
  else if (isActive())
    setState(S::Cancelled);
}

void GestureRecognizer::reset() {
  state_ = S::Possible;
  waiting_ = false;
  touches_.clear();
  seenTouches_.clear();
}

bool GestureRecognizer::wantsTouch(const Touch& touch) {
  if (!enabled_ || isTerminal(state_))
    return false;
  auto d = delegate();
  return !d || d->gestureRecognizerShouldReceiveTouch(*this, touch);
}

void GestureRecognizer::track(const std::shared_ptr<GestureRecognizer>& r) {
  for (auto& w : arena())
    if (w.lock() == r)
      return;
  arena().push_back(r);
}

void GestureRecognizer::beginDispatch() {
  ++g_dispatchDepth;
}

void GestureRecognizer::endDispatch() {
  // Calls must pair with beginDispatch. Only the outermost end resets, so recognizers handled
  // later in the same dispatch still see who has finished.
  if (--g_dispatchDepth == 0)
    resetFinished();
}

bool GestureRecognizer::sharesTouchesWith(const GestureRecognizer& other) const {
  for (auto& t : seenTouches_)
    if (std::find(other.seenTouches_.begin(), other.seenTouches_.end(), t) !=
        other.seenTouches_.end())
      return true;
  return false;
}

bool GestureRecognizer::simultaneousWith(GestureRecognizer& other) {
  auto a = delegate();
  auto b = other.delegate();
  return (a && a->gestureRecognizerShouldRecognizeSimultaneously(*this, other)) ||
         (b && b->gestureRecognizerShouldRecognizeSimultaneously(other, *this));
}

// Asked once a recognizer wants to leave Possible: its delegate, its view, a touched control and
// the recognizers already running can each refuse.
bool GestureRecognizer::canBegin() {
  if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(*this))
    return false;
  if (view_ && !view_->gestureRecognizerShouldBegin(*this))
    return false;
  // A control's own tracking wins over a tap on one of its superviews.
  if (dynamic_cast<TapGestureRecognizer*>(this)) {
    for (auto& t : seenTouches_) {
      auto v = t->view();
      // The walk stops before the recognizer's own view, so a tap attached to a control itself is
      // not refused on that control's account.
      for (View* x = v.get(); x && x != view_; x = x->superview())
        if (auto* c = dynamic_cast<Control*>(x); c && c->isEnabled())
          return false;
    }
  }
  // Another recognizer already running on these touches wins.
  for (auto& o : arenaSnapshot()) {
    if (o.get() == this || !o->isActive() || !sharesTouchesWith(*o))
      continue;
    if (!simultaneousWith(*o))
      return false;
  }
  return true;
}

bool GestureRecognizer::blockedByRequirement() const {
  auto self = const_cast<GestureRecognizer*>(this);
  for (auto& w : requiredToFail_) {
    auto o = w.lock();
    // A required recognizer blocks until it has failed, unless it is disabled or idle, that is, in
    // Possible without having seen a touch. Without the idle case, one that never gets a touch
    // would block for good.
    if (o && o->state() != S::Failed && o->enabled_ &&
        (o->state() != S::Possible || !o->seenTouches_.empty()))
      return true;
  }
  // Delegate-declared requirements against the other recognizers at work.
  for (auto& o : arenaSnapshot()) {
    if (o.get() == this || o->state() == S::Failed)
      continue;
    if (o->state() == S::Possible && o->seenTouches_.empty())
      continue;
    auto a = delegate();
    auto b = o->delegate();
    if ((a && a->gestureRecognizerShouldRequireFailureOf(*self, *o)) ||
        (b && b->gestureRecognizerShouldBeRequiredToFailBy(*o, *self)))
      return true;
  }
  return false;
}

void GestureRecognizer::setState(S s) {
  // Delegates and actions called from here may drop the last other reference to this recognizer.
  auto keep = sharedAs<GestureRecognizer>();
  S from = state_;
  if (from == S::Possible && (s == S::Began || s == S::Ended)) {
    if (!canBegin()) {
      s = S::Failed;
    } else if (blockedByRequirement()) {
      // state_ stays Possible while the wanted state is stored; recheckWaiters applies it later or
      // fails this recognizer.
      waiting_ = true;
      pendingState_ = s;
      return;
    }
  }
  // Failing while held back gives up the stored state, so a later recheck cannot revive it.
  if (waiting_ && s == S::Failed)
    waiting_ = false;
  applyState(s, from);
}

void GestureRecognizer::applyState(S s, S from) {
  state_ = s;
  bool recognizedNow = from == S::Possible && (s == S::Began || s == S::Ended);
  if (recognizedNow) {
    // The first to recognize wins: others sharing a touch fail if still undecided, or are
    // cancelled if running, unless a delegate lets both go on. state_ is already set, so a
    // canBegin call made from here sees this one's new state.
    for (auto& o : arenaSnapshot()) {
      if (o.get() == this || !sharesTouchesWith(*o) || simultaneousWith(*o))
        continue;
      if (o->state_ == S::Possible)
        o->setState(S::Failed);
      else if (o->isActive())
        o->setState(S::Cancelled);
    }
    if (cancelsTouchesInView_) {
      for (auto& t : seenTouches_) {
        if (!t->deliversToView)
          continue;
        // Cleared before the view is told, so a second recognizer on this touch does not cancel it
        // again. A view that has not had touchesBegan, or whose touch is over, gets no cancel.
        t->deliversToView = false;
        if (t->phase() == TouchPhase::Ended || t->phase() == TouchPhase::Cancelled || !t->viewBegan)
          continue;
        if (auto v = t->view()) {
          Event e;
          e.setTimestamp(Clock::current().monotonic());
          e.setAllTouches({t});
          v->touchesCancelled({t}, &e);
        }
      }
    }
  }
  // Failing is silent, and so is being cancelled before anything was recognized; a running gesture
  // that is cancelled does report it, so its handler can clean up.
  bool fires = s == S::Began || s == S::Changed || (s == S::Ended) ||
               (s == S::Cancelled && from != S::Possible);
  if (fires)
    fireActions();
  if (s == S::Failed || recognizedNow)
    recheckWaiters();
  if (isTerminal(s))
    postReset();
}

void GestureRecognizer::fireActions() {
  // Iterates over a copy, since an action may change the list.
  auto actions = actions_;
  for (auto& a : actions)
    if (a)
      a(*this);
}

// Settles recognizers held back on account of this one. If this one recognized, they fail. If it
// failed, each goes on with its stored state once nothing else blocks it: a single tap that
// requires a double tap to fail fires here when the double tap gives up.
void GestureRecognizer::recheckWaiters() {
  for (auto& o : arenaSnapshot()) {
    if (!o->waiting_ || o.get() == this)
      continue;
    bool dependsOnThis = false;
    for (auto& w : o->requiredToFail_)
      if (w.lock().get() == this)
        dependsOnThis = true;
    auto a = o->delegate();
    if (a && a->gestureRecognizerShouldRequireFailureOf(*o, *this))
      dependsOnThis = true;
    if (!dependsOnThis)
      continue;
    if (state_ != S::Failed) {
      o->waiting_ = false;
      o->applyState(S::Failed, o->state_);
    } else if (!o->blockedByRequirement()) {
      // Cleared before applyState, which can lead back into this function. Passing Possible as the
      // old state makes it count as newly recognized, with the conflicts and actions that brings.
      o->waiting_ = false;
      o->applyState(o->pendingState_, S::Possible);
    }
  }
}

// --- tap ---

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesBegan(touches, e);
  // The next tap has come in time, so the timer that would fail the series is stopped.
  if (timer_)
    RunLoop::main().cancel(timer_), timer_ = 0;
  // Set only by the first touch of the series, so movement in later taps is measured from the
  // first one's start.
  if (taps_ == 0 && numberOfTouches() == touches.size())
    start_ = touches.front()->locationInWindow();
  // Fingers rarely land or lift together, so the peak is kept and compared once all are up. With
  // two required, counts of 1, 2, 1, 0 still make a two-finger tap.
  maxTouches_ = std::max(maxTouches_, numberOfTouches());
  if (maxTouches_ > static_cast<size_t>(touchesRequired_))
    setState(S::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesMoved(touches, e);
  for (auto& t : touches)
    if (distance(t->locationInWindow(), start_) > kTapSlop)
      return setState(S::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesEnded(touches, e);
  if (state() != S::Possible || !allTouchesUp())
    return;
  if (maxTouches_ != static_cast<size_t>(touchesRequired_))
    return setState(S::Failed);
  maxTouches_ = 0;
  // With two taps required, the first release makes taps_ 1 and starts the timer; a second within
  // 0.35 makes it 2 and ends the gesture, otherwise the timer fails it.
  if (++taps_ >= tapsRequired_)
    return setState(S::Ended);
  // The weak pointer keeps a pending timer from prolonging the recognizer's life.
  std::weak_ptr<GestureRecognizer> weak = sharedAs<GestureRecognizer>();
  timer_ = RunLoop::main().postAfter(kTapInterval, [weak] {
    auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
    if (!self)
      return;
    self->timer_ = 0;
    if (self->state() == S::Possible)
      self->setState(S::Failed);
  });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesCancelled(touches, e);
}

void TapGestureRecognizer::reset() {
  GestureRecognizer::reset();
  if (timer_)
    RunLoop::main().cancel(timer_), timer_ = 0;
  taps_ = 0;
  maxTouches_ = 0;
}

// --- long press ---

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesBegan(touches, e);
  start_ = touches.front()->locationInWindow();
  if (numberOfTouches() > static_cast<size_t>(touchesRequired_))
    return setState(S::Failed);
  // The press is timed from the moment the last required finger lands, not the first.
  if (numberOfTouches() != static_cast<size_t>(touchesRequired_))
    return;
  if (timer_)
    RunLoop::main().cancel(timer_);
  std::weak_ptr<GestureRecognizer> weak = sharedAs<GestureRecognizer>();
  timer_ = RunLoop::main().postAfter(minimumPressDuration_, [weak] {
    auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
    if (!self)
      return;
    self->timer_ = 0;
    // The press may have failed, or the fingers lifted, since the timer was set.
    if (self->state() == S::Possible && !self->allTouchesUp())
      self->setState(S::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesMoved(touches, e);
  // Movement is limited only while the press is undecided. Once it has begun, moving reports
  // changes, so the press can drag.
  if (state() == S::Possible) {
    for (auto& t : touches)
      if (distance(t->locationInWindow(), start_) > allowableMovement_)
        return setState(S::Failed);
  } else if (isActive()) {
    setState(S::Changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesEnded(touches, e);
  if (state() == S::Possible)
    setState(S::Failed);
  else if (isActive() && allTouchesUp())
    setState(S::Ended);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesCancelled(touches, e);
}

void LongPressGestureRecognizer::reset() {
  GestureRecognizer::reset();
  // A timer left running could begin the next press too early.
  if (timer_)
    RunLoop::main().cancel(timer_), timer_ = 0;
}

// --- pan ---

Point PanGestureRecognizer::translationInView(const View* view) const {
  // Both points are converted before subtracting, so the result follows the view's scale and its
  // offset cancels out.
  Point a = start_, b = lastPoint_;
  if (view) {
    a = view->convertPointFromView(a, nullptr);
    b = view->convertPointFromView(b, nullptr);
  }
  return Point{b.x - a.x, b.y - a.y};
}

// Moves the start rather than storing an offset. In window coordinates, with the last point at
// (120, 50), setting (0, 0) puts the start there, and a move to (130, 50) then reads (10, 0).
// Handlers can so take the movement in increments.
void PanGestureRecognizer::setTranslation(Point translation, const View* view) {
  Point cur = view ? view->convertPointFromView(lastPoint_, nullptr) : lastPoint_;
  Point start{cur.x - translation.x, cur.y - translation.y};
  start_ = view ? view->convertPointToView(start, nullptr) : start;
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
  if (!view)
    return velocity_;
  // Velocity is a direction, not a place, so the shift of the converted origin is taken out again.
  Point o = view->convertPointFromView(Point{0, 0}, nullptr);
  Point v = view->convertPointFromView(velocity_, nullptr);
  return Point{v.x - o.x, v.y - o.y};
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesBegan(touches, e);
  // An extra finger fails an undecided pan but does not stop a running one.
  if (numberOfTouches() > maxTouches_) {
    if (state() == S::Possible)
      setState(S::Failed);
    return;
  }
  Point c = locationInView(nullptr);
  // Another finger shifts the average point, so an undecided pan starts over from there and the
  // shift is not taken for movement.
  if (state() == S::Possible)
    start_ = c;
  lastPoint_ = c;
  lastTime_ = e.timestamp();
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesMoved(touches, e);
  Point c = locationInView(nullptr);
  double dt = e.timestamp() - lastTime_;
  // Events with equal timestamps keep the previous velocity instead of dividing by zero. A move of
  // 12 points over 0.02 gives 600.
  if (dt > 0)
    velocity_ = Point{(c.x - lastPoint_.x) / dt, (c.y - lastPoint_.y) / dt};
  lastPoint_ = c;
  lastTime_ = e.timestamp();
  if (state() == S::Possible) {
    if (numberOfTouches() >= minTouches_ && distance(c, start_) >= kTapSlop)
      setState(S::Began);
  } else if (isActive()) {
    setState(S::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesEnded(touches, e);
  // Lifting one of several fingers leaves the pan running.
  if (!allTouchesUp())
    return;
  if (state() == S::Possible)
    setState(S::Failed);
  else if (isActive())
    setState(S::Ended);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesCancelled(touches, e);
}

void PanGestureRecognizer::reset() {
  GestureRecognizer::reset();
  velocity_ = {};
}

void ScreenEdgePanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& e) {
  PanGestureRecognizer::touchesBegan(touches, e);
  // Tested only when these are the first fingers down, against the window's left edge: a start at
  // x 20 is accepted, 21 fails.
  if (state() == S::Possible && numberOfTouches() == touches.size() &&
      touches.front()->locationInWindow().x > 20)
    setState(S::Failed);
}

// --- swipe ---

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesBegan(touches, e);
  start_ = locationInView(nullptr);
  startTime_ = e.timestamp();
  if (numberOfTouches() > static_cast<size_t>(touchesRequired_))
    setState(S::Failed);
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesMoved(touches, e);
  if (state() != S::Possible)
    return;
  if (e.timestamp() - startTime_ > 0.5)
    return setState(S::Failed);
  Point c = locationInView(nullptr);
  double dx = c.x - start_.x, dy = c.y - start_.y;
  constexpr double kMinimum = 30;
  unsigned dir = 0;
  // One axis must travel 30 points and more than twice as far as the other. (40, 15) is a swipe
  // right. (40, 25) is undecided, about 47 points long, and waits; (50, 35), about 61, passes the
  // limit of 60 and fails.
  if (std::abs(dx) >= kMinimum && std::abs(dy) < std::abs(dx) / 2)
    dir = dx > 0 ? kSwipeDirectionRight : kSwipeDirectionLeft;
  else if (std::abs(dy) >= kMinimum && std::abs(dx) < std::abs(dy) / 2)
    dir = dy > 0 ? kSwipeDirectionDown : kSwipeDirectionUp;
  if (!dir) {
    if (std::hypot(dx, dy) >= kMinimum * 2)
      setState(S::Failed);
    return;
  }
  // The direction is clear but fingers are missing, so it stays undecided until a later move, the
  // time limit or the release.
  if (numberOfTouches() != static_cast<size_t>(touchesRequired_))
    return;
  // direction_ is a mask and may allow several directions. Success comes while the finger is still
  // down, so the reset waits for it to lift.
  setState((dir & direction_) ? S::Ended : S::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesEnded(touches, e);
  if (state() == S::Possible && allTouchesUp())
    setState(S::Failed);
}

void SwipeGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesCancelled(touches, e);
}

// --- pinch ---

double PinchGestureRecognizer::spread() const {
  // Only the first two touches count. Window coordinates keep the measure steady while a handler
  // scales the view.
  if (touches().size() < 2)
    return 0;
  return distance(touches()[0]->locationInWindow(), touches()[1]->locationInWindow());
}

// Makes the present finger distance stand for s: after setting 1 with the fingers 150 apart,
// spreading them to 300 reads 2.
void PinchGestureRecognizer::setScale(double s) {
  baseScale_ = s;
  startSpread_ = spread();
  scale_ = s;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesBegan(touches, e);
  if (this->touches().size() == 2) {
    startSpread_ = spread();
    // Continues from the scale reached so far when a second finger lands again before the pinch is
    // decided.
    baseScale_ = scale_;
    lastTime_ = e.timestamp();
  }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesMoved(touches, e);
  // A start distance of 0, with both fingers on one point, would divide by zero below.
  if (this->touches().size() < 2 || startSpread_ <= 0)
    return;
  // With a base of 1 and a start distance of 100, a distance of 104 reads 1.04 and does not begin
  // yet; 106 reads 1.06 and does.
  double s = baseScale_ * spread() / startSpread_;
  double dt = e.timestamp() - lastTime_;
  if (dt > 0)
    velocity_ = (s - scale_) / dt;
  lastTime_ = e.timestamp();
  scale_ = s;
  if (state() == S::Possible) {
    if (std::abs(s - 1) > 0.05)
      setState(S::Began);
  } else if (isActive()) {
    setState(S::Changed);
  }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesEnded(touches, e);
  if (state() == S::Possible) {
    if (allTouchesUp())
      setState(S::Failed);
  } else if (isActive() && this->touches().size() < 2) {
    setState(S::Ended);
  }
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet& touches, const Event& e) {
  GestureRecognizer::touchesCancelled(touches, e);
}

void PinchGestureRecognizer::reset() {
  GestureRecognizer::reset();
  // Runs after the final action, so a handler can still read the last scale when the pinch ends.
  scale_ = 1;
  baseScale_ = 1;
  velocity_ = 0;
  startSpread_ = 0;
}

}  // namespace platform::ui
