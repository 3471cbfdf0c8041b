#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url_request.h"
#include "platform/ui/controls/label.h"
#include "platform/ui/view.h"

namespace platform {
class URLConnection;
}

namespace platform::ui {

class WebView;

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

// A web view that loads pages over the URL loading system and keeps their
// history, but does not render HTML: it shows the page's title and address.
// Script evaluation answers "document.title" only. Delegate calls arrive on
// the main run loop: should-start (at once), did-start, then did-finish or
// did-fail. Each redirect of a load is offered to should-start (navigation
// type Other) before it is followed, whatever its scheme; a refused redirect
// stops the load, which then fails with kWebKitErrorFrameLoadInterrupted.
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
  // load is offered to should-start as a clicked link.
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

  // "document.title" gives the page's title; anything else gives "".
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) const;

  void layoutSubviews() override;

 private:
  struct Entry {
    URLRequest request;
    std::optional<std::string> html;  // loaded from a string
  };
  void start(const Entry& entry, WebViewNavigationType type, bool push);
  // A redirect of the current load: should-start decides; the page's request follows it.
  bool redirectOffered(std::uint64_t generation, const URLRequest& next);
  void finished(std::uint64_t generation, std::string body, std::optional<Error> error);

  std::weak_ptr<WebViewDelegate> delegate_;
  std::vector<Entry> history_;
  int index_ = -1;
  bool loading_ = false;
  std::uint64_t generation_ = 0;
  std::shared_ptr<URLConnection> connection_;
  std::string source_;
  std::string title_;
  bool scalesPageToFit_ = false;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> addressLabel_;
};

// The text of the first <title> element, with the basic entities decoded.
std::string htmlDocumentTitle(const std::string& html);

}  // namespace platform::ui
