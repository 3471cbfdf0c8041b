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
    : script_(std::move(script)), options_(options) {
  if (!(options_.speed > 0) || !std::isfinite(options_.speed))
    options_.speed = 1.0;
  for (auto& fix : script_)
    fix.offset = std::isfinite(fix.offset) ? std::max(0.0, fix.offset) : 0.0;
  std::stable_sort(script_.begin(), script_.end(),
                   [](const TimedFix& a, const TimedFix& b) { return a.offset < b.offset; });
  if (!script_.empty()) {
    double last = script_.back().offset;
    double step = script_.size() > 1 ? last / static_cast<double>(script_.size() - 1) : 0;
    period_ = last + (step > 0 ? step : 1.0);
  }
}

ScriptedLocationSource::~ScriptedLocationSource() {
  if (timer_)
    timer_->invalidate();
}

Status ScriptedLocationSource::start(Sink sink) {
  if (startError_)
    return *startError_;
  if (running_)
    stop();
  sink_ = std::move(sink);
  running_ = true;
  ++generation_;
  double now = Clock::current().monotonic();
  if (!origin_)
    origin_ = now;
  else
    skipMissed(now);
  scheduleNext();
  return Status::success();
}

void ScriptedLocationSource::stop() {
  running_ = false;
  ++generation_;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  sink_ = {};
}

double ScriptedLocationSource::dueTime(uint64_t step) const {
  const uint64_t n = script_.size();
  const double loops = static_cast<double>(step / n);
  return *origin_ + (loops * period_ + script_[step % n].offset) / options_.speed;
}

bool ScriptedLocationSource::hasStep(uint64_t step) const {
  return !script_.empty() && (options_.loop || step < script_.size());
}

void ScriptedLocationSource::skipMissed(double now) {
  if (script_.empty())
    return;
  if (options_.loop && period_ > 0) {
    // Whole loops first, so a long stop does not walk every missed fix.
    double elapsed = (now - *origin_) * options_.speed;
    auto wholeLoops = static_cast<uint64_t>(std::max(0.0, std::floor(elapsed / period_)));
    next_ = std::max<uint64_t>(next_, wholeLoops * script_.size());
  }
  while (hasStep(next_) && dueTime(next_) < now - kDueSlack)
    ++next_;
}

std::optional<double> ScriptedLocationSource::nextFixDue() const {
  if (!running_ || !origin_ || !hasStep(next_))
    return std::nullopt;
  return dueTime(next_);
}

void ScriptedLocationSource::scheduleNext() {
  if (!running_)
    return;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  std::weak_ptr<ScriptedLocationSource> weak = sharedAs<ScriptedLocationSource>();
  const uint64_t generation = generation_;
  if (!hasStep(next_)) {
    if (script_.empty() || finished_)
      return;
    finished_ = true;
    RunLoop::main().post([weak, generation] {
      auto self = weak.lock();
      if (self && self->running_ && self->generation_ == generation && self->sink_.didFinish)
        self->sink_.didFinish();
    });
    return;
  }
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
  if (!running_)
    return;
  const uint64_t generation = generation_;
  double now = Clock::current().monotonic();
  while (hasStep(next_) && dueTime(next_) <= now + kDueSlack) {
    Location fix = script_[next_ % script_.size()].location;
    ++next_;
    deliver(std::move(fix), true);
    // The receiver may have stopped or restarted us; the restart schedules anew.
    if (generation_ != generation)
      return;
  }
  scheduleNext();
}

void ScriptedLocationSource::deliver(Location location, bool fromScript) {
  if (fromScript && options_.stampWithClock)
    location.timestamp = Date::now();
  ++delivered_;
  if (sink_.didUpdate)
    sink_.didUpdate(location);
}

void ScriptedLocationSource::push(Location location) {
  std::weak_ptr<ScriptedLocationSource> weak = sharedAs<ScriptedLocationSource>();
  RunLoop::main().post([weak, location = std::move(location)] {
    if (auto self = weak.lock(); self && self->running_)
      self->deliver(location, false);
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

void ScriptedHeadingSource::push(Heading heading) {
  std::weak_ptr<ScriptedHeadingSource> weak = sharedAs<ScriptedHeadingSource>();
  RunLoop::main().post([weak, heading] {
    if (auto self = weak.lock(); self && self->running_ && self->sink_)
      self->sink_(heading);
  });
}

}  // namespace platform
