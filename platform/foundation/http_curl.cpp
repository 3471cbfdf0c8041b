// HTTP(S) loading over libcurl. One network thread drives every transfer on a
// long-lived multi handle, so connections (keep-alive), DNS answers and TLS
// sessions are reused between loads. Redirects and cookies are handled here,
// hop by hop, so every hop goes through the same checks and the cookie storage.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/cookie_storage.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/text.h"

namespace platform::http_detail {
namespace {

constexpr int kMaxRedirects = 16;
using SteadyClock = std::chrono::steady_clock;

// curl_global_init is not guaranteed to be thread-safe in every libcurl build, so call_once makes
// concurrent first callers wait for a single run of it. It has to come before curl_multi_init,
// which is why the Loop constructor starts with it.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// RFC 9110 token characters (header names, methods).
bool isToken(std::string_view s) {
  // An empty string is no token, so an empty header name is refused as well. The cast to unsigned
  // char matters because isalnum is undefined for negative values, which bytes above 127 become
  // where char is signed.
  static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kSymbols.find(c) != std::string::npos;
  });
}

// A value that stays one header line on the wire.
bool isSafeFieldValue(std::string_view v) {
  // The explicit length 3 keeps the NUL in the search set. Built from the bare literal, the view
  // would end before it and a value with an embedded NUL would pass.
  return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Folds libcurl's result codes into the url_error codes that callers see. Codes without a case
// keep libcurl's own text in the message. A hop stopped by one of our callbacks is reported
// through abortError instead, which hopDone looks at before it calls this.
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

// Shared by the three length checks: the announced length in headersFinished, the bytes on the
// wire in rawLengthExceeded and the inflated bytes in onBody.
Error tooLargeError(const std::string& url) {
  return url_error::make(url_error::kDataLengthExceedsMaximum,
                         "The response is larger than this request allows.", url);
}

// Owns a curl_slist. libcurl keeps the pointer it gets through CURLOPT_HTTPHEADER and does not
// copy the list, so the list must outlive the transfer. Copying is deleted because two owners
// would free the same list twice.
struct CurlList {
  curl_slist* list = nullptr;
  CurlList() = default;
  CurlList(const CurlList&) = delete;
  CurlList& operator=(const CurlList&) = delete;
  ~CurlList() { curl_slist_free_all(list); }
  void add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
  void clear() {
    curl_slist_free_all(list);
    list = nullptr;
  }
};

std::mutex& trustMutex() {
  static std::mutex mutex;
  return mutex;
}
// Hold trustMutex() while using the returned reference. The string is never freed, so the detached
// network thread can still read it during process exit.
std::string& trustedCertificates() {
  static auto* pem = new std::string();
  return *pem;
}

class Loop;

// One load, across its hops. Fields below the atomics belong to the network thread.
class Job final : public Transfer {
 public:
  Job(const URLRequest& r, TransferEvents e) : request(r), events(std::move(e)) {}
  // Only raises a flag and wakes the network thread, as the easy handle may not be touched from
  // another thread. run() sees the flag and finishes the load.
  void cancel() override;

  std::atomic<bool> cancelled{false};
  // Set before the job is submitted and not changed afterwards, so other threads may read it
  // without a lock.
  Loop* loop = nullptr;

  URLRequest request;  // the current hop's request
  TransferEvents events;
  // True while the request carries a Cookie header of the caller's own. The cookie storage is then
  // not consulted for sending, though cookies in answers are still stored if the request handles
  // cookies.
  bool callerSetCookies = false;
  int hopCount = 0;
  // Fixed when the load starts and not extended by redirects, whereas lastActivity starts afresh
  // with each hop.
  SteadyClock::time_point deadline;  // the total time
  SteadyClock::duration idleTimeout{};
  SteadyClock::time_point lastActivity;
  std::uint64_t maximumLength = 0;
  // Inflated bytes handed on so far. It never exceeds maximumLength, which onBody relies on when
  // it subtracts the two.
  std::uint64_t delivered = 0;

  // The hop in flight.
  CURL* easy = nullptr;
  CurlList headerList;
  std::string urlText;
  std::string trust;
  std::string caFile;  // SSL_CERT_FILE when the load started
  HTTPURLResponse response;
  bool headersDone = false;
  bool isRedirect = false;
  bool authChallenge = false;
  // The counters from the last progress call. onProgress compares against them to tell real
  // traffic from a call made while nothing moves.
  curl_off_t lastUp = 0, lastDown = 0;
  std::optional<Error> abortError;  // why a callback stopped the hop

  // A redirect offered to onWillRedirect and not yet decided.
  bool awaitingRedirect = false;
  URLRequest redirectedRequest;
  // Carries hopDone's origin check over to redirectDecided, since the decision may come much
  // later.
  bool redirectDropsCookies = false;
  std::atomic<int> redirectDecision{0};  // 0 open, 1 follow, 2 stop; any thread

  // Returns false when the answer must not be taken (too large).
  bool headersFinished();
  bool rawLengthExceeded() {
    curl_off_t raw = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &raw);
    // The negative test comes first because casting a negative count to unsigned would turn it
    // into a huge length.
    if (raw < 0 || static_cast<std::uint64_t>(raw) <= maximumLength)
      return false;
    abortError = tooLargeError(urlText);
    return true;
  }
};

bool Job::headersFinished() {
  // Set before anything else so that a later blank line, such as the end of chunked trailers, or
  // the fallback in hopDone cannot announce the response a second time.
  headersDone = true;
  int s = response.statusCode;
  isRedirect = (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) &&
               response.headers.contains("Location");
  authChallenge = s == 401 && response.headers.contains("WWW-Authenticate");
  // Refuses an oversized answer before onResponse hears of it: with a maximum of 1000, a
  // Content-Length of 1500 ends the load here. HEAD is exempt because its length describes a body
  // that is not sent. Redirects and credential challenges skip this check since their bodies are
  // discarded.
  if (!isRedirect && !authChallenge) {
    std::int64_t announced = response.expectedContentLength();
    if (request.httpMethod != "HEAD" && announced > 0 &&
        static_cast<std::uint64_t>(announced) > maximumLength) {
      abortError = tooLargeError(urlText);
      return false;
    }
  }
  // The cookies are kept before anyone hears of the answer: a handler that goes on at the
  // response (and cancels the body) sends its next request with them.
  if (request.httpShouldHandleCookies) {
    auto cookies = HTTPCookie::cookiesWithResponseHeaderFields(response.headers, request.url);
    if (!cookies.empty())
      HTTPCookieStorage::shared().setCookies(cookies, request.url, request.url);
  }
  // These answers are not announced here. hopDone follows or offers the redirect, or fails the
  // challenge, once the hop has ended.
  if (isRedirect || authChallenge)
    return true;
  response.url = request.url;
  if (events.onResponse)
    events.onResponse(response);
  return true;
}

// libcurl calls this once per header line, the status line and the closing blank line included.
// Returning anything but n makes libcurl abort the transfer, so the 0 below stops the hop, with
// the reason left in abortError.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  size_t n = size * count;
  job->lastActivity = SteadyClock::now();
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an interim (1xx) answer is replaced by the next one.
    job->response.headers = HTTPHeaders();
    // For "HTTP/1.1 404 Not Found" the space is at index 8, and the three characters from index 9
    // give 404. A line without a space yields 0, which never counts as a final answer below.
    size_t sp = line.find(' ');
    job->response.statusCode =
        sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    return n;
  }
  // A blank line closes a header block. After an interim answer such as 103 the status is below
  // 200, so nothing is announced and the next status line starts over.
  if (line.empty()) {
    if (job->response.statusCode >= 200 && !job->headersDone && !job->headersFinished())
      return 0;
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos)
    return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  job->response.headers.append(std::string(line.substr(0, colon)), std::string(value));
  return n;
}

// Gets the body as libcurl decoded it.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* job = static_cast<Job*>(user);
  size_t n = size * count;
  job->lastActivity = SteadyClock::now();
  // Covers body bytes that arrive before a closing blank line was seen; onResponse must still come
  // before onData.
  if (!job->headersDone && !job->headersFinished())
    return CURL_WRITEFUNC_ERROR;
  if (job->rawLengthExceeded())
    return CURL_WRITEFUNC_ERROR;
  if (job->isRedirect || job->authChallenge)
    return n;
  // Written as a subtraction so that no sum can overflow. With a maximum of 1000 and 900
  // delivered, a chunk of 150 exceeds the remaining 100 and the whole chunk is withheld.
  if (n > job->maximumLength - job->delivered) {
    job->abortError = tooLargeError(job->urlText);
    return CURL_WRITEFUNC_ERROR;
  }
  job->delivered += n;
  if (job->events.onData && n > 0)
    job->events.onData(reinterpret_cast<const std::uint8_t*>(data), n);
  return n;
}

int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* job = static_cast<Job*>(user);
  // libcurl also calls this when nothing moves, so only a changed counter may count as activity;
  // otherwise the idle timeout would never fire.
  if (dlnow != job->lastDown || ulnow != job->lastUp) {
    job->lastDown = dlnow;
    job->lastUp = ulnow;
    job->lastActivity = SteadyClock::now();
  }
  // Compressed bytes count too, even while they inflate to nothing yet.
  return job->rawLengthExceeded() ? 1 : 0;
}

// The network thread. Created on first use and kept for the process: loads may
// still be finishing while the process exits.
class Loop {
 public:
  // Deliberately never deleted, because the detached thread goes on using the object until the
  // process ends.
  static Loop& shared() {
    static Loop* loop = new Loop();
    return *loop;
  }

  void submit(std::shared_ptr<Job> job) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(job);
    }
    // Wakes after the lock is released, so the network thread does not wake just to wait for the
    // mutex.
    wake();
  }
  // curl_multi_wakeup is the multi function that may be called from any thread. If no poll is in
  // progress, the next one returns at once, so a job queued between the swap in run() and the poll
  // is not left waiting.
  void wake() { curl_multi_wakeup(multi_); }

 private:
  Loop() {
    initCurlOnce();
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    // The share handle has no lock callbacks, so it may only be used by easy handles driven from
    // the one network thread.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Started last, since run() uses multi_ and share_ at once.
    std::thread([this] { run(); }).detach();
  }

  void run();
  void startHop(std::shared_ptr<Job> job);
  void hopDone(std::shared_ptr<Job> job, CURLcode result);
  void redirectDecided(std::shared_ptr<Job> job);
  void follow(std::shared_ptr<Job> job, URLRequest next, bool dropCookies);
  void endHop(Job& job);
  void finish(std::shared_ptr<Job> job, std::optional<Error> error);
  long nextWaitMilliseconds();

  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  // Guards incoming_ and is held just for the push in submit() and the swap in run().
  std::mutex mutex_;
  std::vector<std::shared_ptr<Job>> incoming_;
  std::vector<std::shared_ptr<Job>> active_;  // network thread only
};

void Job::cancel() {
  // The exchange lets only the first cancel wake the loop; repeated calls do nothing.
  if (!cancelled.exchange(true) && loop)
    loop->wake();
}

// One round starts new jobs, lets libcurl work, handles finished hops, then looks at decisions,
// cancellations and timeouts, and sleeps. Because finished hops come before the timeout check, a
// load that completes in this round reports its result even if its deadline has just passed.
void Loop::run() {
  while (true) {
    std::vector<std::shared_ptr<Job>> fresh;
    {
      // The jobs are swapped out so that startHop runs without the lock. It can complete a load
      // and call onComplete, and a handler that starts another load there would deadlock in
      // submit().
      std::lock_guard lock(mutex_);
      fresh.swap(incoming_);
    }
    for (auto& job : fresh) {
      active_.push_back(job);
      startHop(job);
    }

    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
      if (msg->msg != CURLMSG_DONE)
        continue;
      Job* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
      // The private pointer owns nothing, so the owning shared_ptr is looked up in active_.
      // hopDone takes it by value, because finish() erases that very element.
      auto it = std::find_if(active_.begin(), active_.end(),
                             [&](const auto& j) { return j.get() == raw; });
      if (it != active_.end())
        hopDone(*it, msg->data.result);
    }

    auto now = SteadyClock::now();
    // Iterates over a copy, as finish() removes jobs from active_.
    auto snapshot = active_;
    for (const auto& job : snapshot) {
      // Cancellation wins over a decision that arrived in the same round. After redirectDecided
      // the job may be finished or on its next hop, so the remaining checks wait for the next
      // round.
      if (job->awaitingRedirect && job->redirectDecision != 0 && !job->cancelled) {
        redirectDecided(job);
        continue;
      }
      if (job->cancelled)
        finish(job, url_error::make(url_error::kCancelled, "cancelled", job->urlText));
      else if (now >= job->deadline || now - job->lastActivity > job->idleTimeout)
        finish(job, url_error::make(url_error::kTimedOut, "The request timed out.", job->urlText));
    }
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(nextWaitMilliseconds()), nullptr);
  }
}

// Until libcurl's next timer or the nearest deadline of a load.
long Loop::nextWaitMilliseconds() {
  long wait = 60000;
  long curlWait = -1;
  curl_multi_timeout(multi_, &curlWait);
  if (curlWait >= 0)
    wait = std::min(wait, curlWait);
  auto now = SteadyClock::now();
  for (const auto& job : active_) {
    auto due = std::min(job->deadline, job->lastActivity + job->idleTimeout);
    // Rounded up and one millisecond added so that the timeout has really passed on waking: 2.3 ms
    // left gives 3 + 1 = 4 ms. Waking early would only cause extra empty rounds. An overdue job
    // gives a wait of 0.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count() + 1;
    wait = std::min<long>(wait, std::max<long>(ms, 0));
  }
  return wait;
}

// Runs for the first request and again for every followed redirect, so the scheme, transport and
// header checks apply to each hop. The early returns are valid without an easy handle, because
// endHop does nothing when there is none.
void Loop::startHop(std::shared_ptr<Job> job) {
  Job& j = *job;
  URLRequest& request = j.request;
  j.urlText = request.url.absoluteString();
  if (request.url.scheme() != "http" && request.url.scheme() != "https")
    return finish(job, url_error::make(url_error::kUnsupportedURL, "unsupported URL", j.urlText));
  if (request.requiresSecureTransport && !secureTransportAllows(request.url))
    return finish(job, insecureTransportError(request.url, "needs a secure connection"));
  if (j.cancelled)
    return finish(job, url_error::make(url_error::kCancelled, "cancelled", j.urlText));

  // A copy, so that cookies picked from the storage for this URL do not stay in the job's request
  // and travel on to the next hop.
  HTTPHeaders sent = request.headers;
  if (request.httpShouldHandleCookies && !j.callerSetCookies) {
    auto cookies = HTTPCookieStorage::shared().cookiesForURL(request.url);
    HTTPHeaders cookieFields = HTTPCookie::requestHeaderFieldsWithCookies(cookies);
    for (const auto& [k, v] : cookieFields.fields())
      sent.set(k, v);
  }
  const std::string method = request.httpMethod.empty() ? std::string("GET") : request.httpMethod;
  // A line break in a method, name or value would start a header of its own.
  bool splits = !isToken(method);
  // Checks the merged fields, so cookies from the storage pass the same test as the caller's
  // headers.
  for (const auto& [name, value] : sent.fields())
    splits = splits || !isToken(name) || !isSafeFieldValue(value);
  if (splits)
    return finish(
        job, url_error::make(url_error::kBadURL,
                             "A header field or the method cannot be sent as given.", j.urlText));

  CURL* easy = curl_easy_init();
  if (!easy)
    return finish(job, url_error::make(url_error::kUnknown, "cannot create an HTTP transfer"));
  j.easy = easy;
  j.response = HTTPURLResponse();
  j.response.url = request.url;
  j.headersDone = j.isRedirect = j.authChallenge = false;
  j.lastUp = j.lastDown = 0;
  j.abortError.reset();
  j.lastActivity = SteadyClock::now();

  // A raw pointer suffices: active_ keeps the job alive until finish(), which removes the easy
  // handle first.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &j);
  curl_easy_setopt(easy, CURLOPT_SHARE, share_);
  curl_easy_setopt(easy, CURLOPT_URL, j.urlText.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_PROXY, "");  // never a proxy from the environment
  // Keeps libcurl from using signals for its timeouts, which does not work in a multithreaded
  // process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // Redirects are left to hopDone, where the refusal checks, header stripping and onWillRedirect
  // take place.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  {
    // Copied under the lock because another thread may replace the certificates meanwhile. A
    // non-empty copy takes precedence over caFile below.
    std::lock_guard lock(trustMutex());
    j.trust = trustedCertificates();
  }
  if (!j.trust.empty()) {
    curl_blob blob{j.trust.data(), j.trust.size(), CURL_BLOB_COPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  } else if (!j.caFile.empty()) {
    // OpenSSL's convention: the bundle is used instead of the system's store (a private CA);
    // peer and host are still verified against it.
    curl_easy_setopt(easy, CURLOPT_CAINFO, j.caFile.c_str());
    // Clears libcurl's built-in certificate directory, which would otherwise be trusted in
    // addition to the bundle.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(
      easy, CURLOPT_CONNECTTIMEOUT_MS,
      static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(j.idleTimeout).count()));
  // libcurl inflates what the server compressed; the request's own
  // Accept-Encoding (or none) is what goes on the wire.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &j);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &j);
  // Despite its name this turns progress calls on; without it onProgress would never run.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &j);

  bool sendsBody = method != "GET" && method != "HEAD";
  // NOBODY rather than a custom method name, since libcurl would otherwise wait for the body that
  // the Content-Length of a HEAD answer describes.
  if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
  } else if (method != "GET") {
    // Replaces just the method word. It also keeps a PUT with a body a PUT, although setting
    // POSTFIELDS switches libcurl to a POST.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (sendsBody && (method == "POST" || !request.httpBody.empty())) {
    // The body stays in the job's request until the hop ends.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.httpBody.size()));
    // libcurl does not copy this data, so request.httpBody must stay untouched until endHop. An
    // empty POST passes "" because a null pointer would make libcurl ask a read callback for the
    // body.
    curl_easy_setopt(
        easy, CURLOPT_POSTFIELDS,
        request.httpBody.empty() ? "" : reinterpret_cast<const char*>(request.httpBody.data()));
  }

  j.headerList.clear();
  // In libcurl's list "Name:" removes a header, while "Name;" sends it with an empty value. An
  // empty X-Flag therefore has to be added as "X-Flag;".
  for (const auto& [name, value] : sent.fields())
    j.headerList.add(value.empty() ? name + ";" : name + ": " + value);
  j.headerList.add("Expect:");  // no 100-continue round trip
  if (!sent.contains("Accept-Encoding"))
    j.headerList.add("Accept-Encoding:");
  // An empty body gets no made-up form content type.
  if (request.httpBody.empty() && !sent.contains("Content-Type"))
    j.headerList.add("Content-Type:");
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, j.headerList.list);

  if (curl_multi_add_handle(multi_, easy) != CURLM_OK)
    return finish(job,
                  url_error::make(url_error::kUnknown, "cannot start an HTTP transfer", j.urlText));
}

void Loop::endHop(Job& job) {
  // Makes a repeated call harmless: hopDone ends the hop itself and then often calls finish(),
  // which ends it again.
  if (!job.easy)
    return;
  // The handle must leave the multi handle before it is cleaned up, and the header list may be
  // freed only once libcurl no longer uses it.
  curl_multi_remove_handle(multi_, job.easy);
  curl_easy_cleanup(job.easy);
  job.easy = nullptr;
  job.headerList.clear();
}

// The one way a load ends. The by-value job keeps it alive after the erase, and moving the events
// out first means that onComplete cannot run twice.
void Loop::finish(std::shared_ptr<Job> job, std::optional<Error> error) {
  endHop(*job);
  std::erase(active_, job);
  // Dropping the events ends what they keep alive.
  TransferEvents events = std::move(job->events);
  job->events = TransferEvents();
  if (events.onComplete)
    events.onComplete(std::move(error));
}

void Loop::hopDone(std::shared_ptr<Job> job, CURLcode result) {
  Job& j = *job;
  // Looked at before result, since libcurl reports a hop stopped by a callback only as a general
  // write or abort error.
  if (j.abortError)
    return finish(job, j.abortError);
  if (result != CURLE_OK)
    return finish(job, errorForCurl(result, j.urlText));
  if (!j.headersDone &&
      !j.headersFinished())  // e.g. a HEAD answer whose header end was not reported
    return finish(job, j.abortError);
  // From here on libcurl no longer points into the request, so it may be replaced for the next
  // hop.
  endHop(j);

  URLRequest& request = j.request;
  if (request.httpShouldHandleCookies)
    j.response.url = request.url;
  if (j.authChallenge)
    return finish(job, url_error::make(url_error::kUserCancelledAuthentication,
                                       "The operation couldn\u2019t be completed.", j.urlText));
  if (!j.isRedirect)
    return finish(job, std::nullopt);

  if (++j.hopCount >= kMaxRedirects)
    return finish(job, url_error::make(url_error::kHTTPTooManyRedirects, "too many HTTP redirects",
                                       j.urlText));
  // The dereference relies on isRedirect, which headersFinished sets only when a Location header
  // is present. A relative location is resolved against the current URL.
  auto next = URL::parse(*j.response.headers.value("Location"), request.url);
  bool web = next && (next->scheme() == "http" || next->scheme() == "https");
  // Only the hook may take a redirect to another scheme (an app's callback).
  if (!next || (!web && !j.events.onWillRedirect))
    return finish(job, url_error::make(url_error::kBadServerResponse,
                                       "redirect to an unusable location", j.urlText));
  URLRequest nextRequest = request;
  int s = j.response.statusCode;
  // A 302 turns a POST into a GET but leaves a PUT as it is, whereas a 303 turns both into GET.
  // HEAD stays HEAD, and 307 and 308 keep method and body.
  if ((s == 303 && request.httpMethod != "HEAD") ||
      ((s == 301 || s == 302) && request.httpMethod == "POST")) {
    nextRequest.httpMethod = "GET";
    nextRequest.httpBody.clear();
    nextRequest.headers.remove("Content-Type");
    nextRequest.headers.remove("Content-Length");
    nextRequest.headers.remove("Content-Encoding");
  }
  if (web) {
    // Judged after the method rewrite above, so a POST that has become a GET is not refused for a
    // body it no longer carries.
    if (auto refusal = redirectRefusal(nextRequest, *next))
      return finish(job, std::move(refusal));
  }
  bool dropCookies = false;
  if (next->origin() != request.url.origin()) {
    // Credentials of one server are not handed to another.
    nextRequest.headers.remove("Authorization");
    if (j.callerSetCookies)
      nextRequest.headers.remove("Cookie");
    dropCookies = true;
  }
  nextRequest.url = *next;
  if (!j.events.onWillRedirect)
    return follow(job, std::move(nextRequest), dropCookies);

  // The whole state is in place before the hook runs, because decide may be called inside the hook
  // or at once from another thread.
  j.awaitingRedirect = true;
  j.redirectedRequest = nextRequest;
  j.redirectDropsCookies = dropCookies;
  j.redirectDecision = 0;
  j.response.url = request.url;
  j.lastActivity = SteadyClock::now();
  // A weak pointer, so that a decide function kept by the app does not keep a finished job alive;
  // calling it after the job is gone does nothing.
  std::weak_ptr<Job> weak = job;
  auto decide = [weak](bool follow) {
    if (auto held = weak.lock()) {
      int open = 0;
      // Only the change from 0 succeeds, so a second answer to the same offer is ignored. The wake
      // lets run() pick the decision up without waiting for a timer.
      if (held->redirectDecision.compare_exchange_strong(open, follow ? 1 : 2) && held->loop)
        held->loop->wake();
    }
  };
  j.events.onWillRedirect(j.response, nextRequest, std::move(decide));
}

void Loop::redirectDecided(std::shared_ptr<Job> job) {
  Job& j = *job;
  j.awaitingRedirect = false;
  if (j.redirectDecision == 2) {
    // The redirect is the answer.
    if (j.events.onResponse)
      j.events.onResponse(j.response);
    return finish(job, std::nullopt);
  }
  URLRequest next = std::move(j.redirectedRequest);
  if (next.url.scheme() != "http" && next.url.scheme() != "https")
    return finish(job, url_error::make(url_error::kUnsupportedURL, "unsupported URL",
                                       next.url.absoluteString()));
  follow(job, std::move(next), j.redirectDropsCookies);
}

void Loop::follow(std::shared_ptr<Job> job, URLRequest next, bool dropCookies) {
  // With the flag cleared, startHop asks the storage for cookies that belong to the new origin.
  if (dropCookies)
    job->callerSetCookies = false;
  job->request = std::move(next);
  startHop(job);
}

}  // namespace

// startHop copies the certificates for each hop, so a change applies from the next hop that
// starts, even within a running load.
void setTrustedCertificatesForTesting(std::string pem) {
  std::lock_guard lock(trustMutex());
  trustedCertificates() = std::move(pem);
}

// The job is filled in completely before submit(), because from then on its fields belong to the
// network thread. active_ keeps the job alive, so dropping the returned pointer does not stop the
// load.
std::shared_ptr<Transfer> startNetworkTransfer(const URLRequest& request, TransferEvents events) {
  auto job = std::make_shared<Job>(request, std::move(events));
  Loop& loop = Loop::shared();
  job->loop = &loop;
  job->callerSetCookies = request.headers.contains("Cookie");
  // Read once per load, so every hop uses the same bundle. An empty variable counts as unset.
  if (const char* caFile = std::getenv("SSL_CERT_FILE"); caFile && *caFile)
    job->caFile = caFile;
  double idle = request.timeoutInterval > 0 ? request.timeoutInterval : URLRequest::kDefaultTimeout;
  double total = request.totalTimeoutInterval > 0 ? request.totalTimeoutInterval
                                                  : URLRequest::kDefaultTotalTimeout;
  // Longer than any load may take, short enough for the clock's arithmetic.
  constexpr double kLongest = 1e7;
  // Converting an unbounded double to the clock's ticks could overflow. With a nanosecond clock,
  // 1e7 seconds are 1e16 ticks, well inside 64 bits.
  idle = std::min(idle, kLongest);
  total = std::min(total, kLongest);
  auto now = SteadyClock::now();
  job->idleTimeout =
      std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(idle));
  job->deadline =
      now + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(total));
  job->lastActivity = now;
  job->maximumLength = request.maximumResponseLength;
  loop.submit(job);
  return job;
}

}  // namespace platform::http_detail
