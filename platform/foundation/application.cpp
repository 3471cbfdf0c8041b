/*
 * Runs the app's life cycle as steps on the main run loop and keeps the app-wide state behind one
 * mutex. The public life-cycle calls only queue a step, so they return before its effects are
 * seen. A step changes the state under the lock and lets go of it before calling the delegate or
 * posting a notification, since that code may call back into this object and the mutex is not
 * recursive. URL opening goes two ways: openURL runs a registered handler on the caller's thread,
 * while handleOpenURL queues a call to the delegate.
 */
#include "platform/foundation/application.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/time_zone.h"

namespace platform {

namespace {

std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0)
    return {};
  std::string scheme = url.substr(0, colon);
  // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
  // char may hold.
  for (char& c : scheme)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

std::shared_ptr<Application> Application::sharedApplication() {
  static std::shared_ptr<Application> app = std::make_shared<Application>();
  return app;
}

Application::Application() = default;

ApplicationState Application::applicationState() const {
  std::lock_guard lock(mutex_);
  return state_;
}

// Held weakly: whoever sets the delegate must keep it alive, or the calls to it silently stop.
void Application::setDelegate(std::weak_ptr<ApplicationDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// The strong pointer keeps the delegate alive for the length of a call. It is null once the
// delegate is gone, so callers test it first.
std::shared_ptr<ApplicationDelegate> Application::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_.lock();
}

// The queued step holds only a weak pointer: it does not prolong the object's life, and is dropped
// when the object has gone by then. The object must be owned by a shared_ptr, or no step would
// run.
void Application::onMain(std::function<void(Application&)> step) {
  std::weak_ptr<Object> weak = weak_from_this();
  RunLoop::main().post([weak, step = std::move(step)] {
    if (auto self = std::static_pointer_cast<Application>(weak.lock()))
      step(*self);
  });
}

void Application::post(const char* name) {
  NotificationCenter::defaultCenter().post(name, static_cast<const void*>(this));
}

void Application::finishLaunching(Value launchOptions) {
  // The launched_ test is inside the step, so of several calls only the first to run has an
  // effect. The delegate's return value is not used.
  onMain([options = std::move(launchOptions)](Application& app) {
    {
      std::lock_guard lock(app.mutex_);
      if (app.launched_)
        return;
      app.launched_ = true;
      app.state_ = ApplicationState::Inactive;
    }
    if (auto d = app.delegate())
      d->applicationDidFinishLaunchingWithOptions(app, options);
    NotificationCenter::defaultCenter().post(kUIApplicationDidFinishLaunchingNotification,
                                             static_cast<const void*>(&app), options);
    app.stepBecomeActive();
  });
}

// Shared end of launching, becoming active and entering the foreground. The state is set before
// the delegate is called, so applicationState() already answers Active there. An app that is
// active or terminated gets no second call.
void Application::stepBecomeActive() {
  {
    std::lock_guard lock(mutex_);
    if (state_ == ApplicationState::Active || terminated_)
      return;
    state_ = ApplicationState::Active;
  }
  // A phone notices a new zone at once; here it is read again whenever the app comes back.
  TimeZone::resetSystemTimeZone();
  if (auto d = delegate())
    d->applicationDidBecomeActive(*this);
  post(kUIApplicationDidBecomeActiveNotification);
}

// The reverse order of stepBecomeActive: the delegate and observers are told while the state is
// still Active, because this is a "will" event, and Inactive is set last. Does nothing when the
// app is not active.
void Application::stepResign() {
  {
    std::lock_guard lock(mutex_);
    if (state_ != ApplicationState::Active)
      return;
  }
  if (auto d = delegate())
    d->applicationWillResignActive(*this);
  post(kUIApplicationWillResignActiveNotification);
  std::lock_guard lock(mutex_);
  state_ = ApplicationState::Inactive;
}

void Application::resignActive() {
  onMain([](Application& app) { app.stepResign(); });
}

void Application::becomeActive() {
  onMain([](Application& app) { app.stepBecomeActive(); });
}

void Application::enterBackground() {
  onMain([](Application& app) {
    app.stepResign();
    {
      // After stepResign an active app is Inactive and goes on. One already in the background
      // stops here, so a repeated call tells nobody twice.
      std::lock_guard lock(app.mutex_);
      if (app.state_ != ApplicationState::Inactive || app.terminated_)
        return;
      app.state_ = ApplicationState::Background;
    }
    if (auto d = app.delegate())
      d->applicationDidEnterBackground(app);
    app.post(kUIApplicationDidEnterBackgroundNotification);
  });
}

void Application::enterForeground() {
  onMain([](Application& app) {
    {
      std::lock_guard lock(app.mutex_);
      if (app.state_ != ApplicationState::Background || app.terminated_)
        return;
    }
    if (auto d = app.delegate())
      d->applicationWillEnterForeground(app);
    app.post(kUIApplicationWillEnterForegroundNotification);
    {
      // Until here the state stayed Background, so the delegate and observers of "will enter"
      // still see it. The app then passes through Inactive to Active within this one step.
      std::lock_guard lock(app.mutex_);
      app.state_ = ApplicationState::Inactive;
    }
    app.stepBecomeActive();
  });
}

void Application::terminate() {
  onMain([](Application& app) {
    {
      // The flag is set before anyone is told, so the delegate hears of termination once, and
      // later steps can no longer make the app active. state_ keeps its last value.
      std::lock_guard lock(app.mutex_);
      if (app.terminated_)
        return;
      app.terminated_ = true;
    }
    if (auto d = app.delegate())
      d->applicationWillTerminate(app);
    app.post(kUIApplicationWillTerminateNotification);
  });
}

// The added colon lets schemeOf normalize a bare scheme: "HTTPS" becomes "HTTPS:" and is stored as
// "https". Registering a scheme again replaces its handler.
void Application::registerURLHandler(const std::string& scheme, URLHandler handler) {
  std::lock_guard lock(mutex_);
  urlHandlers_[schemeOf(scheme + ":")] = std::move(handler);
}

void Application::unregisterURLHandler(const std::string& scheme) {
  std::lock_guard lock(mutex_);
  urlHandlers_.erase(schemeOf(scheme + ":"));
}

bool Application::canOpenURL(const std::string& url) const {
  std::lock_guard lock(mutex_);
  std::string scheme = schemeOf(url);
  return !scheme.empty() && urlHandlers_.count(scheme) > 0;
}

bool Application::openURL(const std::string& url) {
  URLHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so URLs that no handler takes are listed too.
    openedURLs_.push_back(url);
    auto it = urlHandlers_.find(schemeOf(url));
    if (it == urlHandlers_.end())
      return false;
    // Copied so that it runs without the lock: a handler may open another URL or unregister
    // itself.
    handler = it->second;
  }
  return handler && handler(url);
}

std::vector<std::string> Application::openedURLs() const {
  std::lock_guard lock(mutex_);
  return openedURLs_;
}

void Application::handleOpenURL(const std::string& url,
                                const std::string& sourceApplication,
                                Value annotation,
                                std::function<void(bool)> completion) {
  onMain([url, sourceApplication, annotation = std::move(annotation),
          completion = std::move(completion)](Application& app) {
    // Stays false without a delegate, and completion is called even then.
    bool handled = false;
    if (auto d = app.delegate()) {
      handled = d->applicationOpenURL(app, url, sourceApplication, annotation);
    }
    if (completion)
      completion(handled);
  });
}

bool Application::isIdleTimerDisabled() const {
  std::lock_guard lock(mutex_);
  return idleTimerDisabled_;
}
void Application::setIdleTimerDisabled(bool disabled) {
  std::lock_guard lock(mutex_);
  idleTimerDisabled_ = disabled;
}
std::int64_t Application::applicationIconBadgeNumber() const {
  std::lock_guard lock(mutex_);
  return badge_;
}
void Application::setApplicationIconBadgeNumber(std::int64_t number) {
  std::lock_guard lock(mutex_);
  badge_ = number;
}
bool Application::isNetworkActivityIndicatorVisible() const {
  std::lock_guard lock(mutex_);
  return networkIndicator_;
}
void Application::setNetworkActivityIndicatorVisible(bool visible) {
  std::lock_guard lock(mutex_);
  networkIndicator_ = visible;
}
void Application::beginIgnoringInteractionEvents() {
  std::lock_guard lock(mutex_);
  ++ignoring_;
}
// An end without a begin is ignored; a negative count would swallow the next begin. After two
// begins and one end the count is 1 and events are still ignored.
void Application::endIgnoringInteractionEvents() {
  std::lock_guard lock(mutex_);
  if (ignoring_ > 0)
    --ignoring_;
}
bool Application::isIgnoringInteractionEvents() const {
  std::lock_guard lock(mutex_);
  return ignoring_ > 0;
}

// Identifiers count up and are not reused: begin, begin, end(1), begin gives 1, 2 and then 3, so a
// late end cannot hit a newer task.
std::uint64_t Application::beginBackgroundTask(std::function<void()> expirationHandler) {
  std::lock_guard lock(mutex_);
  std::uint64_t id = nextTask_++;
  tasks_.emplace(id, std::move(expirationHandler));
  return id;
}

// Drops the expiration handler without calling it. An unknown identifier, 0 included, changes
// nothing.
void Application::endBackgroundTask(std::uint64_t identifier) {
  std::lock_guard lock(mutex_);
  tasks_.erase(identifier);
}

size_t Application::backgroundTaskCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace platform
