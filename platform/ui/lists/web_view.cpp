#include "platform/ui/lists/web_view.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"

namespace platform::ui {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string htmlDocumentTitle(const std::string& html) {
  std::string l = lower(html);
  size_t open = l.find("<title");
  if (open == std::string::npos)
    return {};
  size_t start = l.find('>', open);
  if (start == std::string::npos)
    return {};
  size_t end = l.find("</title", start);
  if (end == std::string::npos)
    return {};
  std::string raw = html.substr(start + 1, end - start - 1);
  static const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"},   {"&gt;", ">"},   {"&quot;", "\""}, {"&#39;", "'"},
      {"&apos;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    bool matched = false;
    if (raw[i] == '&') {
      for (auto [from, to] : entities) {
        size_t n = std::char_traits<char>::length(from);
        if (raw.compare(i, n, from) == 0) {
          out += to;
          i += n;
          matched = true;
          break;
        }
      }
    }
    if (!matched)
      out += raw[i++];
  }
  // Whitespace runs collapse, as browsers show titles.
  std::string collapsed;
  for (char c : trimmed(out)) {
    bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (space && !collapsed.empty() && collapsed.back() == ' ')
      continue;
    collapsed += space ? ' ' : c;
  }
  return collapsed;
}

WebView::WebView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(graphics::Font::boldSystemFontOfSize(17));
  titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
  addressLabel_ = std::make_shared<Label>();
  addressLabel_->setFont(graphics::Font::systemFontOfSize(12));
  addressLabel_->setTextColor(Color::grayColor());
  addressLabel_->setTextAlignment(graphics::TextAlignment::Center);
  addSubview(titleLabel_);
  addSubview(addressLabel_);
}

WebView::~WebView() = default;

std::optional<URLRequest> WebView::request() const {
  if (index_ < 0)
    return std::nullopt;
  return history_[index_].request;
}

void WebView::loadRequest(const URLRequest& request) {
  start(Entry{request, std::nullopt}, WebViewNavigationType::Other, true);
}

void WebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
  URLRequest r;
  if (baseURL)
    r.url = *baseURL;
  else if (auto blank = URL::parse("about:blank"))
    r.url = *blank;
  start(Entry{r, html}, WebViewNavigationType::Other, true);
}

void WebView::reload() {
  if (index_ >= 0)
    start(history_[index_], WebViewNavigationType::Reload, false);
}

void WebView::tapLink(const std::string& href) {
  std::optional<URL> target;
  if (auto page = request(); page && page->url.isValid())
    target = URL::parse(href, page->url);
  else
    target = URL::parse(href);
  if (!target)
    return;
  start(Entry{URLRequest(*target), std::nullopt}, WebViewNavigationType::LinkClicked, true);
}

void WebView::goBack() {
  if (!canGoBack())
    return;
  --index_;
  start(history_[index_], WebViewNavigationType::BackForward, false);
}

void WebView::goForward() {
  if (!canGoForward())
    return;
  ++index_;
  start(history_[index_], WebViewNavigationType::BackForward, false);
}

void WebView::stopLoading() {
  ++generation_;  // answers of the stopped load are dropped
  loading_ = false;
  if (auto connection = std::move(connection_))
    connection->cancel();
}

void WebView::start(const Entry& entry, WebViewNavigationType type, bool push) {
  auto self = sharedView();
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, entry.request, type))
    return;
  stopLoading();
  if (push) {
    history_.resize(index_ + 1);
    history_.push_back(entry);
    index_ = static_cast<int>(history_.size()) - 1;
  }
  loading_ = true;
  std::uint64_t generation = generation_;
  std::weak_ptr<View> weak = self;
  RunLoop::main().post([weak, generation] {
    auto v = weak.lock();
    auto* web = static_cast<WebView*>(v.get());
    if (!web || web->generation_ != generation)
      return;
    if (auto d = web->delegate())
      d->webViewDidStartLoad(*web);
  });
  if (entry.html) {
    std::string html = *entry.html;
    RunLoop::main().post([weak, generation, html] {
      if (auto v = weak.lock())
        static_cast<WebView*>(v.get())->finished(generation, html, std::nullopt);
    });
    return;
  }
  auto body = std::make_shared<std::string>();
  auto refused = std::make_shared<std::optional<URL>>();
  auto current = [weak, generation]() -> WebView* {
    auto v = weak.lock();
    auto* web = static_cast<WebView*>(v.get());
    return web && web->generation_ == generation ? web : nullptr;
  };
  URLConnection::Handlers handlers;
  handlers.onData = [body](URLConnection&, const Data& data) {
    body->append(data.begin(), data.end());
  };
  handlers.onWillRedirect = [current, refused, generation](URLConnection&, const URLRequest& next,
                                                           const HTTPURLResponse&) {
    auto* web = current();
    if (!web)
      return false;
    auto self = web->sharedView();
    if (web->redirectOffered(generation, next))
      return true;
    *refused = next.url;
    return false;
  };
  handlers.onFinish = [current, body, refused, generation](URLConnection&) {
    auto* web = current();
    if (!web)
      return;
    auto self = web->sharedView();
    if (*refused) {
      web->finished(
          generation, {},
          Error(kWebKitErrorDomain, kWebKitErrorFrameLoadInterrupted, "Frame load interrupted",
                Value::dictionary(
                    {{url_error::kFailingURLStringKey, (*refused)->absoluteString()}})));
    } else {
      web->finished(generation, std::move(*body), std::nullopt);
    }
  };
  handlers.onFailure = [current, generation](URLConnection&, const Error& error) {
    if (auto* web = current()) {
      auto self = web->sharedView();
      web->finished(generation, {}, error);
    }
  };
  connection_ = URLConnection::create(entry.request, std::move(handlers), DispatchQueue::main());
}

bool WebView::redirectOffered(std::uint64_t generation, const URLRequest& next) {
  if (auto d = delegate();
      d && !d->webViewShouldStartLoadWithRequest(*this, next, WebViewNavigationType::Other))
    return false;
  // The delegate may have stopped this load or started another.
  if (generation != generation_)
    return false;
  if (index_ >= 0)
    history_[index_].request = next;
  return true;
}

void WebView::finished(std::uint64_t generation, std::string body, std::optional<Error> error) {
  if (generation != generation_)
    return;
  auto self = sharedView();
  loading_ = false;
  connection_.reset();
  if (error) {
    if (auto d = delegate())
      d->webViewDidFailLoadWithError(*this, *error);
    return;
  }
  source_ = std::move(body);
  title_ = htmlDocumentTitle(source_);
  titleLabel_->setText(title_);
  addressLabel_->setText(index_ >= 0 ? history_[index_].request.url.absoluteString() : "");
  setNeedsLayout();
  if (auto d = delegate())
    d->webViewDidFinishLoad(*this);
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) const {
  std::string s = trimmed(script);
  if (!s.empty() && s.back() == ';')
    s.pop_back();
  return trimmed(s) == "document.title" ? title_ : std::string();
}

void WebView::layoutSubviews() {
  Rect b = bounds();
  double mid = b.height() / 2;
  titleLabel_->setFrame(Rect(10, mid - 30, std::max(0.0, b.width() - 20), 24));
  addressLabel_->setFrame(Rect(10, mid, std::max(0.0, b.width() - 20), 18));
}

}  // namespace platform::ui
