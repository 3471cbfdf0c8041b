/*
 * Drives a page from its source text to a finished layout, going back and forth between a serial
 * work queue and the main queue. Each parse ends in parsed(), which either fetches missing style
 * sheets and parses again, or shows the page and starts on its images. Arriving images and
 * viewport changes lead to relayout(), and checkFinished() reports the end once nothing is running
 * or waiting. Blocks hold the loader weakly and check cancelled_ on return, so work in flight
 * neither keeps it alive nor reports after cancel().
 */
#include "platform/web/page_loader.h"

#include <algorithm>

#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/text.h"
#include "platform/foundation/url_connection.h"
#include "platform/graphics/image.h"
#include "platform/web/web_resources.h"

namespace platform::web {

namespace {

// Parsing and laying out pages takes long for large ones: it runs here, one page at a time.
DispatchQueuePtr pageWorkQueue() {
  // One queue shared by all loaders. Being serial, it also keeps two layouts of the same page from
  // overlapping.
  static DispatchQueuePtr queue = DispatchQueue::createSerial("platform.web.pages");
  return queue;
}

constexpr int kStyleSheetRounds = 3;  // a sheet may import another, and that one another
constexpr int kParallelImages = 6;

// The page's text as HTML, whatever it was sent as.
std::string asHTML(const PageSource& source) {
  const std::string mime = text::asciiLowercased(source.mimeType);
  std::string body = pageTextAsUTF8(source.body, source.charset);
  // Anything that is neither an image nor other text, including an empty type, falls through and
  // is read as HTML. "text/css", for instance, is shown as plain text.
  if (mime.rfind("image/", 0) == 0)
    return HTMLPage::imageAsHTML(source.address);
  if (mime.rfind("text/", 0) == 0 && mime != "text/html" && mime != "text/xml")
    return HTMLPage::plainTextAsHTML(body);
  return body;
}

}  // namespace

PageLoader::PageLoader(PageSource source, PageEnvironment environment, Callbacks callbacks)
    : source_(std::move(source)),
      environment_(std::move(environment)),
      callbacks_(std::move(callbacks)) {}

PageLoader::~PageLoader() {
  cancel();
}

std::shared_ptr<PageLoader> PageLoader::start(PageSource source,
                                              PageEnvironment environment,
                                              Callbacks callbacks) {
  auto loader =
      std::make_shared<PageLoader>(std::move(source), std::move(environment), std::move(callbacks));
  // The body is converted once and stored back, because parse() may run several times and expects
  // HTML each time.
  loader->source_.body = asHTML(loader->source_);
  // Can't be done in the constructor: parse() calls weak_from_this(), which yields nothing until a
  // shared_ptr owns the loader.
  loader->parse();
  return loader;
}

// Starts from the full text each time, with the sheets gathered so far. The block works on copies
// of the loader's fields, so they can change on the main queue meanwhile.
void PageLoader::parse() {
  std::weak_ptr<PageLoader> weak = weak_from_this();
  pageWorkQueue()->async([weak, html = source_.body, address = source_.address,
                          environment = environment_, sheets = sheets_, root = source_.localRoot] {
    if (weak.expired())
      return;
    auto page = HTMLPage::parse(html, address, environment, sheets);
    // Images shown before come from the cache at once, so the first layout has their sizes.
    for (const auto& url : page->imageURLs())
      if (mayLoadResource(url, root))
        if (auto image = web_image_cache::imageForAddress(url.absoluteString()))
          page->setImage(url.absoluteString(), image);
    page->layout(environment);
    DispatchQueue::main()->async([weak, page, environment] {
      auto self = weak.lock();
      if (!self || self->cancelled_)
        return;
      self->parsed(page);
      // The viewport may have changed while this layout was being made. If the page was 800 wide
      // then and is 1024 now, it is laid out again; if it isn't shown yet, relayout() does nothing
      // and the next parse uses the new size.
      if (environment.viewportWidth != self->environment_.viewportWidth ||
          environment.viewportHeight != self->environment_.viewportHeight)
        self->relayout();
    });
  });
}

void PageLoader::parsed(std::shared_ptr<HTMLPage> page) {
  page_ = std::move(page);
  std::vector<URL> wanted;
  // A sheet already asked for is not asked for again, even if it failed, and the limit counts
  // sheets from earlier rounds too.
  for (const auto& url : page_->missingStyleSheets())
    if (sheetsAsked_.size() + wanted.size() < kMaximumStyleSheetsPerPage &&
        !sheetsAsked_.count(url.absoluteString()) && mayLoadResource(url, source_.localRoot))
      wanted.push_back(url);
  // After three rounds the page is shown with the sheets it has, so there are at most four parses:
  // the first and one after each round.
  if (!wanted.empty() && sheetRounds_ < kStyleSheetRounds) {
    fetchStyleSheets(wanted);
    return;
  }
  // Set before the callback, so a setEnvironment() call made from inside it already leads to a new
  // layout.
  shown_ = true;
  if (callbacks_.shown)
    callbacks_.shown(page_);
  // The callback may have called cancel().
  if (cancelled_)
    return;
  fetchImages();
  checkFinished();
}

void PageLoader::fetchStyleSheets(const std::vector<URL>& sheets) {
  ++sheetRounds_;
  // Shared by this round's callbacks: with three sheets it goes 3, 2, 1, 0, and the last answer,
  // failed or not, starts the next parse.
  auto pending = std::make_shared<size_t>(sheets.size());
  std::weak_ptr<PageLoader> weak = weak_from_this();
  for (const auto& url : sheets) {
    const std::string key = url.absoluteString();
    sheetsAsked_.insert(key);
    auto connection = fetchResource(
        url, kMaximumStyleSheetBytes, source_.localRoot,
        [weak, key, pending](std::shared_ptr<const Data> body) {
          auto self = weak.lock();
          if (!self || self->cancelled_)
            return;
          // A sheet that failed counts as empty: the page shows without it.
          self->sheets_[key] = body ? std::string(body->begin(), body->end()) : std::string();
          if (--*pending == 0)
            self->parse();
        });
    if (connection)
      connections_.push_back(std::move(connection));
  }
}

void PageLoader::fetchImages() {
  for (const auto& url : page_->imageURLs()) {
    const std::string key = url.absoluteString();
    // Cached images count towards the limit as well, since they are entered in imagesAsked_ before
    // the cache is looked at.
    if (imagesAsked_.size() >= kMaximumImagesPerPage)
      break;
    if (imagesAsked_.count(key) || !mayLoadResource(url, source_.localRoot))
      continue;
    imagesAsked_.insert(key);
    if (auto cached = web_image_cache::imageForAddress(key)) {
      // Usually laid out with it already; one cached since comes in now.
      if (page_->setImage(key, std::move(cached)))
        relayout();
      continue;
    }
    imageQueue_.push_back(key);
  }
  fetchNextImages();
}

// Fills the free slots from the front of the queue. It runs once for the initial list and again
// from imageArrived() as each slot is freed.
void PageLoader::fetchNextImages() {
  std::weak_ptr<PageLoader> weak = weak_from_this();
  while (imagesRunning_ < kParallelImages && !imageQueue_.empty()) {
    const std::string key = imageQueue_.front();
    imageQueue_.erase(imageQueue_.begin());
    auto url = URL::parse(key);
    // An address that can't be parsed is dropped before it takes a slot, so nothing has to be
    // given back.
    if (!url)
      continue;
    ++imagesRunning_;
    auto connection = fetchResource(*url, kMaximumImageBytes, source_.localRoot,
                                    [weak, key](std::shared_ptr<const Data> body) {
                                      // A failed fetch must reach imageArrived() too: otherwise
                                      // its slot would stay taken and the page would not finish.
                                      if (!body) {
                                        if (auto self = weak.lock(); self && !self->cancelled_)
                                          self->imageArrived(key, nullptr);
                                        return;
                                      }
                                      // Decoding takes a while for large pictures: not on the main
                                      // thread.
                                      DispatchQueue::global()->async([weak, key, body] {
                                        auto image = decodeWebImage(*body);
                                        DispatchQueue::main()->async([weak, key, image] {
                                          if (auto self = weak.lock(); self && !self->cancelled_)
                                            self->imageArrived(key, image);
                                        });
                                      });
                                    });
    if (connection)
      connections_.push_back(std::move(connection));
  }
  // Drops connections that are done, leaving those cancel() still has to stop.
  std::erase_if(connections_, [](const auto& c) { return c->isFinished(); });
}

void PageLoader::imageArrived(const std::string& address,
                              std::shared_ptr<const graphics::Image> image) {
  --imagesRunning_;
  web_image_cache::storeImage(address, image);
  // Read before the image is moved away on the next line. A missing image is still passed to the
  // page but causes no new layout.
  const bool drawn = image != nullptr;
  if (page_->setImage(address, std::move(image)) && drawn)
    relayout();
  fetchNextImages();
  checkFinished();
}

// Requests made during a running layout are merged. If three images arrive meanwhile,
// relayoutPending_ is set and one further layout covers them all.
void PageLoader::relayout() {
  if (!shown_)
    return;
  if (relayoutRunning_) {
    relayoutPending_ = true;
    return;
  }
  relayoutRunning_ = true;
  relayoutPending_ = false;
  std::weak_ptr<PageLoader> weak = weak_from_this();
  pageWorkQueue()->async([weak, page = page_, environment = environment_] {
    if (weak.expired())
      return;
    page->layout(environment);
    DispatchQueue::main()->async([weak] {
      auto self = weak.lock();
      if (!self || self->cancelled_)
        return;
      // Cleared before the callback, so a setEnvironment() call from within it can start a layout
      // at once.
      self->relayoutRunning_ = false;
      if (self->callbacks_.changed)
        self->callbacks_.changed();
      if (self->cancelled_)
        return;
      // A waiting layout sets relayoutRunning_ again, which makes the checkFinished() call below
      // return early.
      if (self->relayoutPending_)
        self->relayout();
      self->checkFinished();
    });
  });
}

void PageLoader::setEnvironment(const PageEnvironment& environment) {
  if (environment.viewportWidth == environment_.viewportWidth &&
      environment.viewportHeight == environment_.viewportHeight &&
      environment.language == environment_.language)
    return;
  // Stored before relayout(), which copies it. Until the page is shown, storing it is all that
  // happens.
  environment_ = environment;
  relayout();
}

// Called wherever work may have ended; finished_ is set before the callback, so it runs only once.
void PageLoader::checkFinished() {
  if (!shown_ || finished_ || cancelled_ || imagesRunning_ > 0 || !imageQueue_.empty() ||
      relayoutRunning_ || relayoutPending_)
    return;
  finished_ = true;
  connections_.clear();
  if (callbacks_.finished)
    callbacks_.finished();
}

void PageLoader::cancel() {
  // Set first, so that blocks already queued, and callbacks set off by the cancelling itself, find
  // it and return. It is not reset, and a second call finds no connections left.
  cancelled_ = true;
  for (auto& c : connections_)
    c->cancel();
  connections_.clear();
}

}  // namespace platform::web
