/*
 * Reacts to the server refusing the user's login. A rejection travels from the engine's callback
 * through failed() to the main queue, where react() cancels requests, records the event and shows
 * the alert if none is up. Dismissing the alert runs onClosed_ and makes room for the next one.
 * listen() has to be called before rejections arrive here, and ignore() replaces that callback.
 */
#include "src/shell/vx_authentication_failure_alert.h"

#include "platform/foundation/dispatch_queue.h"
#include "src/database/objects/vx_database_user.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/user/vx_user_module.h"

namespace {

std::string authenticationFailureLocalized(const std::string& key) {
  auto l10n = VXLocalization::sharedLocalization();
  // The English text doubles as the lookup key and as the fallback, so the alert has words even
  // without a localization object.
  return l10n ? l10n->localizedStringWithKey(key, key) : key;
}

}  // namespace

VXAuthenticationFailureAlert::VXAuthenticationFailureAlert(VXMasterServices services,
                                                           std::function<void()> onClosed)
    : services_(std::move(services)), onClosed_(std::move(onClosed)) {}

std::shared_ptr<VXAuthenticationFailureAlert> VXAuthenticationFailureAlert::create(
    VXMasterServices services,
    std::function<void()> onClosed) {
  // The constructor is private because listen(), failed() and react() use weak_from_this(), which
  // needs an object owned by a shared_ptr.
  return std::shared_ptr<VXAuthenticationFailureAlert>(
      new VXAuthenticationFailureAlert(std::move(services), std::move(onClosed)));
}

void VXAuthenticationFailureAlert::listen() {
  // The callback holds the object weakly, so being registered with the services does not keep it
  // alive.
  std::weak_ptr<VXAuthenticationFailureAlert> weak = weak_from_this();
  services_.setUserAuthenticationFailedBlock([weak] {
    if (auto self = weak.lock())
      self->failed();
  });
}

void VXAuthenticationFailureAlert::ignore() {
  services_.setUserAuthenticationFailedBlock([] {});
}

void VXAuthenticationFailureAlert::failed() {
  // The current user and the alert belong to the main thread, so the whole reaction runs there.
  std::weak_ptr<VXAuthenticationFailureAlert> weak = weak_from_this();
  platform::DispatchQueue::main()->async([weak] {
    if (auto self = weak.lock())
      self->react();
  });
}

void VXAuthenticationFailureAlert::react() {
  services_.cancelAllRequests();
  auto users = VXUserModule::sharedModule();
  auto user = users ? users->currentUser() : nullptr;
  // With no current user this is false, so the email wording is used.
  const bool facebook = user && user->loginType() == 2;
  const std::string title =
      facebook ? "Your Facebook login has expired" : "Incorrect email or password.";
  const std::string message =
      facebook ? "Please log in again with your Facebook account to continue using Facebook."
               : "It seems that your password/email has changed. Please log in again.";
  // The web analytics' debug category.
  services_.trackEvent("debug", "authentication.failed", facebook ? "facebook" : "email");
  // The cancelling and the tracking above happen for every rejection; from here on, a second one
  // stops while an alert is up.
  if (visible_)
    return;
  visible_ = true;
  alert_ = platform::ui::AlertView::create(authenticationFailureLocalized(title),
                                           authenticationFailureLocalized(message),
                                           weak_from_this(), authenticationFailureLocalized("OK"));
  VXOverlayManager::sharedInstance()->registerOverlay(alert_);
  alert_->show();
}

void VXAuthenticationFailureAlert::alertViewDidDismissWithButtonIndex(
    platform::ui::AlertView& alert,
    int) {
  // A dismissal reported for some other alert must not close this one or run onClosed_.
  if (&alert != alert_.get())
    return;
  VXOverlayManager::sharedInstance()->unregisterOverlay(alert_);
  alert_.reset();
  if (onClosed_)
    onClosed_();
  // Cleared only after onClosed_ returns, so a react() reached from within it would not put up a
  // second alert.
  visible_ = false;
}
