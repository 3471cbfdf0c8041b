/*
 * Scrolls by moving the origin of the view's own bounds. Dragging, the wheel, gliding and zooming
 * all end in setContentOffset(Point), which asks for layout, refreshes the indicators and tells
 * the delegate before the observers. When a drag ends, handlePan works out a target and hands it
 * to glideTo, whose repeating timer calls glideStep until finishGlide reports the end.
 * stopScrolling drops a running glide without any such report, and comes first wherever a new
 * movement takes over. Timers hold the view weakly, while handlers that call out to delegates hold
 * it strongly until they return.
 */
#include "platform/ui/lists/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/layer.h"

namespace platform::ui {

namespace {

constexpr double kAnimatedScrollDuration = 0.3;
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr double kBounceBackDuration = 0.4;
// Content touches wait this long for a drag to start.
constexpr double kContentTouchDelay = 0.15;
// Indicators: a thin rounded bar along the trailing and bottom edges.
constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorMargin = 3;
constexpr double kIndicatorMinLength = 7;
constexpr double kIndicatorHideDelay = 0.5;
// A paging view settles on a page once the wheel (or a touchpad's swipe, with its momentum)
// has been quiet this long, gliding there for the second figure.
constexpr double kWheelQuietDelay = 0.12;
constexpr double kWheelSettleDuration = 0.25;
// Less than this part of a page since the turn began goes back to where it began: a touchpad's
// stray sideways drift turns no page.
constexpr double kWheelPageFraction = 0.05;

// Changes the indicators' look at once, not through implicit animations.
struct WithoutActions {
  // The transaction stays open as long as the object lives, so it has to be a named local: a
  // temporary would commit before the changes that follow it.
  WithoutActions() {
    Transaction::begin();
    Transaction::setDisableActions(true);
  }
  ~WithoutActions() { Transaction::commit(); }
};

// Two parabolas that meet at the middle: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
double easeInOut(double t) {
  return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
}

double pointDistance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// One axis of the offset moved by delta within [lowest, highest]; false when it cannot move.
bool wheelAxis(double current, double delta, double lowest, double highest, double& target) {
  // std::clamp needs its upper bound to be no less than the lower one, which the max ensures.
  target = std::clamp(current + delta, lowest, std::max(lowest, highest));
  return std::fabs(target - current) > 1e-9;
}

}  // namespace

struct ScrollViewObserverEntry {
  ScrollView::ContentOffsetObserver offset;
  ScrollView::DragBeginObserver dragBegin;
  ScrollView::DragEndObserver dragEnd;
  // Set when the token lets go, because a snapshot being walked may still hold the entry after it
  // has left the list. An observer removed by an earlier one in the same round is therefore not
  // called.
  bool removed = false;
};

// Reports walk a copy, so observers may add and remove observers meanwhile.
struct ScrollViewObserverList {
  std::vector<std::shared_ptr<ScrollViewObserverEntry>> entries;
  std::vector<std::shared_ptr<ScrollViewObserverEntry>> snapshot() const { return entries; }
};

// The token stands for the registration and ends it on destruction. It holds the list weakly, so
// it may outlive the scroll view.
ScrollViewObserverToken::ScrollViewObserverToken(std::weak_ptr<ScrollViewObserverList> list,
                                                 std::shared_ptr<ScrollViewObserverEntry> entry)
    : list_(std::move(list)), entry_(std::move(entry)) {}

// Moving leaves the other token without an entry, so its destructor does not end the registration.
ScrollViewObserverToken::ScrollViewObserverToken(ScrollViewObserverToken&& other) noexcept
    : list_(std::move(other.list_)), entry_(std::move(other.entry_)) {}

ScrollViewObserverToken& ScrollViewObserverToken::operator=(
    ScrollViewObserverToken&& other) noexcept {
  if (this != &other) {
    // Ends the registration this token held before it takes over the other one.
    reset();
    list_ = std::move(other.list_);
    entry_ = std::move(other.entry_);
  }
  return *this;
}

ScrollViewObserverToken::~ScrollViewObserverToken() {
  reset();
}

void ScrollViewObserverToken::reset() {
  if (!entry_)
    return;
  entry_->removed = true;
  if (auto list = list_.lock())
    std::erase(list->entries, entry_);
  entry_.reset();
  list_.reset();
}

bool ScrollViewObserverToken::active() const {
  // False after reset, after being moved from, and once the scroll view's list is gone.
  return entry_ && !list_.expired();
}

ScrollViewObserverToken ScrollView::addObserverEntry(
    std::shared_ptr<ScrollViewObserverEntry> entry) {
  if (!observers_)
    observers_ = std::make_shared<ScrollViewObserverList>();
  // The list gets a copy of the pointer before the token takes the original; the other way round
  // the list would store null.
  observers_->entries.push_back(entry);
  return ScrollViewObserverToken(observers_, std::move(entry));
}

ScrollViewObserverToken ScrollView::addContentOffsetObserver(ContentOffsetObserver observer) {
  auto entry = std::make_shared<ScrollViewObserverEntry>();
  entry->offset = std::move(observer);
  return addObserverEntry(std::move(entry));
}

ScrollViewObserverToken ScrollView::addDraggingObserver(DragBeginObserver willBegin,
                                                        DragEndObserver didEnd) {
  auto entry = std::make_shared<ScrollViewObserverEntry>();
  entry->dragBegin = std::move(willBegin);
  entry->dragEnd = std::move(didEnd);
  return addObserverEntry(std::move(entry));
}

ScrollView::ScrollView() {
  setUp();
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setUp();
}

ScrollView::~ScrollView() {
  // The callbacks find their weak reference expired once the view is gone, so this only spares the
  // run loop pointless calls.
  if (timer_)
    timer_->invalidate();
  if (wheelTimer_)
    wheelTimer_->invalidate();
  if (indicatorTimer_)
    indicatorTimer_->invalidate();
}

void ScrollView::setUp() {
  setClipsToBounds(true);
  pan_ = std::make_shared<PanGestureRecognizer>();
  pan_->addTarget([this](GestureRecognizer& r) { handlePan(r); });
  pan_->setCancelsTouchesInView(true);
  addGestureRecognizer(pan_);
  pinch_ = std::make_shared<PinchGestureRecognizer>();
  pinch_->addTarget([this](GestureRecognizer& r) { handlePinch(r); });
  addGestureRecognizer(pinch_);
  // Layers of their own, not subviews: content code that walks the subviews
  // never meets them, and they stay above the content.
  WithoutActions quiet;
  // Slot 0 is the vertical bar and slot 1 the horizontal one, as updateIndicators uses them. They
  // start transparent until showIndicators.
  for (auto& bar : indicators_) {
    bar = Layer::layer();
    bar->setBackgroundColor(Color::blackColor().withAlphaComponent(0.35));
    bar->setCornerRadius(kIndicatorThickness / 2);
    bar->setZPosition(1000);
    bar->setOpacity(0);
    layer()->addSublayer(bar);
  }
}

double ScrollView::delayForContentTouches() const {
  // With scrolling off no drag can start, so there is nothing to wait for.
  return delaysContentTouches_ && scrollEnabled_ ? kContentTouchDelay : 0;
}

void ScrollView::setScrollIndicatorInsets(const EdgeInsets& i) {
  if (indicatorInsets_ == i)
    return;
  indicatorInsets_ = i;
  updateIndicators();
}

void ScrollView::setShowsVerticalScrollIndicator(bool s) {
  if (showsVertical_ == s)
    return;
  showsVertical_ = s;
  updateIndicators();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool s) {
  if (showsHorizontal_ == s)
    return;
  showsHorizontal_ = s;
  updateIndicators();
}

// The bars' frames are in bounds coordinates, whose origin moves with the content. They therefore
// have to be placed again on each offset change to stay still on screen, which is why b.minX() and
// b.minY() are added.
void ScrollView::updateIndicators() {
  WithoutActions quiet;
  Rect b = bounds();
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  Point offset = contentOffset();
  bool vertical = showsVertical_ && hi.y > lo.y;
  bool horizontal = showsHorizontal_ && hi.x > lo.x;
  // Where a bar runs, how long it is and where along its track: the visible
  // share of the content, shortened by how far the content is pulled past an edge.
  auto place = [](double trackStart, double trackLength, double visible, double content, double at,
                  double min, double max) {
    // A track of 200 showing 400 of 1000 points gives a bar of 80; halfway through the range it
    // starts 60 along the track. Pulling 30 past an edge shortens it to 50. The floor of 1 avoids
    // dividing by zero for empty content.
    double length = trackLength * std::min(1.0, visible / std::max(content, 1.0));
    double over = at < min ? min - at : at > max ? at - max : 0;
    length = std::max(kIndicatorMinLength, length - over);
    // Comes after the minimum length, so on a very short track the track wins.
    length = std::min(length, trackLength);
    double f = max > min ? std::clamp((at - min) / (max - min), 0.0, 1.0) : 0;
    return std::pair{trackStart + (trackLength - length) * f, length};
  };
  const EdgeInsets& in = indicatorInsets_;
  // When both bars show, each track ends 5.5 points early so that they do not meet in the corner.
  double corner = vertical && horizontal ? kIndicatorThickness + kIndicatorMargin : 0;
  indicators_[0]->setHidden(!vertical);
  if (vertical) {
    double start = in.top + kIndicatorMargin;
    double track = b.height() - in.top - in.bottom - 2 * kIndicatorMargin - corner;
    auto [y, length] =
        place(start, track, b.height(),
              contentSize_.height + contentInset_.top + contentInset_.bottom, offset.y, lo.y, hi.y);
    indicators_[0]->setFrame(
        Rect(b.minX() + b.width() - in.right - kIndicatorMargin - kIndicatorThickness, b.minY() + y,
             kIndicatorThickness, length));
  }
  indicators_[1]->setHidden(!horizontal);
  if (horizontal) {
    double start = in.left + kIndicatorMargin;
    double track = b.width() - in.left - in.right - 2 * kIndicatorMargin - corner;
    auto [x, length] =
        place(start, track, b.width(),
              contentSize_.width + contentInset_.left + contentInset_.right, offset.x, lo.x, hi.x);
    indicators_[1]->setFrame(Rect(
        b.minX() + x, b.minY() + b.height() - in.bottom - kIndicatorMargin - kIndicatorThickness,
        length, kIndicatorThickness));
  }
}

void ScrollView::showIndicators() {
  // A hide still pending from an earlier scroll would otherwise fade the bars during this one.
  if (indicatorTimer_) {
    indicatorTimer_->invalidate();
    indicatorTimer_.reset();
  }
  updateIndicators();
  if (indicatorsShown_)
    return;
  indicatorsShown_ = true;
  WithoutActions quiet;
  for (auto& bar : indicators_) {
    // Drops a fade that is still running, so the bars are back at full opacity at once.
    bar->removeAllAnimations();
    bar->setOpacity(1);
  }
}

void ScrollView::hideIndicatorsSoon() {
  if (!indicatorsShown_)
    return;
  // Each call starts the delay afresh, so the bars fade half a second after the last one.
  if (indicatorTimer_)
    indicatorTimer_->invalidate();
  std::weak_ptr<View> weak = sharedView();
  indicatorTimer_ = RunLoop::main().scheduleTimer(kIndicatorHideDelay, false, [weak](Timer&) {
    auto v = weak.lock();
    if (!v)
      return;
    auto* self = static_cast<ScrollView*>(v.get());
    self->indicatorTimer_.reset();
    self->indicatorsShown_ = false;
    // A fade through the layers' own implicit animation.
    for (auto& bar : self->indicators_)
      bar->setOpacity(0);
  });
}

void ScrollView::flashScrollIndicators() {
  showIndicators();
  hideIndicatorsSoon();
}

void ScrollView::setContentSize(Size s) {
  if (contentSize_ == s)
    return;
  contentSize_ = s;
  setNeedsLayout();
  updateIndicators();
}

void ScrollView::setContentInset(const EdgeInsets& i) {
  if (contentInset_ == i)
    return;
  // If the top inset grows from 0 to 64 at offset 0, the offset becomes -64, which is the new
  // minimum: content resting at its top edge still rests there.
  Point offset = contentOffset();
  // The content stays where it was on screen, as on the phone.
  offset.y -= i.top - contentInset_.top;
  offset.x -= i.left - contentInset_.left;
  // Assigned after both differences are taken, which need the old insets, and before the offset is
  // set, since the indicators and callbacks then read the new limits.
  contentInset_ = i;
  setContentOffset(offset);
}

// Stops drags here; scrollWheel checks the flag itself. Offsets set by code still work.
void ScrollView::setScrollEnabled(bool e) {
  scrollEnabled_ = e;
  pan_->setEnabled(e);
}

// Every offset change passes through here. The point is not clamped, so callers that need the
// limits apply them first; the rubber band relies on going past them. An unchanged offset returns
// early without notifying, which also ends the recursion when a callback sets the same offset
// again.
void ScrollView::setContentOffset(Point p) {
  Rect b = bounds();
  if (b.origin == p)
    return;
  Point old = b.origin;
  b.origin = p;
  setBounds(b);
  setNeedsLayout();
  updateIndicators();
  contentOffsetDidChange();
  notifyDidScroll();
  if (observers_) {
    auto self = sharedView();  // an observer may drop the last reference
    for (auto& e : observers_->snapshot())
      if (!e->removed && e->offset)
        e->offset(*this, old, p);
  }
}

void ScrollView::notifyDidScroll() {
  if (auto d = delegate())
    d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point p, bool animated) {
  // A glide left running would overwrite the new offset at its next step.
  stopScrolling();
  if (!animated || !View::areAnimationsEnabled()) {
    setContentOffset(p);
    return;
  }
  glideTo(p, kAnimatedScrollDuration, false);
}

Point ScrollView::minimumContentOffset() const {
  return Point{-contentInset_.left, -contentInset_.top};
}

// Never below the minimum, so the range is valid for std::clamp. Content of 1000 with a bottom
// inset of 20 in a view of 400 scrolls to 620; content that fits has its maximum equal to its
// minimum.
Point ScrollView::maximumContentOffset() const {
  Size s = bounds().size;
  Point min = minimumContentOffset();
  return Point{std::max(min.x, contentSize_.width + contentInset_.right - s.width),
               std::max(min.y, contentSize_.height + contentInset_.bottom - s.height)};
}

Point ScrollView::clampedOffset(Point p) const {
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return Point{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// The always-bounce flag counts as scrollable even when the content fits, so that a drag can begin
// and pull on it.
bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool ScrollView::canScrollVertically() const {
  return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

// Past the edges the content follows the finger at half the distance.
Point ScrollView::rubberBandedOffset(Point p) const {
  // With limits of 0 and 600, a drag to -80 shows -40. Inside the limits the clamped point equals
  // p and nothing changes.
  Point c = clampedOffset(p);
  if (!bounces_)
    return c;
  return Point{c.x + (p.x - c.x) / 2, c.y + (p.y - c.y) / 2};
}

// Returns false when the event was not used: scrolling is off, a drag has hold of the content, or
// neither axis can move further.
bool ScrollView::scrollWheel(Point, double dx, double dy) {
  if (!scrollEnabled_ || dragging_)
    return false;
  const Point offset = contentOffset();
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  Point target = offset;
  const bool movesX = dx != 0 && wheelAxis(offset.x, dx, lo.x, hi.x, target.x);
  const bool movesY = dy != 0 && wheelAxis(offset.y, dy, lo.y, hi.y, target.y);
  if (!movesX && !movesY)
    return false;
  // Kept from the first event of a turn only, because settleWheel measures the whole turn from
  // there.
  if (pagingEnabled_ && !wheelFrom_)
    wheelFrom_ = offset;
  stopScrolling();
  setContentOffset(target);
  // Checked again because the callbacks of setContentOffset may have changed either one. Each
  // event restarts the quiet delay.
  if (pagingEnabled_ && wheelFrom_) {
    if (wheelTimer_)
      wheelTimer_->invalidate();
    wheelTimer_ = timerCalling(kWheelQuietDelay, false, &ScrollView::settleWheel);
  }
  return true;
}

// The turn of the wheel has ended: on to the next page in the direction it went (back to the
// page it began on when it hardly moved), reported as a glide's end as after a flick.
void ScrollView::settleWheel() {
  auto self = sharedView();  // delegates may drop the last reference
  wheelTimer_.reset();
  // Copied and cleared before the early return, so the next wheel event starts a new turn in any
  // case.
  const auto from = wheelFrom_;
  wheelFrom_.reset();
  if (!from || !pagingEnabled_ || dragging_)
    return;
  const Point now = contentOffset();
  // With pages of 300 and a turn begun at 300, stopping at 320 has moved more than the 15 needed
  // and goes on to 600, while stopping at 310 goes back to 300. The tiny tolerances keep an offset
  // that is already on a page from being pushed to the next.
  auto axis = [](double start, double at, double size, double lo, double hi) {
    if (size <= 0)
      return at;
    const double moved = at - start;
    double page = std::round(start / size);
    if (std::abs(moved) >= kWheelPageFraction * size)
      page = moved > 0 ? std::ceil(at / size - 1e-9) : std::floor(at / size + 1e-9);
    return std::clamp(page * size, lo, std::max(lo, hi));
  };
  const Size page = bounds().size;
  const Point lo = minimumContentOffset(), hi = maximumContentOffset();
  const Point target{axis(from->x, now.x, page.width, lo.x, hi.x),
                     axis(from->y, now.y, page.height, lo.y, hi.y)};
  if (auto d = delegate())
    d->scrollViewWillBeginDecelerating(*this);
  // Closer than half a point there is nothing to see, so the offset is set directly and the end
  // reported at once; the delegate still hears both begin and end.
  if (pointDistance(target, now) >= 0.5) {
    glideTo(target, kWheelSettleDuration, true);
    return;
  }
  setContentOffset(target);
  if (auto d = delegate())
    d->scrollViewDidEndDecelerating(*this);
}

// The pan needs an axis that can move. The pinch needs a range of scales and a view from the
// delegate to zoom.
bool ScrollView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  if (&recognizer == pan_.get())
    return scrollEnabled_ && (canScrollHorizontally() || canScrollVertically());
  if (&recognizer == pinch_.get())
    return maxZoom_ > minZoom_ && zoomView() != nullptr;
  return true;
}

void ScrollView::handlePan(GestureRecognizer&) {
  auto self = sharedView();  // delegates may drop the last reference
  switch (pan_->state()) {
    case GestureRecognizerState::Began: {
      // Touching gliding content catches it. stopScrolling may schedule the indicators' fade,
      // which showIndicators then cancels, so it has to come first.
      stopScrolling();
      tracking_ = true;
      dragging_ = true;
      showIndicators();
      dragStartOffset_ = contentOffset();
      if (auto d = delegate())
        d->scrollViewWillBeginDragging(*this);
      if (observers_)
        for (auto& e : observers_->snapshot())
          if (!e->removed && e->dragBegin)
            e->dragBegin(*this);
      break;
    }
    case GestureRecognizerState::Changed: {
      Point t = pan_->translationInView(nullptr);
      // The translation is counted from the start of the drag, so each change is applied to the
      // starting offset and not to the current one.
      Point p = dragStartOffset_;
      if (canScrollHorizontally())
        p.x -= t.x;
      if (canScrollVertically())
        p.y -= t.y;
      setContentOffset(rubberBandedOffset(p));
      break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
      tracking_ = false;
      Point v = pan_->velocityInView(nullptr);
      // Offset velocity runs against the finger.
      Point velocity{canScrollHorizontally() ? -v.x : 0, canScrollVertically() ? -v.y : 0};
      // A cancelled drag carries no momentum, but still settles within the limits or on a page.
      if (pan_->state() == GestureRecognizerState::Cancelled)
        velocity = Point{};
      Point current = contentOffset();
      // Seconds of travel at the release velocity that equal the whole coasting distance: a rate
      // of 0.998 gives 0.5, so 1000 points per second carries 500 points.
      double tau = 1.0 / (1000.0 * (1.0 - decelerationRate_));
      // Where the flick would carry the content, before the limits are applied.
      Point aim = pagingEnabled_
                      ? pagedTarget(current, velocity)
                      : Point{current.x + velocity.x * tau, current.y + velocity.y * tau};
      Point target = pagingEnabled_ ? aim : clampedOffset(aim);
      if (auto d = delegate()) {
        Point msVelocity{velocity.x / 1000, velocity.y / 1000};
        // Only a target the delegate really changed replaces aim. Otherwise aim keeps its
        // unclamped value for the second clamping after the callbacks.
        Point proposed = target;
        d->scrollViewWillEndDraggingWithVelocity(*this, msVelocity, &target);
        if (target != proposed)
          aim = target;
      }
      bool decelerate = pointDistance(clampedOffset(target), current) >= 0.5;
      // Cleared before the callbacks, so a scroll they start is not treated as part of the drag.
      dragging_ = false;
      if (auto d = delegate())
        d->scrollViewDidEndDragging(*this, decelerate);
      if (observers_)
        for (auto& e : observers_->snapshot())
          if (!e->removed && e->dragEnd)
            e->dragEnd(*this, decelerate);
      // Whoever heard of the release may have changed the insets (a refresh control
      // keeping itself in view), the offset, or started a scroll of their own: the
      // glide aims within the limits as they are now.
      if (glide_)
        break;
      // Without paging, an aim of 700 and a limit that the callbacks raise from 600 to 650 lead to
      // 650, where the earlier target would have stopped at 600.
      current = contentOffset();
      target = clampedOffset(aim);
      decelerate = pointDistance(target, current) >= 0.5;
      if (!decelerate) {
        setContentOffset(target);
        hideIndicatorsSoon();
        break;
      }
      if (auto d = delegate())
        d->scrollViewWillBeginDecelerating(*this);
      // Returning from beyond an edge and settling on a page take a fixed time. Other glides grow
      // with the logarithm of the distance: 500 points with a tau of 0.5 take about 1.7 seconds.
      bool outside = clampedOffset(current) != current;
      double dist = pointDistance(target, current);
      double duration = outside || pagingEnabled_
                            ? kBounceBackDuration
                            : std::clamp(tau * std::log(dist / 0.5 + 1) / 2, 0.1, 3.0);
      glideTo(target, duration, true);
      break;
    }
    default:
      break;
  }
}

Point ScrollView::pagedTarget(Point from, Point velocity) const {
  Size page = bounds().size;
  auto axis = [](double offset, double v, double size, double lo, double hi) {
    if (size <= 0)
      return offset;
    // A slow release goes to the nearest page, a fast one to the neighbour in its direction. With
    // pages of 100 at offset 130, a velocity of 400 leads to 200 and one of -400 to 100; from
    // exactly 100 they lead to 200 and 0.
    double start = std::round(offset / size);
    if (std::abs(v) > 300)
      start = v > 0 ? std::floor(offset / size) + 1 : std::ceil(offset / size) - 1;
    return std::clamp(start * size, lo, hi);
  };
  Point lo = minimumContentOffset(), hi = maximumContentOffset();
  return Point{axis(from.x, velocity.x, page.width, lo.x, hi.x),
               axis(from.y, velocity.y, page.height, lo.y, hi.y)};
}

// Replaces a glide already running, which then reports no end of its own. Progress is taken from
// the clock, so late or skipped timer calls make it coarser but not longer.
void ScrollView::glideTo(Point target, double duration, bool deceleration) {
  glide_ = std::make_unique<Glide>();
  glide_->from = contentOffset();
  glide_->to = target;
  glide_->start = Clock::current().monotonic();
  glide_->duration = duration;
  glide_->deceleration = deceleration;
  decelerating_ = deceleration;
  showIndicators();
  if (timer_)
    timer_->invalidate();
  timer_ = timerCalling(kFrameInterval, true, &ScrollView::glideStep);
}

std::shared_ptr<Timer> ScrollView::timerCalling(double interval,
                                                bool repeats,
                                                void (ScrollView::*step)()) {
  std::weak_ptr<View> weak = sharedView();
  // The locked pointer keeps the view alive for the whole step, even if a callback drops the last
  // other reference.
  return RunLoop::main().scheduleTimer(interval, repeats, [weak, step](Timer&) {
    if (auto v = weak.lock())
      (static_cast<ScrollView*>(v.get())->*step)();
  });
}

void ScrollView::glideStep() {
  if (!glide_)
    return;
  // At half the time a deceleration has covered about 92 percent of the way, an animated scroll
  // exactly half.
  double t = (Clock::current().monotonic() - glide_->start) / glide_->duration;
  if (t >= 1) {
    finishGlide();
    return;
  }
  // A glide slows down exponentially; an animated scroll eases in and out.
  double p = glide_->deceleration ? (1 - std::exp(-5 * t)) / (1 - std::exp(-5.0)) : easeInOut(t);
  Point from = glide_->from, to = glide_->to;
  setContentOffset(Point{from.x + (to.x - from.x) * p, from.y + (to.y - from.y) * p});
}

void ScrollView::finishGlide() {
  auto self = sharedView();
  // The glide is taken out and its timer stopped before the last offset change, so callbacks find
  // no glide running. The offset is set to the exact target rather than a sampled value.
  auto glide = std::move(glide_);
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  setContentOffset(glide->to);
  decelerating_ = false;
  hideIndicatorsSoon();
  auto d = delegate();
  if (!d)
    return;
  // Each finished glide gives one report, chosen by how it was started.
  if (glide->deceleration)
    d->scrollViewDidEndDecelerating(*this);
  else if (glide->scrollToTop)
    d->scrollViewDidScrollToTop(*this);
  else
    d->scrollViewDidEndScrollingAnimation(*this);
}

// The indicators are left alone while a drag holds them. The wheel's quiet timer is not touched,
// so a pending settleWheel still comes.
void ScrollView::stopScrolling() {
  if (glide_ && !dragging_)
    hideIndicatorsSoon();
  glide_.reset();
  decelerating_ = false;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  Rect visible = bounds();
  Point p = visible.origin;
  // The far edges are handled first and the near ones second, so a rect larger than the view shows
  // its start. In a view of 400 at offset 0, a rect from 500 to 600 scrolls to 200, but one from
  // 500 to 1100 scrolls to 500.
  if (rect.maxX() > visible.maxX())
    p.x = rect.maxX() - visible.width();
  if (rect.minX() < p.x)
    p.x = rect.minX();
  if (rect.maxY() > visible.maxY())
    p.y = rect.maxY() - visible.height();
  if (rect.minY() < p.y)
    p.y = rect.minY();
  p = clampedOffset(p);
  if (p != visible.origin)
    setContentOffset(p, animated);
}

bool ScrollView::scrollToTop() {
  if (!scrollsToTop_)
    return false;
  if (auto d = delegate(); d && !d->scrollViewShouldScrollToTop(*this))
    return false;
  Point target{contentOffset().x, -contentInset_.top};
  stopScrolling();
  if (!View::areAnimationsEnabled()) {
    setContentOffset(target);
    if (auto d = delegate())
      d->scrollViewDidScrollToTop(*this);
    return true;
  }
  glideTo(target, kAnimatedScrollDuration, false);
  // Set after glideTo, which creates a fresh Glide; finishGlide reads it to pick the scroll-to-top
  // report.
  glide_->scrollToTop = true;
  return true;
}

// --- zooming ---

std::shared_ptr<View> ScrollView::zoomView() {
  // The delegate is asked on each call and nothing is cached; without a delegate there is no view
  // to zoom.
  auto d = delegate();
  return d ? d->viewForZoomingInScrollView(*this) : nullptr;
}

void ScrollView::applyZoom(double scale, Point anchorInZoomView, Point anchorOnScreen) {
  auto view = zoomView();
  if (!view)
    return;
  zoomScale_ = scale;
  Rect b = view->bounds();
  view->setTransform(AffineTransform::makeScale(scale, scale));
  // Puts the scaled view's top left corner at the content origin: bounds of 200 by 100 at scale 2
  // get the centre (200, 100) and a content size of 400 by 200.
  view->setCenter(Point{b.width() * scale / 2, b.height() * scale / 2});
  contentSize_ = Size{b.width() * scale, b.height() * scale};
  // Keep the anchor under the same point of the visible area.
  Point offset{anchorInZoomView.x * scale - anchorOnScreen.x,
               anchorInZoomView.y * scale - anchorOnScreen.y};
  setNeedsLayout();
  // The limits already follow the new contentSize_. A point at 50 in the view, held at 100 on
  // screen, needs offset 50 at scale 3; near an edge the clamping wins and the anchor shifts.
  setContentOffset(clampedOffset(offset));
  if (auto d = delegate())
    d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated) {
  scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
  if (scale == zoomScale_)
    return;
  auto view = zoomView();
  if (!view) {
    // With nothing to zoom, the scale is only remembered.
    zoomScale_ = scale;
    return;
  }
  Size s = bounds().size;
  Point onScreen{s.width / 2, s.height / 2};
  Point offset = contentOffset();
  // The point of the zoomed view now at the centre, in its unscaled coordinates: offset 100 plus
  // half a view of 200 at scale 2 gives 150.
  Point inView{(offset.x + onScreen.x) / zoomScale_, (offset.y + onScreen.y) / zoomScale_};
  if (animated && View::areAnimationsEnabled()) {
    // The zoom lands at once; the offset change animates (enough for the app).
    applyZoom(scale, inView, onScreen);
    if (auto d = delegate())
      d->scrollViewDidEndZooming(*this, view.get(), scale);
    return;
  }
  applyZoom(scale, inView, onScreen);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated) {
  auto view = zoomView();
  // An empty rect would lead to a division by zero below.
  if (!view || rect.isEmpty())
    return;
  Size s = bounds().size;
  // The smaller ratio makes the whole rect fit: 100 by 200 in a view of 300 by 400 gives 2, not 3.
  double scale = std::min(s.width / rect.width(), s.height / rect.height());
  scale = std::clamp(scale, minZoom_, std::max(minZoom_, maxZoom_));
  if (auto d = delegate())
    d->scrollViewWillBeginZooming(*this, view.get());
  // The rect is in the zoom view's unscaled coordinates, and its middle is brought to the middle
  // of the visible area.
  applyZoom(scale, Point{rect.midX(), rect.midY()}, Point{s.width / 2, s.height / 2});
  (void)animated;
  if (auto d = delegate())
    d->scrollViewDidEndZooming(*this, view.get(), scale);
}

void ScrollView::handlePinch(GestureRecognizer&) {
  auto view = zoomView();
  if (!view)
    return;
  Point onScreen = pinch_->locationInView(this);
  // The location is in bounds coordinates, which include the offset; without it this is the point
  // within the visible area that applyZoom expects.
  onScreen.x -= contentOffset().x;
  onScreen.y -= contentOffset().y;
  Point offset = contentOffset();
  // Worked out anew for each event with the scale still in force, so the content follows fingers
  // that move as they pinch.
  Point inView{(offset.x + onScreen.x) / zoomScale_, (offset.y + onScreen.y) / zoomScale_};
  switch (pinch_->state()) {
    case GestureRecognizerState::Began:
      zooming_ = true;
      pinchStartScale_ = zoomScale_;
      if (auto d = delegate())
        d->scrollViewWillBeginZooming(*this, view.get());
      break;
    case GestureRecognizerState::Changed: {
      // The recognizer's scale counts from the start of the pinch: 1.5 at the start and a factor
      // of 2 give 3. With bouncesZoom_ the result may pass the limits until the release clamps it.
      double scale = pinchStartScale_ * pinch_->scale();
      double hi = std::max(minZoom_, maxZoom_);
      if (!bouncesZoom_)
        scale = std::clamp(scale, minZoom_, hi);
      applyZoom(scale, inView, onScreen);
      break;
    }
    case GestureRecognizerState::Ended:
    case GestureRecognizerState::Cancelled: {
      zooming_ = false;
      double scale = std::clamp(zoomScale_, minZoom_, std::max(minZoom_, maxZoom_));
      applyZoom(scale, inView, onScreen);
      if (auto d = delegate())
        d->scrollViewDidEndZooming(*this, view.get(), scale);
      break;
    }
    default:
      break;
  }
}

}  // namespace platform::ui
