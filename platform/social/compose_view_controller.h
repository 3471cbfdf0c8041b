#pragma once

// The compose sheet for a social network, a screen of our own: the account's
// name, the text, the links and image count under a bar with Cancel and Post.
// There is none without an account of the network. Post sends through a signed
// request and reports done only after a 2xx answer; a failure keeps the sheet
// open with the alert "Cannot Send Message" (Cancel, Try Again).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/social/accounts.h"
#include "platform/ui/navigation_controller.h"

namespace platform::graphics {
class Image;
}
namespace platform::ui {
class AlertView;
}

namespace platform::social {

enum class ComposeViewControllerResult { Cancelled = 0, Done = 1 };

class ComposeViewController : public ui::NavigationController {
 public:
  static bool isAvailableForServiceType(const std::string& serviceType,
                                        const std::shared_ptr<AccountStore>& store = {});
  // nullptr when the network is unknown or has no account.
  static std::shared_ptr<ComposeViewController> composeViewControllerForServiceType(
      const std::string& serviceType,
      std::shared_ptr<AccountStore> store = {});

  bool setInitialText(std::string text);
  bool addImage(std::shared_ptr<const graphics::Image> image);
  bool addURL(URL url);
  void setCompletionHandler(std::function<void(ComposeViewControllerResult)> handler) {
    completion_ = std::move(handler);
  }
  const std::string& text() const { return text_; }
  std::shared_ptr<ui::AlertView> failureAlert() const { return alert_; }

  // The bar's buttons; Post may be pressed again after a failure.
  void post();
  void cancel();

  ComposeViewController(std::string serviceType,
                        std::shared_ptr<AccountStore> store,
                        std::shared_ptr<Account> account);
  ~ComposeViewController() override;

 private:
  class Sheet;
  class AlertAnswer;
  void finish(ComposeViewControllerResult result);
  void failed();
  std::string serviceType_;
  std::shared_ptr<AccountStore> store_;
  std::shared_ptr<Account> account_;
  std::string text_;
  std::vector<std::shared_ptr<const graphics::Image>> images_;
  std::vector<URL> urls_;
  std::function<void(ComposeViewControllerResult)> completion_;
  std::shared_ptr<Sheet> sheet_;
  std::shared_ptr<ui::AlertView> alert_;
  std::shared_ptr<AlertAnswer> alertAnswer_;
  bool sending_ = false;
  bool finished_ = false;
};

}  // namespace platform::social
