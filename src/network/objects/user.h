#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/value.h"
#include "src/network/objects/network_object.h"
#include "src/network/objects/response.h"
#include "src/network/objects/sport_device.h"

// The user as the protocol carries it: the parsed profile plus the login data the app
// sets for the requests.
struct VXNetworkUser : VXNetworkObject {
  enum LoginType : std::uint64_t {
    kLoginTypeNotSet = 0,
    kLoginTypeEmail = 1,
    kLoginTypeFacebook = 2,
    kLoginTypeCarrier = 4,
  };

  VXNetworkUser() = default;
  // initWithUserInfoDictionary:userSettingsDictionary: — either may be null. A JSON
  // null under any key counts as absent.
  VXNetworkUser(const platform::Value& userData, const platform::Value& userSettings);

  bool isFacebookUser() const { return loginType == kLoginTypeFacebook; }

  std::uint64_t globalId = 0;
  std::optional<std::string> kestravonAccessToken;
  std::optional<std::string> facebookAccessToken;
  std::uint64_t loginType = kLoginTypeNotSet;
  std::optional<std::string> firstname;
  std::optional<std::string> lastname;
  std::optional<std::string> password;
  std::optional<std::string> email;
  std::optional<std::string> imageURLString;
  std::optional<platform::Date> birthday;
  std::optional<platform::Date> registeredAt;
  std::optional<float> heightInCm;
  std::optional<float> weightInKg;
  bool genderIsMale = false;
  bool usesMetricSystem = false;
  std::optional<std::string> locale;
  std::uint64_t weightUnit = 0;
  std::uint64_t temperatureUnit = 0;
  std::uint64_t liquidUnit = 0;
  std::optional<std::int32_t> activityLevel;
  std::optional<bool> isDefaultHeight;
  std::optional<bool> isDefaultWeight;
  std::optional<bool> isDefaultActivityLevel;
  std::optional<std::string> countryCode;
  std::optional<std::vector<std::string>> roles;
  std::optional<std::string> localyticsAccountType;
  std::optional<bool> myFitnessPalConnected;
  std::optional<std::vector<VXNetworkSportDevice>> sportDevices;
  std::optional<std::string> rudovoId;
  std::optional<std::string> rudovoRefreshToken;
  std::optional<std::int64_t> rudovoContractStatus;

  // Which of the plain values above, that have no "absent" of their own, the parsed
  // answer held; a thin answer must not read as female, imperial and kilograms.
  struct Answered {
    bool gender = false;
    bool unit = false;
    bool weightUnit = false;
    bool temperatureUnit = false;
    bool liquidUnit = false;
  } answered;
};

// An in-app message delivered with the "me" payload.
struct VXNetworkNotification {
  VXNetworkNotification() = default;
  // initWithNotificationDictionary:
  explicit VXNetworkNotification(const platform::Value& dictionary);

  // "text/plain" 0, "text/html" 1, any other string or no string -1.
  static std::int32_t notificationTypeForString(const platform::Value& type);

  std::int32_t notificationType = 0;
  std::optional<std::string> notificationText;
  std::optional<std::string> notificationTitle;
  std::optional<std::string> notificationImageUrl;
  std::optional<std::string> notificationUrl;
  std::optional<std::string> actionLink;
  std::optional<std::string> actionLinkName;
  std::optional<platform::Date> date;
};

// The "me" payload.
struct VXNetworkMe {
  std::optional<std::vector<VXNetworkNotification>> notifications;
  std::shared_ptr<VXNetworkUser> user;
};

struct VXNetworkMeCompetition {
  VXNetworkMeCompetition() = default;
  explicit VXNetworkMeCompetition(const platform::Value& dictionary);

  std::optional<std::int64_t> competitionId;
  std::uint64_t statusId = 0;
};

struct VXNetworkMeTrainingPlan {
  VXNetworkMeTrainingPlan() = default;
  explicit VXNetworkMeTrainingPlan(const platform::Value& dictionary);

  std::optional<std::int64_t> trainingsPlanId;
  std::optional<std::int64_t> referenceId;
  std::int32_t statusId = 0;
};

// Parameter of the users/me call; `data` may hold a date under "routesUpdatedAt".
struct VXNetworkRequestMeParameter {
  // {"routesUpdatedAt": <milliseconds text>} when a date is set, {} otherwise.
  platform::Value requestBody() const;

  platform::Value data = platform::Dictionary();
};

// POST /auth/login and /auth/loginFb.
class VXNLoginSuccessResponse : public VXNSuccessResponse {
 public:
  VXNLoginSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::uint64_t globalUserId = 0;
  std::optional<std::string> kestravonAccessToken;
};

// POST /auth/register.
class VXNRegisterSuccessResponse : public VXNSuccessResponse {
 public:
  VXNRegisterSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::int64_t globalUserId = 0;
  std::optional<std::string> kestravonAccessToken;
};

// The carrier login and unlink.
class VXNLoginV2SuccessResponse : public VXNSuccessResponse {
 public:
  VXNLoginV2SuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  VXNetworkMe networkMe;
  std::optional<std::string> accessToken;
  bool registeredNewUser = false;
};

// POST /auth/checkUserExist.
class VXNCheckUserCredentialsSuccessResponse : public VXNSuccessResponse {
 public:
  VXNCheckUserCredentialsSuccessResponse(std::int64_t httpStatusCode,
                                         platform::Value responseDictionary);

  bool credentialExists = false;
};

// GET /users/<id>.
class VXNLoadUserSuccessResponse : public VXNSuccessResponse {
 public:
  VXNLoadUserSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  VXNetworkUser user;
  bool dataChanged = false;
};

// GET /apps/me.
class VXNAppsMeSuccessResponse : public VXNSuccessResponse {
 public:
  VXNAppsMeSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  const std::optional<std::vector<VXNetworkNotification>>& notifications() const {
    return networkMe.notifications;
  }

  VXNetworkMe networkMe;
};

// GET or POST /users/me.
class VXNUsersMeSuccessResponse : public VXNAppsMeSuccessResponse {
 public:
  struct UserInfo {
    std::optional<bool> dataChanged;
    std::shared_ptr<VXNetworkUser> userData;
  };

  VXNUsersMeSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  const std::shared_ptr<VXNetworkUser>& user() const { return networkMe.user; }

  std::optional<UserInfo> userInfo;
};

// POST /users/<id>/avatar.
class VXNUploadUserAvatarImageSuccessResponse : public VXNSuccessResponse {
 public:
  VXNUploadUserAvatarImageSuccessResponse(std::int64_t httpStatusCode,
                                          platform::Value responseDictionary);

  std::optional<std::string> avatarUrl;
};

// POST /assets/upload.
class VXNUploadAssetSuccessResponse : public VXNSuccessResponse {
 public:
  VXNUploadAssetSuccessResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  std::optional<std::int64_t> assetId;
};

// POST /ext/mfp/connect.
class VXNMyFitnessPalConnectResponse : public VXNSuccessResponse {
 public:
  VXNMyFitnessPalConnectResponse(std::int64_t httpStatusCode, platform::Value responseDictionary);

  bool connectSuccess = false;
};
