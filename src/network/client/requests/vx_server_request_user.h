#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "src/network/client/requests/vx_typed_server_request.h"
#include "src/network/client/vx_server_operation.h"
#include "src/network/objects/user.h"

// The profile, "me", MyFitnessPal and app-event requests.

// POST /users/<id>: writes the user's profile.
class VXServerRequestUpdateUserInfo : public VXServerOperation {
 public:
  explicit VXServerRequestUpdateUserInfo(const VXNetworkUser& user);
};

// GET /users/me, or POST with the parameter's body when one is given.
class VXServerRequestUsersMe : public VXTypedServerRequest<VXNUsersMeSuccessResponse> {
 public:
  explicit VXServerRequestUsersMe(const std::optional<VXNetworkRequestMeParameter>& parameter);
  bool shouldSendDeviceToken() override { return true; }
};

// GET /apps/me.
class VXServerRequestAppsMe : public VXTypedServerRequest<VXNAppsMeSuccessResponse> {
 public:
  // The parameter is not sent.
  explicit VXServerRequestAppsMe(const platform::Value& parameter = {});
  bool shouldSendDeviceToken() override { return true; }
};

// POST /ext/mfp/connect with the authorization code and, when there is one, the PKCE verifier
// of the authorization that gave it ("codeVerifier"), for the server's code exchange.
class VXServerRequestMyFitnessPalConnect
    : public VXTypedServerRequest<VXNMyFitnessPalConnectResponse> {
 public:
  VXServerRequestMyFitnessPalConnect(const std::string& authorizationCode,
                                     const std::string& codeVerifier);
};

// POST /ext/mfp/disconnect. Only status 200 carries a result object.
class VXServerRequestMyFitnessPalDisconnect : public VXServerOperation {
 public:
  VXServerRequestMyFitnessPalDisconnect();
  std::shared_ptr<VXNSuccessResponse> successResponseForHTTPStatusCode(
      std::int64_t httpStatusCode,
      platform::Value responseDictionary) override;
};

// POST /appevents/report.
class VXServerRequestAppEvent : public VXServerOperation {
 public:
  VXServerRequestAppEvent(const std::string& appEvent, const platform::Value& parameters);
  bool shouldSendDeviceToken() override { return true; }
};

// POST /users/<id>/avatar: the image as one multipart form field "avatar".
// Failures carry the status but no error object.
class VXServerRequestUploadUserAvatarImage
    : public VXTypedServerRequest<VXNUploadUserAvatarImageSuccessResponse> {
 public:
  VXServerRequestUploadUserAvatarImage(platform::Data avatarImage, std::int64_t globalUserId);

  // A dictionary goes to the JSON writer; none writes the multipart body.
  bool setRequestHTTPBody(platform::URLRequest& request, const platform::Value& body) override;
  std::shared_ptr<VXNErrorResponse> errorResponseForHTTPStatusCode(
      std::int64_t httpStatusCode) override;

  // A random boundary that does not occur in data.
  static std::string boundaryForData(const platform::Data& data);
  static platform::Data multipartBody(const platform::Data& image, const std::string& boundary);

  platform::Data avatarImage;
};
