/*
 * Shows web pages in a scroll view, with a back and forward list and with native controls laid
 * over form fields while they are edited. Loads from the app, from links and from forms meet in
 * start, which obtains the page text and passes it to arrived; a PageLoader then calls back into
 * showPage, pageChanged and pageFinished. generation_ ties these steps together: stopLoading
 * raises it, and an answer carrying an older number is dropped. A request may also go to the
 * desktop's browser, in which case the view shows a note and waits for handleOpenURL to bring the
 * return address.
 */
#include "platform/webview/web_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "platform/foundation/application.h"
#include "platform/foundation/browser_opener.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"
#include "platform/graphics/context.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/controls/text_field.h"
#include "platform/ui/controls/text_view.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/lists/table_view.h"
#include "platform/ui/lists/table_view_cell.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tiled_layer.h"
#include "platform/web/html_page.h"
#include "platform/web/page_loader.h"
#include "platform/web/web_resources.h"

namespace platform::ui {

namespace {

std::string webTrimmedScript(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool isWebPageScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https";
}

// The bundle's folder, whose files a page the app loaded from there may read.
std::string webBundleRoot() {
  auto bundle = Bundle::mainBundle();
  return bundle ? bundle->bundlePath() : std::string();
}

// mayLoadResource also accepts web addresses, so the file test has to be made here as well.
bool webIsBundleFile(const URL& url) {
  const std::string root = webBundleRoot();
  return url.isFileURL() && !root.empty() && web::mayLoadResource(url, root);
}

// Without a '#', find gives npos and substr returns the whole address.
std::string webWithoutFragment(const URL& url) {
  const std::string& text = url.absoluteString();
  return text.substr(0, text.find('#'));
}

std::string webLocalized(const std::string& key) {
  auto bundle = Bundle::mainBundle();
  return bundle ? bundle->localizedStringForKey(key) : key;
}

// The first language carries no weight and each later one gets 0.1 less, down to 0.1: en, fr and
// de give "en, fr;q=0.9, de;q=0.8". Empty entries are skipped and use up no weight.
std::string webAcceptLanguage() {
  std::string header;
  double q = 1.0;
  for (const auto& language : Locale::preferredLanguages()) {
    if (language.empty())
      continue;
    if (!header.empty()) {
      q = std::max(0.1, q - 0.1);
      char weight[16];
      std::snprintf(weight, sizeof weight, ";q=%.1f", q);
      header += ", " + language + weight;
    } else {
      header = language;
    }
  }
  return header;
}

// The page's viewport and the reader's language.
web::PageEnvironment webEnvironmentFor(Size size) {
  web::PageEnvironment environment;
  // At least one point each way, so a view that has no size yet does not ask for a layout of zero
  // width.
  environment.viewportWidth = std::max(1.0, size.width);
  environment.viewportHeight = std::max(1.0, size.height);
  if (auto languages = Locale::preferredLanguages(); !languages.empty())
    environment.language = languages.front();
  environment.truncationNotice = webLocalized("This page is too large to be shown in full.");
  return environment;
}

// A link of another scheme than the web's (mail, an app's own): the application's handler of
// it, else the desktop's opener; the user is told when nothing takes it. Scripts never run.
// False when nothing took it.
bool webHandOffLink(const URL& url) {
  const std::string address = url.absoluteString();
  if (url.scheme() == "javascript")
    return false;
  auto app = Application::sharedApplication();
  // The application's own answer is final: when it says it can open the address but then fails,
  // the desktop opener is not tried.
  if (app && app->canOpenURL(address))
    return app->openURL(address);
  // The opener tells of a link it could not hand over itself.
  if (auto opener = desktopLinkOpener(); opener && !desktopLinkFor(address).empty())
    return opener->openLink(address);
  reportBrowserCouldNotShowPage(address);
  return false;
}

Error webReadForbidden(const URL& url) {
  // NSURLErrorNoPermissionsToReadFile
  return Error(url_error::kDomain, -1102, "The page may not read this file.",
               Value::dictionary({{url_error::kFailingURLStringKey, url.absoluteString()}}));
}

}  // namespace

namespace {

// The views waiting for their browser page to come back to the app.
std::vector<std::weak_ptr<View>>& webViewsWaitingForBrowser() {
  // Allocated once and not deleted, so a view destroyed late in the process's exit can still reach
  // the list. The entries are weak and do not keep a view alive.
  static auto* views = new std::vector<std::weak_ptr<View>>();
  return *views;
}

// Query and fragment are left out on purpose, since they carry the answer: an address ending in
// /done?code=5 matches one ending in /done.
bool webReturnsBy(const URL& url, const URL& address) {
  return url.scheme() == address.scheme() && url.host() == address.host() &&
         url.percentEncodedPath() == address.percentEncodedPath();
}

// One pass over the input, so the ampersand of an escape just written is not escaped again. Single
// quotes stay as they are; an attribute filled with this text must use double quotes.
std::string webEscapedText(const std::string& text) {
  std::string out;
  for (char c : text)
    out += c == '<'   ? "&lt;"
           : c == '>' ? "&gt;"
           : c == '&' ? "&amp;"
           : c == '"' ? "&quot;"
                      : std::string(1, c);
  return out;
}

}  // namespace

// The laid-out page, drawn tile by tile on workers (a page may be far taller than the screen).
class WebView::PageView : public View {
 public:
  PageView() : View(Rect(0, 0, 0, 0), TiledLayer::layer()) {
    setBackgroundColor(Color::whiteColor());
    setOpaque(true);
  }
  ~PageView() override {
    // Tiles in flight finish before the page goes.
    layer()->setDelegate(nullptr);
  }
  void setPage(std::shared_ptr<web::HTMLPage> page) {
    {
      // Tiles are drawn on workers while the main thread may change the page, so page_ is read and
      // written under the mutex. The redraw is asked for after the lock is released.
      std::lock_guard lock(mutex_);
      page_ = std::move(page);
    }
    layer()->setNeedsDisplay();
  }
  bool drawLayerInContext(Layer&, graphics::Context& ctx) override {
    // Each tile takes its own reference under the lock and draws without it. Tiles can then draw
    // side by side, and a page replaced in the meantime lives until the last tile using it is
    // done.
    std::shared_ptr<web::HTMLPage> page;
    {
      std::lock_guard lock(mutex_);
      page = page_;
    }
    const Rect area = ctx.clipBoundingBox();
    // The view is declared opaque, so the whole tile is filled first; parts the page leaves
    // unpainted would otherwise show whatever was in the buffer.
    ctx.setFillColor(Color::whiteColor());
    ctx.fillRect(area);
    if (page)
      page->draw(ctx, area);
    return true;
  }
  bool drawsLayerContents(const Layer&) const override { return true; }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<web::HTMLPage> page_;
};

// The text field (or, over a text area, the text view) over a page's field while the user types
// in it.
struct WebView::Editor : TextFieldDelegate, TextViewDelegate {
  // Weak, because the view owns its editor through editor_; a strong reference back would keep
  // both alive.
  std::weak_ptr<WebView> owner;
  std::shared_ptr<TextField> field;
  std::shared_ptr<TextView> area;
  int control = -1;
  // Set by endEditing before it gives up first responder, so that an end-of-editing callback
  // arriving from that step does not call endEditing a second time.
  bool ending = false;
  // beginEditing sets exactly one of field and area; with neither set this would dereference null.
  View& view() const { return field ? static_cast<View&>(*field) : static_cast<View&>(*area); }
  std::string text() const { return field ? field->text() : area->text(); }
  bool textFieldShouldReturn(TextField&) override {
    if (auto web = owner.lock()) {
      // The index is copied before endEditing, which drops the view's reference to this editor.
      // endEditing must also come before submit, since it writes the typed text into the page that
      // the submission is read from.
      const int submitted = control;
      web->endEditing();
      web->submit(submitted);
    }
    return false;
  }
  void textFieldDidEndEditing(TextField&) override { ended(); }
  void textViewDidEndEditing(TextView&) override { ended(); }
  void ended() {
    if (auto web = owner.lock(); web && !ending)
      web->endEditing();
  }
};

// A page's <select> offered as a list over the screen: the chosen option checked; a row chooses
// it, Cancel (or Escape) leaves the choice as it was.
class WebView::OptionList final : public ViewController,
                                  public TableViewDataSource,
                                  public TableViewDelegate {
 public:
  OptionList(std::vector<std::string> options, int chosen, std::function<void(int)> choose)
      : options_(std::move(options)), chosen_(chosen), choose_(std::move(choose)) {}
  std::string className() const override { return "WebViewOptionList"; }
  void loadView() override { setView(std::make_shared<TableView>(Rect(0, 0, 320, 480))); }
  void viewDidLoad() override {
    ViewController::viewDidLoad();
    auto table = std::static_pointer_cast<TableView>(view());
    auto self = sharedAs<OptionList>();
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    // The button is held by this controller's own navigation item, so a strong reference in its
    // action would form a cycle.
    std::weak_ptr<OptionList> weak = self;
    auto cancel = std::make_shared<BarButtonItem>(webLocalized("Cancel"), BarButtonItemStyle::Plain,
                                                  [weak](BarButtonItem&) {
                                                    if (auto list = weak.lock())
                                                      list->dismissViewControllerAnimated(true);
                                                  });
    navigationItem()->setLeftBarButtonItem(cancel);
  }
  int tableViewNumberOfRowsInSection(TableView&, int) override {
    return static_cast<int>(options_.size());
  }
  std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&,
                                                                const IndexPath& path) override {
    auto cell = std::make_shared<TableViewCell>();
    cell->textLabel()->setText(options_[static_cast<size_t>(path.row)]);
    // A chosen index that matches no row leaves the whole list without a checkmark.
    cell->setAccessoryType(path.row == chosen_ ? TableViewCellAccessoryType::Checkmark
                                               : TableViewCellAccessoryType::None);
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
    // The callback and the row are copied into the completion, so the choice is applied once the
    // list has been dismissed and does not depend on the list still existing.
    auto choose = choose_;
    const int row = path.row;
    dismissViewControllerAnimated(true, [choose, row] { choose(row); });
  }

 private:
  std::vector<std::string> options_;
  int chosen_;
  std::function<void(int)> choose_;
};

WebView::WebView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
  scrollView_ = std::make_shared<ScrollView>(bounds());
  scrollView_->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
  scrollView_->setAlwaysBounceVertical(true);
  pageView_ = std::make_shared<PageView>();
  scrollView_->addSubview(pageView_);
  addSubview(scrollView_);
  // The recognizer sits on the page view, not on the scroll view, so a tap is given in page
  // coordinates however far the page is scrolled, which is what hitTest is asked with.
  pageView_->addGestureRecognizer(
      std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& r) {
        if (r.state() == GestureRecognizerState::Ended)
          handleTap(r.locationInView(pageView_.get()));
      }));
}

WebView::~WebView() {
  // The loader and the connection would otherwise go on working for a view that is gone. Their
  // callbacks hold the view weakly.
  if (loader_)
    loader_->cancel();
  if (connection_)
    connection_->cancel();
}

std::optional<URLRequest> WebView::request() const {
  if (index_ < 0)
    return std::nullopt;
  return history_[index_].request;
}

std::string WebView::pageText() const {
  return page_ ? page_->text() : std::string();
}

void WebView::loadRequest(const URLRequest& request) {
  start(Entry{request, std::nullopt, {}}, WebViewNavigationType::Other, true);
}

// The markup is kept in the history entry, so reload and back can show it again without fetching.
// With no base address the entry stands as about:blank.
void WebView::loadHTMLString(const std::string& html, const std::optional<URL>& baseURL) {
  URLRequest r;
  if (baseURL)
    r.url = *baseURL;
  else if (auto blank = URL::parse("about:blank"))
    r.url = *blank;
  start(Entry{r, html, {}}, WebViewNavigationType::Other, true);
}

void WebView::reload() {
  if (index_ < 0)
    return;
  // Repeating a POST sends the form's data again, so the delegate is told of it under a type of
  // its own.
  const bool resubmits = history_[index_].request.httpMethod == "POST";
  start(history_[index_],
        resubmits ? WebViewNavigationType::FormResubmitted : WebViewNavigationType::Reload, false);
}

void WebView::tapLink(const std::string& href) {
  follow(href, WebViewNavigationType::LinkClicked);
}

void WebView::goBack() {
  if (!canGoBack())
    return;
  // The position belongs to the entry being left, so it is saved before the index moves.
  // restoreOffset_ then tells showPage to go to the position saved in the entry arrived at.
  history_[index_].offset = scrollView_->contentOffset();
  --index_;
  restoreOffset_ = true;
  start(history_[index_], WebViewNavigationType::BackForward, false);
}

void WebView::goForward() {
  if (!canGoForward())
    return;
  history_[index_].offset = scrollView_->contentOffset();
  ++index_;
  restoreOffset_ = true;
  start(history_[index_], WebViewNavigationType::BackForward, false);
}

void WebView::stopLoading() {
  // The order matters: the generation is raised before anything is cancelled, so a callback set
  // off by a cancel already counts as out of date.
  stopWaitingForBrowser();
  ++generation_;  // answers of the stopped load are dropped
  loading_ = false;
  // connection_ is emptied before the cancel, so code called back from it finds no connection in
  // place.
  if (auto connection = std::move(connection_))
    connection->cancel();
  // A page already shown stays as far as it got.
  if (loader_ && !loader_->isFinished())
    loader_->cancel();
}

// Hosts become owned when the app itself loads them or when such a load is redirected to them.
// Links to owned hosts stay in this view; links to other hosts go to the browser.
bool WebView::isOwnedHost(const URL& url) const {
  return !url.host().empty() && ownedHosts_.count(url.host()) > 0;
}

void WebView::follow(const std::string& href, WebViewNavigationType type) {
  std::optional<URL> target;
  // The base comes from the shown page, which may have declared its own. Before a page is shown it
  // is the address being loaded, and without that an empty URL.
  const URL base = page_ ? page_->baseURL() : request() ? request()->url : URL();
  target = web::resolveReference(href, base);
  if (!target)
    return;
  const URLRequest next(*target);
  // The note's cancel link returns from the browser page as it would have.
  if (pageReturn_ && webReturnsBy(*target, *pageReturn_))
    stopWaitingForBrowser();
  if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, next, type))
    return;
  const std::string& scheme = target->scheme();
  // "#name" on the page shown: it scrolls there.
  if (page_ && target->fragment() && request() &&
      webWithoutFragment(*target) == webWithoutFragment(request()->url)) {
    if (auto frame = page_->anchorFrame(*target->fragment())) {
      // The target is held within the scrollable range: an anchor at 5000 on a page that scrolls
      // no further than 4200 ends at 4200.
      const Point most = scrollView_->maximumContentOffset();
      const Point least = scrollView_->minimumContentOffset();
      scrollView_->setContentOffset(
          Point{scrollView_->contentOffset().x, std::clamp(frame->minY(), least.y, most.y)}, true);
    }
    // A name the page does not have ends here as well. The address is still the shown page's, so
    // nothing is fetched again.
    return;
  }
  auto app = Application::sharedApplication();
  if (isWebPageScheme(scheme)) {
    if (isOwnedHost(*target)) {
      if (index_ >= 0)
        history_[index_].offset = scrollView_->contentOffset();
      // The last argument says the delegate has already been asked, so it is not asked twice about
      // one tap.
      start(Entry{next, std::nullopt, {}}, type, true, true);
    } else if (app) {
      app->openURL(target->absoluteString());
    }
    return;
  }
  if (scheme == "file") {
    // Only a page of the bundle goes on to another of its files.
    if (request() && webIsBundleFile(request()->url) && webIsBundleFile(*target))
      start(Entry{next, std::nullopt, {}}, type, true, true);
    return;
  }
  // Other schemes belong to whoever handles them (mail, an app's own).
  webHandOffLink(*target);
}

void WebView::submit(int control) {
  if (!page_)
    return;
  // No submission comes back when the page has nothing to send for this control; the tap then has
  // no effect.
  auto submission = page_->submission(control);
  if (!submission)
    return;
  URLRequest next(submission->url);
  next.httpMethod = submission->method;
  // Only a POST has a body and a content type to set here.
  if (submission->method == "POST") {
    next.setHTTPBody(submission->body);
    next.setValue(submission->contentType, "Content-Type");
  }
  if (auto d = delegate();
      d && !d->webViewShouldStartLoadWithRequest(*this, next, WebViewNavigationType::FormSubmitted))
    return;
  const std::string& scheme = next.url.scheme();
  // A bundle page may send a form to another bundle file, but only with GET. Other file targets
  // are dropped silently, as the last test below keeps them from the hand-off too.
  const bool fromBundle = request() && webIsBundleFile(request()->url);
  if (isWebPageScheme(scheme) || (scheme == "file" && fromBundle && webIsBundleFile(next.url) &&
                                  submission->method == "GET")) {
    if (index_ >= 0)
      history_[index_].offset = scrollView_->contentOffset();
    start(Entry{next, std::nullopt, {}}, WebViewNavigationType::FormSubmitted, true, true);
    return;
  }
  if (scheme != "file")
    webHandOffLink(next.url);
}

void WebView::start(const Entry& entry, WebViewNavigationType type, bool push, bool offered) {
  // Holds the view for the whole call, since the delegate may let go of its last outside reference
  // while it is being asked.
  auto self = sharedView();
  if (!offered) {
    if (auto d = delegate(); d && !d->webViewShouldStartLoadWithRequest(*this, entry.request, type))
      return;
  }
  const URL& url = entry.request.url;
  const std::string& scheme = url.scheme();
  const bool fromString = entry.html.has_value();
  // Markup given as a string is shown whatever the scheme of its base address. The hand-off
  // returns before stopLoading, so the page in view and its load go on undisturbed.
  if (!fromString && !isWebPageScheme(scheme) && scheme != "file" && scheme != "about") {
    // Not a page: whoever handles the scheme takes it.
    webHandOffLink(url);
    return;
  }
  // These two come before the history changes and before the generation is captured below. Text
  // still being typed goes into the page it was typed for, and the new load gets a number that no
  // earlier callback holds.
  stopLoading();
  endEditing();
  if (push) {
    // A new page cuts off whatever lay ahead: with five entries and index 2, three are kept, the
    // new one is added and the index becomes 3. An index of -1 empties the list first.
    history_.resize(index_ + 1);
    history_.push_back(entry);
    index_ = static_cast<int>(history_.size()) - 1;
  }
  // Loads that came from a link, a form or the history leave the set of owned hosts alone.
  if (type == WebViewNavigationType::Other && !url.host().empty())
    ownedHosts_.insert(url.host());
  if (type != WebViewNavigationType::BackForward)
    restoreOffset_ = false;
  loading_ = true;
  // Must be read after stopLoading, which raises it; a number taken earlier would make this load's
  // own callbacks look out of date.
  const std::uint64_t generation = generation_;
  std::weak_ptr<View> weak = self;
  // Gives the view only while it exists and this load is still the latest one. The reference is
  // strong, so the view lasts through the callback that uses it.
  auto current = [weak, generation]() -> std::shared_ptr<WebView> {
    auto web = std::static_pointer_cast<WebView>(weak.lock());
    return web && web->generation_ == generation ? web : nullptr;
  };
  // Posted rather than called, so the delegate hears of the load after the caller's loadRequest
  // has returned. It is queued ahead of the page's arrival.
  RunLoop::main().post([current] {
    if (auto web = current())
      if (auto d = web->delegate())
        d->webViewDidStartLoad(*web);
  });
  if (fromString) {
    std::string html = *entry.html;
    const bool fromBundle = webIsBundleFile(url);
    // The local copy is captured, because entry may refer to a caller's temporary that is gone
    // when the task runs.
    RunLoop::main().post([current, generation, html, fromBundle] {
      if (auto web = current())
        web->arrived(generation, html, "text/html", "", fromBundle);
    });
    return;
  }
  if (scheme == "about") {
    RunLoop::main().post([current, generation] {
      if (auto web = current())
        web->arrived(generation, "", "text/html", "", false);
    });
    return;
  }
  if (scheme == "file") {
    if (!webIsBundleFile(url)) {
      RunLoop::main().post([current, generation, url] {
        if (auto web = current())
          web->failed(generation, webReadForbidden(url));
      });
      return;
    }
    auto contents = FileManager::defaultManager().contentsAtPath(url.path());
    // The file is cut to one byte more than the page limit, the same bound the network path below
    // uses. No value here means the file could not be read, and that is reported as a missing
    // file.
    std::optional<std::string> text;
    if (contents)
      text = std::string(contents->begin(),
                         contents->begin() + static_cast<std::ptrdiff_t>(std::min(
                                                 contents->size(), web::kMaximumPageBytes + 1)));
    RunLoop::main().post([current, generation, text, url] {
      auto web = current();
      if (!web)
        return;
      if (text)
        web->arrived(generation, *text, url.pathExtension() == "txt" ? "text/plain" : "text/html",
                     "", true);
      else
        web->failed(generation, url_error::make(url_error::kFileDoesNotExist,
                                                "The file does not exist.", url.absoluteString()));
    });
    return;
  }

  // Working on a copy keeps the language header out of the history entry, so a later reload takes
  // the languages preferred at that time. A header set by the caller wins.
  URLRequest sent = entry.request;
  if (!sent.headers.contains("Accept-Language"))
    if (std::string languages = webAcceptLanguage(); !languages.empty())
      sent.setValue(languages, "Accept-Language");
  // One object shared by the connection's handlers. A refusal noted during a redirect is turned
  // into a failure by onFinish, and capped tells onFinish that the text has already been
  // delivered.
  struct Transfer {
    std::string body;
    std::string mimeType;
    std::string charset;
    bool capped = false;
    std::optional<Error> refusal;
  };
  auto transfer = std::make_shared<Transfer>();
  URLConnection::Handlers handlers;
  // The status code is not looked at, so an error answer that has a body is shown as a page.
  handlers.onResponse = [transfer](URLConnection&, const HTTPURLResponse& response) {
    transfer->mimeType = response.mimeType();
    transfer->charset = response.textEncodingName();
  };
  handlers.onData = [transfer, current, generation](URLConnection& connection, const Data& data) {
    if (transfer->capped)
      return;
    // Past the most a page may have, the rest is not read: the page shows what came.
    const size_t room =
        web::kMaximumPageBytes + 1 - std::min(transfer->body.size(), web::kMaximumPageBytes + 1);
    // The text may grow to one byte past the limit, which is how an oversized page is told from
    // one that just fits. With 10 bytes left below the limit, room is 11: a block of 50 adds 11
    // and ends the transfer.
    transfer->body.append(data.begin(),
                          data.begin() + static_cast<std::ptrdiff_t>(std::min(room, data.size())));
    if (transfer->body.size() > web::kMaximumPageBytes) {
      transfer->capped = true;
      connection.cancel();
      // The connection is cancelled from within its own handler, so the page is delivered in a
      // later turn of the run loop, and only if no newer load has begun.
      RunLoop::main().post([current, generation, transfer] {
        if (auto web = current())
          web->arrived(generation, std::move(transfer->body), transfer->mimeType, transfer->charset,
                       false);
      });
    }
  };
  handlers.onWillRedirect = [current, transfer, generation](URLConnection&, const URLRequest& next,
                                                            const HTTPURLResponse&) {
    auto web = current();
    if (!web)
      return false;
    // The delegate is asked before the scheme is judged, so it can catch an app's own return
    // address in a redirect that this view could not load.
    if (!web->redirectOffered(generation, next)) {
      transfer->refusal =
          Error(kWebKitErrorDomain, kWebKitErrorFrameLoadInterrupted, "Frame load interrupted",
                Value::dictionary({{url_error::kFailingURLStringKey, next.url.absoluteString()}}));
      return false;
    }
    if (isWebPageScheme(next.url.scheme()))
      return true;
    // Allowed, yet no page: an address of another scheme goes to whoever handles it.
    const std::string address = next.url.absoluteString();
    // When another program took the address, the load ends as interrupted; when nothing did, or it
    // names a file, as an unsupported address.
    if (next.url.scheme() != "file" && webHandOffLink(next.url)) {
      transfer->refusal =
          Error(kWebKitErrorDomain, kWebKitErrorFrameLoadInterrupted, "Frame load interrupted",
                Value::dictionary({{url_error::kFailingURLStringKey, address}}));
    } else {
      transfer->refusal = url_error::make(url_error::kUnsupportedURL, "unsupported URL", address);
    }
    return false;
  };
  // After a capped transfer the page is already on its way, so finishing must not deliver it a
  // second time.
  handlers.onFinish = [current, transfer, generation](URLConnection&) {
    auto web = current();
    if (!web || transfer->capped)
      return;
    if (transfer->refusal)
      web->failed(generation, *transfer->refusal);
    else
      web->arrived(generation, std::move(transfer->body), transfer->mimeType, transfer->charset,
                   false);
  };
  handlers.onFailure = [current, generation](URLConnection&, const Error& error) {
    if (auto web = current())
      web->failed(generation, error);
  };
  connection_ = URLConnection::create(std::move(sent), std::move(handlers), DispatchQueue::main());
}

bool WebView::redirectOffered(std::uint64_t generation, const URLRequest& next) {
  auto self = sharedView();
  if (auto d = delegate();
      d && !d->webViewShouldStartLoadWithRequest(*this, next, WebViewNavigationType::Other))
    return false;
  // The delegate may have stopped this load or started another.
  if (generation != generation_)
    return false;
  // The entry takes the new request, so the base address, reload and later visits through the
  // history use the place where the load landed.
  if (index_ >= 0) {
    // A page the app asked for keeps its host's links in place where it lands.
    if (isOwnedHost(history_[index_].request.url) && !next.url.host().empty())
      ownedHosts_.insert(next.url.host());
    history_[index_].request = next;
  }
  return true;
}

// Neither page_ nor the history is touched, so the page shown before the load stays in view.
void WebView::failed(std::uint64_t generation, const Error& error) {
  if (generation != generation_)
    return;
  auto self = sharedView();
  loading_ = false;
  connection_.reset();
  if (auto d = delegate())
    d->webViewDidFailLoadWithError(*this, error);
}

void WebView::arrived(std::uint64_t generation,
                      std::string body,
                      std::string mimeType,
                      std::string charset,
                      bool fromBundle) {
  if (generation != generation_)
    return;
  connection_.reset();
  // Copied before the body is moved into the loader's source on the lines below; the other way
  // round it would be empty.
  source_ = body;
  web::PageSource source;
  source.body = std::move(body);
  source.address = index_ >= 0 ? history_[index_].request.url : URL();
  source.mimeType = std::move(mimeType);
  source.charset = std::move(charset);
  // Only bundle pages get a root. With an empty one, mayLoadResource refuses files, so a page from
  // the web can't pull in local ones.
  if (fromBundle)
    source.localRoot = webBundleRoot();
  const web::PageEnvironment environment = webEnvironmentFor(bounds().size);
  std::weak_ptr<View> weak = sharedView();
  auto current = [weak, generation]() -> std::shared_ptr<WebView> {
    auto web = std::static_pointer_cast<WebView>(weak.lock());
    return web && web->generation_ == generation ? web : nullptr;
  };
  web::PageLoader::Callbacks callbacks;
  callbacks.shown = [current](const std::shared_ptr<web::HTMLPage>& page) {
    if (auto web = current())
      web->showPage(page);
  };
  callbacks.changed = [weak] {
    // Later layouts of the page shown (a new width) count even after its load ended.
    if (auto web = std::static_pointer_cast<WebView>(weak.lock()))
      web->pageChanged();
  };
  callbacks.finished = [current, generation] {
    if (auto web = current())
      web->pageFinished(generation);
  };
  // stopLoading leaves a finished loader in place to lay the shown page out again at new widths.
  // It is cancelled here because a new page replaces that one.
  if (loader_)
    loader_->cancel();
  loader_ = web::PageLoader::start(std::move(source), environment, std::move(callbacks));
}

void WebView::showPage(const std::shared_ptr<web::HTMLPage>& page) {
  // The user may have begun typing in the old page while this one loaded. Ending that before page_
  // changes sends the text to the page it belongs to.
  endEditing();
  page_ = page;
  title_ = page->title();
  pageView_->setPage(page);
  // Forgetting the old size makes pageChanged set the frame and the scroll range even when the new
  // page measures the same as the last.
  laidOutSize_ = Size{};
  pageChanged();
  Point offset{0, scrollView_->minimumContentOffset().y};
  // This has to follow pageChanged, since the limits depend on the new content size. A saved y of
  // 3000 on a page that now scrolls only to 1200 becomes 1200. The inner max keeps the upper bound
  // from falling below the lower one, which std::clamp requires.
  if (restoreOffset_ && index_ >= 0) {
    const Point most = scrollView_->maximumContentOffset();
    offset = Point{std::clamp(history_[index_].offset.x, 0.0, std::max(0.0, most.x)),
                   std::clamp(history_[index_].offset.y, scrollView_->minimumContentOffset().y,
                              std::max(scrollView_->minimumContentOffset().y, most.y))};
  }
  // Used once, so that the next page starts at its top.
  restoreOffset_ = false;
  scrollView_->stopScrolling();
  scrollView_->setContentOffset(offset);
}

void WebView::pageChanged() {
  if (!page_)
    return;
  const Size size = page_->contentSize();
  // A page narrower than the view is widened to it: 280 points in a 320-point view give 320, so
  // taps and white background reach the full width.
  const Size content{std::max(size.width, bounds().width()), size.height};
  // An unchanged size skips the new frame and scroll range; the redraw below happens regardless,
  // since the content may differ within the same size.
  if (content != laidOutSize_) {
    laidOutSize_ = content;
    pageView_->setFrame(Rect(Point{0, 0}, content));
    scrollView_->setContentSize(content);
  }
  pageView_->layer()->setNeedsDisplay();
  // Drawing starts now rather than at the next frame, and a picture of the screen waits
  // for it (waitForPendingDrawing).
  if (auto tiled = std::dynamic_pointer_cast<TiledLayer>(pageView_->layer()))
    tiled->requestVisibleTiles();
  // A new layout may have moved the field being edited, so its native control follows.
  placeEditor();
}

void WebView::pageFinished(std::uint64_t generation) {
  if (generation != generation_)
    return;
  // The delegate may release the view while being told, so a reference is held until it returns.
  // loading_ is cleared first, so a new load begun from the callback is not marked as ended.
  auto self = sharedView();
  loading_ = false;
  if (auto d = delegate())
    d->webViewDidFinishLoad(*this);
}

void WebView::handleTap(Point pointInPage) {
  // A tap beside the field being edited ends the editing and does what it does there (another
  // field begins, a link is followed).
  if (editor_)
    endEditing();
  if (!page_)
    return;
  const web::PageHit hit = page_->hitTest(pointInPage);
  // A control takes precedence over a link around it, and the tap ends there even for kinds that
  // have no action.
  if (hit.control) {
    const auto controls = page_->formControls();
    const int id = *hit.control;
    if (id < 0 || id >= static_cast<int>(controls.size()))
      return;
    switch (controls[id].kind) {
      case web::FormControlKind::Text:
      case web::FormControlKind::TextArea:
        beginEditing(id);
        break;
      case web::FormControlKind::Select:
        chooseOption(id);
        break;
      case web::FormControlKind::Checkbox:
      case web::FormControlKind::Radio:
        page_->toggleControl(id);
        pageView_->layer()->setNeedsDisplay();
        break;
      case web::FormControlKind::Submit:
        submit(id);
        break;
      default:
        break;
    }
    return;
  }
  if (!hit.link.empty())
    follow(hit.link, WebViewNavigationType::LinkClicked);
}

void WebView::beginEditing(int control) {
  // formControls is held in a local because c refers into it for the rest of the method. The index
  // must be in range, which handleTap has checked.
  const auto controls = page_->formControls();
  const auto& c = controls[control];
  auto editor = std::make_shared<Editor>();
  editor->owner = std::static_pointer_cast<WebView>(sharedView());
  editor->control = control;
  if (c.kind == web::FormControlKind::TextArea) {
    editor->area = std::make_shared<TextView>(c.frame);
    // Matches the 14px that the default style sheet gives inputs and textareas.
    editor->area->setFont(graphics::Font::systemFontOfSize(14));
    editor->area->setText(c.value);
    editor->area->setDelegate(std::static_pointer_cast<TextViewDelegate>(editor));
  } else {
    editor->field = std::make_shared<TextField>(c.frame);
    editor->field->setBorderStyle(TextBorderStyle::None);
    editor->field->setFont(graphics::Font::systemFontOfSize(14));
    editor->field->setSecureTextEntry(c.secure);
    editor->field->setPlaceholder(c.placeholder);
    editor->field->setText(c.value);
    if (c.type == "email")
      editor->field->setKeyboardType(KeyboardType::EmailAddress);
    else if (c.type == "number" || c.type == "tel")
      editor->field->setKeyboardType(KeyboardType::NumberPad);
    else if (c.type == "url")
      editor->field->setKeyboardType(KeyboardType::Url);
    editor->field->setReturnKeyType(ReturnKeyType::Go);
    editor->field->setDelegate(std::static_pointer_cast<TextFieldDelegate>(editor));
  }
  editor->view().setBackgroundColor(Color::whiteColor());
  editor_ = editor;
  // Placed inside the page view, where the frame's page coordinates apply directly and the control
  // scrolls with the text. editor_ is set first, so callbacks from becoming first responder
  // already find it.
  pageView_->addSubview(editor->view().sharedView());
  editor->view().becomeFirstResponder();
}

void WebView::endEditing() {
  // Emptying editor_ first makes a nested call return at once. It also lets callers use this
  // method freely when nothing is being edited.
  auto editor = std::move(editor_);
  if (!editor)
    return;
  editor->ending = true;
  // The text is stored before the control is taken away, and the redraw at the end shows it in the
  // page's own drawing of the field.
  if (page_)
    page_->setControlValue(editor->control, editor->text());
  editor->view().resignFirstResponder();
  editor->view().removeFromSuperview();
  pageView_->layer()->setNeedsDisplay();
}

// The number of controls may have shrunk since editing began, so an index past the end leaves the
// frame as it is.
void WebView::placeEditor() {
  if (!editor_ || !page_)
    return;
  const auto controls = page_->formControls();
  if (editor_->control < static_cast<int>(controls.size()))
    editor_->view().setFrame(controls[editor_->control].frame);
}

void WebView::chooseOption(int control) {
  const auto controls = page_->formControls();
  const auto& c = controls[control];
  if (c.options.empty())
    return;
  // Presented by the screen the page is shown in.
  ViewController* screen = nullptr;
  // Walks up from this view and takes the nearest ancestor that has a controller. A view that is
  // not on a screen finds none, and no list is shown.
  for (View* v = this; v && !screen; v = v->superview())
    screen = v->viewController();
  if (!screen)
    return;
  std::weak_ptr<View> weak = sharedView();
  // Remembered so that a choice made after another page has been shown is dropped; the same index
  // there could mean a different control.
  auto page = page_;
  auto list =
      std::make_shared<OptionList>(c.options, c.chosenOption, [weak, page, control](int row) {
        auto web = std::static_pointer_cast<WebView>(weak.lock());
        if (!web || web->page_ != page)
          return;
        page->chooseOption(control, row);
        web->pageView_->layer()->setNeedsDisplay();
      });
  screen->presentViewController(std::make_shared<NavigationController>(list), true);
}

void WebView::loadRequestInBrowser(const URLRequest& request,
                                   const URL& pageReturn,
                                   const URL& appReturn) {
  auto self = sharedView();
  if (auto d = delegate();
      d && !d->webViewShouldStartLoadWithRequest(*this, request, WebViewNavigationType::Other))
    return;
  auto app = Application::sharedApplication();
  // Only web addresses go to the browser. For others the application is not even asked, and the
  // call ends in the failure below.
  const bool opened =
      isWebPageScheme(request.url.scheme()) && app && app->openURL(request.url.absoluteString());
  if (!opened) {
    stopLoading();
    loading_ = true;
    std::weak_ptr<View> weak = self;
    const std::uint64_t generation = generation_;
    const std::string address = request.url.absoluteString();
    RunLoop::main().post([weak, generation, address] {
      auto web = std::static_pointer_cast<WebView>(weak.lock());
      if (!web || web->generation_ != generation)
        return;
      // The delegate hears of a start and then a failure, as with an ordinary load. If it begins
      // another load in the first call, failed sees the newer generation and stays silent.
      if (auto d = web->delegate())
        d->webViewDidStartLoad(*web);
      web->failed(generation, url_error::make(url_error::kCannotConnectToHost,
                                              "No web browser can show the page.", address));
    });
    return;
  }
  // The note stands where the page would have: no new offer to should-start.
  const std::string note =
      "<html><head><meta charset=utf-8><style>body{margin:40px 24px;text-align:center;"
      "color:#3c3c43}a{display:inline-block;margin-top:24px;padding:10px 24px;border:1px solid "
      "#c7c7cc;border-radius:8px;text-decoration:none;color:#007aff}</style></head><body><p>" +
      webEscapedText(
          webLocalized("The page opened in your web browser. Come back here when you are "
                       "done there.")) +
      "</p><a href=\"" + webEscapedText(pageReturn.absoluteString()) + "\">" +
      webEscapedText(webLocalized("Cancel")) + "</a></body></html>";
  start(Entry{URLRequest(*URL::parse("about:blank")), note, {}}, WebViewNavigationType::Other, true,
        true);
  // Set only after start, which clears both addresses through stopLoading and
  // stopWaitingForBrowser. Set earlier, the wait would end as soon as the note was loaded.
  pageReturn_ = pageReturn;
  appReturn_ = appReturn;
  auto& waiting = webViewsWaitingForBrowser();
  // Views that have gone leave dead entries behind; they are swept out before a new one is added.
  std::erase_if(waiting, [](const auto& w) { return w.expired(); });
  waiting.push_back(self);
}

bool WebView::handleOpenURL(const std::string& url) {
  auto parsed = URL::parse(url);
  if (!parsed)
    return false;
  // The first view whose return address matches takes the URL and the search stops. False tells
  // the caller that no waiting view wanted it.
  auto waiting = webViewsWaitingForBrowser();  // a delegate may start another wait
  for (const auto& weak : waiting)
    if (auto view = std::static_pointer_cast<WebView>(weak.lock()))
      if (view->returnedFromBrowser(*parsed))
        return true;
  return false;
}

bool WebView::returnedFromBrowser(const URL& url) {
  if (!appReturn_ || !pageReturn_ || !webReturnsBy(url, *appReturn_))
    return false;
  auto self = sharedView();
  // The page's return address keeps its path but takes query and fragment from the URL that came
  // back: a return address ending in /done?x=1 and a URL ending in ?code=5 give /done?code=5.
  std::string address = webWithoutFragment(*pageReturn_);
  address = address.substr(0, address.find('?'));
  if (url.query())
    address += "?" + *url.query();
  if (url.fragment())
    address += "#" + *url.fragment();
  const auto returned = URL::parse(address);
  // The wait ends before the delegate is told, so that a new wait begun inside the callback is not
  // wiped out.
  stopWaitingForBrowser();
  // The delegate's answer is ignored and nothing is loaded: the question only delivers the
  // address, as a redirect inside the view would have. The URL counts as handled even when no
  // address could be built from it.
  if (returned)
    if (auto d = delegate())
      d->webViewShouldStartLoadWithRequest(*this, URLRequest(*returned),
                                           WebViewNavigationType::Other);
  return true;
}

void WebView::stopWaitingForBrowser() {
  // Removes this view and, along the way, entries whose view no longer exists. Calling it when
  // nothing is awaited has no effect on this view.
  std::erase_if(webViewsWaitingForBrowser(),
                [this](const auto& w) { return w.expired() || w.lock().get() == this; });
  pageReturn_.reset();
  appReturn_.reset();
}

std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) const {
  // No script is run. After trimming, one closing semicolon and the space before it are dropped,
  // so " document.title ; " gives the title; other scripts give an empty string.
  std::string s = webTrimmedScript(script);
  if (!s.empty() && s.back() == ';')
    s.pop_back();
  return webTrimmedScript(s) == "document.title" ? title_ : std::string();
}

void WebView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  if (scrollView_->frame() != b)
    scrollView_->setFrame(b);
  // Passes on the new size, so the page can be laid out for it; the result comes back through the
  // changed callback. Before a page is shown there is no layout to renew.
  if (loader_ && page_)
    loader_->setEnvironment(webEnvironmentFor(b.size));
}

}  // namespace platform::ui
