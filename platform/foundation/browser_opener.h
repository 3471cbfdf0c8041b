#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class Application;

// Posted on the main queue when a web page could not be shown in a browser (no browser
// started, or the browser program failed), so the user can be told and open it by hand. The
// user info holds the page under kBrowserPageKey.
inline constexpr const char* kBrowserDidFailToShowPageNotification =
    "BrowserDidFailToShowPageNotification";
inline constexpr const char* kBrowserPageKey = "page";
// Posts kBrowserDidFailToShowPageNotification for the page (any thread).
void reportBrowserCouldNotShowPage(const std::string& url);

// Shows web pages in the desktop's browser (logins that return as an opened URL). An opener
// reports every web page it could not show (reportBrowserCouldNotShowPage), also one that
// fails after openWebPage has answered.
class BrowserOpener {
 public:
  virtual ~BrowserOpener() = default;
  // False when the URL is not a web page (see isWebPageURL) or could not be handed over.
  virtual bool openWebPage(const std::string& url) = 0;
};

// Only absolute http and https URLs with a host, free of white space and control
// characters, are handed to a browser.
bool isWebPageURL(const std::string& url);

// Hands pages to xdg-open (or the given program) as its only argument, without a
// shell. onExit (optional) hears the program's exit status on the main queue; a program that
// does not start or exits with a failure is reported.
std::shared_ptr<BrowserOpener> makeXdgBrowserOpener(std::string program = "xdg-open",
                                                    std::function<void(int)> onExit = {});

// Records the pages it is asked to open; answers `answer` for a web page (false is reported).
class FakeBrowserOpener final : public BrowserOpener {
 public:
  bool openWebPage(const std::string& url) override;
  std::vector<std::string> openedPages() const;
  void setAnswer(bool answer);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> pages_;
  bool answer_ = true;
};

// Registers the opener as the application's handler of "http" and "https".
void installBrowserOpener(Application& application, std::shared_ptr<BrowserOpener> opener);

}  // namespace platform
