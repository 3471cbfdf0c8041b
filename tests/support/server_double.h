#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/value.h"

namespace kv::test {

// Header list that keeps order and duplicates; names compare without case.
struct HeaderList {
  std::vector<std::pair<std::string, std::string>> items;

  // First value of the header, "" when absent.
  std::string get(std::string_view name) const;
  bool has(std::string_view name) const;
  // Every value of the header, in order (several "Set-Cookie" or "Cookie" lines).
  std::vector<std::string> all(std::string_view name) const;
  void add(std::string name, std::string value) {
    items.emplace_back(std::move(name), std::move(value));
  }
};

// One request as the server double received it.
struct RecordedRequest {
  std::string method;
  std::string path;    // decoded path, without the query
  std::string query;   // raw query text after "?", "" when none
  std::string target;  // path and query as sent ("/a/b?x=1")
  HeaderList headers;
  // The body; inflated when it came with "Content-Encoding: deflate" (zlib) or gzip.
  // Empty for multipart/form-data: the HTTP library parses it into formFields.
  std::string body;
  // The fields of a multipart/form-data body as the HTTP library parsed it, by name.
  struct FormField {
    std::string name;
    std::string contentType;
    std::string content;
    std::string filename;  // "" for a plain field
  };
  std::vector<FormField> formFields;
  // True when the body arrived compressed (see contentEncoding for how).
  bool bodyWasCompressed = false;
  std::string contentEncoding;
  // Order of arrival, from 0.
  size_t index = 0;
  // The client's end of the connection it came on ("127.0.0.1:54321").
  std::string connection;

  std::string header(std::string_view name) const { return headers.get(name); }
  bool hasHeader(std::string_view name) const { return headers.has(name); }
  // Value of a query parameter (decoded; "+" stays "+"); "" when absent.
  std::string queryValue(std::string_view name) const;
  bool hasQueryItem(std::string_view name) const;
  // Decoded query parameters in order.
  std::vector<std::pair<std::string, std::string>> queryItems() const;
  // Cookies sent in "Cookie" headers, name to value.
  std::vector<std::pair<std::string, std::string>> cookies() const;
  std::string cookie(std::string_view name) const;
  // The body read as JSON; null when it is empty or not JSON.
  platform::Value json() const;
};

// A canned answer. Build with the static helpers and chain the modifiers:
//   Reply::json(R"({"ok":true})").header("X-Id", "7").delay(0.2)
struct Reply {
  enum class Drop {
    None,
    AfterHeaders,  // the status line and headers go out, then the connection closes
    MidBody,       // half of the body goes out (with the full length announced), then close
  };

  int status = 200;
  HeaderList headers;
  std::string body;
  std::string contentType = "text/plain";
  double delaySeconds = 0;  // waits before anything is sent
  bool chunked = false;     // "Transfer-Encoding: chunked", chunkSize bytes per chunk
  size_t chunkSize = 4;
  double chunkDelaySeconds = 0;  // waits between chunks
  Drop drop = Drop::None;
  // Sent instead of body when set: canned routes share one body among all their answers.
  std::shared_ptr<const std::string> sharedBody;

  static Reply text(std::string body, int status = 200);
  static Reply json(std::string json, int status = 200);
  // A dictionary or array written as compact JSON.
  static Reply jsonValue(const platform::Value& value, int status = 200);
  static Reply bytes(std::string data, std::string contentType = "application/octet-stream");
  static Reply withStatus(int code);  // empty body
  // "Location" answer; 302 by default.
  static Reply redirect(std::string location, int code = 302);
  // Body compressed as a zlib stream with "Content-Encoding: deflate".
  static Reply deflated(std::string body, std::string contentType = "application/json");

  Reply& header(std::string name, std::string value) {
    headers.add(std::move(name), std::move(value));
    return *this;
  }
  // Adds a "Set-Cookie" header with the given text ("id=1; Path=/; HttpOnly").
  Reply& setCookie(std::string cookie) { return header("Set-Cookie", std::move(cookie)); }
  Reply& delay(double seconds) {
    delaySeconds = seconds;
    return *this;
  }
  Reply& inChunks(size_t size, double delayBetween = 0) {
    chunked = true;
    chunkSize = size == 0 ? 1 : size;
    chunkDelaySeconds = delayBetween;
    return *this;
  }
  Reply& dropConnection(Drop how = Drop::AfterHeaders) {
    drop = how;
    return *this;
  }
  Reply& withContentType(std::string type) {
    contentType = std::move(type);
    return *this;
  }
};

// An HTTP server on 127.0.0.1 at a free port for network tests. Routes are
// matched by method ("*" for any) and path (exact, or a prefix when the path
// ends in "*"); the newest matching route wins. Unrouted requests get 404.
// Every request is recorded. Thread-safe; the server stops with the object.
class ServerDouble {
 public:
  using Handler = std::function<Reply(const RecordedRequest&)>;
  // Https serves with certificatePEM(), which clients must be told to trust.
  enum class Scheme { Http, Https };

  explicit ServerDouble(Scheme scheme = Scheme::Http);
  ~ServerDouble();
  ServerDouble(const ServerDouble&) = delete;
  ServerDouble& operator=(const ServerDouble&) = delete;

  int port() const;
  // The self-signed certificate (PEM) of every https double, for 127.0.0.1.
  static std::string certificatePEM();

  // "http://127.0.0.1:<port>" (or https)
  std::string baseUrl() const;
  // baseUrl() + path ("/login" -> "http://127.0.0.1:<port>/login").
  std::string url(std::string_view path) const;

  ServerDouble& on(std::string method, std::string path, Handler handler);
  ServerDouble& on(std::string method, std::string path, Reply reply);
  // Answers in turn; the last one repeats.
  ServerDouble& onSequence(std::string method, std::string path, std::vector<Reply> replies);
  // Shorthands for the usual methods.
  ServerDouble& get(std::string path, Reply reply) {
    return on("GET", std::move(path), std::move(reply));
  }
  ServerDouble& post(std::string path, Reply reply) {
    return on("POST", std::move(path), std::move(reply));
  }
  // Replaces the answer for unrouted requests (404 by default).
  void setFallback(Handler handler);
  void clearRoutes();

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(std::string_view path) const;
  size_t requestCount() const;
  // How many connections the recorded requests came on.
  size_t connectionCount() const;
  // The newest request; an empty record when none arrived.
  RecordedRequest lastRequest() const;
  void clearRequests();
  // Waits (real time) until at least count requests have arrived.
  bool waitForRequests(size_t count, double timeoutSeconds = 2.0) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// zlib helpers for tests of compressed exchanges.
std::string zlibCompress(std::string_view data);
// A zlib stream that inflates to size zero bytes, made without holding them
// (a small answer that grows huge once inflated).
std::string zlibBomb(size_t size);
// Inflates a zlib or gzip stream (or raw deflate); throws std::runtime_error on bad data.
std::string zlibInflate(std::string_view data);

}  // namespace kv::test
