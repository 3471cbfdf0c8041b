#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace platform {

// Transport failures of URL loading, in the phone's URL error domain and codes.
namespace url_error {
inline constexpr const char* kDomain = "NSURLErrorDomain";
inline constexpr const char* kFailingURLStringKey = "NSErrorFailingURLStringKey";
enum Code : std::int64_t {
  kUnknown = -1,
  kCancelled = -999,
  kBadURL = -1000,
  kTimedOut = -1001,
  kUnsupportedURL = -1002,
  kCannotFindHost = -1003,
  kCannotConnectToHost = -1004,
  kNetworkConnectionLost = -1005,
  kHTTPTooManyRedirects = -1007,
  kResourceUnavailable = -1008,
  kNotConnectedToInternet = -1009,
  kBadServerResponse = -1011,
  kUserCancelledAuthentication = -1012,
  kCannotDecodeContentData = -1016,
  kAppTransportSecurityRequiresSecureConnection = -1022,
  kDataLengthExceedsMaximum = -1103,
  kSecureConnectionFailed = -1200,
  kServerCertificateUntrusted = -1202,
  kFileDoesNotExist = -1100,
  kCannotWriteToFile = -3003,
};
Error make(Code code, std::string description, const std::string& failingURL = {});
}  // namespace url_error

// HTTP header fields in order; names compare without case. Duplicates are kept
// (several "Set-Cookie" lines); value() joins them with ", " as the phone does.
class HTTPHeaders {
 public:
  HTTPHeaders() = default;
  HTTPHeaders(std::initializer_list<std::pair<std::string, std::string>> items);

  std::optional<std::string> value(std::string_view name) const;
  std::vector<std::string> values(std::string_view name) const;
  bool contains(std::string_view name) const;
  // Replaces every field of that name (appends when absent).
  void set(std::string name, std::string value);
  // NSMutableURLRequest's addValue: joins onto an existing field with ",".
  void add(std::string_view name, std::string_view value);
  // Keeps a separate line (response parsing).
  void append(std::string name, std::string value);
  void remove(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }
  size_t size() const { return fields_.size(); }
  // name -> value dictionary, duplicates joined (the phone's allHeaderFields).
  Value dictionary() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

enum class URLRequestCachePolicy {
  UseProtocolCachePolicy = 0,
  ReloadIgnoringLocalCacheData = 1,
  ReturnCacheDataElseLoad = 2,
  ReturnCacheDataDontLoad = 3,
};

// What to send: the phone's (mutable) URL request.
struct URLRequest {
  static constexpr double kDefaultTimeout = 60.0;
  static constexpr double kDefaultTotalTimeout = 600.0;
  static constexpr std::uint64_t kDefaultMaximumResponseLength = 64ull << 20;

  URL url;
  std::string httpMethod = "GET";
  HTTPHeaders headers;
  Data httpBody;
  // Seconds without any progress before the load fails with kTimedOut.
  double timeoutInterval = kDefaultTimeout;
  // Seconds for the whole load, redirects included, however steadily bytes
  // arrive; past it the load fails with kTimedOut. Zero or less: the default.
  double totalTimeoutInterval = kDefaultTotalTimeout;
  // The largest body taken, in bytes, both as it arrives and once inflated;
  // a larger one fails with kDataLengthExceedsMaximum.
  std::uint64_t maximumResponseLength = kDefaultMaximumResponseLength;
  URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
  // Send cookies from, and store cookies into, the shared cookie storage.
  bool httpShouldHandleCookies = true;
  // Every hop must be https, except plain http to a loopback host (the app's
  // own servers, and the test doubles on 127.0.0.1); otherwise the load fails
  // with kAppTransportSecurityRequiresSecureConnection before connecting.
  bool requiresSecureTransport = false;

  URLRequest() = default;
  explicit URLRequest(URL u,
                      URLRequestCachePolicy policy = URLRequestCachePolicy::UseProtocolCachePolicy,
                      double timeout = kDefaultTimeout)
      : url(std::move(u)), timeoutInterval(timeout), cachePolicy(policy) {}

  std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const {
    return headers.value(name);
  }
  void setValue(std::string value, std::string name) {
    headers.set(std::move(name), std::move(value));
  }
  void addValue(std::string_view value, std::string_view name) { headers.add(name, value); }
  void setHTTPBody(std::string_view body) { httpBody.assign(body.begin(), body.end()); }
};

// What came back for an HTTP(S) load (also used for file loads, status 200).
struct HTTPURLResponse {
  URL url;  // the final URL after redirects
  int statusCode = 0;
  HTTPHeaders headers;

  // "Content-Length", or -1 when unknown (the phone's expectedContentLength).
  std::int64_t expectedContentLength() const;
  // Content type without parameters, lower case ("application/json").
  std::string mimeType() const;
  // "charset" parameter of the content type, lower case; "" when none.
  std::string textEncodingName() const;
  std::optional<std::string> valueForHTTPHeaderField(std::string_view name) const {
    return headers.value(name);
  }
  // The phone's standard reason text for a status ("not found").
  static std::string localizedStringForStatusCode(int status);
};

}  // namespace platform
