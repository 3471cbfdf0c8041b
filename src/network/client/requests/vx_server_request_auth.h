#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/user.h"

// The login, registration and account requests under "/auth".

// POST /auth/login (e-mail) or /auth/loginFb (Facebook token). On success the
// engine's user takes the id and token of the answer, then its profile is reloaded.
// Failures carry the status but no error object.
class VXServerRequestLogin : public VXServerOperation {
 public:
  VXServerRequestLogin(const std::string& email, const std::string& password);
  explicit VXServerRequestLogin(const std::string& facebookAccessToken);

  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
  std::shared_ptr<VXNErrorResponse> errorResponseForHTTPStatusCode(
      std::int64_t httpStatusCode) override;

  bool isFacebookLogin() const { return isFacebookLogin_; }

 private:
  bool isFacebookLogin_ = false;
  std::string email_;
  std::string password_;
};

// POST /auth/loginFb without the extra attributes; only the user id is taken over.
class VXServerRequestFacebookLogin : public VXServerOperation {
 public:
  explicit VXServerRequestFacebookLogin(const std::string& facebookAccessToken);
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
};

// POST /auth/v2/login/rudovo: the carrier login. A user without both the carrier
// account id and refresh token gets no path, and such a request is never sent.
class VXServerRequestLoginV2 : public VXServerOperation {
 public:
  static constexpr const char* kProviderName = "rudovo";

  VXServerRequestLoginV2(const VXNetworkUser& user,
                         std::int64_t connectUserId,
                         const std::string& appUid,
                         const std::string& appSecret);

  // Whether the user holds what the carrier login needs.
  static bool canLogin(const VXNetworkUser& user);

  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
  std::optional<platform::URLRequest> getNormalURLRequest() override;
};

// DELETE /auth/v2/login/<provider>: unlinks a login provider.
class VXServerRequestDisconnectProvider : public VXTypedServerRequest<VXNLoginV2SuccessResponse> {
 public:
  explicit VXServerRequestDisconnectProvider(const std::string& providerName);
};

// POST /auth/register. On success the engine's user takes the id and token.
class VXServerRequestRegisterUser : public VXServerOperation {
 public:
  VXServerRequestRegisterUser(const std::string& email,
                              const std::string& password,
                              const std::string& firstName,
                              const std::string& lastName,
                              std::optional<float> heightInCm,
                              std::optional<float> weightInKg,
                              bool isMetric,
                              std::uint64_t weightUnit,
                              bool genderIsMale,
                              std::optional<platform::Date> birthday,
                              std::optional<std::int32_t> activityLevel,
                              std::optional<std::string> accessToken);
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
};

// POST /auth/checkUserExist with the e-mail, or else the Facebook user id.
class VXServerRequestCheckUserExist
    : public VXTypedServerRequest<VXNCheckUserCredentialsSuccessResponse> {
 public:
  VXServerRequestCheckUserExist(std::optional<std::string> email,
                                std::optional<std::string> fbUserId);
};

// POST /auth/resetPassword.
class VXServerRequestResetPassword : public VXServerOperation {
 public:
  explicit VXServerRequestResetPassword(const std::string& email);

 private:
  std::string email_;
};

// POST /auth/logout.
class VXServerRequestLogout : public VXServerOperation {
 public:
  // accessToken: the session to end, taken when the logout is asked for; the user may have
  // left the engine by the time the request runs.
  explicit VXServerRequestLogout(std::optional<std::string> accessToken = std::nullopt);
  std::optional<platform::URLRequest> getNormalURLRequest() override;

 private:
  std::optional<std::string> accessToken_;
};
