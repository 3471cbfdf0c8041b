// HTTP(S) loading over libcurl. Redirects and cookies are handled here, hop by
// hop, so every hop goes through the same checks and the cookie storage.
#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/text.h"

namespace platform::http_detail {
namespace {

constexpr int kMaxRedirects = 16;
using SteadyClock = std::chrono::steady_clock;

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Streaming inflater for "Content-Encoding: deflate" (zlib, or raw deflate as
// some servers send) and gzip.
class Inflater {
 public:
  explicit Inflater(bool gzip) : gzip_(gzip) { init(gzip ? 16 + 15 : 15); }
  ~Inflater() { inflateEnd(&stream_); }

  bool feed(const std::uint8_t* data, size_t length, std::string& out) {
    if (!ok_)
      return false;
    if (!started_ && !gzip_ && length > 0) {
      started_ = true;
      // A zlib stream starts with a header whose 16-bit value is a multiple of 31.
      bool zlibHeader =
          length >= 2 && (data[0] & 0x0F) == 8 && ((data[0] << 8) | data[1]) % 31 == 0;
      if (!zlibHeader) {
        inflateEnd(&stream_);
        init(-15);
      }
    }
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(length);
    while (stream_.avail_in > 0 && !ended_) {
      std::uint8_t buffer[16384];
      stream_.next_out = buffer;
      stream_.avail_out = sizeof buffer;
      int rc = inflate(&stream_, Z_NO_FLUSH);
      out.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream_.avail_out);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        ok_ = false;
        return false;
      } else if (rc == Z_BUF_ERROR && stream_.avail_out != 0) {
        break;
      }
    }
    return true;
  }

 private:
  void init(int windowBits) {
    stream_ = z_stream{};
    ok_ = inflateInit2(&stream_, windowBits) == Z_OK;
  }
  z_stream stream_{};
  bool gzip_;
  bool ok_ = false;
  bool started_ = false;
  bool ended_ = false;
};

// State of one hop (one HTTP exchange).
struct Hop {
  const TransferEvents* events = nullptr;
  bool mayRedirect = true;
  URL url;
  HTTPURLResponse response;
  bool inHeaders = true;
  bool headersDone = false;
  bool isRedirect = false;
  bool authChallenge = false;
  bool decodeFailed = false;
  std::unique_ptr<Inflater> inflater;
  SteadyClock::time_point lastActivity = SteadyClock::now();
  curl_off_t lastUp = 0, lastDown = 0;

  void headersFinished() {
    headersDone = true;
    int s = response.statusCode;
    isRedirect = mayRedirect && (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) &&
                 response.headers.contains("Location");
    authChallenge = s == 401 && response.headers.contains("WWW-Authenticate");
    if (isRedirect || authChallenge)
      return;
    std::string enc = response.headers.value("Content-Encoding").value_or("");
    if (text::equalsIgnoringASCIICase(enc, "deflate"))
      inflater = std::make_unique<Inflater>(false);
    if (text::equalsIgnoringASCIICase(enc, "gzip") || text::equalsIgnoringASCIICase(enc, "x-gzip"))
      inflater = std::make_unique<Inflater>(true);
    response.url = url;
    if (events->onResponse)
      events->onResponse(response);
  }
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  size_t n = size * count;
  hop->lastActivity = SteadyClock::now();
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an interim (1xx) answer is replaced by the next one.
    hop->response.headers = HTTPHeaders();
    size_t sp = line.find(' ');
    hop->response.statusCode =
        sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    return n;
  }
  if (line.empty()) {
    if (hop->response.statusCode >= 200 && !hop->headersDone)
      hop->headersFinished();
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos)
    return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  hop->response.headers.append(std::string(line.substr(0, colon)), std::string(value));
  return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<Hop*>(user);
  size_t n = size * count;
  hop->lastActivity = SteadyClock::now();
  if (!hop->headersDone)
    hop->headersFinished();
  if (hop->isRedirect || hop->authChallenge || !hop->events->onData)
    return n;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  if (hop->inflater) {
    std::string out;
    if (!hop->inflater->feed(bytes, n, out)) {
      hop->decodeFailed = true;
      return CURL_WRITEFUNC_ERROR;
    }
    if (!out.empty())
      hop->events->onData(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
  } else {
    hop->events->onData(bytes, n);
  }
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* hop = static_cast<Hop*>(user);
  if (dlnow != hop->lastDown || ulnow != hop->lastUp) {
    hop->lastDown = dlnow;
    hop->lastUp = ulnow;
    hop->lastActivity = SteadyClock::now();
  }
  return 0;
}

Error errorForCurl(CURLcode code, const std::string& url) {
  using namespace url_error;
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return make(kUnsupportedURL, "unsupported URL", url);
    case CURLE_URL_MALFORMAT:
      return make(kBadURL, "bad URL", url);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return make(kCannotFindHost, "A server with the specified hostname could not be found.", url);
    case CURLE_COULDNT_CONNECT:
      return make(kCannotConnectToHost, "Could not connect to the server.", url);
    case CURLE_OPERATION_TIMEDOUT:
      return make(kTimedOut, "The request timed out.", url);
    case CURLE_PEER_FAILED_VERIFICATION:
      return make(kServerCertificateUntrusted, "The certificate for this server is invalid.", url);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
      return make(kSecureConnectionFailed, "An SSL error has occurred.", url);
    case CURLE_BAD_CONTENT_ENCODING:
      return make(kCannotDecodeContentData, "cannot decode raw data", url);
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return make(kNetworkConnectionLost, "The network connection was lost.", url);
    case CURLE_WEIRD_SERVER_REPLY:
      return make(kBadServerResponse, "bad server response", url);
    default:
      return make(kUnknown, std::string("unknown error: ") + curl_easy_strerror(code), url);
  }
}

struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

// One exchange with curl's multi interface, so cancellation and the idle
// time-out are checked every few milliseconds.
std::optional<Error> runHop(const URLRequest& request,
                            Hop& hop,
                            const std::atomic<bool>& cancelled) {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  if (!easy || !multi) {
    if (easy)
      curl_easy_cleanup(easy);
    if (multi)
      curl_multi_cleanup(multi);
    return url_error::make(url_error::kUnknown, "cannot create an HTTP transfer");
  }
  const std::string urlText = request.url.absoluteString();
  double timeout =
      request.timeoutInterval > 0 ? request.timeoutInterval : URLRequest::kDefaultTimeout;

  curl_easy_setopt(easy, CURLOPT_URL, urlText.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_PROXY, "");  // never a proxy from the environment
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000));
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &hop);

  const std::string& method = request.httpMethod.empty() ? std::string("GET") : request.httpMethod;
  bool sendsBody = method != "GET" && method != "HEAD";
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (sendsBody && (method == "POST" || !request.httpBody.empty())) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.httpBody.size()));
    curl_easy_setopt(
        easy, CURLOPT_POSTFIELDS,
        request.httpBody.empty() ? "" : reinterpret_cast<const char*>(request.httpBody.data()));
  }

  CurlList headers;
  for (const auto& [name, value] : request.headers.fields())
    headers.add(value.empty() ? name + ";" : name + ": " + value);
  headers.add("Expect:");  // no 100-continue round trip
  // An empty body gets no made-up form content type.
  if (request.httpBody.empty() && !request.headers.contains("Content-Type"))
    headers.add("Content-Type:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);

  curl_multi_add_handle(multi, easy);
  std::optional<Error> error;
  int running = 1;
  hop.lastActivity = SteadyClock::now();
  while (true) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      error = url_error::make(url_error::kUnknown, "HTTP transfer failed", urlText);
      break;
    }
    if (running == 0)
      break;
    if (cancelled.load()) {
      error = url_error::make(url_error::kCancelled, "cancelled", urlText);
      break;
    }
    std::chrono::duration<double> idle = SteadyClock::now() - hop.lastActivity;
    if (idle.count() > timeout) {
      error = url_error::make(url_error::kTimedOut, "The request timed out.", urlText);
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 10, nullptr);
  }
  if (!error) {
    int left = 0;
    CURLcode result = CURLE_OK;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
      if (msg->msg == CURLMSG_DONE)
        result = msg->data.result;
    if (hop.decodeFailed)
      error =
          url_error::make(url_error::kCannotDecodeContentData, "cannot decode raw data", urlText);
    else if (result != CURLE_OK)
      error = errorForCurl(result, urlText);
    else if (!hop.headersDone)
      hop.headersFinished();  // e.g. a HEAD answer whose header end was not reported
  }
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  return error;
}

void storeCookies(const URLRequest& request, const HTTPURLResponse& response) {
  if (!request.httpShouldHandleCookies)
    return;
  auto cookies = HTTPCookie::cookiesWithResponseHeaderFields(response.headers, response.url);
  if (!cookies.empty())
    HTTPCookieStorage::shared().setCookies(cookies, response.url, request.url);
}

}  // namespace

std::optional<Error> performNetworkTransfer(const URLRequest& original,
                                            const TransferEvents& events,
                                            const std::atomic<bool>& cancelled) {
  initCurlOnce();
  URLRequest request = original;
  bool callerSetCookies = request.headers.contains("Cookie");
  for (int hopCount = 0;; ++hopCount) {
    if (request.url.scheme() != "http" && request.url.scheme() != "https")
      return url_error::make(url_error::kUnsupportedURL, "unsupported URL",
                             request.url.absoluteString());
    if (request.requiresSecureTransport && !secureTransportAllows(request.url))
      return insecureTransportError(request.url);
    URLRequest sent = request;
    if (request.httpShouldHandleCookies && !callerSetCookies) {
      auto cookies = HTTPCookieStorage::shared().cookiesForURL(request.url);
      HTTPHeaders cookieFields = HTTPCookie::requestHeaderFieldsWithCookies(cookies);
      for (const auto& [k, v] : cookieFields.fields())
        sent.headers.set(k, v);
    }
    Hop hop;
    hop.events = &events;
    hop.url = request.url;
    hop.response.url = request.url;
    if (auto error = runHop(sent, hop, cancelled))
      return error;
    storeCookies(request, hop.response);
    if (hop.authChallenge)
      return url_error::make(url_error::kUserCancelledAuthentication,
                             "The operation couldn\u2019t be completed.",
                             request.url.absoluteString());
    if (!hop.isRedirect)
      return std::nullopt;

    if (hopCount + 1 >= kMaxRedirects)
      return url_error::make(url_error::kHTTPTooManyRedirects, "too many HTTP redirects",
                             request.url.absoluteString());
    auto next = URL::parse(*hop.response.headers.value("Location"), request.url);
    if (!next || (next->scheme() != "http" && next->scheme() != "https"))
      return url_error::make(url_error::kBadServerResponse, "redirect to an unusable location",
                             request.url.absoluteString());
    int s = hop.response.statusCode;
    if ((s == 303 && request.httpMethod != "HEAD") ||
        ((s == 301 || s == 302) && request.httpMethod == "POST")) {
      request.httpMethod = "GET";
      request.httpBody.clear();
      request.headers.remove("Content-Type");
      request.headers.remove("Content-Length");
      request.headers.remove("Content-Encoding");
    }
    if (next->origin() != request.url.origin()) {
      // Credentials of one server are not handed to another.
      request.headers.remove("Authorization");
      if (callerSetCookies)
        request.headers.remove("Cookie");
      callerSetCookies = false;
    }
    request.url = *next;
  }
}

}  // namespace platform::http_detail
