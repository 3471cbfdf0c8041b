#pragma once

// A login page out in the desktop's browser, waited for with an end. Logins whose answer
// comes back as an opened URL (Facebook, Twitter, the partners) hold one while they wait.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"

namespace platform::oauth {

// How long a login in the browser may take before it ends unanswered.
inline constexpr double kBrowserLoginTimeLimit = 300.0;
// After the user came back to the app, how long the answer may still take: the browser hands
// it over through a second start of the app, which can come just after the window's focus.
inline constexpr double kBrowserLoginReturnGrace = 5.0;

// Posted on the main queue, without user info, when a login page goes out to the browser and
// when its wait ends (answered, given up or unanswered): a screen can say meanwhile that the
// login waits for the browser.
inline constexpr const char* kBrowserLoginDidStartNotification = "BrowserLoginDidStart";
inline constexpr const char* kBrowserLoginDidEndNotification = "BrowserLoginDidEnd";

enum class BrowserLoginEnd {
  TimedOut = 0,   // the time limit passed without an answer
  Abandoned = 1,  // the user came back to the app without finishing the login
};

// The error a login reports for an end, in kErrorDomain: kErrorLoginTimedOut or
// kErrorLoginAbandoned, its text naming the service ("Facebook").
Error browserLoginError(BrowserLoginEnd end, const std::string& service);

// One page out in the browser. start() hands it over through the application's URL handlers;
// a page that no browser takes is reported (kBrowserDidFailToShowPageNotification, so the user
// can open it by hand) and still waited for. The login ends once, with onEnd on the main queue,
// after the time limit, or when the user left the app (its window lost the focus, or the app
// resigned active) and came back without the answer arriving within the grace period.
// finish() (the answer came, or the login was given up) and destruction end the wait without
// calling onEnd. Any thread.
class BrowserLogin {
 public:
  static std::unique_ptr<BrowserLogin> start(const URL& page,
                                             std::function<void(BrowserLoginEnd)> onEnd,
                                             double timeLimit = kBrowserLoginTimeLimit);
  ~BrowserLogin();
  BrowserLogin(const BrowserLogin&) = delete;
  BrowserLogin& operator=(const BrowserLogin&) = delete;

  void finish();
  // Whether the page went to a browser (false: reported, waiting for the user to open it).
  bool handedToBrowser() const;

  struct State;

 private:
  explicit BrowserLogin(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform::oauth
