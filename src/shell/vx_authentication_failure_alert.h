#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/controls/alert_view.h"
#include "src/shell/vx_master_services.h"

// Tells the user that the server refused their login: every rejected request is counted for the
// web analytics and cancels what is still running, but only one alert shows until it is closed.
// Closing it hands over to onClosed (the root controller logs out). Main thread, except failed().
class VXAuthenticationFailureAlert
    : public platform::ui::AlertViewDelegate,
      public std::enable_shared_from_this<VXAuthenticationFailureAlert> {
 public:
  static std::shared_ptr<VXAuthenticationFailureAlert> create(VXMasterServices services,
                                                              std::function<void()> onClosed);

  // Hands the network engine a callback that reaches failed(); ignore() hands it one that does
  // nothing (while the login is on screen, a rejection is the login's own business).
  void listen();
  void ignore();
  // The engine calls it on any thread; the reaction runs on the main thread.
  void failed();

  bool visible() const { return visible_; }
  std::shared_ptr<platform::ui::AlertView> alert() const { return alert_; }

  void alertViewDidDismissWithButtonIndex(platform::ui::AlertView& alert, int buttonIndex) override;

 private:
  VXAuthenticationFailureAlert(VXMasterServices services, std::function<void()> onClosed);
  void react();

  VXMasterServices services_;
  std::function<void()> onClosed_;
  bool visible_ = false;
  std::shared_ptr<platform::ui::AlertView> alert_;
};
