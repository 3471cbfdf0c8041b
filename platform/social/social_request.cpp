/*
 * Turns a social API call into an HTTP request carrying an account's authorization, and sends it.
 * Preparation settles the address first, then places the parameters in the query, a multipart body
 * or a form body, and adds the Authorization header last, because an OAuth signature covers the
 * final address and the form fields. Sending prepares the request itself, and both a preparation
 * error and the network's answer reach the handler through the main queue. An account with a
 * credential must be set beforehand, or no request is built.
 */
#include "platform/social/social_request.h"

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url_connection.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/uuid.h"
#include "platform/social/oauth1.h"
#include "platform/social/twitter_sign_in.h"

namespace platform::social {

namespace {

std::string setting(const std::string& key) {
  // An unset key and an empty value look the same to the caller.
  return UserDefaults::standardUserDefaults()->stringForKey(key).value_or("");
}

const char* methodName(RequestMethod m) {
  switch (m) {
    case RequestMethod::POST:
      return "POST";
    case RequestMethod::DELETE:
      return "DELETE";
    default:
      return "GET";
  }
}

// Part names and file names end up in header lines.
std::string headerSafe(const std::string& s) {
  // A quote would close the quoted name early, and a CR or LF would begin a new header line inside
  // the part.
  return text::percentEscape(s, "\"\r\n");
}

}  // namespace

SocialRequest::SocialRequest(std::string serviceType, RequestMethod method, URL url, Value parameters)
    : serviceType_(std::move(serviceType)), method_(method), url_(std::move(url)),
      parameters_(std::move(parameters)) {}

std::shared_ptr<SocialRequest> SocialRequest::requestForServiceType(const std::string& serviceType,
                                                                    RequestMethod method,
                                                                    const URL& url,
                                                                    const Value& parameters) {
  // Only these three services are known; for another one the caller gets nullptr and must check
  // for it.
  if (serviceType != kServiceTypeTwitter && serviceType != kServiceTypeSinaWeibo &&
      serviceType != kServiceTypeFacebook)
    return nullptr;
  return std::make_shared<SocialRequest>(serviceType, method, url, parameters);
}

void SocialRequest::addMultipartData(Data data, std::string name, std::string type, std::string filename) {
  parts_.push_back({std::move(data), std::move(name), std::move(type), std::move(filename)});
}

// Builds the request from the stored fields without changing them, so it can be called repeatedly;
// each call makes a fresh nonce, and a fresh boundary if there are parts.
Result<URLRequest> SocialRequest::preparedURLRequest() const {
  if (!account_ || !account_->credential)
    return Error(kErrorDomain, kErrorNoAccount, "The request has no account to act for.");
  URL url = url_;
  if (auto base = URL::parse(setting("SocialAPIBaseURL." + serviceType_))) {
    // Only the origin of the configured base is used, so a path in the setting has no effect. The
    // request keeps its own path, such as /1.1/statuses/update.json, and its query.
    std::string rebased = base->origin() + url_.percentEncodedPath();
    if (url_.query())
      rebased += "?" + *url_.query();
    auto parsed = URL::parse(rebased);
    if (!parsed)
      return Error(kErrorDomain, kErrorBadRequest, "The API address is not usable.");
    url = *parsed;
  }
  // Checked after the setting is applied, so a configured address must pass as well. Plain http is
  // left for loopback hosts, such as a server on the same machine.
  if (url.scheme() != "https" && !url.hasLoopbackHost())
    return Error(kErrorDomain, kErrorBadRequest, "Requests for an account go over https only.");

  const bool facebook = serviceType_ == kServiceTypeFacebook;
  // Facebook's token goes in the Authorization header only: one in the address (as the Graph
  // API's paging links carry it) would end up in logs and histories.
  if (facebook && url.queryValue("access_token")) {
    std::vector<URLQueryItem> kept;
    for (const auto& item : url.queryItems())
      if (item.name != "access_token")
        kept.push_back(item);
    // Rebuilds the address without its query and puts the remaining items back:
    // "?access_token=x&limit=5" becomes "?limit=5".
    auto bare = URL::parse(url.origin() + url.percentEncodedPath());
    if (!bare)
      return Error(kErrorDomain, kErrorBadRequest, "The API address is not usable.");
    url = kept.empty() ? *bare : bare->appendingQueryItems(kept);
  }
  std::string method = methodName(method_);
  OAuth1Parameters form;
  for (const auto& [name, value] : parameters_.asDictionary())
    if (!(facebook && name == "access_token"))
      form.emplace_back(name, value.stringValue());

  URLRequest request(url);
  request.httpMethod = method;
  request.httpShouldHandleCookies = false;
  request.requiresSecureTransport = true;
  // Stays empty except for a form-encoded body. Query parameters are read from the address by the
  // signer and would count twice if listed here, and OAuth 1.0a leaves multipart fields out of the
  // signature.
  OAuth1Parameters signedBody;
  if (method == "GET" || method == "DELETE") {
    std::vector<URLQueryItem> items;
    for (auto& [n, v] : form)
      items.push_back({n, v});
    if (!items.empty())
      request.url = url.appendingQueryItems(items);
  } else if (!parts_.empty()) {
    // A new UUID makes it practically impossible for the boundary to occur inside the image data.
    std::string boundary = "kestravon-" + UUID().UUIDString();
    std::string body;
    for (const auto& [n, v] : form)
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + headerSafe(n) +
              "\"\r\n\r\n" + v + "\r\n";
    for (const auto& p : parts_) {
      body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + headerSafe(p.name) +
              "\"; filename=\"" + headerSafe(p.filename) + "\"\r\nContent-Type: " +
              headerSafe(p.type) + "\r\n\r\n";
      // The bytes go in raw, without base64 or escaping; the boundary alone marks where they end.
      body.append(p.data.begin(), p.data.end());
      body += "\r\n";
    }
    // The two trailing dashes mark the end of the whole body, not the start of another part.
    body += "--" + boundary + "--\r\n";
    request.setValue("multipart/form-data; boundary=" + boundary, "Content-Type");
    request.setHTTPBody(body);
  } else {
    std::string body;
    // Uses the signer's own encoding, so a space is sent as "%20", and the fields sent are the
    // same ones handed over in signedBody.
    for (const auto& [n, v] : form)
      body += (body.empty() ? "" : "&") + oauth1Encode(n) + "=" + oauth1Encode(v);
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    request.setHTTPBody(body);
    signedBody = form;
  }

  // Facebook returns before the consumer lookup, so it needs neither a consumer key nor a
  // signature.
  if (facebook) {
    request.setValue("OAuth " + account_->credential->oauthToken, "Authorization");
    return request;
  }
  auto consumer = consumerCredentials(serviceType_);
  if (!consumer)
    return Error(kErrorDomain, kErrorNoConsumerKey,
                 "The app has no consumer key for this network.");
  OAuth1Credentials credentials{consumer->key, consumer->secret, account_->credential->oauthToken,
                                account_->credential->oauthTokenSecret};
  // Signs request.url rather than url, because a GET or DELETE has had its parameters appended to
  // it by now.
  request.setValue(signOAuth1(method, request.url, signedBody, credentials).authorizationHeader,
                   "Authorization");
  return request;
}

void SocialRequest::performRequestWithHandler(Handler handler) {
  auto request = preparedURLRequest();
  if (!request) {
    // Queued rather than called directly, so the handler runs after this method has returned on
    // this path when it is called on the main queue.
    DispatchQueue::main()->async([handler, error = request.error()] {
      if (handler)
        handler({}, nullptr, error);
    });
    return;
  }
  URLConnection::sendAsynchronousRequest(
      std::move(*request), DispatchQueue::main(), [handler](Result<URLLoadResult> loaded) {
        if (!handler)
          return;
        // Without an answer there is no response to pass, so the handler gets a null pointer and
        // must check it.
        if (!loaded)
          return handler({}, nullptr, loaded.error());
        int status = loaded->response.statusCode;
        std::optional<Error> error;
        // An answer such as 404 is reported as an error, yet the body and response are passed
        // along for their details.
        if (status < 200 || status > 299)
          error = Error(kErrorDomain, kErrorHTTPStatus,
                        HTTPURLResponse::localizedStringForStatusCode(status),
                        Value::dictionary({{kHTTPStatusKey, status}}));
        // The response pointer refers to loaded, so it is valid only during the handler's call.
        handler(loaded->data, &loaded->response, error);
      });
}

}  // namespace platform::social
