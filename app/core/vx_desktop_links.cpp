/*
 * Holds links and actions in one list until the ready check passes, then runs them in the order
 * they came. A link is wrapped as an action, so both take the same path. One repeating timer asks
 * again while something waits.
 */
#include "app/core/vx_desktop_links.h"

#include "platform/foundation/application.h"
#include "platform/foundation/log.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"

VXDesktopLinks::VXDesktopLinks(std::shared_ptr<platform::Application> application,
                               std::function<bool()> ready)
    : application_(std::move(application)), ready_(std::move(ready)) {}

// The timer's callback keeps a bare pointer to this object, so it must be stopped before the
// object goes.
VXDesktopLinks::~VXDesktopLinks() {
  if (timer_)
    timer_->invalidate();
}

void VXDesktopLinks::openURL(const std::string& url) {
  std::weak_ptr<platform::Application> app = application_;
  whenStarted([app, url] {
    auto application = app.lock();
    if (!application)
      return;
    // The link may carry a login's code: the log names its scheme only.
    const auto parsed = platform::URL::parse(url);
    const std::string scheme = parsed ? parsed->scheme() : std::string("unknown");
    application->handleOpenURL(url, kSourceApplication, {}, [scheme](bool taken) {
      if (!taken)
        platform::logInfo("no part of the app took the " + scheme + ": link");
    });
  });
}

void VXDesktopLinks::whenStarted(std::function<void()> action) {
  waiting_.push_back(std::move(action));
  deliverIfReady();
  if (!waiting_.empty() && !timer_)
    timer_ = platform::RunLoop::main().scheduleTimer(
        kReadyCheckInterval, true, [this](platform::Timer&) { deliverIfReady(); });
}

void VXDesktopLinks::deliverIfReady() {
  if (waiting_.empty() || !ready_ || !ready_())
    return;
  // The list is moved out before anything runs: an action that calls whenStarted fills a new list
  // and leaves this loop's alone.
  auto due = std::move(waiting_);
  waiting_.clear();
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  for (auto& action : due)
    action();
}
