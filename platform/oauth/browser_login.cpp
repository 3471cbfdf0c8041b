/*
 * Sends a login page out to the browser and waits until the login is answered, runs out of time or
 * is left behind. start() sets up the shared State (focus observers, limit timer, onEnd) before it
 * opens the page. Observers and timers reach State through weak pointers, so they do not keep it
 * alive once the BrowserLogin is gone. Both timers, finish() and the destructor end the wait
 * through State::end(), where an empty onEnd marks a wait that is already over. The mutex guards
 * State, since these calls may come from different threads.
 */
#include "platform/oauth/browser_login.h"

#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/foundation/browser_opener.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/window_focus.h"
#include "platform/oauth/oauth2.h"

namespace platform::oauth {

struct BrowserLogin::State {
  std::mutex mutex;
  std::function<void(BrowserLoginEnd)> onEnd;  // empty once ended
  // 0 stands for no timer, here and in graceTimer; whoever cancels one puts the 0 back.
  std::uint64_t limitTimer = 0;
  std::uint64_t graceTimer = 0;
  bool left = false;  // the user went to another program since the page went out
  bool handed = false;
  std::vector<ObserverToken> observers;

  // Ends the wait; the end (if any) is told on the main queue.
  void end(std::optional<BrowserLoginEnd> how) {
    std::function<void(BrowserLoginEnd)> told;
    std::vector<ObserverToken> dropped;
    {
      std::lock_guard lock(mutex);
      // The exchange lets one caller win: if the limit timer and finish() meet, the second finds
      // onEnd empty and returns below, so the end is announced once.
      told = std::exchange(onEnd, nullptr);
      for (auto* timer : {&limitTimer, &graceTimer})
        if (*timer)
          RunLoop::main().cancel(std::exchange(*timer, 0));
      dropped.swap(observers);
    }
    // Tokens go outside the lock: removing an observer waits for its running callback.
    dropped.clear();
    if (!told)
      return;
    DispatchQueue::main()->async(
        [] { NotificationCenter::defaultCenter().post(kBrowserLoginDidEndNotification); });
    if (how)
      DispatchQueue::main()->async([told, end = *how] { told(end); });
  }

  void userLeft() {
    std::lock_guard lock(mutex);
    if (!onEnd)
      return;
    left = true;
    if (graceTimer)
      RunLoop::main().cancel(std::exchange(graceTimer, 0));
  }

  // Counts only after userLeft(), so gaining the focus at the start ends nothing. A running timer
  // is kept, not restarted: with a grace of 5, a return at 100 ends the wait at 105, another focus
  // event at 102 changes nothing, and leaving again at 103 cancels the timer until the next
  // return.
  void userCameBack(const std::weak_ptr<State>& weak) {
    std::lock_guard lock(mutex);
    if (!onEnd || !left || graceTimer)
      return;
    graceTimer = RunLoop::main().postAfter(kBrowserLoginReturnGrace, [weak] {
      if (auto self = weak.lock())
        self->end(BrowserLoginEnd::Abandoned);
    });
  }
};

Error browserLoginError(BrowserLoginEnd end, const std::string& service) {
  if (end == BrowserLoginEnd::TimedOut)
    return Error(kErrorDomain, kErrorLoginTimedOut,
                 "The " + service + " login in the browser was not finished in time.");
  return Error(kErrorDomain, kErrorLoginAbandoned,
               "The " + service + " login in the browser was left unfinished.");
}

BrowserLogin::BrowserLogin(std::shared_ptr<State> state) : state_(std::move(state)) {}

BrowserLogin::~BrowserLogin() {
  finish();
}

std::unique_ptr<BrowserLogin> BrowserLogin::start(const URL& page,
                                                  std::function<void(BrowserLoginEnd)> onEnd,
                                                  double timeLimit) {
  auto state = std::make_shared<State>();
  std::weak_ptr<State> weak = state;
  auto& center = NotificationCenter::defaultCenter();
  std::vector<ObserverToken> observers;
  for (const char* name :
       {kApplicationWindowDidLoseFocusNotification, kUIApplicationWillResignActiveNotification})
    observers.push_back(center.addObserver(name, nullptr, [weak](const Notification&) {
      if (auto self = weak.lock())
        self->userLeft();
    }));
  for (const char* name :
       {kApplicationWindowDidGainFocusNotification, kUIApplicationDidBecomeActiveNotification})
    observers.push_back(center.addObserver(name, nullptr, [weak](const Notification&) {
      if (auto self = weak.lock())
        self->userCameBack(weak);
    }));
  {
    // Held across the setup, so a limit timer that fires at once waits in end() until its id and
    // the observers are stored. Focus events before this find onEnd empty and are ignored.
    std::lock_guard lock(state->mutex);
    state->onEnd = std::move(onEnd);
    state->observers = std::move(observers);
    state->limitTimer = RunLoop::main().postAfter(timeLimit, [weak] {
      if (auto self = weak.lock())
        self->end(BrowserLoginEnd::TimedOut);
    });
  }
  DispatchQueue::main()->async(
      [] { NotificationCenter::defaultCenter().post(kBrowserLoginDidStartNotification); });
  const std::string address = page.absoluteString();
  auto app = Application::sharedApplication();
  // A browser that is there reports what it could not show itself.
  const bool browser = app && app->canOpenURL(address);
  // Tried even when canOpenURL() said no; a page that is not handed over leaves the wait running.
  const bool handed = app && app->openURL(address);
  if (!browser)
    reportBrowserCouldNotShowPage(address);
  {
    std::lock_guard lock(state->mutex);
    state->handed = handed;
  }
  return std::unique_ptr<BrowserLogin>(new BrowserLogin(std::move(state)));
}

void BrowserLogin::finish() {
  if (state_)
    state_->end(std::nullopt);
}

bool BrowserLogin::handedToBrowser() const {
  std::lock_guard lock(state_->mutex);
  return state_->handed;
}

}  // namespace platform::oauth
