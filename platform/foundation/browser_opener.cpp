#include "platform/foundation/browser_opener.h"

#include "platform/foundation/application.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"

namespace platform {

bool isWebPageURL(const std::string& url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f)
      return false;
  // The text itself must start with the scheme: it is what the browser gets.
  size_t colon = url.find(':');
  if (colon == std::string::npos || url.compare(colon, 3, "://") != 0)
    return false;
  std::string scheme = text::lowercased(std::string_view(url).substr(0, colon));
  if (scheme != "http" && scheme != "https")
    return false;
  auto parsed = URL::parse(url);
  return parsed && parsed->scheme() == scheme && !parsed->host().empty();
}

void reportBrowserCouldNotShowPage(const std::string& url) {
  DispatchQueue::main()->async([url] {
    NotificationCenter::defaultCenter().post(kBrowserDidFailToShowPageNotification, nullptr,
                                             Value::dictionary({{kBrowserPageKey, url}}));
  });
}

bool FakeBrowserOpener::openWebPage(const std::string& url) {
  if (!isWebPageURL(url))
    return false;
  bool answer;
  {
    std::lock_guard lock(mutex_);
    pages_.push_back(url);
    answer = answer_;
  }
  if (!answer)
    reportBrowserCouldNotShowPage(url);
  return answer;
}

std::vector<std::string> FakeBrowserOpener::openedPages() const {
  std::lock_guard lock(mutex_);
  return pages_;
}

void FakeBrowserOpener::setAnswer(bool answer) {
  std::lock_guard lock(mutex_);
  answer_ = answer;
}

void installBrowserOpener(Application& application, std::shared_ptr<BrowserOpener> opener) {
  for (const char* scheme : {"http", "https"})
    application.registerURLHandler(
        scheme, [opener](const std::string& url) { return opener->openWebPage(url); });
}

}  // namespace platform
