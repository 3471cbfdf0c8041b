/*
 * Keeps two stores under one mutex, a queue of posted work and a map of delayed items ordered by
 * deadline, and runs what is ready turn by turn. Scheduling files an item under the lock, notifies
 * the condition variable and, with the lock released, calls the wake handler. A turn takes items
 * out under the lock but runs them without it, so a callback may post, schedule or cancel. The
 * blocking calls sleep on the condition variable and compare counters to notice news. The loop is
 * also registered as a DeadlineSource, whose calls reach the same state.
 */
#include "platform/foundation/run_loop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/foundation/clock.h"

namespace platform {

namespace {
// The phone's timers never fire more often than this.
constexpr double kMinimumTimerInterval = 0.0001;
}  // namespace

bool isMainThread() {
  // On Linux the main thread's kernel thread id equals the process id. The answer is kept per
  // thread, so the system call is made once in each thread that asks.
  thread_local const bool main = static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
  return main;
}

// Atomics, because the timer's own methods read and write them without the loop's mutex. Token 0
// means that the loop holds no entry for the timer.
struct Timer::Shared {
  std::atomic<bool> valid{true};
  std::atomic<std::uint64_t> token{0};
  std::atomic<double> fireTime{0};
};

// A zero or negative interval becomes 0.0001 s. fireTimer() divides by the interval and steps by
// it, so it has to be above zero.
Timer::Timer(double interval, bool repeats, Callback cb)
    : interval_(std::max(interval, kMinimumTimerInterval)),
      repeats_(repeats),
      callback_(std::move(cb)),
      shared_(std::make_shared<Shared>()) {}

void Timer::invalidate() {
  // The exchange lets just the first of several calls go on to cancel.
  if (!shared_->valid.exchange(false))
    return;
  // The token is 0 while the loop runs the timer's callback, as its entry has left the map by
  // then; clearing valid is enough to keep fireTimer() from scheduling it again.
  if (auto token = shared_->token.load())
    RunLoop::main().cancel(token);
}

bool Timer::isValid() const {
  return shared_->valid.load();
}

double Timer::fireTime() const {
  return shared_->fireTime.load();
}

// The callback may invalidate its own timer. Firing a repeating timer by hand leaves its schedule
// alone, while a one-shot timer fired early also loses its pending entry through invalidate().
void Timer::fire() {
  if (!isValid())
    return;
  if (callback_)
    callback_(*this);
  if (!repeats_)
    invalidate();
}

struct RunLoop::Impl : DeadlineSource {
  // Holds either work or a timer. Owner and key are filled in by performAfterDelay() alone, for
  // cancelPerforms() to match.
  struct Item {
    std::uint64_t token = 0;
    RunLoop::Work work;
    std::shared_ptr<Timer> timer;
    const void* owner = nullptr;
    std::string key;
  };
  using Key = std::pair<double, std::uint64_t>;  // deadline, sequence

  // Guards the containers, the plain counters and stopRequested. It is not recursive, so it must
  // be released before work or the wake handler runs, as both may call back into the loop.
  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<RunLoop::Work> posted;
  // begin() is the earliest deadline; items with equal deadlines run in the order they were
  // scheduled, by sequence.
  std::map<Key, Item> delayed;
  // Leads from a token to the full map key. Entries are added and erased together with those in
  // delayed.
  std::unordered_map<std::uint64_t, Key> byToken;
  // The last number given out. It serves as token, as tie-breaker between equal deadlines and as
  // the mark of what was scheduled before a turn.
  std::uint64_t sequence = 0;
  bool stopRequested = false;
  // Counts new deadlines and clock changes, so a wait for the earliest deadline starts over.
  std::uint64_t deadlinesChanged = 0;
  // Counts wakeUp() calls (under the mutex), so a runUntil() checks its condition again.
  std::uint64_t wakeUps = 0;
  // runUntil() calls waiting for their condition now.
  std::atomic<int> conditionWaiters{0};
  std::atomic<bool> running{false};
  RunLoop* loop = nullptr;
  // Guards only the wake handler, so it is never called under `mutex`.
  std::mutex handlerMutex;
  std::function<void()> wakeHandler;

  // Tells a host waiting outside the loop that the loop has news. Not under `mutex`.
  void wake() {
    // Called through a copy, so the handler runs without handlerMutex and may itself call
    // setWakeHandler().
    std::function<void()> handler;
    {
      std::lock_guard lock(handlerMutex);
      handler = wakeHandler;
    }
    if (handler)
      handler();
  }

  // Real time until the first delayed item is due (system clock), else `limit`.
  // Under lock.
  std::chrono::steady_clock::time_point wakeTime(
      std::chrono::steady_clock::time_point limit) const {
    using namespace std::chrono;
    Clock& clock = Clock::current();
    // A virtual clock's deadlines give no real time to sleep for; clockChanged() ends the wait
    // instead.
    if (clock.isVirtual() || delayed.empty())
      return limit;
    double wait = clock.realSecondsUntil(delayed.begin()->first.first);
    auto timerAt =
        steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(wait));
    return std::min(limit, timerAt);
  }

  double nextDeadline() const override {
    std::lock_guard lock(mutex);
    return delayed.empty() ? std::numeric_limits<double>::infinity() : delayed.begin()->first.first;
  }

  // Runs posted work as well as due items, and goes on until a turn finds nothing.
  void fireDue() override { loop->runUntilIdle(); }

  void clockChanged() override {
    {
      std::lock_guard lock(mutex);
      ++deadlinesChanged;
      cv.notify_all();
    }
    wake();
  }

  // Under lock.
  std::uint64_t insert(double deadline, Item item) {
    // Incremented before use, so the first token is 1 and 0 stays free for "not scheduled".
    Key key{deadline, ++sequence};
    item.token = key.second;
    byToken.emplace(key.second, key);
    auto token = key.second;
    delayed.emplace(key, std::move(item));
    ++deadlinesChanged;
    cv.notify_all();
    return token;
  }

  // Pops the first item due at now that was scheduled before the turn began (under lock);
  // false when none. Items scheduled during the turn wait for the next one.
  bool popDue(double now, std::uint64_t scheduledBy, Item& out) {
    for (auto it = delayed.begin(); it != delayed.end() && it->first.first <= now; ++it) {
      // Skips instead of stopping, because a new item can sort ahead of an older one. If the turn
      // began at sequence 5 and its work added item 6 due at 10.0, item 5 due at 10.05 is still
      // found when now is 10.1.
      if (it->first.second > scheduledBy)
        continue;
      out = std::move(it->second);
      byToken.erase(out.token);
      delayed.erase(it);
      return true;
    }
    return false;
  }

  // Runs a repeating or one-shot timer that is due. A repeating timer's next fire
  // time comes after its callback: fires missed meanwhile are skipped, the timer
  // keeps its phase, and other work runs before it fires again.
  void fireTimer(const std::shared_ptr<Timer>& timer) {
    if (!timer->isValid())
      return;
    timer->shared_->token = 0;  // not scheduled while its callback runs
    // The planned time, not the actual one, is the base for the next firing, so delays do not add
    // up.
    const double scheduled = timer->fireTime();
    timer->fire();
    // A one-shot timer ends here, as does one whose callback invalidated it.
    if (!timer->repeats() || !timer->isValid())
      return;
    const double interval = timer->interval();
    const double now = Clock::current().monotonic();
    double next = scheduled + interval;
    // Jumps over the missed fires in one step. Scheduled at 10 with interval 2 and now 15: floor(5
    // / 2) + 1 = 3 intervals, so next is 16, and 12 and 14 are skipped.
    if (next <= now)
      next = scheduled + (std::floor((now - scheduled) / interval) + 1) * interval;
    // Rounding in the step above can leave next at or before now; this makes it strictly later.
    while (next <= now)
      next += interval;
    std::lock_guard lock(mutex);
    Item again;
    again.timer = timer;
    timer->shared_->fireTime = next;
    timer->shared_->token = insert(next, std::move(again));
  }

  // One turn of the loop: the work posted so far, then the delayed work and timers
  // due when the turn began. Returns the number of items run.
  size_t runTurn() {
    size_t count = 0;
    std::deque<RunLoop::Work> batch;
    std::uint64_t scheduledBy;
    {
      std::lock_guard lock(mutex);
      // Emptying the queue under the lock lets work in the batch call post(); what it posts lands
      // in the next turn.
      batch.swap(posted);
      scheduledBy = sequence;
    }
    for (auto& work : batch) {
      work();
      ++count;
    }
    // Read once, after the batch. Items that fell due while the batch ran are included, those
    // falling due during the loop below are not.
    const double now = Clock::current().monotonic();
    for (;;) {
      // Items are taken one at a time, so an item can still cancel a later one of the same turn.
      Item item;
      {
        std::lock_guard lock(mutex);
        if (!popDue(now, scheduledBy, item))
          break;
      }
      // An invalid timer counts too, although its callback does not run.
      ++count;
      if (item.timer)
        fireTimer(item.timer);
      else if (item.work)
        item.work();
    }
    return count;
  }
};

RunLoop& RunLoop::main() {
  // Never deleted, so the loop still exists while static objects are destroyed at exit.
  static auto* loop = new RunLoop();
  return *loop;
}

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {
  // Set before registering, because fireDue() goes through this pointer.
  impl_->loop = this;
  DeadlineSource::registerSource(impl_.get());
}

RunLoop::~RunLoop() {
  // Unregistered while impl_ still exists, since the source is that object.
  DeadlineSource::unregisterSource(impl_.get());
}

// The lock's scope ends before wake(), whose handler may call back into the loop.
void RunLoop::post(Work work) {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->posted.push_back(std::move(work));
    impl_->cv.notify_all();
  }
  impl_->wake();
}

std::uint64_t RunLoop::postAfter(double seconds, Work work) {
  // A negative delay counts as 0. Even then the work waits for a turn; it never runs inside this
  // call.
  double deadline = Clock::current().monotonic() + std::max(0.0, seconds);
  std::uint64_t token;
  {
    std::lock_guard lock(impl_->mutex);
    Impl::Item item;
    item.work = std::move(work);
    token = impl_->insert(deadline, std::move(item));
  }
  impl_->wake();
  return token;
}

void RunLoop::cancel(std::uint64_t token) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->byToken.find(token);
  // A token whose item has run or was cancelled is no longer listed, so cancelling it again does
  // nothing. Tokens are not reused.
  if (it == impl_->byToken.end())
    return;
  impl_->delayed.erase(it->second);
  impl_->byToken.erase(it);
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval,
                                              bool repeats,
                                              Timer::Callback callback) {
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(callback));
  // Takes the interval from the timer, which may have raised the argument to the minimum.
  double deadline = Clock::current().monotonic() + timer->interval();
  {
    std::lock_guard lock(impl_->mutex);
    Impl::Item item;
    item.timer = timer;
    // Both fields are set before the lock is released. Otherwise the loop could take the timer out
    // first, and a token stored late would name an entry that is gone.
    timer->shared_->fireTime = deadline;
    timer->shared_->token = impl_->insert(deadline, std::move(item));
  }
  impl_->wake();
  return timer;
}

// Requests with the same owner and key do not replace each other; each one runs unless cancelled.
void RunLoop::performAfterDelay(const void* owner, std::string key, double delay, Work work) {
  double deadline = Clock::current().monotonic() + std::max(0.0, delay);
  {
    std::lock_guard lock(impl_->mutex);
    Impl::Item item;
    item.work = std::move(work);
    item.owner = owner;
    item.key = std::move(key);
    impl_->insert(deadline, std::move(item));
  }
  impl_->wake();
}

void RunLoop::cancelPerforms(const void* owner, const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  for (auto it = impl_->delayed.begin(); it != impl_->delayed.end();) {
    const auto& item = it->second;
    if (item.owner == owner && !item.timer && (key.empty() || item.key == key)) {
      // The token goes first, as item refers into the map entry that the next line destroys.
      impl_->byToken.erase(item.token);
      it = impl_->delayed.erase(it);
    } else {
      ++it;
    }
  }
}

size_t RunLoop::runUntilIdle() {
  size_t count = 0;
  // Work that keeps posting new work keeps this from returning; runUntil() has a time limit for
  // that case.
  while (size_t ran = impl_->runTurn())
    count += ran;
  return count;
}

size_t RunLoop::runOnce() {
  return impl_->runTurn();
}

bool RunLoop::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  using namespace std::chrono;
  // Measured on the steady clock even when the loop's Clock is virtual. A negative timeout counts
  // as 0, which still allows one turn and one check.
  auto realDeadline = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                duration<double>(std::max(0.0, timeoutSeconds)));
  impl_->conditionWaiters.fetch_add(1);
  // Lowers the count on each way out, also when work or the condition throws.
  struct Waiting {
    std::atomic<int>& count;
    ~Waiting() { count.fetch_sub(1); }
  } waiting{impl_->conditionWaiters};
  for (;;) {
    std::uint64_t woken;
    {
      // Taken before the condition is read, so a wake-up after the read is not lost.
      std::lock_guard lock(impl_->mutex);
      woken = impl_->wakeUps;
    }
    // Turn by turn, so work that keeps coming cannot hold the loop past its deadline.
    bool late = false;
    while (impl_->runTurn()) {
      if (steady_clock::now() >= realDeadline) {
        late = true;
        break;
      }
    }
    // Checked after the turns and before the deadline is acted on, so work that finishes late can
    // still satisfy it.
    if (condition())
      return true;
    if (late)
      return false;
    std::unique_lock lock(impl_->mutex);
    // News that came between the turns and this lock would otherwise be slept through.
    if (!impl_->posted.empty() || impl_->wakeUps != woken)
      continue;
    auto wakeAt = impl_->wakeTime(realDeadline);
    if (steady_clock::now() >= realDeadline)
      return condition();
    const auto seen = impl_->deadlinesChanged;
    // Waking decides nothing; it leads back to the top. With a 5 s timeout and a timer due in 1 s,
    // the wait ends after 1 s, a turn fires the timer, the condition is read, and the next wait
    // has about 4 s left.
    impl_->cv.wait_until(lock, wakeAt, [&] {
      return !impl_->posted.empty() || impl_->deadlinesChanged != seen || impl_->wakeUps != woken;
    });
  }
}

void RunLoop::waitForWork(double timeoutSeconds) {
  using namespace std::chrono;
  auto limit = timeoutSeconds < 0
                   ? steady_clock::time_point::max()
                   : steady_clock::now() +
                         duration_cast<steady_clock::duration>(duration<double>(timeoutSeconds));
  std::unique_lock lock(impl_->mutex);
  if (!impl_->posted.empty())
    return;
  // Snapshots under the lock that the wait releases: changes from here on end the wait, a wakeUp()
  // made earlier does not.
  const auto seen = impl_->deadlinesChanged;
  const auto woken = impl_->wakeUps;
  auto news = [&] {
    return !impl_->posted.empty() || impl_->deadlinesChanged != seen || impl_->wakeUps != woken;
  };
  auto wakeAt = impl_->wakeTime(limit);
  // max() means neither a time limit nor a real-time deadline applies, so the wait has no end
  // time.
  if (wakeAt == steady_clock::time_point::max())
    impl_->cv.wait(lock, news);
  else
    impl_->cv.wait_until(lock, wakeAt, news);
}

// A wake() on another thread may still be running its copy of the old handler when this returns,
// so what that handler uses must outlive the call.
void RunLoop::setWakeHandler(std::function<void()> handler) {
  std::lock_guard lock(impl_->handlerMutex);
  impl_->wakeHandler = std::move(handler);
}

void RunLoop::wakeUp() {
  {
    std::lock_guard lock(impl_->mutex);
    // Each waiter compares the counter with its own snapshot, so one call reaches them all and
    // nothing needs resetting.
    ++impl_->wakeUps;
    impl_->cv.notify_all();
  }
  impl_->wake();
}

bool RunLoop::isWaitingForCondition() const {
  return impl_->conditionWaiters.load() > 0;
}

void RunLoop::run() {
  {
    std::lock_guard lock(impl_->mutex);
    // A stop() made before run() is therefore forgotten.
    impl_->stopRequested = false;
  }
  impl_->running = true;
  for (;;) {
    size_t ran = impl_->runTurn();
    std::unique_lock lock(impl_->mutex);
    // Looked at between turns, so the turn in which stop() is called runs to its end.
    if (impl_->stopRequested)
      break;
    // Another turn follows at once, as the last one may have left due items behind for it.
    if (ran > 0 || !impl_->posted.empty())
      continue;
    const auto seen = impl_->deadlinesChanged;
    auto woken = [&] {
      return !impl_->posted.empty() || impl_->stopRequested || impl_->deadlinesChanged != seen;
    };
    Clock& clock = Clock::current();
    if (!clock.isVirtual() && !impl_->delayed.empty()) {
      double wait = clock.realSecondsUntil(impl_->delayed.begin()->first.first);
      // When the time runs out the predicate is still false; the next turn then finds the item
      // due.
      impl_->cv.wait_for(lock, std::chrono::duration<double>(wait), woken);
    } else {
      impl_->cv.wait(lock, woken);
    }
  }
  impl_->running = false;
}

void RunLoop::stop() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopRequested = true;
    ++impl_->wakeUps;  // a waitForWork() returns
    impl_->cv.notify_all();
  }
  impl_->wake();
}

bool RunLoop::isRunning() const {
  return impl_->running.load();
}

double RunLoop::nextDeadline() const {
  return impl_->nextDeadline();
}

double RunLoop::nextDelayedWorkDeadline() const {
  std::lock_guard lock(impl_->mutex);
  // The map is in deadline order, so the first item without a timer is the earliest.
  for (const auto& [key, item] : impl_->delayed)
    if (!item.timer)
      return key.first;
  return std::numeric_limits<double>::infinity();
}

// Includes items not yet due, but not those a turn has already taken out.
size_t RunLoop::pendingCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->posted.size() + impl_->delayed.size();
}

std::string RunLoop::describeNextDeadline() const {
  std::lock_guard lock(impl_->mutex);
  if (impl_->delayed.empty())
    return {};
  const auto& item = impl_->delayed.begin()->second;
  if (!item.key.empty())
    return "perform " + item.key;
  if (item.timer)
    return std::string("timer ") + item.timer->callback_.target_type().name() + " every " +
           std::to_string(item.timer->interval_) + " s";
  return std::string("work ") + item.work.target_type().name();
}

// The scope releases the mutex before nextDeadline() locks it again. With nothing delayed that
// returns infinity, which is never due.
bool RunLoop::hasWorkDue() const {
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->posted.empty())
      return true;
  }
  return nextDeadline() <= Clock::current().monotonic();
}

}  // namespace platform
