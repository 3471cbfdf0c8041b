#pragma once

// The loopback redirect of a native app's login (RFC 8252 section 7.3): the provider sends the
// browser to http://127.0.0.1:<port>/<path> on a port the system picked, where the app listens
// for exactly that one request.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"

namespace platform::oauth {

// Whether a configured redirect asks for a loopback listener: plain http to 127.0.0.1, [::1]
// or localhost without a port (the provider then takes any port, as RFC 8252 asks of it).
bool isLoopbackRedirectTemplate(const URL& redirect);

// The request line of what a browser sent, read defensively: at most kMaximumHeadBytes, one
// "GET <origin-form target> HTTP/1.x" line, header lines without control characters.
struct LoopbackRequest {
  std::string method;
  std::string target;  // "/path?query", as sent
};
inline constexpr size_t kMaximumHeadBytes = 8192;
Result<LoopbackRequest> parseLoopbackRequestHead(std::string_view head);

// Listens on 127.0.0.1 at a free port until the first GET of its path arrives, answers the
// browser with a page that sends the user back to the app, and hands the whole address
// ("http://127.0.0.1:<port>/<path>?<query>") to onRedirect on the main queue. Requests for
// other paths are answered 404 and ignored. Stops (and joins its thread) when destroyed.
class LoopbackRedirectListener {
 public:
  static Result<std::unique_ptr<LoopbackRedirectListener>> start(
      std::string path,
      std::function<void(const URL& redirect)> onRedirect);
  ~LoopbackRedirectListener();
  LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
  LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

  int port() const;
  // "http://127.0.0.1:<port><path>": the redirect_uri of the authorization.
  URL redirectURL() const;

  struct State;

 private:
  explicit LoopbackRedirectListener(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace platform::oauth
