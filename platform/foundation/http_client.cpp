#include "platform/foundation/http_client.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace platform {

bool secureTransportAllows(const URL& url) {
  if (url.scheme() == "https")
    return !url.host().empty();
  return url.scheme() == "http" && url.hasLoopbackHost();
}

namespace http_detail {

Error insecureTransportError(const URL& url) {
  return url_error::make(url_error::kAppTransportSecurityRequiresSecureConnection,
                         "The resource could not be loaded because a secure connection is "
                         "required.",
                         url.absoluteString());
}

// The network back end (http_curl.cpp).
std::optional<Error> performNetworkTransfer(const URLRequest& request,
                                            const TransferEvents& events,
                                            const std::atomic<bool>& cancelled);

namespace {

std::optional<Error> performFileTransfer(const URLRequest& request, const TransferEvents& events) {
  std::string path = request.url.path();
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  if (!in || std::filesystem::is_directory(path, ec))
    return url_error::make(url_error::kFileDoesNotExist,
                           "The requested URL was not found on this server.",
                           request.url.absoluteString());
  Data data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HTTPURLResponse response;
  response.url = request.url;
  response.statusCode = 200;
  response.headers.set("Content-Length", std::to_string(data.size()));
  if (events.onResponse)
    events.onResponse(response);
  if (events.onData && !data.empty())
    events.onData(data.data(), data.size());
  return std::nullopt;
}

}  // namespace

std::optional<Error> performTransfer(const URLRequest& request,
                                     const TransferEvents& events,
                                     const std::atomic<bool>& cancelled) {
  if (!request.url.isValid())
    return url_error::make(url_error::kBadURL, "bad URL", request.url.absoluteString());
  if (request.requiresSecureTransport && !secureTransportAllows(request.url))
    return insecureTransportError(request.url);
  if (request.url.isFileURL())
    return performFileTransfer(request, events);
  if (request.url.scheme() != "http" && request.url.scheme() != "https")
    return url_error::make(url_error::kUnsupportedURL, "unsupported URL",
                           request.url.absoluteString());
  // No response cache is kept: every load goes to the network, and a request
  // that may only be answered from the cache fails as an empty cache would.
  if (request.cachePolicy == URLRequestCachePolicy::ReturnCacheDataDontLoad)
    return url_error::make(url_error::kResourceUnavailable, "resource unavailable",
                           request.url.absoluteString());
  if (request.url.host().empty())
    return url_error::make(url_error::kBadURL, "bad URL", request.url.absoluteString());
  return performNetworkTransfer(request, events, cancelled);
}

}  // namespace http_detail

Result<URLLoadResult> sendSynchronousRequest(const URLRequest& request) {
  URLLoadResult result;
  http_detail::TransferEvents events;
  events.onResponse = [&](const HTTPURLResponse& r) { result.response = r; };
  events.onData = [&](const std::uint8_t* bytes, size_t n) {
    result.data.insert(result.data.end(), bytes, bytes + n);
  };
  std::atomic<bool> never{false};
  if (auto error = http_detail::performTransfer(request, events, never))
    return *error;
  return result;
}

Result<Data> dataWithContentsOfURL(const URL& url) {
  auto r = sendSynchronousRequest(URLRequest(url));
  if (!r)
    return r.error();
  return std::move(r.value().data);
}

}  // namespace platform
