// Graph requests: form or multipart bodies, the session's token in a header,
// Facebook's error details on failure.
#include <atomic>

#include "platform/facebook/facebook.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/json.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/uuid.h"

namespace platform::facebook {

namespace {

std::string encoded(std::string_view s) {
  return text::percentEncode(s, text::AsciiSet::unreserved());
}

// One data value is enough to turn the whole body into multipart, since a form field carries only
// text.
bool hasData(const Value& parameters) {
  for (const auto& [name, value] : parameters.asDictionary())
    if (value.isData())
      return true;
  return false;
}

// Field names end up in a header line: quotes and line breaks are escaped.
std::string quotedName(const std::string& name) {
  return text::percentEscape(name, "\"\r\n");
}

// Each parameter becomes one part between boundary lines, and the last boundary ends in "--". The
// fresh UUID makes it very unlikely that the boundary occurs inside the data, which is not
// searched for it.
void multipartBody(const Value& parameters, URLRequest& request) {
  std::string boundary = "kestravon-" + UUID().UUIDString();
  std::string body;
  for (const auto& [name, value] : parameters.asDictionary()) {
    body += "--" + boundary + "\r\n";
    if (value.isData()) {
      body += "Content-Disposition: form-data; name=\"" + quotedName(name) + "\"; filename=\"" +
              quotedName(name) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
      // The bytes go in raw, zero bytes included; the string serves only as a byte buffer.
      body.append(value.asData().begin(), value.asData().end());
    } else {
      body += "Content-Disposition: form-data; name=\"" + quotedName(name) + "\"\r\n\r\n";
      body += value.stringValue();
    }
    body += "\r\n";
  }
  body += "--" + boundary + "--\r\n";
  request.setValue("multipart/form-data; boundary=" + boundary, "Content-Type");
  request.setHTTPBody(body);
}

// The text in why is used unless the answer has a string at error.message:
// {"error":{"message":"Bad token"}} makes the description "Bad token".
Error graphFailure(int status, const Value& parsed, const std::string& why) {
  Value response = Value::dictionary({{"code", status}, {"body", parsed}});
  std::string description = why;
  if (parsed["error"]["message"].isString())
    description = parsed["error"]["message"].asString();
  // The status is given twice, inside the response dictionary as "code" and under its own key, so
  // callers can read either.
  return Error(kErrorDomain, kErrorHTTPError, description,
               Value::dictionary({{kParsedJSONResponseKey, response}, {kHTTPStatusCodeKey, status}}));
}

}  // namespace

// Shared by the connection and the pending completion, so it outlives a connection that the caller
// lets go. The flag is set by cancel or by the first delivery, whichever comes first.
struct RequestConnection::State {
  std::atomic<bool> cancelled{false};
  Handler handler;
};

RequestConnection::RequestConnection() : state_(std::make_shared<State>()) {}
RequestConnection::~RequestConnection() = default;

void RequestConnection::cancel() {
  // This does not stop the transfer; it only keeps an answer that has not been delivered from
  // reaching the handler.
  state_->cancelled = true;
}

std::shared_ptr<RequestConnection> RequestConnection::startForMe(Handler handler) {
  return startWithGraphPath("me", {}, "GET", std::move(handler));
}

std::shared_ptr<RequestConnection> RequestConnection::startWithGraphPath(
    const std::string& graphPath,
    const Value& parameters,
    const std::string& httpMethod,
    Handler handler) {
  auto connection = std::make_shared<RequestConnection>();
  connection->state_->handler = std::move(handler);
  std::string method = httpMethod.empty() ? "GET" : httpMethod;

  // The path stays below the Graph base: no "..", no other host.
  std::string base = Settings::graphBaseURL().absoluteString();
  // A "/" is added at the join below, so one at the end of the base would be doubled.
  if (!base.empty() && base.back() == '/')
    base.pop_back();
  std::string path;
  // Each character is encoded by itself so that "/" can stay a separator, as in "me/photos".
  for (char c : graphPath)
    path += (c == '/' ? std::string("/") : text::percentEncode(std::string(1, c), text::AsciiSet::urlPathAllowed()));
  auto url = URL::parse(base + "/" + path);
  // The test is on the raw text and is strict: a name such as "a..b" is refused as well.
  if (graphPath.find("..") != std::string::npos)
    url.reset();

  std::weak_ptr<RequestConnection> weak = connection;
  auto state = connection->state_;
  // The closure holds the connection weakly, so the handler gets a null connection if the caller
  // kept none.
  auto deliver = [weak, state](Value result, std::optional<Error> error) {
    // The exchange both tests and sets the flag in one step, so the handler runs at most once and
    // not after a cancel.
    if (state->cancelled.exchange(true))
      return;
    // Moved into a local so that whatever the handler captured is released once it has run.
    auto h = std::move(state->handler);
    if (h)
      h(weak.lock(), result, error);
  };
  if (!url) {
    // Even this failure is delivered through the queue, so the handler does not run from inside
    // this call.
    DispatchQueue::main()->async([deliver] {
      deliver({}, Error(kErrorDomain, kErrorInvalidOperation, "The Graph path is not usable."));
    });
    return connection;
  }

  URLRequest request(*url);
  request.httpMethod = method;
  request.httpShouldHandleCookies = false;
  request.requiresSecureTransport = true;
  // The session is looked up when the request starts; without an open one the request goes out
  // with no token.
  if (auto session = Session::activeSession(); session && session->isOpen())
    request.setValue("OAuth " + session->accessToken(), "Authorization");
  // These methods send their parameters in the query and get no body.
  if (method == "GET" || method == "DELETE") {
    std::vector<URLQueryItem> items;
    for (const auto& [name, value] : parameters.asDictionary())
      items.push_back({name, value.stringValue()});
    if (!items.empty())
      request.url = url->appendingQueryItems(items);
  } else if (hasData(parameters)) {
    multipartBody(parameters, request);
  } else {
    std::string body;
    // The separator is added only between fields: a = "1" and b = "x y" give "a=1&b=x%20y".
    for (const auto& [name, value] : parameters.asDictionary())
      body += (body.empty() ? "" : "&") + encoded(name) + "=" + encoded(value.stringValue());
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setHTTPBody(body);
  }

  URLConnection::sendAsynchronousRequest(
      std::move(request), DispatchQueue::main(), [deliver](Result<URLLoadResult> loaded) {
        // A transport error is passed on unchanged, since there is no status or body to describe.
        if (!loaded)
          return deliver({}, loaded.error());
        int status = loaded->response.statusCode;
        auto parsed = JSONSerialization::JSONObjectWithData(loaded->bodyString());
        // An answer that cannot be parsed becomes a null value, which then stands as "body" in the
        // failure.
        Value body = parsed ? *parsed : Value();
        // The status is tested before the JSON: a 500 with an HTML page is a failed request, while
        // a 200 with one is reported as not JSON.
        if (status < 200 || status > 299)
          return deliver({}, graphFailure(status, body, "The Graph request failed."));
        if (!parsed)
          return deliver({}, graphFailure(status, body, "The Graph answer is not JSON."));
        deliver(std::move(body), std::nullopt);
      });
  return connection;
}

}  // namespace platform::facebook
