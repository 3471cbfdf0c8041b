#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/server_double.h"

namespace kv::test {

// Twitter's sign-in (OAuth 1.0a, RFC 5849) on a server double. Each request must be signed
// with HMAC-SHA1 by the registered consumer (checked here independently of the app's signing):
// "/oauth/request_token" gives a request token for an oauth_callback; the page
// "/oauth/authorize?oauth_token=…" answers at once, as a user who agrees would, by sending the
// browser to the callback with the token and a verifier (or with "denied" when told to refuse);
// "/oauth/access_token" exchanges a request token and its verifier, once, for the user's token
// and secret. Everything asked is recorded. Both the double and the server must outlive use.
class OAuth1ServerDouble {
 public:
  struct Options {
    std::string consumerKey = "kestravon-desktop";
    std::string consumerSecret = "consumer-secret";
    std::string screenName = "anna_runs";
    std::string userToken = "user-token-1";
    std::string userTokenSecret = "user-token-secret-1";
  };

  struct Call {
    std::string path;
    int status = 0;
    std::string why;                           // the refusal's reason, "" when answered
    std::map<std::string, std::string> oauth;  // the Authorization header's fields
  };

  OAuth1ServerDouble(ServerDouble& server, Options options);
  OAuth1ServerDouble(const OAuth1ServerDouble&) = delete;
  OAuth1ServerDouble& operator=(const OAuth1ServerDouble&) = delete;

  // The page refuses ("denied=…") while this is set.
  void setUserRefuses(bool refuses);
  std::vector<Call> calls() const;
  // The user tokens given out.
  std::vector<std::string> issuedUserTokens() const;

  // The Authorization header's fields, decoded; empty when it is not an OAuth header.
  static std::map<std::string, std::string> authorizationFields(const std::string& header);
  // Whether the request's signature is right for the secrets (RFC 5849 3.4).
  static bool signatureValid(const RecordedRequest& request,
                             const std::string& base,
                             const std::string& consumerSecret,
                             const std::string& tokenSecret);

 private:
  Reply requestToken(const RecordedRequest& request);
  Reply authorize(const RecordedRequest& request);
  Reply accessToken(const RecordedRequest& request);
  Reply refuse(Call call, int status, std::string why);

  ServerDouble& server_;
  Options options_;
  mutable std::mutex mutex_;
  bool refuses_ = false;
  struct RequestToken {
    std::string secret;
    std::string callback;
    std::string verifier;  // once the page was answered
    bool used = false;
  };
  std::map<std::string, RequestToken> tokens_;
  std::vector<Call> calls_;
  std::vector<std::string> issued_;
  int next_ = 0;
};

}  // namespace kv::test
