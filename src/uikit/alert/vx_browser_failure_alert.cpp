/*
 * Listens for the notification that no program took a page and answers with an alert that shows
 * the address and can copy it. The observer's token and the set of pages on screen share one
 * process-wide object behind a mutex. A failure runs from the observer through showBrowserFailure,
 * which drops a page whose alert is still up, to failedLink for the wording. Either button's
 * action frees its page for a later alert.
 */
#include "src/uikit/alert/vx_browser_failure_alert.h"

#include <mutex>
#include <set>

#include "platform/foundation/browser_opener.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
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

// What the alert tells of a link nothing took: a web page's address, the address of a mail
// link (to write to by hand), or the link itself.
struct FailedLink {
  std::string title, message, address;
};
FailedLink failedLink(const std::string& page) {
  if (platform::isWebPageURL(page))
    return {browserAlertText("No Web Browser"),
            browserAlertText("No web browser could show the page. Open this address in a browser:"),
            page};
  if (page.rfind("mailto:", 0) == 0) {
    // Seven is the length of "mailto:", so "mailto:x?subject=y" becomes "x?subject=y" and then
    // "x".
    std::string address = page.substr(7);
    address = address.substr(0, address.find('?'));
    // Decoding follows the cut, so an encoded %3F in the address is not taken for the query's
    // start.
    if (auto decoded = platform::text::percentDecode(address))
      address = *decoded;
    return {browserAlertText("No Mail Program"),
            browserAlertText("No mail program took the link. Write to this address from your "
                             "mail program:"),
            address.empty() ? page : address};
  }
  return {browserAlertText("Link Not Opened"),
          browserAlertText("No program on this computer opens this link:"), page};
}

void showBrowserFailure(const std::string& page) {
  auto& watch = browserFailureWatch();
  {
    std::lock_guard lock(watch.mutex);
    // insert gives false for a page already in the set. The lock ends with this block, before the
    // alert exists, because closed takes the same mutex.
    if (!watch.shown.insert(page).second)
      return;
  }
  auto closed = [page] {
    std::lock_guard lock(browserFailureWatch().mutex);
    browserFailureWatch().shown.erase(page);
  };
  const FailedLink told = failedLink(page);
  VXChoiceAlert::show(told.title, told.message + "\n\n" + told.address,
                      {browserAlertText("OK"), closed},
                      {{browserAlertText("Copy Address"), [address = told.address, closed] {
                          platform::ui::Pasteboard::generalPasteboard().setString(address);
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
  // Declared outside the locked block, so the token is destroyed only after the mutex is released.
  platform::ObserverToken token;
  {
    std::lock_guard lock(browserFailureWatch().mutex);
    token = std::move(browserFailureWatch().token);
  }
}
