#include "tests/support/server_double.h"

#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/text.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace kv::test {
namespace {

// Falls back to the raw text when the percent-encoding cannot be decoded, so a malformed request
// is still recorded and matched.
std::string decoded(std::string_view s) {
  return platform::text::percentDecode(s).value_or(std::string(s));
}

struct Route {
  std::string method;
  std::string path;
  // Shared, so that answering never copies what the handler holds (a canned body).
  std::shared_ptr<const ServerDouble::Handler> handler;

  bool matches(const RecordedRequest& r) const {
    if (method != "*" && !platform::text::equalsIgnoringASCIICase(method, r.method))
      return false;
    if (!path.empty() && path.back() == '*')
      return r.path.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0;
    return r.path == path;
  }
};

}  // namespace

// Returns the first match. A missing header and one with an empty value both give an empty string;
// has() tells them apart.
std::string HeaderList::get(std::string_view name) const {
  for (const auto& [k, v] : items)
    if (platform::text::equalsIgnoringASCIICase(k, name))
      return v;
  return {};
}

bool HeaderList::has(std::string_view name) const {
  return std::any_of(items.begin(), items.end(), [&](const auto& kv) {
    return platform::text::equalsIgnoringASCIICase(kv.first, name);
  });
}

std::vector<std::string> HeaderList::all(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [k, v] : items)
    if (platform::text::equalsIgnoringASCIICase(k, name))
      out.push_back(v);
  return out;
}

// Splits before decoding, so an encoded '&' or '=' stays inside its key or value. "a=1&&b" gives
// ("a", "1") and ("b", ""): empty items are skipped and an item without '=' gets an empty value.
std::vector<std::pair<std::string, std::string>> RecordedRequest::queryItems() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (query.empty())
    return out;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos)
      end = query.size();
    std::string_view item(query.data() + start, end - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string_view::npos)
        out.emplace_back(decoded(item), "");
      else
        out.emplace_back(decoded(item.substr(0, eq)), decoded(item.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

std::string RecordedRequest::queryValue(std::string_view name) const {
  for (auto& [k, v] : queryItems())
    if (k == name)
      return v;
  return {};
}

bool RecordedRequest::hasQueryItem(std::string_view name) const {
  auto items = queryItems();
  return std::any_of(items.begin(), items.end(), [&](const auto& kv) { return kv.first == name; });
}

// Reads every Cookie header and cuts each pair at its first '=', so "a=1; b=x=y" gives ("a", "1")
// and ("b", "x=y"). Pieces without '=' are dropped, and values are kept as sent, with no decoding.
std::vector<std::pair<std::string, std::string>> RecordedRequest::cookies() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& line : headers.all("Cookie")) {
    size_t start = 0;
    while (start < line.size()) {
      size_t end = line.find(';', start);
      if (end == std::string::npos)
        end = line.size();
      std::string pair = platform::text::trimmed(std::string_view(line).substr(start, end - start));
      size_t eq = pair.find('=');
      if (eq != std::string::npos)
        out.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
      start = end + 1;
    }
  }
  return out;
}

std::string RecordedRequest::cookie(std::string_view name) const {
  for (auto& [k, v] : cookies())
    if (k == name)
      return v;
  return {};
}

// A body that does not parse gives a default Value instead of an error, so a test that must tell
// the two apart has to look at the body itself.
platform::Value RecordedRequest::json() const {
  auto v = platform::JSONSerialization::JSONObjectWithData(body);
  return v ? *v : platform::Value();
}

Reply Reply::text(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::json(std::string json, int status) {
  Reply r = text(std::move(json), status);
  r.contentType = "application/json";
  return r;
}

Reply Reply::jsonValue(const platform::Value& value, int status) {
  auto text = platform::JSONSerialization::dataWithJSONObject(value);
  if (!text)
    throw std::invalid_argument("server double: value has no JSON form");
  return json(*text, status);
}

Reply Reply::bytes(std::string data, std::string contentType) {
  Reply r = text(std::move(data));
  r.contentType = std::move(contentType);
  return r;
}

Reply Reply::withStatus(int code) {
  return text({}, code);
}

Reply Reply::redirect(std::string location, int code) {
  Reply r = withStatus(code);
  r.header("Location", std::move(location));
  return r;
}

// HTTP's "deflate" coding means the zlib format, which is what zlibCompress makes. The body is
// stored already compressed, and the header tells the client to inflate it.
Reply Reply::deflated(std::string body, std::string contentType) {
  Reply r = bytes(zlibCompress(body), std::move(contentType));
  r.header("Content-Encoding", "deflate");
  return r;
}

// The mutex guards everything declared after the condition variable. The secure flag and the port
// are set before the listening thread starts and are not changed afterwards, so they are read
// without the lock.
struct ServerDouble::Impl {
  std::unique_ptr<httplib::Server> owned;
  httplib::Server& server;
  bool secure = false;

  // The reference binds to *owned, so owned has to stay declared before server: members are
  // initialised in declaration order, whatever order this list has.
  explicit Impl(std::unique_ptr<httplib::Server> s) : owned(std::move(s)), server(*owned) {}
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  // Signalled both when a request is recorded and when the server stops. Waiters therefore test
  // their own condition again on each wake-up.
  mutable std::condition_variable changed;
  bool stopping = false;
  std::vector<Route> routes;
  std::shared_ptr<const Handler> fallback;
  std::vector<RecordedRequest> requests;
  size_t nextIndex = 0;
  // Method and path of every request by its index, kept when the requests are cleared: the
  // order sequences answer in.
  std::vector<std::pair<std::string, std::string>> arrivals;

  // Waits real time, cut short when the server stops.
  bool pause(double seconds) {
    // The result is false once the server is stopping, even with no time to wait, so callers can
    // use it as the test for whether to go on answering.
    if (seconds <= 0)
      return !isStopping();
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
    return !stopping;
  }
  bool isStopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  // Copies the library's request into a record the test can keep. The path is decoded and loses
  // its query, while the query stays encoded so that queryItems can split it correctly.
  RecordedRequest record(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.target = req.target;
    size_t q = req.target.find('?');
    r.path = decoded(std::string_view(req.target).substr(0, q));
    if (q != std::string::npos)
      r.query = req.target.substr(q + 1);
    for (const auto& [k, v] : req.headers)
      r.headers.add(k, v);
    // Client address and port together identify one TCP connection; requests sent over a
    // kept-alive connection share this value.
    r.connection = req.remote_addr + ":" + std::to_string(req.remote_port);
    r.contentEncoding = r.headers.get("Content-Encoding");
    r.bodyWasCompressed = !r.contentEncoding.empty() &&
                          !platform::text::equalsIgnoringASCIICase(r.contentEncoding, "identity");
    // The HTTP library inflates gzip and deflate bodies as it reads them.
    r.body = req.body;
    for (const auto& [name, file] : req.files)
      r.formFields.push_back({name, file.content_type, file.content, file.filename});
    // The index, the arrival entry and the log entry are made under one lock, so a request's index
    // is also its position in arrivals. onSequence relies on this.
    std::lock_guard lock(mutex);
    r.index = nextIndex++;
    arrivals.emplace_back(r.method, r.path);
    requests.push_back(r);
    changed.notify_all();
    return r;
  }

  // Searches from the newest route back, so a later registration overrides an earlier one for the
  // same path. The handler is called after the lock is released: sequence handlers lock the same
  // mutex, which is not recursive. Holding a shared pointer keeps the handler alive if the routes
  // are cleared meanwhile.
  Reply answer(const RecordedRequest& r) {
    std::shared_ptr<const Handler> handler;
    {
      std::lock_guard lock(mutex);
      for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        if (it->matches(r)) {
          handler = it->handler;
          break;
        }
      }
      if (!handler)
        handler = fallback;
    }
    // Covers both no handler at all and a registered but empty std::function, which would throw if
    // called.
    if (!handler || !*handler)
      return Reply::text("not found", 404);
    return (*handler)(r);
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest r = record(req);
    // A test waiting in the main loop's runUntil for this request sees it now, not at its
    // time limit.
    platform::RunLoop::main().wakeUp();
    Reply reply = answer(r);
    // The delay comes after recording, so a test can see the request while its answer is still
    // held back. If the server stops during the wait, the client gets 503 and the destructor need
    // not sit out the delay.
    if (!pause(reply.delaySeconds)) {
      res.status = 503;
      return;
    }
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers.items)
      res.set_header(k, v);
    auto body = reply.sharedBody ? reply.sharedBody
                                 : std::make_shared<const std::string>(std::move(reply.body));
    const std::string& type = reply.contentType;
    switch (reply.drop) {
      case Reply::Drop::AfterHeaders:
        // A length of at least 1 is announced even for an empty body, so the library has something
        // to ask the provider for. Its refusal then ends the answer after the headers.
        res.set_content_provider(std::max<size_t>(body->size(), 1), type,
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      case Reply::Drop::MidBody:
        // The full length is announced but the first call writes just half. With a 10-byte body, 5
        // bytes go out, the next call comes with offset 5, and returning false breaks off the
        // answer.
        res.set_content_provider(std::max<size_t>(body->size(), 2), type,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0)
                                     return false;
                                   sink.write(body->data(), body->size() / 2);
                                   return true;
                                 });
        return;
      case Reply::Drop::None:
        break;
    }
    if (reply.chunked) {
      size_t chunk = reply.chunkSize;
      double gap = reply.chunkDelaySeconds;
      // The gap is waited before each chunk except the first. A 10-byte body with a chunk size of
      // 4 goes out as 4, 4 and 2 bytes; the next call finds the offset at the end and finishes the
      // stream. Returning false when the server stops aborts a slow answer. The lambda holds the
      // body because it runs after serve has returned.
      res.set_chunked_content_provider(
          type, [this, body, chunk, gap](size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
              sink.done();
              return true;
            }
            if (offset > 0 && !pause(gap))
              return false;
            size_t n = std::min(chunk, body->size() - offset);
            return sink.write(body->data() + offset, n);
          });
      return;
    }
    if (body->empty() || r.headers.has("Accept-Encoding")) {
      res.set_content(*body, type);  // the library may compress it
      return;
    }
    // Sent straight from the shared body: a large canned answer is not copied per request.
    res.set_content_provider(
        body->size(), type, [body](size_t offset, size_t length, httplib::DataSink& sink) {
          return sink.write(body->data() + offset, std::min(length, body->size() - offset));
        });
  }
};

namespace {

// A key and a self-signed certificate for 127.0.0.1, made once per test run.
struct TestIdentity {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  std::string pem;

  TestIdentity() {
    key = EVP_EC_gen("P-256");
    certificate = X509_new();
    if (!key || !certificate)
      throw std::runtime_error("server double: cannot make a test certificate");
    // The stored value 2 means X.509 version 3, which the extensions below need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from an hour ago, which tolerates small clock differences, until seven days ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, and the same certificate fills both roles in the
    // extension context, which makes it self-signed. A client that is given the PEM can thus use
    // it as its own root.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, certificate, certificate, nullptr, nullptr, 0);
    // Clients connecting to an IP address check it against an IP entry in the subject alternative
    // names, so the common name alone would not do.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
      X509_add_ext(certificate, ext, -1);
      X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers the name, dates, key and extensions set
    // above; a later change would invalidate it.
    if (X509_sign(certificate, key, EVP_sha256()) == 0)
      throw std::runtime_error("server double: cannot sign the test certificate");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    // The data pointer belongs to the BIO, so the text is copied before the BIO is freed.
    pem.assign(data, static_cast<size_t>(size));
    BIO_free(bio);
  }
};

// Built on first use, so runs without HTTPS skip the key generation. It is deliberately never
// deleted: servers still alive during static destruction keep a valid key and certificate.
const TestIdentity& testIdentity() {
  static const TestIdentity* identity = new TestIdentity();
  return *identity;
}

std::unique_ptr<httplib::Server> makeServer(ServerDouble::Scheme scheme) {
  if (scheme == ServerDouble::Scheme::Http)
    return std::make_unique<httplib::Server>();
  const TestIdentity& identity = testIdentity();
  return std::make_unique<httplib::SSLServer>(identity.certificate, identity.key);
}

}  // namespace

std::string ServerDouble::certificatePEM() {
  return testIdentity().pem;
}

ServerDouble::ServerDouble(Scheme scheme) : impl_(std::make_unique<Impl>(makeServer(scheme))) {
  // The callbacks capture the Impl, not the ServerDouble. It stays at one address, and the
  // destructor joins the listening thread before it is freed.
  Impl* impl = impl_.get();
  impl->secure = scheme == Scheme::Https;
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
    impl->serve(req, res);
  };
  // Every path goes to serve, so routing is done by Route and not by the library. HEAD requests
  // arrive through the Get registration.
  const char* any = ".*";
  impl->server.Get(any, handler);
  impl->server.Post(any, handler);
  impl->server.Put(any, handler);
  impl->server.Patch(any, handler);
  impl->server.Delete(any, handler);
  impl->server.Options(any, handler);
  impl->server.set_keep_alive_timeout(1);
  // Binding before the thread starts means the port, picked by the system, is known when the
  // constructor returns.
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0)
    throw std::runtime_error("server double: cannot bind 127.0.0.1");
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // Waits until the listener runs, because the library's stop() has no effect on a server that is
  // not running yet, and a very short-lived double could then hang in its destructor's join.
  while (!impl->server.is_running())
    std::this_thread::yield();
}

namespace {

// Ends the server's side of every connection to port. A client keeps its
// connections alive, and the HTTP library would otherwise wait out its
// keep-alive time (a second) on each before it lets the server stop.
void shutDownConnectionsTo(int port) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
        local.ss_family != AF_INET ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
      continue;  // not a connected IPv4 socket (the listener has no peer)
    // Client sockets in this same process have the port as their peer, not their local port, so
    // they are left alone. shutdown wakes a blocked read but leaves the descriptor open for the
    // library to close.
    if (ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port) == port)
      shutdown(fd, SHUT_RDWR);
  }
}

}  // namespace

ServerDouble::~ServerDouble() {
  {
    // The order matters: first the flag wakes handlers sleeping in pause, then the listener stops,
    // then idle connections are cut, and only then can the join return promptly.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    impl_->changed.notify_all();
  }
  impl_->server.stop();
  shutDownConnectionsTo(impl_->port);
  if (impl_->thread.joinable())
    impl_->thread.join();
}

int ServerDouble::port() const {
  return impl_->port;
}

std::string ServerDouble::baseUrl() const {
  return (impl_->secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(impl_->port);
}

std::string ServerDouble::url(std::string_view path) const {
  std::string out = baseUrl();
  if (!path.empty() && path.front() != '/')
    out += '/';
  out += path;
  return out;
}

ServerDouble& ServerDouble::on(std::string method, std::string path, Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back(
      {std::move(method), std::move(path), std::make_shared<const Handler>(std::move(handler))});
  return *this;
}

// Moves the text into the shared body, so the copy of the reply returned per request carries a
// pointer. If a shared body is already set it wins, and the plain body is discarded.
ServerDouble& ServerDouble::on(std::string method, std::string path, Reply reply) {
  // The body is shared by every answer instead of copied into each.
  if (!reply.sharedBody)
    reply.sharedBody = std::make_shared<const std::string>(std::move(reply.body));
  reply.body.clear();
  return on(std::move(method), std::move(path),
            [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

// Once the replies are used up, the last one repeats. An empty list answers 404.
ServerDouble& ServerDouble::onSequence(std::string method,
                                       std::string path,
                                       std::vector<Reply> replies) {
  if (replies.empty())
    replies.push_back(Reply::withStatus(404));
  auto list = std::make_shared<std::vector<Reply>>(std::move(replies));
  // The n-th request to arrive gets the n-th reply: counted by arrival (the index given when it
  // was recorded), not by which server thread gets to its answer first.
  // Requests that came before the sequence was set up are not its turns.
  const Route probe{method, path, nullptr};
  Impl* impl = impl_.get();
  size_t from = 0;
  {
    std::lock_guard lock(impl->mutex);
    // Read before on() is called, since on() takes the same lock.
    from = impl->arrivals.size();
  }
  return on(std::move(method), std::move(path),
            [impl, probe, list, from](const RecordedRequest& r) {
              size_t earlier = 0;
              {
                std::lock_guard lock(impl->mutex);
                RecordedRequest seen;
                // Counts earlier arrivals that fit this method and path. With from = 2 and a
                // request of index 5, matches at 2 and 4 give earlier = 2 and so the third reply.
                // Arrivals count even if another route answered them.
                for (size_t i = from; i < r.index && i < impl->arrivals.size(); ++i) {
                  seen.method = impl->arrivals[i].first;
                  seen.path = impl->arrivals[i].second;
                  earlier += probe.matches(seen);
                }
              }
              return (*list)[std::min(earlier, list->size() - 1)];
            });
}

// Used when no route matches; without it such requests get 404.
void ServerDouble::setFallback(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->fallback = std::make_shared<const Handler>(std::move(handler));
}

// The fallback stays in place, and so do the recorded requests.
void ServerDouble::clearRoutes() {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.clear();
}

std::vector<RecordedRequest> ServerDouble::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

// Compares the decoded path exactly; the '*' wildcard of routes has no meaning here.
std::vector<RecordedRequest> ServerDouble::requestsTo(std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  std::vector<RecordedRequest> out;
  for (const auto& r : impl_->requests)
    if (r.path == path)
      out.push_back(r);
  return out;
}

size_t ServerDouble::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

// Counts distinct client address and port pairs among the requests still in the log, so
// connections that sent nothing, or whose requests were cleared, do not count.
size_t ServerDouble::connectionCount() const {
  std::lock_guard lock(impl_->mutex);
  std::set<std::string> seen;
  for (const auto& r : impl_->requests)
    seen.insert(r.connection);
  return seen.size();
}

RecordedRequest ServerDouble::lastRequest() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.empty() ? RecordedRequest{} : impl_->requests.back();
}

// Indexes and arrivals carry on, so clearing the log in mid-test does not restart a sequence.
void ServerDouble::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

// Counts requests logged since the last clear. Requests are logged before they are answered, so
// true does not mean that the client has its reply. On timeout the result is whether the count has
// been reached by then.
bool ServerDouble::waitForRequests(size_t count, double timeoutSeconds) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                                 [&] { return impl_->requests.size() >= count; });
}

// compressBound gives the worst-case size, so the output fits in one call; compress2 then sets
// size to the bytes really written, and the string is cut to that.
std::string zlibCompress(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("zlib compression failed");
  out.resize(size);
  return out;
}

// Compresses size zero bytes by feeding one static block again and again, so the inflated data is
// never held in memory. For 100000 the rounds take 65536 and then 34464 bytes; size is 0 by the
// second, which switches to Z_FINISH.
std::string zlibBomb(size_t size) {
  z_stream s{};
  if (deflateInit(&s, Z_BEST_SPEED) != Z_OK)
    throw std::runtime_error("zlib compression failed");
  static const char zeros[1 << 16] = {};
  std::string out;
  char buf[1 << 14];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    size_t n = std::min(size, sizeof zeros);
    size -= n;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros));
    s.avail_in = static_cast<uInt>(n);
    // A completely filled buffer may mean more output is pending, so deflate is called again
    // before new input is supplied.
    do {
      s.next_out = reinterpret_cast<Bytef*>(buf);
      s.avail_out = sizeof buf;
      rc = deflate(&s, size == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, sizeof buf - s.avail_out);
    } while (s.avail_out == 0);
  }
  deflateEnd(&s);
  return out;
}

// Tries the whole input twice, each time with a fresh stream and output. Adding 32 to the window
// bits makes zlib detect a zlib or gzip header, and a negative value means raw data without one.
std::string zlibInflate(std::string_view data) {
  for (int windowBits : {32 + 15, -15}) {  // zlib or gzip header, then raw deflate
    z_stream s{};
    if (inflateInit2(&s, windowBits) != Z_OK)
      break;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
      s.next_out = reinterpret_cast<Bytef*>(buf);
      s.avail_out = sizeof buf;
      rc = inflate(&s, Z_NO_FLUSH);
      out.append(buf, sizeof buf - s.avail_out);
      if (rc == Z_BUF_ERROR && s.avail_in == 0)
        break;
    }
    inflateEnd(&s);
    // Only a stream that reached its end counts. Truncated or empty input stops with another code
    // and, after both tries, ends in the exception.
    if (rc == Z_STREAM_END)
      return out;
  }
  throw std::runtime_error("data is not a zlib, gzip or deflate stream");
}

}  // namespace kv::test
