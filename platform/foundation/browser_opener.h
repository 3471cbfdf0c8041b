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

// Hands links of other schemes than the web's to the desktop (a page's "mailto:" link, a
// desktop program's own scheme) when no part of the app takes them. Reports every link it
// could not hand over, or that the desktop's program refused (reportBrowserCouldNotShowPage).
class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // False when the link is not one to hand over (see desktopLinkFor) or could not be.
  virtual bool openLink(const std::string& url) = 0;
};

// The link as the desktop gets it, or "" for one it must not get: an absolute link free of
// white space and control characters, of another scheme than the web's and those the app
// keeps to itself ("file", "javascript", "data", "about"). A mail link keeps only the fields a
// mail is written with (to, cc, bcc, subject, body, in-reply-to): no page asks the mail
// program to attach a file of the user's.
std::string desktopLinkFor(const std::string& url);

// Mail links to xdg-email, the others to xdg-open (or the programs given), each as the
// program's only argument, without a shell.
std::shared_ptr<LinkOpener> makeXdgLinkOpener(std::string mailProgram = "xdg-email",
                                              std::string openProgram = "xdg-open");

// The desktop's opener of such links: none until the app sets one (headless there is none).
void setDesktopLinkOpener(std::shared_ptr<LinkOpener> opener);
std::shared_ptr<LinkOpener> desktopLinkOpener();

}  // namespace platform
