#pragma once

#include <atomic>
#include <functional>
#include <memory>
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

// Synchronous URL loading (HTTP and HTTPS over the system's TLS with peer
// verification, and file URLs). Redirects are followed (at most 16; 301, 302
// and 303 turn a POST into a GET); cookies come from and go to the shared
// cookie storage when the request asks for it; gzip and deflate bodies are
// inflated. Every HTTP status is an answer; a transport failure is an Error in
// url_error::kDomain. A 401 that demands credentials (WWW-Authenticate) fails
// with kUserCancelledAuthentication, as no credentials are ever offered.
// Environment proxies are never used: requests go only where the URL says.
// There is no response cache, so the cache policies other than
// ReturnCacheDataDontLoad (which fails with kResourceUnavailable) all load.
Result<URLLoadResult> sendSynchronousRequest(const URLRequest& request);

// Whether a request with requiresSecureTransport may go to url: https, or
// plain http to a loopback host.
bool secureTransportAllows(const URL& url);

// The body of url (any HTTP status), or a transport or file error.
Result<Data> dataWithContentsOfURL(const URL& url);

// The streaming form that URLConnection runs on its worker thread.
namespace http_detail {

struct TransferEvents {
  // The final response, once, before any data.
  std::function<void(const HTTPURLResponse&)> onResponse;
  // Body bytes (already inflated) as they arrive.
  std::function<void(const std::uint8_t* bytes, size_t length)> onData;
};

// The failure of a load that would leave secure transport.
Error insecureTransportError(const URL& url);

// Runs a load to its end on the calling thread; nullopt on success. A set
// cancel flag ends it within a few milliseconds with kCancelled.
std::optional<Error> performTransfer(const URLRequest& request,
                                     const TransferEvents& events,
                                     const std::atomic<bool>& cancelled);

}  // namespace http_detail
}  // namespace platform
