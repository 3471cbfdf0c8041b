/*
 * Turns clock times into animated values and tells callers when animations end. progressAt maps a
 * time to eased progress, and valueAt turns that into a value between two ends or, for a spring,
 * along a damped swing. New animations are noted with Transaction, which joins them to the
 * completion groups of the open transactions and has their layers begin them together when the
 * run-loop turn's implicit transaction commits. AnimationEngine sleeps until the next begin or end
 * time and then steps the layers. The transaction stack, the implicit transaction and the engine's
 * layer map are process-wide and shared without locks, so calls belong on the main run loop.
 */
#include "platform/ui/animation.h"

#include <typeinfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/layer.h"

namespace platform::ui {

// --- timing ---

TimingFunction::TimingFunction(double c1x, double c1y, double c2x, double c2y)
    : c1x_(c1x), c1y_(c1y), c2x_(c2x), c2y_(c2y) {}

TimingFunction TimingFunction::named(const std::string& name) {
  if (name == kTimingEaseIn)
    return {0.42, 0, 1, 1};
  if (name == kTimingEaseOut)
    return {0, 0, 0.58, 1};
  if (name == kTimingEaseInEaseOut)
    return {0.42, 0, 0.58, 1};
  if (name == kTimingDefault)
    return {0.25, 0.1, 0.25, 1};
  // Any other name, kTimingLinear included, gets control points (0,0) and (1,1); x and y are then
  // the same function of s, so progress equals time.
  return {};
}

double TimingFunction::evaluate(double t) const {
  // The curve starts at 0 and ends at 1 exactly (the bisection below only comes close).
  if (t <= 0)
    return 0;
  if (t >= 1)
    return 1;
  // One coordinate of the curve at s: the start point is 0 and drops out, the end point is 1 and
  // leaves s cubed. With a = 0.42, b = 1 and s = 0.5 this is 0.1575 + 0.375 + 0.125 = 0.6575.
  auto bez = [](double a, double b, double s) {
    double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
  };
  // Solve x(s) = t by bisection; exact enough for drawing.
  double lo = 0, hi = 1, s = t;
  // Halving relies on x rising with s, which holds while both control x values lie within 0 to 1.
  // Forty rounds narrow the interval to 2^-40.
  for (int i = 0; i < 40; ++i) {
    s = (lo + hi) / 2;
    if (bez(c1x_, c2x_, s) < t)
      lo = s;
    else
      hi = s;
  }
  return bez(c1y_, c2y_, s);
}

// --- Animation ---

double Animation::activeDuration() const {
  double cycles = repeatCount_ > 0 ? repeatCount_ : 1;
  // Returned before the multiplication, because a zero duration times infinity would be NaN and
  // break the comparisons in progressAt.
  if (std::isinf(cycles))
    return std::numeric_limits<double>::infinity();
  // Three reversing cycles of 0.5 s last 0.5 * 3 * 2 = 3 s.
  return duration_ * cycles * (autoreverses_ ? 2 : 1);
}

bool Animation::progressAt(double now, double& progress) const {
  double local = now - beginTime_;
  if (local < 0) {
    if (fillMode_ != FillMode::Backwards && fillMode_ != FillMode::Both)
      return false;
    local = 0;
  }
  double active = activeDuration();
  // The exact end already counts as ended; fmod would wrap to 0 there and show the first position
  // again.
  bool ended = local >= active;
  if (ended) {
    if (fillMode_ != FillMode::Forwards && fillMode_ != FillMode::Both)
      return false;
    local = active;
  }
  double period = duration_ * (autoreverses_ ? 2 : 1);
  double t;
  // Without a duration there is no cycle to divide by, so the progress is that of the end.
  if (duration_ <= 0) {
    t = 1;
  } else {
    double inCycle = ended ? (autoreverses_ ? period : duration_) : std::fmod(local, period);
    if (ended && !autoreverses_) {
      // The last cycle may be a fraction (repeatCount 1.5).
      double cycles = repeatCount_ > 0 ? repeatCount_ : 1;
      double frac = cycles - std::floor(cycles);
      // For repeatCount 1.5 and duration 2 the held position is 0.5 * 2 = 1, halfway through. A
      // whole count has fraction 0 and must hold the full duration, not the start.
      inCycle = frac > 0 ? frac * duration_ : duration_;
    }
    // A reversing animation of duration 2 has a period of 4: three seconds in, t is 1.5 and folds
    // back to 0.5. At the very end t is 2 and folds to 0, so a forwards fill holds the starting
    // value.
    t = inCycle / duration_;
    if (autoreverses_ && t > 1)
      t = 2 - t;
    t = std::clamp(t, 0.0, 1.0);
  }
  progress = timing_.evaluate(t);
  return true;
}

const std::string& Animation::keyPath() const {
  static const std::string empty;
  return empty;
}

void Animation::didStart() {
  if (started_)
    return;
  started_ = true;
  if (delegate_)
    delegate_->animationDidStart(*this);
}

void Animation::didStop(bool finished) {
  if (stopped_)
    return;
  // Set before any callback runs, so a callback that stops the animation again returns at once and
  // nobody is told twice.
  stopped_ = true;
  auto self = sharedAs<Animation>();  // callbacks may drop the last owner
  if (delegate_)
    delegate_->animationDidStop(*this, finished);
  if (completion_)
    completion_(finished);
  // Moved out first, so an observer that adds another cannot disturb the loop. Observers have to
  // be added before the stop, since this runs only once.
  auto observers = std::move(stopObservers_);
  for (auto& o : observers)
    o(finished);
}

void Animation::addStopObserver(std::function<void(bool)> observer) {
  stopObservers_.push_back(std::move(observer));
}

// The started and stopped flags and the stop observers stay behind, so a copy can run and report
// on its own. Delegate and completion go along and hear from each copy separately.
void Animation::copyTimingTo(Animation& o) const {
  o.duration_ = duration_;
  o.beginTime_ = beginTime_;
  o.delay_ = delay_;
  o.timing_ = timing_;
  o.repeatCount_ = repeatCount_;
  o.autoreverses_ = autoreverses_;
  o.fillMode_ = fillMode_;
  o.removedOnCompletion_ = removedOnCompletion_;
  o.delegate_ = delegate_;
  o.completion_ = completion_;
}

std::shared_ptr<BasicAnimation> BasicAnimation::animationWithKeyPath(std::string keyPath) {
  auto a = std::make_shared<BasicAnimation>();
  a->keyPath_ = std::move(keyPath);
  return a;
}

AnimValue BasicAnimation::valueAt(double p, const AnimValue& model) const {
  // An end that was not set holds monostate. With a model value of 10, a by value of 5 alone runs
  // from 10 to 15, and a from value of 5 alone runs from 5 to 10.
  bool hasFrom = !std::holds_alternative<std::monostate>(from_);
  bool hasTo = !std::holds_alternative<std::monostate>(to_);
  bool hasBy = !std::holds_alternative<std::monostate>(by_);
  AnimValue from, to;
  if (hasFrom && hasTo) {
    from = from_, to = to_;
  } else if (hasFrom && hasBy) {
    from = from_, to = addValues(from_, by_);
  } else if (hasBy && hasTo) {
    from = addValues(to_, by_);  // to - by is not defined for every kind; rare
    to = to_;
  } else if (hasFrom) {
    from = from_, to = model;
  } else if (hasTo) {
    from = model, to = to_;
  } else if (hasBy) {
    from = model, to = addValues(model, by_);
  } else {
    return model;
  }
  return interpolate(from, to, p);
}

std::shared_ptr<Animation> BasicAnimation::copy() const {
  auto a = std::make_shared<BasicAnimation>();
  copyTimingTo(*a);
  a->keyPath_ = keyPath_;
  a->from_ = from_;
  a->to_ = to_;
  a->by_ = by_;
  return a;
}

std::shared_ptr<SpringAnimation> SpringAnimation::animationWithKeyPath(std::string keyPath) {
  auto a = std::make_shared<SpringAnimation>();
  a->setKeyPath(std::move(keyPath));
  return a;
}

// With damping below 1 the result can pass 1 before it settles: at damping 0.5 and no velocity it
// peaks near 1.16 about a quarter of the way through. Returning exactly 1 at the end removes the
// remainder of the decay.
double SpringAnimation::springProgress(double p) const {
  if (p >= 1)
    return 1;
  if (p <= 0)
    return 0;
  // A damped oscillator settled (to within ~0.1 %) by the end of the duration.
  double zeta = std::clamp(damping_, 0.05, 1.0);
  // Makes zeta * omega equal 7 for every damping, so the envelope has decayed to e^-7, about
  // 0.0009, at p = 1.
  double omega = 7.0 / zeta;  // natural frequency per unit time
  // The velocity is in distances per second; p runs over the whole duration.
  double v = velocity_ * duration();
  double x;
  // At zeta = 1 the damped frequency wd would be 0 and the division by it would fail, so critical
  // damping has its own formula.
  if (zeta < 1) {
    double wd = omega * std::sqrt(1 - zeta * zeta);
    x = 1 - std::exp(-zeta * omega * p) *
                (std::cos(wd * p) + ((zeta * omega - v) / wd) * std::sin(wd * p));
  } else {
    x = 1 - std::exp(-omega * p) * (1 + (omega - v) * p);
  }
  return x;
}

AnimValue SpringAnimation::valueAt(double p, const AnimValue& model) const {
  // Timing is linear for springs: the spring shapes the motion.
  return BasicAnimation::valueAt(springProgress(p), model);
}

std::shared_ptr<Animation> SpringAnimation::copy() const {
  auto a = std::make_shared<SpringAnimation>();
  copyTimingTo(*a);
  a->setKeyPath(keyPath());
  a->setFromValue(fromValue());
  a->setToValue(toValue());
  a->setByValue(byValue());
  a->damping_ = damping_;
  a->velocity_ = velocity_;
  return a;
}

std::shared_ptr<Transition> Transition::animation() {
  return std::make_shared<Transition>();
}

std::shared_ptr<Animation> Transition::copy() const {
  auto a = std::make_shared<Transition>();
  copyTimingTo(*a);
  a->type_ = type_;
  return a;
}

// --- completion groups ---

struct CompletionGroup::State {
  std::function<void(bool)> completion;
  int pending = 0;
  bool closed = false;
  bool allFinished = true;
  bool done = false;
  void maybeFire(bool async) {
    if (done || !closed || pending > 0)
      return;
    // Set before the call, so a completion that leads back here cannot fire twice.
    done = true;
    auto c = std::move(completion);
    if (!c)
      return;
    bool finished = allFinished;
    if (async)
      RunLoop::main().post([c, finished] { c(finished); });
    else
      c(finished);
  }
};

CompletionGroup::CompletionGroup(std::function<void(bool)> completion)
    : state_(std::make_shared<State>()) {
  state_->completion = std::move(completion);
}

void CompletionGroup::join(const std::shared_ptr<Animation>& animation) {
  ++state_->pending;
  // The observer owns the state, not the group: a transaction drops its CompletionGroup right
  // after closing it, while the joined animations may still be running.
  animation->addStopObserver([s = state_](bool finished) {
    if (!finished)
      s->allFinished = false;
    --s->pending;
    s->maybeFire(false);
  });
}

void CompletionGroup::close() {
  state_->closed = true;
  // Posted rather than called, so whoever closes the group never has the completion run inside its
  // own call, even when nothing is pending.
  state_->maybeFire(true);
}

int CompletionGroup::pending() const {
  return state_->pending;
}

// --- transactions ---

namespace {

struct TxFrame {
  double duration = 0.25;
  TimingFunction timing = TimingFunction::named(kTimingDefault);
  bool disableActions = false;
  std::unique_ptr<CompletionGroup> group;
};

// The run-loop turn's implicit transaction and its commit.
struct ImplicitTransaction {
  TxFrame frame;
  bool posted = false;
  bool committing = false;
  bool again = false;  // asked to commit while committing
  std::vector<std::weak_ptr<Object>> pendingLayers;
  std::function<void()> layoutPass;
};

std::vector<TxFrame>& txStack() {
  static auto* s = new std::vector<TxFrame>();  // outlives every layer
  return *s;
}

ImplicitTransaction& implicitTransaction() {
  static auto* i = new ImplicitTransaction();  // outlives every layer
  return *i;
}

// The frame settings are read from and written to: the innermost explicit
// transaction, else the turn's implicit one.
TxFrame& currentTxFrame() {
  if (!txStack().empty())
    return txStack().back();
  return implicitTransaction().frame;
}

TxFrame& writableTxFrame() {
  if (txStack().empty())
    Transaction::scheduleCommit();  // the settings last until the end of the turn
  return currentTxFrame();
}

void commitImplicit() {
  auto& im = implicitTransaction();
  // Cleared first, so changes made during the commit can post another one.
  im.posted = false;
  if (im.committing) {
    // A nested turn of the run loop inside the commit: the outer one finishes.
    im.again = true;
    return;
  }
  im.committing = true;
  // The pass repeats only if another commit was asked for while it ran, and at most four times, so
  // layouts that keep triggering each other cannot hang the turn.
  for (int round = 0; round < 4; ++round) {
    im.again = false;
    if (im.layoutPass)
      im.layoutPass();
    if (!im.again)
      break;
  }
  double now = Clock::current().monotonic();
  // Taken out of the shared list before the loop, because beginning animations may note further
  // layers; those wait for a later commit.
  auto pending = std::move(im.pendingLayers);
  im.pendingLayers.clear();
  for (auto& weak : pending)
    if (auto layer = weak.lock())
      static_cast<Layer*>(layer.get())->beginPendingAnimations(now);
  // Kept in the frame until now, so animations added by the layout pass still join it. It must be
  // moved out before the reset, which would otherwise destroy it unclosed.
  auto group = std::move(im.frame.group);
  im.frame = TxFrame{};
  im.committing = false;
  if (group)
    group->close();
}

}  // namespace

void Transaction::begin() {
  TxFrame f;
  const TxFrame& outer = currentTxFrame();
  f.duration = outer.duration;
  f.disableActions = outer.disableActions;
  // outer refers into the stack or the implicit frame, and push_back may move the stack's storage,
  // so its values are copied beforehand.
  txStack().push_back(std::move(f));
}

void Transaction::commit() {
  if (txStack().empty())
    return;
  // The frame is popped before the group closes, so the transaction is no longer open by then. The
  // animations themselves still wait for the implicit commit to begin.
  auto group = std::move(txStack().back().group);
  txStack().pop_back();
  if (group)
    group->close();
}

void Transaction::flush() {
  commitImplicit();
}

double Transaction::animationDuration() {
  return currentTxFrame().duration;
}

void Transaction::setAnimationDuration(double d) {
  writableTxFrame().duration = d;
}

TimingFunction Transaction::animationTimingFunction() {
  return currentTxFrame().timing;
}

void Transaction::setAnimationTimingFunction(TimingFunction f) {
  writableTxFrame().timing = f;
}

bool Transaction::disableActions() {
  return currentTxFrame().disableActions;
}

void Transaction::setDisableActions(bool d) {
  writableTxFrame().disableActions = d;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
  // Only animations noted after this call join the group, so the block has to be set before they
  // are added. It ignores the finished flag and runs after interrupted animations too.
  writableTxFrame().group = std::make_unique<CompletionGroup>([block = std::move(block)](bool) {
    if (block)
      block();
  });
}

bool Transaction::isOpen() {
  return !txStack().empty();
}

void Transaction::noteAnimation(const std::shared_ptr<Animation>& animation) {
  // An animation counts for every open transaction with a completion, not just the innermost, so
  // an outer block also waits for animations added in nested ones.
  for (auto& f : txStack())
    if (f.group)
      f.group->join(animation);
  if (implicitTransaction().frame.group)
    implicitTransaction().frame.group->join(animation);
}

void Transaction::notePendingAnimation(std::weak_ptr<Object> layer) {
  implicitTransaction().pendingLayers.push_back(std::move(layer));
  scheduleCommit();
}

void Transaction::scheduleCommit() {
  auto& im = implicitTransaction();
  if (im.posted)
    return;
  // Many changes in one turn share a single posted commit.
  im.posted = true;
  RunLoop::main().post(commitImplicit);
}

void Transaction::setLayoutPass(std::function<void()> pass) {
  implicitTransaction().layoutPass = std::move(pass);
}

// --- engine ---

struct AnimationEngine::Impl {
  // The raw pointer is only a key; it may be followed only while the weak pointer beside it has
  // not expired.
  std::map<Layer*, std::weak_ptr<Object>> layers;
  std::uint64_t token = 0;
  bool scheduled = false;
  double scheduledAt = 0;
};

AnimationEngine& AnimationEngine::shared() {
  static AnimationEngine engine;
  return engine;
}

AnimationEngine::Impl& AnimationEngine::impl() const {
  static auto* impl = new Impl();  // layers may be destroyed during exit
  return *impl;
}

void AnimationEngine::layerChanged(Layer* layer) {
  if (layer->hasAnimations())
    impl().layers[layer] = layer->weak_from_this();
  schedule();
}

void AnimationEngine::layerDestroyed(Layer* layer) {
  impl().layers.erase(layer);
}

bool AnimationEngine::hasRunningAnimations() const {
  for (auto& [layer, weak] : impl().layers) {
    if (weak.expired())
      continue;
    // Entries still waiting for the commit count as running here, so hosts already draw before
    // they begin.
    for (auto& e : layer->animationEntries())
      if (!e.stopped)
        return true;
  }
  return false;
}

std::vector<std::string> AnimationEngine::runningAnimationNames() const {
  std::vector<std::string> names;
  for (auto& [layer, weak] : impl().layers) {
    if (weak.expired())
      continue;
    for (auto& e : layer->animationEntries()) {
      if (e.stopped)
        continue;
      auto* delegate = layer->delegate();
      names.push_back(std::string(delegate ? typeid(*delegate).name() : typeid(*layer).name()) +
                      "." + e.key);
    }
  }
  return names;
}

void AnimationEngine::step() {
  auto& im = impl();
  im.scheduled = false;
  double now = Clock::current().monotonic();
  // Strong references keep the layers alive, and stepping from this list lets stop callbacks
  // change the map without breaking an iterator.
  std::vector<std::shared_ptr<Object>> alive;
  for (auto it = im.layers.begin(); it != im.layers.end();) {
    if (auto s = it->second.lock()) {
      alive.push_back(s);
      ++it;
    } else {
      it = im.layers.erase(it);
    }
  }
  for (auto& o : alive) {
    auto* layer = static_cast<Layer*>(o.get());
    layer->stepAnimations(now, false);
    if (!layer->hasAnimations())
      im.layers.erase(layer);
  }
  schedule();
}

void AnimationEngine::schedule() {
  auto& im = impl();
  double next = std::numeric_limits<double>::infinity();
  for (auto& [layer, weak] : im.layers) {
    if (weak.expired())
      continue;
    for (auto& e : layer->animationEntries()) {
      // A stopped entry's end lies in the past and would wake the engine again and again; a
      // pending one has no begin time yet.
      if (e.stopped || e.pending)
        continue;
      // At time 10, one animation beginning at 12 and another ending at 10.25 give a wake-up at
      // 10.25, posted with a delay of 0.25.
      next = std::min(next, e.animation->beginTime() > Clock::current().monotonic()
                                ? e.animation->beginTime()
                                : e.animation->endTime());
    }
  }
  if (im.scheduled && im.scheduledAt == next)
    return;
  if (im.scheduled)
    RunLoop::main().cancel(im.token);
  im.scheduled = false;
  // Infinity means nothing is left to wait for: no entries, or only endless animations already
  // under way.
  if (std::isinf(next))
    return;
  double now = Clock::current().monotonic();
  im.scheduled = true;
  im.scheduledAt = next;
  im.token = RunLoop::main().postAfter(std::max(0.0, next - now), [this] { step(); });
}

}  // namespace platform::ui
