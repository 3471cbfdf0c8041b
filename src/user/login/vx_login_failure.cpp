#include "src/user/login/vx_login_failure.h"

#include "platform/foundation/url_request.h"
#include "src/framework/localization/vx_localization.h"
#include "src/network/client/vx_network_engine.h"
#include "src/user/vx_user_module.h"

namespace {

bool engineCannotSign(const VXNetworkEngine* engine) {
  return !engine || engine->appSecret().value_or("").empty();
}

// A failure without an HTTP answer: the transport's error, or none.
VXLoginFailureCause causeOfTransportError(const std::optional<platform::Error>& error,
                                          const VXNetworkEngine* engine) {
  // Nothing goes out unsigned: every request fails alike, whatever error it carries.
  if (engineCannotSign(engine))
    return VXLoginFailureCause::NotSetUp;
  if (!error)
    return VXLoginFailureCause::NoConnection;
  // The server client's own refusals: -1 when it cannot send at all (no engine, no usable
  // address), else what was entered did not make a request (a registration without names).
  if (error->domain == VXNetworkErrorDomain)
    return error->code == -1 ? VXLoginFailureCause::NotSetUp : VXLoginFailureCause::Unknown;
  if (error->domain != platform::url_error::kDomain)
    return VXLoginFailureCause::NoConnection;
  switch (error->code) {
    case platform::url_error::kTimedOut:
      return VXLoginFailureCause::NoAnswer;
    case platform::url_error::kBadURL:
    case platform::url_error::kUnsupportedURL:
    case platform::url_error::kAppTransportSecurityRequiresSecureConnection:
      return VXLoginFailureCause::NotSetUp;
    case platform::url_error::kBadServerResponse:
    case platform::url_error::kCannotDecodeContentData:
    case platform::url_error::kDataLengthExceedsMaximum:
      return VXLoginFailureCause::ServerFailed;
    default:
      return VXLoginFailureCause::NoConnection;
  }
}

}  // namespace

VXLoginFailureCause VXLoginFailureCauseOf(const VXNErrorResponse* response,
                                          const VXNetworkEngine* engine) {
  const std::int64_t status = response ? response->httpStatusCode : 0;
  if (status == 0)
    return causeOfTransportError(response ? response->error : std::nullopt, engine);
  if (status == 460)
    return VXLoginFailureCause::AccountExists;
  // A busy server is not a refusal of what was entered.
  if (status == 408 || status == 429)
    return VXLoginFailureCause::ServerFailed;
  if (status >= 400 && status <= 499)
    return VXLoginFailureCause::Refused;
  // 5xx, and a 2xx whose answer named no account.
  return VXLoginFailureCause::ServerFailed;
}

VXLoginFailureCause VXLoginFailureCauseOf(const platform::Error& error,
                                          const VXNetworkEngine* engine) {
  if (error.domain == VXUserModuleErrorDomain) {
    if (error.code == VXUserModuleErrorAccountExists)
      return VXLoginFailureCause::AccountExists;
    if (auto response = error.userInfo["userObject"].asObjectOf<VXNErrorResponse>())
      return VXLoginFailureCauseOf(response.get(), engine);
    // Refused before anything was sent (no credentials, a login type that does not fit).
    return VXLoginFailureCause::Unknown;
  }
  if (error.domain == VXNetworkErrorDomain || error.domain == platform::url_error::kDomain)
    return causeOfTransportError(error, engine);
  return VXLoginFailureCause::Unknown;
}

std::optional<std::string> VXLoginSharedFailureText(VXLoginFailureCause cause) {
  switch (cause) {
    case VXLoginFailureCause::NoConnection:
      return VXLoginLocalized(
          "No connection to the Kestravon server. Please check your internet connection and try "
          "again.");
    case VXLoginFailureCause::ServerFailed:
      return VXLoginLocalized(
          "The Kestravon server is not working properly right now. Please try again later.");
    case VXLoginFailureCause::NotSetUp:
      return VXLoginLocalized(
          "This installation of the app is not set up to reach the Kestravon server.");
    case VXLoginFailureCause::NoAnswer:
      return VXLoginLocalized(
          "The Kestravon server did not answer in time. Please try again later.");
    default:
      return std::nullopt;
  }
}

std::string VXLoginLocalized(const std::string& key) {
  auto localization = VXLocalization::sharedLocalization();
  return localization ? localization->localizedStringWithKey(key, key) : key;
}
