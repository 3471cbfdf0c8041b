#include "src/uikit/alert/vx_browser_failure_alert.h"

#include <mutex>
#include <set>

#include "platform/foundation/browser_opener.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/pasteboard.h"
#include "src/framework/localization/vx_localization.h"
#include "src/uikit/alert/vx_choice_alert.h"

namespace {

struct BrowserFailureWatch {
  std::mutex mutex;
  platform::ObserverToken token;
  std::set<std::string> shown;  // pages whose alert is up: one alert per page
};
BrowserFailureWatch& browserFailureWatch() {
  static auto* watch = new BrowserFailureWatch();
  return *watch;
}

std::string browserAlertText(const std::string& key) {
  return VXLocalization::sharedLocalization()->localizedStringWithKey(key, key);
}

void showBrowserFailure(const std::string& page) {
  auto& watch = browserFailureWatch();
  {
    std::lock_guard lock(watch.mutex);
    if (!watch.shown.insert(page).second)
      return;
  }
  auto closed = [page] {
    std::lock_guard lock(browserFailureWatch().mutex);
    browserFailureWatch().shown.erase(page);
  };
  std::string message =
      browserAlertText("No web browser could show the page. Open this address in a browser:");
  VXChoiceAlert::show(browserAlertText("No Web Browser"), message + "\n\n" + page,
                      {browserAlertText("OK"), closed},
                      {{browserAlertText("Copy Address"), [page, closed] {
                          platform::ui::Pasteboard::generalPasteboard().setString(page);
                          closed();
                        }}});
}

}  // namespace

void VXBrowserFailureAlert::install() {
  auto& watch = browserFailureWatch();
  std::lock_guard lock(watch.mutex);
  if (watch.token.active())
    return;
  watch.token = platform::NotificationCenter::defaultCenter().addObserver(
      platform::kBrowserDidFailToShowPageNotification, nullptr,
      [](const platform::Notification& n) {
        const std::string page = n.userInfo[platform::kBrowserPageKey].stringValue();
        if (!page.empty())
          showBrowserFailure(page);
      });
}

void VXBrowserFailureAlert::uninstall() {
  platform::ObserverToken token;
  {
    std::lock_guard lock(browserFailureWatch().mutex);
    token = std::move(browserFailureWatch().token);
  }
}
