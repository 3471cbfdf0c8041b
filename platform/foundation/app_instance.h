#pragma once

// One running app per app home, as a desktop program: the first process takes the home's lock
// and listens on a socket only its user can reach; a later start hands its link (a URL the
// desktop opens the app with) to that process and ends. No two processes open one store.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform {

inline constexpr const char* kAppInstanceErrorDomain = "platform.instance";
enum AppInstanceError : std::int64_t {
  // Another process runs the app in this home.
  kAppInstanceErrorAlreadyRunning = 1,
  // No private place for the lock and the socket (see runtimeDirectory()).
  kAppInstanceErrorNoRuntimeDirectory = 2,
  // The running app did not answer, or refused the link.
  kAppInstanceErrorNotDelivered = 3,
  // The link is not one that can be handed over.
  kAppInstanceErrorBadLink = 4,
};

// What a link handed to the running app may be: an absolute URL ("scheme:..."), valid UTF-8
// without white space or control characters, at most kMaximumForwardedURLLength bytes.
inline constexpr size_t kMaximumForwardedURLLength = 8192;
Result<std::string> parseForwardedURL(std::string_view bytes);

class AppInstance {
 public:
  // The folder of the locks and sockets: $XDG_RUNTIME_DIR when it names a folder of this
  // user's that nobody else can enter, else "/tmp/kestravon-<uid>" (made so, and refused when
  // it is a link or someone else's).
  static Result<std::string> runtimeDirectory();
  // "<runtime>/kestravon-<16 hex of the home's path>.sock" (and ".lock").
  static Result<std::string> socketPath(const std::string& home);

  // Becomes the running app of home, or fails with kAppInstanceErrorAlreadyRunning. The lock
  // goes with the process: one that died leaves the home free.
  static Result<std::unique_ptr<AppInstance>> acquire(const std::string& home);

  // Accepts links from later starts (of the same user only): each valid one goes to handler on
  // the main queue. A null handler refuses them (a run that takes no links).
  Status listen(std::function<void(const std::string& url)> handler);

  // Hands url to home's running app and waits for its answer; a running app that is still
  // starting gets until timeoutSeconds to listen.
  static Status forwardURL(const std::string& home,
                           const std::string& url,
                           double timeoutSeconds = 10);

  // Stops listening, removes the socket and releases the home.
  ~AppInstance();
  AppInstance(const AppInstance&) = delete;
  AppInstance& operator=(const AppInstance&) = delete;

  struct State;

 private:
  explicit AppInstance(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform
