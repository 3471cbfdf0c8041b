/*
 * Builds the login, registration and account requests and feeds successful login answers back into
 * the engine's user. The constructors set up path, method and body; the login and registration
 * handlers wrap the answer in a typed response and hand its id to takeOverLogin, which changes the
 * shared user through updateUser. VXServerRequestLogin and VXServerRequestLoginV2 then ask for the
 * profile of the resulting id, so the take-over has to come first. Two requests override
 * getNormalURLRequest: the carrier login to yield nothing without a path, the logout to add its
 * own token.
 */
#include "src/network/client/requests/vx_server_request_auth.h"

#include <utility>

#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"
#include "src/network/client/requests/request_body.h"
#include "src/network/client/vx_network_engine.h"

namespace {

// Takes over only what the answer holds, so a thin or unreadable answer keeps the
// stored id and token. Returns the engine user's id afterwards (0 without a user).
std::uint64_t takeOverLogin(const std::shared_ptr<VXNetworkEngine>& engine,
                            std::uint64_t globalId,
                            const std::optional<std::string>& token) {
  if (!engine)
    return 0;
  // Stays 0 if updateUser does not run the callback. The callback writes to this local, so it has
  // to run before updateUser returns.
  std::uint64_t result = 0;
  engine->updateUser([&](VXNetworkUser& user) {
    // An id of 0 stands for an answer without one and must not overwrite the stored id.
    if (globalId > 0)
      user.globalId = globalId;
    if (token && !token->empty())
      user.kestravonAccessToken = token;
    // Read after the assignment above, so an answer without an id still yields the stored one:
    // with 42 stored and 0 answered, the result is 42.
    result = user.globalId;
  });
  return result;
}

// Without any preferred language the result is nullopt, and the callers then leave the locale key
// out of their body.
std::optional<std::string> firstPreferredLanguage() {
  const auto languages = platform::Locale::preferredLanguages();
  if (languages.empty())
    return std::nullopt;
  return languages.front();
}

// Turns an empty code into nullopt, so that the callers leave countryCode out instead of sending
// an empty text.
std::optional<std::string> currentCountryCode() {
  std::string code = platform::Locale::current().countryCode();
  if (code.empty())
    return std::nullopt;
  return code;
}

// Sent by both forms of VXServerRequestLogin, whose handler looks for a token in the answer.
// VXServerRequestFacebookLogin leaves it out and takes over no token.
platform::Array accessTokenAttribute() {
  return platform::Array{platform::Value("accessToken")};
}

}  // namespace

// --- e-mail and Facebook login -------------------------------------------------

VXServerRequestLogin::VXServerRequestLogin(const std::string& email, const std::string& password)
    : VXServerOperation("/auth/login",
                        "POST",
                        platform::Dictionary{{"email", email},
                                             {"password", password},
                                             {"additionalAttributes", accessTokenAttribute()}}),
      isFacebookLogin_(false),
      email_(email),
      password_(password) {}

// Leaves email_ and password_ empty; isFacebookLogin_ tells the two forms apart.
VXServerRequestLogin::VXServerRequestLogin(const std::string& facebookAccessToken)
    : VXServerOperation("/auth/loginFb",
                        "POST",
                        platform::Dictionary{{"accessToken", facebookAccessToken},
                                             {"tokenType", "OAuth2.0"},
                                             {"additionalAttributes", accessTokenAttribute()}}),
      isFacebookLogin_(true) {}

std::shared_ptr<VXNSuccessResponse> VXServerRequestLogin::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  auto response =
      std::make_shared<VXNLoginSuccessResponse>(httpStatusCode, std::move(responseDictionary));
  // The id that comes back is the engine user's, not necessarily the answer's, so a login answer
  // lacking an id still leads to a reload for the stored user.
  const std::uint64_t id =
      takeOverLogin(engine(), response->globalUserId, response->kestravonAccessToken);
  // 0 means that there is no engine or that neither the answer nor the user has an id, so there is
  // no profile to ask for.
  if (id >= 1)
    loadUserDataForUserWithGlobalUserId(static_cast<std::int64_t>(id));
  return response;
}

std::shared_ptr<VXNErrorResponse> VXServerRequestLogin::errorResponseForHTTPStatusCode(
    std::int64_t httpStatusCode) {
  return std::make_shared<VXNErrorResponse>(httpStatusCode, std::nullopt);
}

VXServerRequestFacebookLogin::VXServerRequestFacebookLogin(const std::string& facebookAccessToken)
    : VXServerOperation(
          "/auth/loginFb",
          "POST",
          platform::Dictionary{{"accessToken", facebookAccessToken}, {"tokenType", "OAuth2.0"}}) {}

std::shared_ptr<VXNSuccessResponse> VXServerRequestFacebookLogin::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  auto response =
      std::make_shared<VXNLoginSuccessResponse>(httpStatusCode, std::move(responseDictionary));
  // Passing nullopt keeps the stored token whatever the answer holds. Unlike VXServerRequestLogin,
  // no profile load follows.
  takeOverLogin(engine(), response->globalUserId, std::nullopt);
  return response;
}

// --- carrier login -------------------------------------------------------------

bool VXServerRequestLoginV2::canLogin(const VXNetworkUser& user) {
  // An empty text counts as missing, the same as an unset value.
  return user.rudovoId && !user.rudovoId->empty() && user.rudovoRefreshToken &&
         !user.rudovoRefreshToken->empty();
}

VXServerRequestLoginV2::VXServerRequestLoginV2(const VXNetworkUser& user,
                                               std::int64_t connectUserId,
                                               const std::string& appUid,
                                               const std::string& appSecret) {
  requestHttpMethod = "POST";
  // The missing path is the only mark of a user who cannot log in: the body below is built
  // regardless, and getNormalURLRequest checks for the empty path.
  if (canLogin(user))
    requestURL = std::string("/auth/v2/login/") + kProviderName;

  platform::Value body = platform::Dictionary();
  if (user.rudovoId)
    body.set("username", *user.rudovoId);
  if (user.rudovoRefreshToken)
    body.set("password", *user.rudovoRefreshToken);
  body.set("grantType", "password");
  body.set("clientId", appUid);
  body.set("clientSecret", appSecret);
  // Names an existing account to connect. An id of 0 or below means there is none, and the whole
  // connectUser group is left out; the account's token is added only if the user holds one.
  if (connectUserId > 0) {
    platform::Value connect = platform::Dictionary{{"id", connectUserId}};
    if (user.kestravonAccessToken)
      connect.set("accessToken", *user.kestravonAccessToken);
    body.set("connectUser", std::move(connect));
  }
  platform::Value me = platform::Dictionary{{"agbAccepted", true}};
  // Language and country are optional and left out when unknown, while the time zone is sent
  // regardless.
  if (auto language = firstPreferredLanguage())
    me.set("locale", *language);
  if (auto country = currentCountryCode())
    me.set("countryCode", *country);
  me.set("timeZone", platform::TimeZone::system().name());
  body.set("me", std::move(me));
  requestHttpBody = std::move(body);
}

std::optional<platform::URLRequest> VXServerRequestLoginV2::getNormalURLRequest() {
  // Without a path the request would go to the bare base address.
  if (requestURL.empty())
    return std::nullopt;
  return VXServerOperation::getNormalURLRequest();
}

std::shared_ptr<VXNSuccessResponse> VXServerRequestLoginV2::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  auto response =
      std::make_shared<VXNLoginV2SuccessResponse>(httpStatusCode, std::move(responseDictionary));
  // The answer may come without a user; 0 then tells takeOverLogin to keep the stored id while it
  // can still take the new token.
  const std::uint64_t answeredId =
      response->networkMe.user ? response->networkMe.user->globalId : 0;
  const std::uint64_t id = takeOverLogin(engine(), answeredId, response->accessToken);
  if (id >= 1)
    loadUserDataForUserWithGlobalUserId(static_cast<std::int64_t>(id));
  return response;
}

// The provider name is encoded before it joins the path, so a name with special characters cannot
// change which resource is addressed.
VXServerRequestDisconnectProvider::VXServerRequestDisconnectProvider(
    const std::string& providerName)
    : VXTypedServerRequest("/auth/v2/login/" + request_body::pathComponent(providerName),
                           "DELETE",
                           platform::Value()) {}

// --- registration and account ----------------------------------------------------

VXServerRequestRegisterUser::VXServerRequestRegisterUser(const std::string& email,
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
                                                         std::optional<std::string> accessToken) {
  requestURL = "/auth/register";
  requestHttpMethod = "POST";
  platform::Value body = platform::Dictionary();
  // The token and its type go together; a registration without a token sends neither key.
  if (accessToken) {
    body.set("accessToken", *accessToken);
    body.set("tokenType", "OAuth2.0");
  }
  body.set("email", email);
  // An empty password is left out, so a registration by token alone carries no password key.
  if (!password.empty())
    body.set("password", password);

  platform::Value userData = platform::Dictionary();
  userData.set("firstName", firstName);
  userData.set("lastName", lastName);
  userData.set("gender", genderIsMale ? "M" : "F");
  // The unit is sent as a digit in text form: "0" for metric, "1" otherwise.
  userData.set("unit", isMetric ? "0" : "1");
  userData.set("weightUnit", weightUnit);
  // Centimetres become metres with two decimals: 180 / 100.0 = 1.8 is sent as "1.80". The weight
  // below stays in kilograms, so 72.5 is sent as "72.50".
  if (heightInCm)
    userData.set("height", request_body::fixed(*heightInCm / 100.0, 2));
  if (weightInKg)
    userData.set("weight", request_body::fixed(*weightInKg, 2));
  // The fraction of a second is dropped before scaling: 86400.7 seconds become "86400000". Dates
  // before 1970 give negative numbers.
  if (birthday)
    userData.set("birthday", request_body::wholeSecondMillisString(*birthday));
  if (activityLevel)
    userData.set("activityLevel", *activityLevel);
  if (auto country = currentCountryCode())
    userData.set("countryCode", *country);
  if (auto language = firstPreferredLanguage())
    userData.set("locale", *language);
  body.set("userData", std::move(userData));
  requestHttpBody = std::move(body);
}

std::shared_ptr<VXNSuccessResponse> VXServerRequestRegisterUser::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  auto response =
      std::make_shared<VXNRegisterSuccessResponse>(httpStatusCode, std::move(responseDictionary));
  // Maps every id not above 0 to 0, which takeOverLogin reads as no id. A bare cast would wrap a
  // negative id to a huge positive number, which would then be stored.
  const std::uint64_t id =
      response->globalUserId > 0 ? static_cast<std::uint64_t>(response->globalUserId) : 0;
  // The returned id is not used: registration stores id and token but does not ask for the
  // profile.
  takeOverLogin(engine(), id, response->kestravonAccessToken);
  return response;
}

VXServerRequestCheckUserExist::VXServerRequestCheckUserExist(std::optional<std::string> email,
                                                             std::optional<std::string> fbUserId) {
  requestURL = "/auth/checkUserExist";
  requestHttpMethod = "POST";
  // With neither value the body stays empty and the server answers with an error.
  platform::Value body = platform::Dictionary();
  // With both values given only the e-mail is sent; the Facebook id is a fallback for an unset
  // e-mail.
  if (email)
    body.set("email", *email);
  else if (fbUserId)
    body.set("fbUserId", *fbUserId);
  requestHttpBody = std::move(body);
}

VXServerRequestResetPassword::VXServerRequestResetPassword(const std::string& email)
    : VXServerOperation("/auth/resetPassword", "POST", platform::Dictionary{{"email", email}}),
      email_(email) {}

VXServerRequestLogout::VXServerRequestLogout(std::optional<std::string> accessToken)
    : VXServerOperation("/auth/logout", "POST", platform::Value()),
      accessToken_(std::move(accessToken)) {}

std::optional<platform::URLRequest> VXServerRequestLogout::getNormalURLRequest() {
  auto request = VXServerOperation::getNormalURLRequest();
  // The token is added only if the built URL has no access_token yet, so the parameter is not sent
  // twice and one already present wins. A request that could not be built is passed on as nullopt.
  if (request && accessToken_ && !accessToken_->empty() &&
      !request->url.queryValue("access_token")) {
    request->url = request->url.appendingQueryItems({{"access_token", *accessToken_}});
  }
  return request;
}
