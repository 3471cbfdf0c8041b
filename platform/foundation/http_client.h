#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"

namespace platform {

// The answer of a finished load: the final response and the whole body.
struct URLLoadResult {
  HTTPURLResponse response;
  Data data;

  std::string bodyString() const { return std::string(data.begin(), data.end()); }
};

// Ends a synchronous load from another thread. One token serves one load at a
// time; a token cancelled before the load starts makes it fail at once.
class URLLoadCancellation {
 public:
  URLLoadCancellation() = default;
  URLLoadCancellation(const URLLoadCancellation&) = delete;
  URLLoadCancellation& operator=(const URLLoadCancellation&) = delete;

  // Any thread; the load ends soon after with kCancelled.
  void cancel();
  bool isCancelled() const;

  // Used by the loader: what cancel() must also do while a load runs. Returns
  // false (and keeps nothing) when the token is already cancelled.
  bool setCancelHandler(std::function<void()> handler);
  void clearCancelHandler();

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  std::function<void()> handler_;
};

// Synchronous URL loading over HTTP and HTTPS (the system's TLS with peer
// verification); other schemes, file URLs among them, fail with
// kUnsupportedURL. Redirects are followed (at most 16; 301, 302 and 303 turn a
// POST into a GET) except from https to http, and except a redirect that would
// carry the body to another origin in the clear; both fail with
// kAppTransportSecurityRequiresSecureConnection. Cookies come from and go to
// the shared cookie storage when the request asks for it; gzip and deflate
// bodies are inflated. A body larger than the request's maximumResponseLength,
// before or after inflating, fails with kDataLengthExceedsMaximum. A header
// name or value that could split the request (CR, LF, NUL) fails with kBadURL
// before connecting. Every HTTP status is an answer; a transport failure is an
// Error in url_error::kDomain. A 401 that demands credentials
// (WWW-Authenticate) fails with kUserCancelledAuthentication, as no
// credentials are ever offered. Environment proxies are never used. There is
// no response cache, so the cache policies other than ReturnCacheDataDontLoad
// (which fails with kResourceUnavailable) all load. Connections are kept alive
// and reused between loads.
Result<URLLoadResult> sendSynchronousRequest(const URLRequest& request);
Result<URLLoadResult> sendSynchronousRequest(const URLRequest& request,
                                             URLLoadCancellation& cancellation);

// Whether a request with requiresSecureTransport may go to url: https, or
// plain http to a loopback host.
bool secureTransportAllows(const URL& url);

// The contents of a file URL, or the body of an HTTP(S) URL (any status); a
// transport or file error otherwise.
Result<Data> dataWithContentsOfURL(const URL& url);

// The asynchronous form every load runs on: one shared network thread drives
// all transfers.
namespace http_detail {

struct TransferEvents {
  // The final response, once, before any data.
  std::function<void(const HTTPURLResponse&)> onResponse;
  // Body bytes (already inflated) as they arrive.
  std::function<void(const std::uint8_t* bytes, size_t length)> onData;
  // Once, last: nullopt on success.
  std::function<void(std::optional<Error>)> onComplete;
  // Optional: offered each redirect before it is followed, with the answer that
  // redirects and the request that would go next (method, body and headers as
  // they would be sent; any scheme, so an app's own callback scheme is offered
  // too). The load waits until decide(true) follows the redirect or
  // decide(false) stops there; decide may be called once, from any thread, and
  // the load's timeouts keep running meanwhile. A stopped load answers with the
  // redirect's response (without its body). Redirects that would leave secure
  // transport fail before they are offered; a followed redirect to a scheme
  // other than http and https fails with kUnsupportedURL.
  std::function<void(const HTTPURLResponse& redirect,
                     const URLRequest& next,
                     std::function<void(bool follow)> decide)>
      onWillRedirect;
};

class Transfer {
 public:
  virtual ~Transfer() = default;
  // Any thread; onComplete follows soon with kCancelled unless it already ran.
  virtual void cancel() = 0;
};

// Starts a load. The events run on the network thread, except that a request
// refused before it starts completes on the calling thread before this returns.
std::shared_ptr<Transfer> startTransfer(const URLRequest& request, TransferEvents events);

// Loads trust the system's certificate store, or instead the PEM bundle the environment
// variable SSL_CERT_FILE names (a private CA); verification stays on either way.
// Certificates (PEM) that loads trust instead of either, for the tests' own TLS servers on
// 127.0.0.1; empty goes back to the store.
void setTrustedCertificatesForTesting(std::string pem);

// The failure of a load that would leave secure transport.
Error insecureTransportError(const URL& url, const std::string& why);

// Why a redirect of request (its method and body as they would be sent on) to
// next must not be followed: from https to http, outside secure transport when
// the request requires it, or a body to another origin in the clear.
std::optional<Error> redirectRefusal(const URLRequest& request, const URL& next);

}  // namespace http_detail
}  // namespace platform
