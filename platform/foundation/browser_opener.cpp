/*
 * Checks links before they leave the app and keeps the process-wide opener for links outside the
 * web. Web pages reach a BrowserOpener through the handlers that installBrowserOpener registers
 * with the Application; desktopLinkFor refuses http and https, so the two routes do not overlap. A
 * page that could not be shown is announced by a notification on the main queue.
 */
#include "platform/foundation/browser_opener.h"

#include "platform/foundation/application.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url.h"

#include <algorithm>

namespace platform {

bool isWebPageURL(const std::string& url) {
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, pass instead of comparing as
  // negative.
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

// A URL that is not a web page is neither recorded nor reported. The answer is copied under the
// lock, so the report and the return value agree even if setAnswer runs meanwhile.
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

namespace {

std::mutex& linkOpenerMutex() {
  static std::mutex mutex;
  return mutex;
}
// Never deleted, so the slot stays usable while other static objects are destroyed at exit. Hold
// linkOpenerMutex() while using the reference.
std::shared_ptr<LinkOpener>& linkOpenerSlot() {
  static auto* slot = new std::shared_ptr<LinkOpener>();
  return *slot;
}

// The fields of a mail link that write a mail (RFC 6068); a mail program may take others as
// orders (a file to attach).
bool isMailField(const std::string& name) {
  // Compares the name as written, ignoring case; a percent-encoded name does not match, so its
  // field is dropped.
  const std::string n = text::asciiLowercased(name);
  return n == "to" || n == "cc" || n == "bcc" || n == "subject" || n == "body" ||
         n == "in-reply-to";
}

}  // namespace

// Returns other links unchanged but rebuilds mail links field by field:
// "mailto:x?subject=Hi&attach=f&cc=y#z" becomes "mailto:x?subject=Hi&cc=y".
std::string desktopLinkFor(const std::string& url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f)
      return {};
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0)
    return {};
  // A scheme: a letter, then letters, digits, "+", "-" and "." (so never an option's "-").
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
      return {};
  }
  const std::string scheme = text::asciiLowercased(url.substr(0, colon));
  if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "javascript" ||
      scheme == "data" || scheme == "about" || colon + 1 == url.size())
    return {};
  if (scheme != "mailto")
    return url;
  const std::string rest = url.substr(colon + 1);
  const size_t question = rest.find('?');
  std::string kept = "mailto:" + rest.substr(0, question);
  if (question == std::string::npos)
    return kept;
  std::string query = rest.substr(question + 1);
  query = query.substr(0, query.find('#'));
  // Becomes "&" only once a field is kept, so the first kept one follows "?" even when earlier
  // ones were dropped.
  char separator = '?';
  size_t start = 0;
  while (start <= query.size()) {
    const size_t end = std::min(query.find('&', start), query.size());
    const std::string field = query.substr(start, end - start);
    if (isMailField(field.substr(0, field.find('=')))) {
      kept += separator + field;
      separator = '&';
    }
    // Steps past the "&". After the last field, end is query.size(), so start exceeds it and the
    // loop ends.
    start = end + 1;
  }
  return kept;
}

void setDesktopLinkOpener(std::shared_ptr<LinkOpener> opener) {
  std::lock_guard lock(linkOpenerMutex());
  linkOpenerSlot() = std::move(opener);
}

// The returned copy keeps the opener alive for the caller even if another is set meanwhile. Null
// when none is set.
std::shared_ptr<LinkOpener> desktopLinkOpener() {
  std::lock_guard lock(linkOpenerMutex());
  return linkOpenerSlot();
}

// Both handlers share ownership of the opener, which must not be null: they call it without a
// test.
void installBrowserOpener(Application& application, std::shared_ptr<BrowserOpener> opener) {
  for (const char* scheme : {"http", "https"})
    application.registerURLHandler(
        scheme, [opener](const std::string& url) { return opener->openWebPage(url); });
}

}  // namespace platform
