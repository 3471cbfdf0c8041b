#include "platform/foundation/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex& clockMutex() {
  static std::mutex m;
  return m;
}

// Every clock ever installed stays alive: another thread may still be reading it.
std::vector<std::shared_ptr<Clock>>& installedClocks() {
  static auto* clocks = new std::vector<std::shared_ptr<Clock>>();
  return *clocks;
}

Clock* systemClock() {
  static auto* clock = new SystemClock();
  return clock;
}

std::atomic<Clock*> g_current{nullptr};

// The recording's date, as an offset to the clock's monotonic time (running) or as a date that
// stands (held); NaN when not given.
constexpr double kNoDate = std::numeric_limits<double>::quiet_NaN();
std::atomic<double> g_recordingOffset{kNoDate};
std::atomic<double> g_recordingHeld{kNoDate};

std::mutex& sourcesMutex() {
  static std::mutex m;
  return m;
}

std::vector<DeadlineSource*>& sources() {
  static auto* list = new std::vector<DeadlineSource*>();
  return *list;
}

std::vector<DeadlineSource*> sourcesSnapshot() {
  std::lock_guard lock(sourcesMutex());
  return sources();
}

}  // namespace

std::int64_t Clock::nowMillis() const {
  return static_cast<std::int64_t>(std::llround(now() * 1000.0));
}

double Clock::realSecondsUntil(double deadline) const {
  const double r = rate();
  return std::max(0.0, deadline - monotonic()) / (r > 0 ? r : 1.0);
}

Clock& Clock::current() {
  Clock* c = g_current.load(std::memory_order_acquire);
  return c ? *c : *systemClock();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
  {
    std::lock_guard lock(clockMutex());
    if (clock)
      installedClocks().push_back(clock);
    g_current.store(clock.get(), std::memory_order_release);
  }
  // A recording's date ran on the old clock's monotonic time.
  RecordingClock::reset();
  for (auto* source : sourcesSnapshot())
    source->clockChanged();
}

double SystemClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::monotonic() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ScaledClock::ScaledClock(double rate, std::shared_ptr<const Clock> base)
    : base_(std::move(base)),
      rate_(rate > 0 && std::isfinite(rate) ? rate : 1.0),
      baseStart_(this->base().monotonic()),
      dateOffset_(this->base().now() - baseStart_) {}

const Clock& ScaledClock::base() const {
  return base_ ? *base_ : *systemClock();
}

double ScaledClock::monotonic() const {
  return baseStart_ + (base().monotonic() - baseStart_) * rate_;
}

double ScaledClock::now() const {
  return std::min(monotonic() + dateOffset_.load(std::memory_order_relaxed), base().now());
}

void ScaledClock::setWallTime(double secondsSince1970) {
  dateOffset_.store(std::min(secondsSince1970, base().now()) - monotonic(),
                    std::memory_order_relaxed);
}

double RecordingClock::now() {
  const Clock& clock = Clock::current();
  if (const double held = g_recordingHeld.load(std::memory_order_acquire); !std::isnan(held))
    return std::min(held, clock.now());
  const double offset = g_recordingOffset.load(std::memory_order_acquire);
  if (std::isnan(offset))
    return clock.now();
  return std::min(clock.monotonic() + offset, clock.now());
}

std::int64_t RecordingClock::nowMillis() {
  return static_cast<std::int64_t>(std::llround(now() * 1000.0));
}

void RecordingClock::setDate(double secondsSince1970) {
  if (!std::isfinite(secondsSince1970))
    return;
  g_recordingOffset.store(secondsSince1970 - Clock::current().monotonic(),
                          std::memory_order_release);
  g_recordingHeld.store(kNoDate, std::memory_order_release);
}

void RecordingClock::holdDate(double secondsSince1970) {
  if (!std::isfinite(secondsSince1970))
    return;
  g_recordingHeld.store(secondsSince1970, std::memory_order_release);
}

void RecordingClock::reset() {
  g_recordingHeld.store(kNoDate, std::memory_order_release);
  g_recordingOffset.store(kNoDate, std::memory_order_release);
}

bool RecordingClock::isDated() {
  return !std::isnan(g_recordingOffset.load(std::memory_order_acquire)) || isHeld();
}

bool RecordingClock::isHeld() {
  return !std::isnan(g_recordingHeld.load(std::memory_order_acquire));
}

struct VirtualClock::State {
  mutable std::mutex mutex;
  double monotonic = 1000.0;
  double wallAtZero = 0;
};

VirtualClock::VirtualClock(double startWallTime) : state_(std::make_shared<State>()) {
  state_->wallAtZero = startWallTime - state_->monotonic;
}

double VirtualClock::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->wallAtZero + state_->monotonic;
}

double VirtualClock::monotonic() const {
  std::lock_guard lock(state_->mutex);
  return state_->monotonic;
}

void VirtualClock::set(double monotonic) {
  std::lock_guard lock(state_->mutex);
  state_->monotonic = std::max(state_->monotonic, monotonic);
}

void VirtualClock::setWallTime(double secondsSince1970) {
  std::lock_guard lock(state_->mutex);
  state_->wallAtZero = secondsSince1970 - state_->monotonic;
}

double VirtualClock::nextDeadline() const {
  double next = std::numeric_limits<double>::infinity();
  for (auto* source : sourcesSnapshot())
    next = std::min(next, source->nextDeadline());
  return next;
}

void VirtualClock::advance(double seconds) {
  const double target = monotonic() + std::max(0.0, seconds);
  // Deadlines and targets are sums of decimal seconds in binary: three steps of 0.8 s can end a
  // hair before a 2.4-s deadline. A deadline that close past the target still fires, at itself.
  constexpr double kRoundingSlack = 1e-9;
  // Work that is ready now runs at the current time, before time moves.
  for (auto* source : sourcesSnapshot())
    source->fireDue();
  for (;;) {
    double next = nextDeadline();
    if (next > target + kRoundingSlack)
      break;
    set(next);
    for (auto* source : sourcesSnapshot())
      source->fireDue();
  }
  set(target);
  for (auto* source : sourcesSnapshot())
    source->fireDue();
}

void VirtualClock::jump(double seconds) {
  for (auto* source : sourcesSnapshot())
    source->fireDue();
  set(monotonic() + std::max(0.0, seconds));
  for (auto* source : sourcesSnapshot())
    source->fireDue();
}

ScopedVirtualClock::ScopedVirtualClock(double startWallTime)
    : clock_(std::make_shared<VirtualClock>(startWallTime)) {
  Clock::setCurrent(clock_);
}

ScopedVirtualClock::~ScopedVirtualClock() {
  Clock::setCurrent(nullptr);
}

void DeadlineSource::registerSource(DeadlineSource* source) {
  std::lock_guard lock(sourcesMutex());
  sources().push_back(source);
}

void DeadlineSource::unregisterSource(DeadlineSource* source) {
  std::lock_guard lock(sourcesMutex());
  auto& list = sources();
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

}  // namespace platform
