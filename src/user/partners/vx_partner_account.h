#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "src/user/oauth/vx_oauth_configuration.h"
#include "src/user/oauth/vx_oauth_login_view_controller.h"

enum VXPartnerAccountConnectionState : unsigned {
  VXPartnerAccountConnectionStateNoUser = 0,
  VXPartnerAccountConnectionStateNotConnected = 1,
  VXPartnerAccountConnectionStateConnected = 2,
};

enum VXPartnerAccountControlStyle : unsigned {
  VXPartnerAccountControlStyleButton = 0,
  VXPartnerAccountControlStyleSwitch = 1,
};

class VXPartnerAccount;

// Hears how a connect or disconnect of an account ended, on the main thread.
class VXPartnerAccountsDelegate {
 public:
  virtual ~VXPartnerAccountsDelegate() = default;
  virtual void partnerAccountConnectedSuccessful(VXPartnerAccount& account, bool successful) = 0;
  virtual void partnerAccountDisconnectedSuccessful(VXPartnerAccount& account, bool successful) = 0;
};

// One partner service the user can link: what the partner screen shows of it and the blocks
// that report its state and connect or disconnect it. The screen knows nothing else of the
// service.
class VXPartnerAccount : public platform::Object {
 public:
  using StateBlock = std::function<VXPartnerAccountConnectionState()>;
  using Block = std::function<void()>;

  VXPartnerAccount() = default;
  ~VXPartnerAccount() override = default;

  virtual std::string title() const { return title_; }
  void setTitle(std::string t) { title_ = std::move(t); }

  std::shared_ptr<platform::graphics::Image> logoImage;
  std::string brandTitle;
  std::weak_ptr<VXPartnerAccountsDelegate> delegate;
  std::string accountConnectedDetailDescription;
  std::string accountNotConnectedDetailDescription;
  StateBlock connectionStateBlock;  // none: the screen assumes "not connected"
  Block connectBlock;
  Block disconnectBlock;
  bool dynamicTitle = true;
  unsigned controlStyle = VXPartnerAccountControlStyleButton;
  bool requiresLoggedInUser = true;
  bool connectionChangesEnabled = true;  // false hides the connect control
  std::optional<std::string> customErrorTitle;
  std::optional<std::string> customErrorMessage;
  std::optional<platform::graphics::Color> customTitleColor;
  std::string supportText;
  std::string supportLink;

 protected:
  std::string title_;
};

class VXPartnerAccountHealthKit : public VXPartnerAccount {
 public:
  VXPartnerAccountHealthKit();
  // The row of a system without Apple Health: it says so, and offers no switch.
  static std::shared_ptr<VXPartnerAccountHealthKit> unavailableOnThisSystem();
};

// MyFitnessPal: the handler does the work; this account asks it by notification and relays
// its answers to the delegate.
class VXPartnerAccountMFP : public VXPartnerAccount {
 public:
  static std::shared_ptr<VXPartnerAccountMFP> create();
  VXPartnerAccountMFP();
  void registerNotifications();
  void notifyMyFitnesPalConnectSuccess();
  void notifyMyFitnesPalConnectFailed();
  void notifyMyFitnesPalDisconnectSuccess();
  void notifyMyFitnesPalDisconnectFailed();

 private:
  std::vector<platform::ObserverToken> observers_;
};

// The carrier docomo: linked through its OAuth web login and the server's carrier login.
class VXPartnerAccountRudovo : public VXPartnerAccount, public VXOAuthLoginDelegate {
 public:
  // Without a configuration (the carrier's client is not configured) the account cannot
  // connect.
  static std::shared_ptr<VXPartnerAccountRudovo> initWithRudovoOAuthConfig(
      std::optional<VXOAuthConfiguration> configuration);

  std::string title() const override;
  static bool isOffline();
  std::optional<std::string> rudovoRefreshToken;

  void oauthLoginDidReceiveAccessToken(const std::string& accessToken,
                                       const std::string& refreshToken) override;
  void oauthLoginDidFailReceivingAccess(const platform::Error& error) override;
  void oauthLoginDidReceiveAdditionalData(const platform::Value& data) override;
  void oauthLoginDidFailReceivingAdditionalData(
      const std::optional<platform::Error>& error) override;

  void connect();
  void disconnect();
  VXPartnerAccountConnectionState connectionState() const;

  VXPartnerAccountRudovo() = default;

 private:
  void reportConnected(bool successful);
  std::optional<VXOAuthConfiguration> configuration_;
};
