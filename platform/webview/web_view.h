#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view.h"

namespace platform {
class URLConnection;
}
namespace platform::web {
class HTMLPage;
class PageLoader;
}  // namespace platform::web

namespace platform::ui {

class WebView;
class TextField;

// The failure a load reports when should-start refused one of its redirects.
inline constexpr const char* kWebKitErrorDomain = "WebKitErrorDomain";
inline constexpr std::int64_t kWebKitErrorFrameLoadInterrupted = 102;

enum class WebViewNavigationType {
  LinkClicked = 0,
  FormSubmitted = 1,
  BackForward = 2,
  Reload = 3,
  FormResubmitted = 4,
  Other = 5,
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool webViewShouldStartLoadWithRequest(WebView&,
                                                 const URLRequest&,
                                                 WebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoadWithError(WebView&, const Error&) {}
};

// A web view: loads pages over the URL loading system (sharing its cookies), keeps their
// history, and shows them laid out from their HTML and CSS in a scroll view (drag and wheel).
// Scripts never run; "document.title" is answered from the parsed page.
//
// Delegate calls arrive on the main run loop: should-start (at once), did-start, then
// did-finish (once the page's style sheets and images are in) or did-fail. Each redirect of a
// load is offered to should-start (navigation type Other) before it is followed, whatever its
// scheme; a refused redirect stops the load, which then fails with
// kWebKitErrorFrameLoadInterrupted.
//
// What a page may do: a tapped link is offered as LinkClicked; when allowed, a page of a host
// this view was given by the app (or "#name" on the same page) loads in place, another web
// address opens in the desktop's browser, and an address of another scheme goes to the
// application's handler of that scheme, else to the desktop's (a mail link to the mail
// program); the user is told when nothing takes it. A tapped select offers its options in a list
// over the screen; text fields and text areas take typed text. Forms send text fields, text
// areas, checkboxes, radio buttons and selections by GET or POST, offered as FormSubmitted. A page
// read from the network never reads a local file; a page the app loads from its bundle reads the
// bundle's. A page's own text is read up to web::kMaximumPageBytes, and a page cut short says so at
// its end.
class WebView : public View {
 public:
  explicit WebView(const Rect& frame = Rect(0, 0, 320, 480));
  ~WebView() override;

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<WebViewDelegate> d) { delegate_ = std::move(d); }

  void loadRequest(const URLRequest& request);
  void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL);
  void reload();
  void stopLoading();
  void goBack();
  void goForward();
  // The user follows a link of the page: a relative address is taken from the page's, and the
  // load is offered to should-start as a clicked link (then handled as a tapped link is).
  void tapLink(const std::string& href);
  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<int>(history_.size()); }
  bool isLoading() const { return loading_; }
  // The request of the page shown or loading.
  std::optional<URLRequest> request() const;
  // The loaded page's text.
  const std::string& pageSource() const { return source_; }
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool s) { scalesPageToFit_ = s; }
  // A page that needs scripts (which this view never runs) shown in the desktop's browser
  // instead: offered to should-start as an Other load, then handed to the browser, while this
  // view shows a note with a cancel link to `pageReturn`. The page ends by sending the browser
  // to `appReturn`, an address of the app's own scheme; when it reaches the app
  // (handleOpenURL) it is offered to should-start as `pageReturn` with the query and fragment
  // it came with, as the page's own redirect would have been. A view whose browser cannot be
  // opened fails its load.
  void loadRequestInBrowser(const URLRequest& request, const URL& pageReturn, const URL& appReturn);
  // An address opened with the app: taken by the view waiting for it, if any.
  static bool handleOpenURL(const std::string& url);
  // The scroll view the page moves in.
  const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
  // The page shown, laid out (nullptr before the first).
  std::shared_ptr<web::HTMLPage> page() const { return page_; }
  // The visible text of the page shown, blocks on lines of their own.
  std::string pageText() const;

  // "document.title" gives the page's title; anything else gives "".
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) const;

  void layoutSubviews() override;

  class PageView;

 private:
  struct Entry {
    URLRequest request;
    std::optional<std::string> html;  // loaded from a string
    Point offset;                     // where the page was scrolled when it was left
  };
  // `offered`: should-start already allowed it (a tapped link or a form).
  void start(const Entry& entry, WebViewNavigationType type, bool push, bool offered = false);
  bool returnedFromBrowser(const URL& url);
  void stopWaitingForBrowser();
  // A redirect of the current load: should-start decides; the page's request follows it.
  bool redirectOffered(std::uint64_t generation, const URLRequest& next);
  void arrived(std::uint64_t generation,
               std::string body,
               std::string mimeType,
               std::string charset,
               bool fromBundle);
  void failed(std::uint64_t generation, const Error& error);
  void showPage(const std::shared_ptr<web::HTMLPage>& page);
  void pageChanged();
  void pageFinished(std::uint64_t generation);
  void handleTap(Point pointInPage);
  void follow(const std::string& href, WebViewNavigationType type);
  void submit(int control);
  void beginEditing(int control);
  void endEditing();
  void placeEditor();
  void chooseOption(int control);
  bool isOwnedHost(const URL& url) const;

  std::weak_ptr<WebViewDelegate> delegate_;
  std::vector<Entry> history_;
  int index_ = -1;
  bool loading_ = false;
  bool restoreOffset_ = false;
  std::uint64_t generation_ = 0;
  std::shared_ptr<URLConnection> connection_;
  std::shared_ptr<web::PageLoader> loader_;
  std::shared_ptr<web::HTMLPage> page_;
  std::string source_;
  std::string title_;
  bool scalesPageToFit_ = false;
  // Hosts the app itself pointed this view at: their links load in place.
  std::set<std::string> ownedHosts_;
  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<PageView> pageView_;
  struct Editor;
  class OptionList;
  std::shared_ptr<Editor> editor_;
  Size laidOutSize_;
  // While a page is open in the browser: the addresses it returns by.
  std::optional<URL> pageReturn_;
  std::optional<URL> appReturn_;
};

}  // namespace platform::ui
