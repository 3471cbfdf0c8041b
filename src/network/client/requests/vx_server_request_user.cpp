/*
 * Turns profile, account, MyFitnessPal, app-event and avatar calls into a URL, an HTTP method and
 * a body. The bodies of the dictionary requests are complete once the constructor returns. The
 * avatar request differs: it passes a null body to the base, keeps the image bytes, and
 * setRequestHTTPBody writes them as multipart data when the request is sent.
 */
#include "src/network/client/requests/vx_server_request_user.h"

#include <utility>

#include "platform/foundation/locale.h"
#include "src/framework/helpers/helper.h"
#include "src/network/client/requests/multipart_body.h"
#include "src/network/client/requests/request_body.h"
#include "src/network/objects/wire/wire_helpers.h"

// --- profile -------------------------------------------------------------------------

VXServerRequestUpdateUserInfo::VXServerRequestUpdateUserInfo(const VXNetworkUser& user) {
  // The members are set here instead of through a base constructor because the body is put
  // together step by step from what the user has.
  requestURL = "/users/" + std::to_string(static_cast<std::int64_t>(user.globalId));
  requestHttpMethod = "POST";
  platform::Value body = platform::Dictionary();
  // Unset optional fields leave their key out entirely, so the server can tell "not given" from an
  // empty or zero value.
  if (user.firstname)
    body.set("firstName", *user.firstname);
  if (user.lastname)
    body.set("lastName", *user.lastname);
  // Dividing by 100.0 turns centimetres into metres, so 180 becomes 1.8, passed on for two
  // decimals.
  if (user.heightInCm)
    body.set("height", request_body::fixed(*user.heightInCm / 100.0, 2));
  if (user.weightInKg)
    body.set("weight", request_body::fixed(*user.weightInKg, 2));
  if (user.activityLevel)
    body.set("activityLevel", *user.activityLevel);
  // From here on the keys are sent whether or not the user has set them; a missing birthday, for
  // one, goes out as "0". Only the country code below may be left out.
  body.set("weightUnit", user.weightUnit);
  body.set("temperatureUnit", user.temperatureUnit);
  body.set("liquidUnit", user.liquidUnit);
  body.set("gender", user.genderIsMale ? "M" : "F");
  body.set("birthday", user.birthday ? request_body::wholeSecondMillisString(*user.birthday) : "0");
  // The flag is turned round on the wire: metric is "0" and the other system "1".
  body.set("unit", user.usesMetricSystem ? "0" : "1");
  // The country comes from the device's current locale, not from the user object.
  if (std::string country = platform::Locale::current().countryCode(); !country.empty())
    body.set("countryCode", country);
  requestHttpBody = std::move(body);
}

// --- me --------------------------------------------------------------------------------

VXServerRequestUsersMe::VXServerRequestUsersMe(
    const std::optional<VXNetworkRequestMeParameter>& parameter)
    : VXTypedServerRequest("/users/me",
                           parameter ? "POST" : "GET",
                           parameter ? parameter->requestBody() : platform::Value()) {}

VXServerRequestAppsMe::VXServerRequestAppsMe(const platform::Value&)
    : VXTypedServerRequest("/apps/me", "GET", platform::Value()) {}

// --- MyFitnessPal and app events ------------------------------------------------------

namespace {

// A function of its own because the base constructor needs the finished body as an expression. An
// empty verifier leaves the key out instead of sending an empty text.
platform::Dictionary myFitnessPalConnectBody(const std::string& code, const std::string& verifier) {
  platform::Dictionary body{{"authorizationCode", code}};
  if (!verifier.empty())
    body["codeVerifier"] = verifier;
  return body;
}

}  // namespace

VXServerRequestMyFitnessPalConnect::VXServerRequestMyFitnessPalConnect(
    const std::string& authorizationCode,
    const std::string& codeVerifier)
    : VXTypedServerRequest("/ext/mfp/connect",
                           "POST",
                           myFitnessPalConnectBody(authorizationCode, codeVerifier)) {}

VXServerRequestMyFitnessPalDisconnect::VXServerRequestMyFitnessPalDisconnect()
    : VXServerOperation("/ext/mfp/disconnect", "POST", platform::Value()) {}

// This class derives from VXServerOperation directly because the typed template builds a response
// whatever the status. Here a 204, for example, gives null.
std::shared_ptr<VXNSuccessResponse>
VXServerRequestMyFitnessPalDisconnect::successResponseForHTTPStatusCode(
    std::int64_t httpStatusCode,
    platform::Value responseDictionary) {
  if (httpStatusCode != 200)
    return nullptr;
  return std::make_shared<VXNSuccessResponse>(httpStatusCode, std::move(responseDictionary));
}

// The date is taken when the request is built, so an event that waits in the queue still carries
// the time it was reported.
VXServerRequestAppEvent::VXServerRequestAppEvent(const std::string& appEvent,
                                                 const platform::Value& parameters)
    : VXServerOperation(
          "/appevents/report",
          "POST",
          platform::Dictionary{{"action", appEvent},
                               {"parameters", parameters},
                               {"date", network::serverTimestampString(platform::Date::now())},
                               {"udid", VXHelper::uniqueIdentifier()}}) {}

// --- avatar ------------------------------------------------------------------------------

VXServerRequestUploadUserAvatarImage::VXServerRequestUploadUserAvatarImage(
    platform::Data image,
    std::int64_t globalUserId)
    : VXTypedServerRequest("/users/" + std::to_string(globalUserId) + "/avatar",
                           "POST",
                           platform::Value()),
      avatarImage(std::move(image)) {
  alwaysPerformLoginFirst = true;
}

std::string VXServerRequestUploadUserAvatarImage::boundaryForData(const platform::Data& data) {
  // A fixed boundary would end the part early in an image that happens to hold it.
  return multipart::boundaryNotIn({multipart::view(data)});
}

// An empty image still gives a well-formed body: the part's headers, no content and the closing
// boundary.
platform::Data VXServerRequestUploadUserAvatarImage::multipartBody(const platform::Data& image,
                                                                   const std::string& boundary) {
  const std::string head = "--" + boundary +
                           "\r\n"
                           "Content-Disposition: form-data; name=\"avatar\" \r\n"
                           "Content-Type: image/jpeg\r\n"
                           "\r\n";
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  platform::Data body;
  body.reserve(head.size() + image.size() + tail.size());
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), image.begin(), image.end());
  body.insert(body.end(), tail.begin(), tail.end());
  return body;
}

bool VXServerRequestUploadUserAvatarImage::setRequestHTTPBody(platform::URLRequest& request,
                                                              const platform::Value& body) {
  // A null body is the normal case here, since the constructor passes one; it selects the
  // multipart path below.
  if (!body.isNull())
    return VXServerOperation::setRequestHTTPBody(request, body);
  const std::string boundary = boundaryForData(avatarImage);
  request.httpBody = multipartBody(avatarImage, boundary);
  // Must name the same boundary that was written into the body, or the server cannot find the
  // part.
  request.setValue("multipart/form-data; boundary=" + boundary, "content-type");
  return true;
}

// A failed upload can reach the caller in two forms: a status without a reason from here, or
// status 0 with a reason when the engine refuses or drops the request.
std::shared_ptr<VXNErrorResponse>
VXServerRequestUploadUserAvatarImage::errorResponseForHTTPStatusCode(std::int64_t httpStatusCode) {
  return std::make_shared<VXNErrorResponse>(httpStatusCode, std::nullopt);
}
