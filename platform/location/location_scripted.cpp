/*
 * Plays a timed list of fixes over the main run loop into the receiver's sink. Starting or
 * releasing leads to scheduleNext, which arms one callback for step next_; fireDue then delivers
 * what is due and schedules again. The place in the script is played_ plus the scaled time since
 * movingSince_, so the timeline must be frozen before the running or held flag changes. Timeline
 * callbacks remember the generation_ they were made under and do nothing once it has moved on. The
 * heading source at the end has no timeline and just forwards pushed readings.
 */
#include "platform/location/location_scripted.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace platform {
namespace {

// Fixes due within this much of now count as due (timer rounding).
constexpr double kDueSlack = 1e-9;

}  // namespace

ScriptedLocationSource::ScriptedLocationSource(std::vector<TimedFix> script, ReplayOptions options)
    : script_(std::move(script)), options_(options), held_(options.held) {
  // Written as !(speed > 0) so that NaN is caught too; dueTime divides by the speed.
  if (!(options_.speed > 0) || !std::isfinite(options_.speed))
    options_.speed = 1.0;
  for (auto& fix : script_)
    fix.offset = std::isfinite(fix.offset) ? std::max(0.0, fix.offset) : 0.0;
  // A stable sort keeps fixes with equal offsets in the order they were given.
  std::stable_sort(script_.begin(), script_.end(),
                   [](const TimedFix& a, const TimedFix& b) { return a.offset < b.offset; });
  if (!script_.empty()) {
    double last = script_.back().offset;
    double step = script_.size() > 1 ? last / static_cast<double>(script_.size() - 1) : 0;
    // Offsets 0, 10 and 20 give an average step of 10 and a period of 30, so the second loop
    // begins 10 seconds after the last fix. The period has to be positive: with 0, a looping
    // script would always have a step due and fireDue would never leave its loop.
    period_ = last + (step > 0 ? step : 1.0);
  }
}

ScriptedLocationSource::~ScriptedLocationSource() {
  if (timer_)
    timer_->invalidate();
}

Status ScriptedLocationSource::start(Sink sink) {
  // Tested before anything changes, so a refused start leaves a current run going.
  if (startError_)
    return *startError_;
  if (running_)
    stop();
  sink_ = std::move(sink);
  running_ = true;
  ++generation_;
  if (held_) {
    deliverPosition();
    return Status::success();
  }
  moveTimeline();
  scheduleNext();
  return Status::success();
}

void ScriptedLocationSource::stop() {
  // Must come before running_ is cleared: freezeTimeline does nothing once moving() is false, and
  // the stretch played since the last start would be lost.
  freezeTimeline();
  running_ = false;
  // A callback already posted to the run loop can't be invalidated as the timer can; the new
  // generation makes it a no-op.
  ++generation_;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  sink_ = {};
}

void ScriptedLocationSource::setHeld(bool held) {
  if (held == held_)
    return;
  if (held) {
    freezeTimeline();
    held_ = true;
    ++generation_;
    if (timer_) {
      timer_->invalidate();
      timer_.reset();
    }
    return;
  }
  release(0);
}

void ScriptedLocationSource::release(double ago) {
  if (!held_)
    return;
  held_ = false;
  if (!running_)
    return;
  ++generation_;
  moveTimeline();
  // Backdating the start counts the time as already played: release(5) at speed 2 puts the
  // timeline 10 script seconds further on. A negative value counts as 0.
  movingSince_ -= std::max(0.0, ago);
  scheduleNext();
}

void ScriptedLocationSource::standAt(size_t index) {
  if (script_.empty())
    return;
  index = std::min(index, script_.size() - 1);
  // Holding first matters, since it may freeze the timeline and write played_, which is then
  // overwritten below.
  setHeld(true);
  // setHeld returns early when already held, so this bump is what cancels a position still waiting
  // from an earlier call.
  ++generation_;
  played_ = script_[index].offset;
  next_ = index;
  lastPlayed_ = script_[index].location;
  // Lets the script finish, and report it, once more after being moved back.
  finished_ = false;
  if (running_)
    deliverPosition();
}

double ScriptedLocationSource::playedSeconds() const {
  if (!moving())
    return played_;
  // With played_ 10, speed 2 and 3 clock seconds since movingSince_, this gives 16. It goes on
  // growing after the last fix of a script that doesn't loop.
  return played_ + (Clock::current().monotonic() - movingSince_) * options_.speed;
}

void ScriptedLocationSource::freezeTimeline() {
  if (moving())
    played_ = playedSeconds();
}

void ScriptedLocationSource::moveTimeline() {
  movingSince_ = Clock::current().monotonic();
}

// Steps count on across loops. With three fixes at 0, 10 and 20 and a period of 30, step 4 is the
// second fix of the second loop: 1 * 30 + 10 = 40.
double ScriptedLocationSource::stepOffset(uint64_t step) const {
  const uint64_t n = script_.size();
  return static_cast<double>(step / n) * period_ + script_[step % n].offset;
}

// The inverse of playedSeconds: script seconds still to go, divided by the speed, after the moment
// the timeline began to move.
double ScriptedLocationSource::dueTime(uint64_t step) const {
  return movingSince_ + (stepOffset(step) - played_) / options_.speed;
}

bool ScriptedLocationSource::hasStep(uint64_t step) const {
  return !script_.empty() && (options_.loop || step < script_.size());
}

std::optional<double> ScriptedLocationSource::nextFixDue() const {
  if (!moving() || !hasStep(next_))
    return std::nullopt;
  return dueTime(next_);
}

void ScriptedLocationSource::scheduleNext() {
  if (!moving())
    return;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  if (!hasStep(next_))
    return;
  // A weak pointer, so that a pending callback doesn't keep the source alive.
  std::weak_ptr<ScriptedLocationSource> weak = sharedAs<ScriptedLocationSource>();
  const uint64_t generation = generation_;
  double delay = dueTime(next_) - Clock::current().monotonic();
  if (delay <= kDueSlack) {
    // Timers have a minimum interval; what is due now goes on the next turn.
    RunLoop::main().post([weak, generation] {
      auto self = weak.lock();
      if (self && self->generation_ == generation)
        self->fireDue();
    });
    return;
  }
  timer_ = RunLoop::main().scheduleTimer(delay, false, [weak, generation](Timer&) {
    auto self = weak.lock();
    if (self && self->generation_ == generation)
      self->fireDue();
  });
}

void ScriptedLocationSource::fireDue() {
  timer_.reset();
  if (!moving())
    return;
  const uint64_t generation = generation_;
  // Read once for the whole batch; fixes that fall due while receivers run are left to
  // scheduleNext.
  double now = Clock::current().monotonic();
  while (hasStep(next_) && dueTime(next_) <= now + kDueSlack) {
    const double due = dueTime(next_);
    Location fix = script_[next_ % script_.size()].location;
    // The step is counted before delivery because the receiver may stop or restart the source from
    // inside deliver; otherwise the restart would play this fix again.
    ++next_;
    lastPlayed_ = fix;
    deliver(std::move(fix), due);
    finishIfDone();
    // The receiver may have stopped or restarted us; the restart schedules anew.
    if (generation_ != generation)
      return;
  }
  scheduleNext();
}

void ScriptedLocationSource::finishIfDone() {
  if (finished_ || script_.empty() || hasStep(next_))
    return;
  finished_ = true;
  // At once, in the turn of the last fix: what ends with the track ends at its time.
  if (finishHandler_)
    finishHandler_();
  std::weak_ptr<ScriptedLocationSource> weak = sharedAs<ScriptedLocationSource>();
  // Taken after the finish handler has run, so a handler that stops the source also suppresses
  // didFinish.
  const uint64_t generation = generation_;
  RunLoop::main().post([weak, generation] {
    auto self = weak.lock();
    if (self && self->running_ && self->generation_ == generation && self->sink_.didFinish)
      self->sink_.didFinish();
  });
}

Location ScriptedLocationSource::standingFix() const {
  Location fix = standingPlace();
  fix.speed = 0;  // standing there
  if (options_.stampWithClock)
    fix.timestamp = Date(RecordingClock::now());
  return fix;
}

// Needs a non-empty script, which both users of standingFix check. Before the first step or after
// the last there is no pair to interpolate between, so the last played fix serves, or else the
// first.
Location ScriptedLocationSource::standingPlace() const {
  if (next_ == 0 || !hasStep(next_))
    return lastPlayed_.value_or(script_.front().location);
  const uint64_t n = script_.size();
  const Location& from = script_[(next_ - 1) % n].location;
  const Location& to = script_[next_ % n].location;
  const double a = stepOffset(next_ - 1);
  const double b = stepOffset(next_);
  // With steps at 10 and 20 and 15 seconds played, f is 0.5. The clamp keeps a fix that is due but
  // not yet delivered from being overshot, and equal offsets avoid a division by zero. Only the
  // coordinate is blended; the other fields come from the earlier fix.
  const double f = b > a ? std::clamp((playedSeconds() - a) / (b - a), 0.0, 1.0) : 0.0;
  Location place = from;
  place.coordinate.latitude += f * (to.coordinate.latitude - from.coordinate.latitude);
  place.coordinate.longitude += f * (to.coordinate.longitude - from.coordinate.longitude);
  return place;
}

void ScriptedLocationSource::tellPosition() {
  if (!script_.empty() && running_ && sink_.didUpdate)
    sink_.didUpdate(standingFix());
}

// The fix is worked out now but handed over on a later turn, so the sink isn't called from inside
// start(). Like tellPosition, it doesn't add to delivered_.
void ScriptedLocationSource::deliverPosition() {
  if (script_.empty())
    return;
  Location fix = standingFix();
  std::weak_ptr<ScriptedLocationSource> weak = sharedAs<ScriptedLocationSource>();
  const uint64_t generation = generation_;
  RunLoop::main().post([weak, generation, fix = std::move(fix)] {
    auto self = weak.lock();
    if (self && self->running_ && self->generation_ == generation && self->sink_.didUpdate)
      self->sink_.didUpdate(fix);
  });
}

void ScriptedLocationSource::deliver(Location location, std::optional<double> dueAt) {
  if (dueAt && options_.stampWithClock) {
    // The time it fell due, not of delivery: a busy main loop must not bunch fixes up. Fixes
    // carry the recording's date (a replay's own, when it dates its recording by a track).
    const Clock& clock = Clock::current();
    // A fix due at monotonic 100 but delivered at 102.5 is dated 2.5 seconds back. The max covers
    // one delivered slightly early within kDueSlack.
    location.timestamp = Date(RecordingClock::now() - std::max(0.0, clock.monotonic() - *dueAt));
  }
  ++delivered_;
  if (sink_.didUpdate)
    sink_.didUpdate(location);
}

void ScriptedLocationSource::push(Location location) {
  std::weak_ptr<ScriptedLocationSource> weak = sharedAs<ScriptedLocationSource>();
  RunLoop::main().post([weak, location = std::move(location)] {
    // Only running_ is checked, not the generation, so a pushed fix survives a restart and also
    // arrives while held. With no due time it keeps its own timestamp.
    if (auto self = weak.lock(); self && self->running_)
      self->deliver(location, std::nullopt);
  });
}

void ScriptedLocationSource::fail(Error error) {
  std::weak_ptr<ScriptedLocationSource> weak = sharedAs<ScriptedLocationSource>();
  RunLoop::main().post([weak, error = std::move(error)] {
    if (auto self = weak.lock(); self && self->running_ && self->sink_.didFail)
      self->sink_.didFail(error);
  });
}
Status ScriptedHeadingSource::start(Sink sink) {
  sink_ = std::move(sink);
  running_ = true;
  return Status::success();
}

void ScriptedHeadingSource::stop() {
  running_ = false;
  sink_ = {};
}

// The sink is looked up at delivery, so a reading pushed before a restart goes to the new
// receiver.
void ScriptedHeadingSource::push(Heading heading) {
  std::weak_ptr<ScriptedHeadingSource> weak = sharedAs<ScriptedHeadingSource>();
  RunLoop::main().post([weak, heading] {
    if (auto self = weak.lock(); self && self->running_ && self->sink_)
      self->sink_(heading);
  });
}

}  // namespace platform
