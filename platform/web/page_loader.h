#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/url.h"
#include "platform/web/html_page.h"

namespace platform {
class URLConnection;
class DispatchQueue;
}  // namespace platform

namespace platform::web {

// A page's own text as it arrived.
struct PageSource {
  std::string body;
  URL address;
  std::string mimeType;  // "" when unknown: read as HTML
  std::string charset;
  // Files the page may read (the app's bundle, for a page loaded from there); "" for none.
  std::string localRoot;
};

// Makes a page of its text: parses and lays it out away from the main thread, fetches its
// style sheets before it is shown and its images after, and lays it out again as they come
// and when the viewport changes. Callbacks arrive on the main queue, never after cancel():
// shown once (the page, laid out), changed after each new layout, finished once when nothing
// is fetched any more.
class PageLoader : public std::enable_shared_from_this<PageLoader> {
 public:
  struct Callbacks {
    std::function<void(const std::shared_ptr<HTMLPage>&)> shown;
    std::function<void()> changed;
    std::function<void()> finished;
  };

  static std::shared_ptr<PageLoader> start(PageSource source,
                                           PageEnvironment environment,
                                           Callbacks callbacks);
  ~PageLoader();

  // A new viewport: the page is laid out again (then changed).
  void setEnvironment(const PageEnvironment& environment);
  void cancel();
  bool isFinished() const { return finished_; }
  const std::shared_ptr<HTMLPage>& page() const { return page_; }

  PageLoader(PageSource source, PageEnvironment environment, Callbacks callbacks);

 private:
  void parse();
  void parsed(std::shared_ptr<HTMLPage> page);
  void fetchStyleSheets(const std::vector<URL>& sheets);
  void fetchImages();
  void fetchNextImages();
  void imageArrived(const std::string& address, std::shared_ptr<const graphics::Image> image);
  void relayout();
  void checkFinished();

  PageSource source_;
  PageEnvironment environment_;
  Callbacks callbacks_;
  bool cancelled_ = false;
  bool finished_ = false;
  bool shown_ = false;
  int sheetRounds_ = 0;
  std::map<std::string, std::string> sheets_;
  std::set<std::string> sheetsAsked_;
  std::shared_ptr<HTMLPage> page_;
  std::vector<std::string> imageQueue_;
  std::set<std::string> imagesAsked_;
  int imagesRunning_ = 0;
  bool relayoutPending_ = false;
  bool relayoutRunning_ = false;
  std::vector<std::shared_ptr<URLConnection>> connections_;
};

}  // namespace platform::web
