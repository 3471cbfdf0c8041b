#pragma once

#include <memory>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/url.h"
#include "platform/oauth/mfp_client.h"

class VXNetworkEngine;
class VXUserModule;

// Requests, observed by the handler.
inline constexpr const char* kNotifyConnectToMyFitnessPal = "kNotifyConnectToMyFitnessPal";
inline constexpr const char* kNotifyDisconnectFromMyFitnessPal =
    "kNotifyDisconnectFromMyFitnessPal";
// Results, posted by the handler with no object on the main thread.
inline constexpr const char* kNotifyMyFitnesPalConnectSuccess = "kNotifyMyFitnesPalConnectSuccess";
inline constexpr const char* kNotifyMyFitnesPalConnectFailed = "kNotifyMyFitnesPalConnectFailed";
inline constexpr const char* kNotifyMyFitnesPalDisconnectSuccess =
    "kNotifyMyFitnesPalDisconnectSuccess";
inline constexpr const char* kNotifyMyFitnesPalDisconnectFailed =
    "kNotifyMyFitnesPalDisconnectFailed";

// Links the user's account with MyFitnessPal: the kit's authorization gives a code, which the
// app's server exchanges and keeps; the result is recorded on the current user.
class VXMyFitnessPalHandler : public platform::Object, public platform::oauth::MFPClientDelegate {
 public:
  // engine and module default to the shared ones at the time of each call.
  static std::shared_ptr<VXMyFitnessPalHandler> create(std::weak_ptr<VXNetworkEngine> engine = {},
                                                       std::weak_ptr<VXUserModule> userModule = {});
  ~VXMyFitnessPalHandler() override;

  const std::shared_ptr<platform::oauth::MFPClient>& MFP() const { return MFP_; }
  bool applicationActivatedFromMyFitnessPal() const {
    return applicationActivatedFromMyFitnessPal_;
  }

  bool handleOpenURL(const platform::URL& url);
  void connect();
  void disconnect();
  // The code goes to the server with the PKCE verifier of the authorization that gave it.
  void authorizeWithCode(const std::string& code, const std::string& codeVerifier = {});
  void setConnected(bool connected);

  void MFPDidAuthorize(platform::oauth::MFPClient& client,
                       const platform::Value& parameters) override;
  void MFPFailedToAuthorize(platform::oauth::MFPClient& client,
                            const platform::Error& error) override;
  void MFPAccessRevoked(platform::oauth::MFPClient& client) override;
  void MFPDidOpenApplication(platform::oauth::MFPClient& client) override;

  VXMyFitnessPalHandler() = default;

 private:
  void init();
  std::shared_ptr<VXNetworkEngine> engine() const;
  std::shared_ptr<VXUserModule> userModule() const;
  static void post(const char* name);

  std::shared_ptr<platform::oauth::MFPClient> MFP_;
  bool applicationActivatedFromMyFitnessPal_ = false;
  std::weak_ptr<VXNetworkEngine> engine_;
  std::weak_ptr<VXUserModule> userModule_;
  std::vector<platform::ObserverToken> observers_;
};
