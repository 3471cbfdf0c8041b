#pragma once

// The MyFitnessPal client kit: asks the user to authorize the app in the
// browser (or a web view the app shows) and hands back the authorization code,
// which the app's own server exchanges. The answer comes back as a URL the app
// is opened with: "mfp<client id><suffix>://authorize?code=…&state=…". Every
// authorization carries a PKCE challenge (S256); its verifier comes back with the
// code, for the exchange.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/foundation/value.h"

namespace platform::oauth {

class MFPClient;

// Every call arrives on the main queue.
class MFPClientDelegate {
 public:
  virtual ~MFPClientDelegate() = default;
  // The answer's parameters ("code", and whatever else the page sent but the state),
  // with kCodeVerifierKey: the PKCE verifier of this authorization (never from the page).
  virtual void MFPDidAuthorize(MFPClient& client, const Value& parameters) {}
  // Refused, a foreign or damaged answer, an answer without a code, or no browser.
  virtual void MFPFailedToAuthorize(MFPClient& client, const Error& error) {}
  // The answer said MyFitnessPal withdrew the app's access ("error=access_revoked").
  virtual void MFPAccessRevoked(MFPClient& client) {}
  // The authorization went out to the browser.
  virtual void MFPDidOpenApplication(MFPClient& client) {}
  virtual void MFPAccessTokenRefreshed(MFPClient& client, const Value& token) {}
};

class MFPClient : public Object {
 public:
  // The authorization page unless the setting "MFPAuthorizationURL" names another.
  static constexpr const char* kDefaultAuthorizationURL =
      "https://www.myfitnesspal.com/oauth2/authorize";
  static constexpr const char* kAuthorizationURLSettingKey = "MFPAuthorizationURL";
  // The answer's parameter with the verifier of the authorization's code challenge.
  static constexpr const char* kCodeVerifierKey = "code_verifier";

  static std::shared_ptr<MFPClient> create(std::string clientId,
                                           std::string responseType,
                                           std::weak_ptr<MFPClientDelegate> delegate,
                                           std::string urlSchemeSuffix);

  // "mfp<client id><suffix>://authorize".
  URL redirectURL() const;
  URL authorizationURL() const;
  void setAuthorizationURL(URL url);
  // Shows the page in the app (a web view whose should-start hands the
  // redirect to handleOpenURL) instead of the browser.
  void setPagePresenter(std::function<void(const URL& page)> presenter);

  // Starts an authorization with a new state. success runs with the answer,
  // failure with the error, besides the delegate.
  void authorizeWithScope(const std::string& scope,
                          std::function<void(const Value& parameters)> success,
                          std::function<void(const Error& error)> failure);

  // Whether url is this kit's answer (its scheme and address); an answer that
  // is not for the running authorization still counts and fails it.
  bool handleOpenURL(const URL& url);

  MFPClient();
  ~MFPClient() override;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::oauth
