#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/controls/text_field.h"
#include "src/uikit/controllers/vx_view_controller.h"
#include "src/uikit/readymade/vx_pop_tip_view.h"

class VXLoginController;

// The input field of the login forms: its text sits 10 points inside its bounds.
class VXInsetTextField : public platform::ui::TextField {
 public:
  using TextField::TextField;
  std::string className() const override { return "VXInsetTextField"; }
  platform::graphics::Rect textRectForBounds(const platform::graphics::Rect& bounds) const override;
  platform::graphics::Rect editingRectForBounds(
      const platform::graphics::Rect& bounds) const override;
};

// The controls every login form shares and the requests behind them; the concrete screen's nib
// supplies the outlets and decides when each operation runs.
class VXLoginMainBaseViewController : public VXViewController,
                                      public platform::ui::TextFieldDelegate {
 public:
  using MessageBlock = std::function<void(const std::optional<std::string>&)>;
  explicit VXLoginMainBaseViewController(std::string nibName)
      : VXViewController(std::move(nibName)) {}
  std::string className() const override { return "VXLoginMainBaseViewController"; }

  std::shared_ptr<VXLoginController> loginController() const { return loginController_.lock(); }
  void setLoginController(std::weak_ptr<VXLoginController> c) { loginController_ = std::move(c); }
  bool isRudovoEnabled() const { return isRudovoEnabled_; }
  void setIsRudovoEnabled(bool enabled) { isRudovoEnabled_ = enabled; }
  const std::shared_ptr<VXPopTipView>& displayedErrorMessage() const {
    return displayedErrorMessage_;
  }

  virtual void styleUI();
  virtual void localizeUI();
  void viewWillAppear(bool animated) override;

  void loginViaRudovo();
  void loginViaFacebook();
  void loginViaEmail(const std::string& email, const std::string& password);
  void loginAnonymous();
  void resetPasswordForEmail(const std::string& email,
                             std::function<void()> completion,
                             MessageBlock error);
  void registerNewUser();
  virtual void showEmailLogin() {}
  void showFacebookErrorMessage(const std::string& message);
  void showErrorMessage(const std::string& message);
  void showErrorMessage(const std::string& message, platform::ui::View& target);
  static std::shared_ptr<platform::ui::Button> errorButton();
  void removeErrorBubble();
  void removeErrorMessage();
  void setLoadingVisible(bool visible);
  // While a login's page is out in the browser the loading overlay says so and offers Cancel.
  void setBrowserWaitVisible(bool visible);
  // The overlay's Cancel: the running login is given up.
  void onLoadingCancelButton();

  // Outlets.
  std::weak_ptr<platform::ui::Button> rudovoButton, facebookButton, loginButton, registerButton,
      forgotPasswordButton;
  std::weak_ptr<platform::ui::Label> forgotPasswordInfoLabel;
  std::weak_ptr<platform::ui::TextField> emailTextField, passwordTextField;
  std::weak_ptr<platform::ui::View> loadingViewContainer;
  std::weak_ptr<platform::ui::View> loadingMessagePanel;  // holds the message and Cancel
  std::weak_ptr<platform::ui::Label> loadingMessageLabel;
  std::weak_ptr<platform::ui::Button> loadingCancelButton;

 protected:
  std::weak_ptr<VXLoginMainBaseViewController> weakBase() {
    return sharedAs<VXLoginMainBaseViewController>();
  }
  void presentBubble(const std::string& message,
                     platform::ui::View& target,
                     std::optional<VXPopTipView::PointDirection> direction);

  std::weak_ptr<VXLoginController> loginController_;
  bool isRudovoEnabled_ = false;
  std::shared_ptr<VXPopTipView> displayedErrorMessage_;
  // The Facebook login's page in the browser, heard while the login runs.
  std::vector<platform::ObserverToken> browserWaitObservers_;
};
