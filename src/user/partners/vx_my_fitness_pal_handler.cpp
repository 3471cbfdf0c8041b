/*
 * Runs the linking of a user's account with MyFitnessPal, driven by notifications in and out. A
 * connect request starts the kit's authorization; its delegate call brings a code, the engine
 * sends it to the server, and the answer is written to the current user before the result is
 * posted. A disconnect request goes straight to the engine. Engine callbacks hold the handler
 * weakly and post the result even when it is gone.
 */
#include "src/user/partners/vx_my_fitness_pal_handler.h"

#include "platform/foundation/bundle.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/network/client/vx_network_engine.h"
#include "src/user/vx_user_module.h"

// init needs a shared pointer to the handler, which does not exist during construction, hence this
// second step. A handler built without create has no MFP_, and handleOpenURL and connect would
// dereference null.
std::shared_ptr<VXMyFitnessPalHandler> VXMyFitnessPalHandler::create(
    std::weak_ptr<VXNetworkEngine> engine,
    std::weak_ptr<VXUserModule> userModule) {
  auto handler = std::make_shared<VXMyFitnessPalHandler>();
  handler->engine_ = std::move(engine);
  handler->userModule_ = std::move(userModule);
  handler->init();
  return handler;
}

VXMyFitnessPalHandler::~VXMyFitnessPalHandler() = default;

void VXMyFitnessPalHandler::init() {
  std::string suffix;
  if (auto bundle = platform::Bundle::mainBundle())
    suffix = bundle->objectForInfoDictionaryKey("mfpLocalAppId").stringValue();
  std::shared_ptr<platform::oauth::MFPClientDelegate> self = sharedAs<VXMyFitnessPalHandler>();
  MFP_ = platform::oauth::MFPClient::create("kestravon", "code", self, suffix);
  applicationActivatedFromMyFitnessPal_ = false;
  // The observers capture the handler weakly; a strong capture would let its own registrations
  // keep it alive.
  std::weak_ptr<VXMyFitnessPalHandler> weak = sharedAs<VXMyFitnessPalHandler>();
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(
      center.addObserver(kNotifyConnectToMyFitnessPal, nullptr, [weak](const auto&) {
        if (auto handler = weak.lock())
          handler->connect();
      }));
  observers_.push_back(
      center.addObserver(kNotifyDisconnectFromMyFitnessPal, nullptr, [weak](const auto&) {
        if (auto handler = weak.lock())
          handler->disconnect();
      }));
}

std::shared_ptr<VXNetworkEngine> VXMyFitnessPalHandler::engine() const {
  // An engine given to create but destroyed since looks the same as none given, so the default
  // engine takes over.
  if (auto e = engine_.lock())
    return e;
  return VXNetworkEngine::defaultEngine();
}

std::shared_ptr<VXUserModule> VXMyFitnessPalHandler::userModule() const {
  if (auto m = userModule_.lock())
    return m;
  return VXUserModule::sharedModule();
}

void VXMyFitnessPalHandler::post(const char* name) {
  platform::NotificationCenter::defaultCenter().post(name);
}

bool VXMyFitnessPalHandler::handleOpenURL(const platform::URL& url) {
  return MFP_->handleOpenURL(url);
}

void VXMyFitnessPalHandler::connect() {
  // Both callbacks stay empty because the outcome is taken from the delegate methods,
  // MFPDidAuthorize and MFPFailedToAuthorize.
  MFP_->authorizeWithScope(
      "diary", [](const platform::Value&) {}, [](const platform::Error&) {});
}

void VXMyFitnessPalHandler::disconnect() {
  auto e = engine();
  if (!e) {
    post(kNotifyMyFitnesPalDisconnectFailed);
    return;
  }
  std::weak_ptr<VXMyFitnessPalHandler> weak = sharedAs<VXMyFitnessPalHandler>();
  e->myFitnessPalDisconnectSuccess(
      [weak](const auto&) {
        // The flag is cleared before the post, so an observer that reads the user's state on the
        // notification already finds it unlinked.
        if (auto self = weak.lock())
          self->setConnected(false);
        post(kNotifyMyFitnesPalDisconnectSuccess);
      },
      [](const auto&) { post(kNotifyMyFitnesPalDisconnectFailed); });
}

void VXMyFitnessPalHandler::authorizeWithCode(const std::string& code,
                                              const std::string& codeVerifier) {
  auto e = engine();
  if (!e) {
    post(kNotifyMyFitnesPalConnectFailed);
    return;
  }
  std::weak_ptr<VXMyFitnessPalHandler> weak = sharedAs<VXMyFitnessPalHandler>();
  e->myFitnessPalConnectWithAuthorizationCode(
      code, codeVerifier,
      [weak](const std::shared_ptr<VXNMyFitnessPalConnectResponse>& response) {
        // An answer that is missing or reports no success clears the flag as well; a failed
        // request below leaves it as it was.
        bool connected = response && response->connectSuccess;
        if (auto self = weak.lock())
          self->setConnected(connected);
        post(connected ? kNotifyMyFitnesPalConnectSuccess : kNotifyMyFitnesPalConnectFailed);
      },
      [](const auto&) { post(kNotifyMyFitnesPalConnectFailed); });
}

void VXMyFitnessPalHandler::setConnected(bool connected) {
  auto module = userModule();
  auto user = module ? module->currentUser() : nullptr;
  if (!user)
    return;
  user->setMyFitnessPalConnected(connected);
  // A failed save is only logged, and the caller still posts its result.
  if (auto status = user->save(); !status.ok())
    VXLoggingService::sharedService()->logWarningWithFormat(
        "MyFitnessPal: the link state could not be saved: %s",
        status.error().localizedDescription().c_str());
}

void VXMyFitnessPalHandler::MFPDidAuthorize(platform::oauth::MFPClient&,
                                            const platform::Value& parameters) {
  const auto& code = parameters["code"];
  if (code.isString() && !code.stringValue().empty()) {
    // A missing verifier is passed on as an empty string, not treated as a failure.
    const auto& verifier = parameters[platform::oauth::MFPClient::kCodeVerifierKey];
    authorizeWithCode(code.stringValue(), verifier.isString() ? verifier.stringValue() : "");
    return;
  }
  // Without a code nothing more will come: the waiting account must hear of it.
  post(kNotifyMyFitnesPalConnectFailed);
}

void VXMyFitnessPalHandler::MFPFailedToAuthorize(platform::oauth::MFPClient&,
                                                 const platform::Error&) {
  post(kNotifyMyFitnesPalConnectFailed);
}

void VXMyFitnessPalHandler::MFPAccessRevoked(platform::oauth::MFPClient&) {
  // Reported as a failed connect because there is no separate notification for a revoked link; the
  // stored flag is left alone here.
  post(kNotifyMyFitnesPalConnectFailed);
  // The server knows whether the link survived; its users/me answer sets the flag.
  if (auto module = userModule(); module && module->isCurrentUserLoggedIn())
    module->requestMe();
}

void VXMyFitnessPalHandler::MFPDidOpenApplication(platform::oauth::MFPClient&) {
  applicationActivatedFromMyFitnessPal_ = true;
}
