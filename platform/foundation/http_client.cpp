/*
 * Checks URL requests before they reach the network and offers blocking calls on top of the
 * callback-driven transfers. startTransfer either refuses a request at once through onComplete or
 * hands it to the network back end. sendSynchronousRequest collects the callbacks in a shared
 * outcome and sleeps until onComplete marks it done, while a URLLoadCancellation lets another
 * thread stop the transfer. dataWithContentsOfURL reads file URLs from disk and sends the rest
 * down that same path.
 */
#include "platform/foundation/http_client.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/foundation/worker_pool.h"

namespace platform {

void URLLoadCancellation::cancel() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // The flag is set and the handler copied under one lock, but the handler runs after it is
    // released, so it may call back into this object without a deadlock.
    handler = handler_;
  }
  if (handler)
    handler();
}

bool URLLoadCancellation::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

// False means cancel() came first and will not run this handler, so the caller must stop the work
// itself. As both sides use the same mutex, a cancellation cannot slip between them.
bool URLLoadCancellation::setCancelHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  if (cancelled_)
    return false;
  handler_ = std::move(handler);
  return true;
}

// Also lets go of whatever the handler captured. A cancel() that has already taken its copy may
// still run it afterwards.
void URLLoadCancellation::clearCancelHandler() {
  std::lock_guard lock(mutex_);
  handler_ = nullptr;
}

// https needs only a host; plain http passes solely for a loopback host.
bool secureTransportAllows(const URL& url) {
  if (url.scheme() == "https")
    return !url.host().empty();
  return url.scheme() == "http" && url.hasLoopbackHost();
}

namespace http_detail {

// The network back end (http_curl.cpp).
std::shared_ptr<Transfer> startNetworkTransfer(const URLRequest& request, TransferEvents events);

Error insecureTransportError(const URL& url, const std::string& why) {
  return url_error::make(url_error::kAppTransportSecurityRequiresSecureConnection,
                         "The resource could not be loaded: " + why + ".", url.absoluteString());
}

// Leaving https is refused whatever the request asks for, even towards loopback. The last rule
// covers requests that began on http: a body may go on to the same origin or to any https address,
// but not to another http server.
std::optional<Error> redirectRefusal(const URLRequest& request, const URL& next) {
  if (request.url.scheme() == "https" && next.scheme() != "https")
    return insecureTransportError(request.url, "redirects from https to http");
  if (request.requiresSecureTransport && !secureTransportAllows(next))
    return insecureTransportError(request.url, "redirects outside a secure connection");
  if (!request.httpBody.empty() && next.scheme() != "https" &&
      next.origin() != request.url.origin())
    return insecureTransportError(request.url, "redirects a request body to another server");
  return std::nullopt;
}

namespace {

// Stands in for a transfer that never began, so that callers of startTransfer can call cancel()
// without a null check.
class RefusedTransfer final : public Transfer {
 public:
  void cancel() override {}
};

// The order decides which error is seen: with requiresSecureTransport set, an ftp URL fails as
// insecure and not as unsupported.
std::optional<Error> refusal(const URLRequest& request) {
  const URL& url = request.url;
  if (!url.isValid())
    return url_error::make(url_error::kBadURL, "bad URL", url.absoluteString());
  if (request.requiresSecureTransport && !secureTransportAllows(url))
    return insecureTransportError(url, "needs a secure connection");
  if (url.scheme() != "http" && url.scheme() != "https")
    return url_error::make(url_error::kUnsupportedURL, "unsupported URL", url.absoluteString());
  // No response cache is kept: every load goes to the network, and a request
  // that may only be answered from the cache fails as an empty cache would.
  if (request.cachePolicy == URLRequestCachePolicy::ReturnCacheDataDontLoad)
    return url_error::make(url_error::kResourceUnavailable, "resource unavailable",
                           url.absoluteString());
  if (url.host().empty())
    return url_error::make(url_error::kBadURL, "bad URL", url.absoluteString());
  return std::nullopt;
}

}  // namespace

// On refusal onComplete runs on the caller's thread before this returns, so the caller must not
// hold a lock that its callback takes.
std::shared_ptr<Transfer> startTransfer(const URLRequest& request, TransferEvents events) {
  if (auto error = refusal(request)) {
    if (events.onComplete)
      events.onComplete(std::move(error));
    return std::make_shared<RefusedTransfer>();
  }
  return startNetworkTransfer(request, std::move(events));
}

}  // namespace http_detail

Result<URLLoadResult> sendSynchronousRequest(const URLRequest& request,
                                             URLLoadCancellation& cancellation) {
  if (cancellation.isCancelled())
    return url_error::make(url_error::kCancelled, "cancelled", request.url.absoluteString());
  struct Outcome {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::optional<Error> error;
    URLLoadResult result;  // written by the network thread before done
  };
  // Shared with the callbacks, which may be destroyed later than this function's frame.
  auto outcome = std::make_shared<Outcome>();
  http_detail::TransferEvents events;
  events.onResponse = [outcome](const HTTPURLResponse& r) { outcome->result.response = r; };
  events.onData = [outcome](const std::uint8_t* bytes, size_t n) {
    outcome->result.data.insert(outcome->result.data.end(), bytes, bytes + n);
  };
  events.onComplete = [outcome](std::optional<Error> error) {
    std::lock_guard lock(outcome->mutex);
    outcome->error = std::move(error);
    outcome->done = true;
    outcome->finished.notify_all();
  };
  auto transfer = http_detail::startTransfer(request, std::move(events));
  // cancel() may have struck after the check at the top; the handler is then not installed and the
  // transfer is stopped here. Either way the wait below ends only with onComplete.
  if (!cancellation.setCancelHandler([transfer] { transfer->cancel(); }))
    transfer->cancel();
  {
    WorkerPool::BlockingScope blocking;  // a pool worker waiting on the network lets another run
    std::unique_lock lock(outcome->mutex);
    // The predicate covers a transfer that completed before the wait began, as a refused one does.
    // Seeing done under the mutex also makes the result, written without it, visible to this
    // thread.
    outcome->finished.wait(lock, [&] { return outcome->done; });
  }
  // The handler holds the transfer; without this it would live as long as the caller's
  // cancellation object.
  cancellation.clearCancelHandler();
  if (outcome->error)
    return *outcome->error;
  return std::move(outcome->result);
}

Result<URLLoadResult> sendSynchronousRequest(const URLRequest& request) {
  URLLoadCancellation never;
  return sendSynchronousRequest(request, never);
}

Result<Data> dataWithContentsOfURL(const URL& url) {
  if (url.isFileURL()) {
    std::string path = url.path();
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // Opening a folder as a stream can succeed on Linux, so folders are ruled out separately.
    if (!in || std::filesystem::is_directory(path, ec))
      return url_error::make(url_error::kFileDoesNotExist,
                             "The requested URL was not found on this server.",
                             url.absoluteString());
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Only a failed load is an error here; the response's status is not looked at.
  auto r = sendSynchronousRequest(URLRequest(url));
  if (!r)
    return r.error();
  return std::move(r.value().data);
}

}  // namespace platform
