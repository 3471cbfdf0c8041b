#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Application;
class Timer;
}  // namespace platform

// What the desktop hands the running app: links it is opened with (kestravon --open-url, a later
// start's forwarded link, a browser's redirect through the desktop entry) and actions that need
// the started app (a partner login asked for on the command line). Until the app delegate has
// started the app they wait; then links go to the delegate's open-URL path. Main thread.
class VXDesktopLinks {
 public:
  static constexpr double kReadyCheckInterval = 0.1;
  // The source application the delegate is told of.
  static constexpr const char* kSourceApplication = "kestravon --open-url";

  // ready: whether the app has started (the delegate's migrations are done).
  VXDesktopLinks(std::shared_ptr<platform::Application> application, std::function<bool()> ready);
  ~VXDesktopLinks();
  VXDesktopLinks(const VXDesktopLinks&) = delete;
  VXDesktopLinks& operator=(const VXDesktopLinks&) = delete;

  void openURL(const std::string& url);
  void whenStarted(std::function<void()> action);
  size_t waitingCount() const { return waiting_.size(); }

 private:
  void deliverIfReady();

  std::shared_ptr<platform::Application> application_;
  std::function<bool()> ready_;
  std::vector<std::function<void()>> waiting_;
  std::shared_ptr<platform::Timer> timer_;
};
