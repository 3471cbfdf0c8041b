#pragma once

// A request to a social network's API on behalf of a system account: signed
// with OAuth 1.0a (HMAC-SHA1) for Twitter and Sina Weibo, with the account's
// token for Facebook (in the Authorization header only: an "access_token" in the
// address or the parameters is dropped). The consumer key and secret are the app's
// (consumerCredentials, twitter_sign_in.h: the environment or the secret store, never
// the preferences); the setting "SocialAPIBaseURL.<service type>" replaces the
// address's scheme, host and port.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/url_request.h"
#include "platform/foundation/value.h"
#include "platform/social/accounts.h"

namespace platform::social {

inline constexpr const char* kServiceTypeTwitter = "com.apple.social.twitter";
inline constexpr const char* kServiceTypeSinaWeibo = "com.apple.social.sinaweibo";
inline constexpr const char* kServiceTypeFacebook = "com.apple.social.facebook";

inline constexpr const char* kErrorDomain = "platform.social";
enum ErrorCode : std::int64_t {
  kErrorNoAccount = 1,      // the request has no account, or one without a credential
  kErrorNoConsumerKey = 2,  // the app has no consumer key for the service
  kErrorBadRequest = 3,     // an unknown service or an unusable address
  kErrorHTTPStatus = 4,     // the answer's status is outside 2xx (also in the user info)
  kErrorSignInFailed = 5,   // the network's sign-in answered something unusable
  kErrorSignInDenied = 6,   // the user did not allow the app on the network's sign-in page
};
inline constexpr const char* kHTTPStatusKey = "HTTPStatusCode";

enum class RequestMethod { GET = 0, POST = 1, DELETE = 2 };

class SocialRequest : public Object {
 public:
  using Handler = std::function<void(const Data& body,
                                     const HTTPURLResponse* response,
                                     const std::optional<Error>& error)>;

  static std::shared_ptr<SocialRequest> requestForServiceType(const std::string& serviceType,
                                                              RequestMethod method,
                                                              const URL& url,
                                                              const Value& parameters);

  std::shared_ptr<Account> account() const { return account_; }
  void setAccount(std::shared_ptr<Account> account) { account_ = std::move(account); }
  // Makes the body multipart; the parameters then go as parts too.
  void addMultipartData(Data data, std::string name, std::string type, std::string filename);

  // The request as it would go out, signed.
  Result<URLRequest> preparedURLRequest() const;
  // The handler runs once on the main queue; a status outside 2xx is an error.
  void performRequestWithHandler(Handler handler);

  SocialRequest(std::string serviceType, RequestMethod method, URL url, Value parameters);

 private:
  struct Part {
    Data data;
    std::string name, type, filename;
  };
  std::string serviceType_;
  RequestMethod method_;
  URL url_;
  Value parameters_;
  std::shared_ptr<Account> account_;
  std::vector<Part> parts_;
};

}  // namespace platform::social
