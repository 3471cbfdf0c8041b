#pragma once

#include <memory>
#include <optional>

#include "platform/ui/lists/scroll_view.h"
#include "platform/ui/view.h"

// The Activity page's two pages in a vertical paging scroll view: the session setup page above
// the main screen, a page each under the bars; for the big map the main screen grows over the
// bars' place, from under the status bar down to the window's bottom.
class VXMainPagePager {
 public:
  // The status and navigation bars over the pages.
  static constexpr double kBarsHeight = 64.0;

  // Makes the scroll view over `host`.
  void install(const std::shared_ptr<platform::ui::View>& host);
  // Null until installed.
  const std::shared_ptr<platform::ui::ScrollView>& scrollView() const { return scrollView_; }

  // A page each for `setup` (none: the main page alone) and `main`, under the bars or, with
  // `fullHeight`, over the host's whole height; the main page shown.
  void layoutPages(const std::shared_ptr<platform::ui::View>& setup,
                   const std::shared_ptr<platform::ui::View>& main,
                   bool fullHeight);
  void scrollToPage(bool setup, bool animated);
  // The main page (when there is one) over the bars' place, the status bar `statusBarHeight`
  // high, or back under the bars; it stays where it lies in the content.
  void enlargeMain(bool enlarged, platform::ui::View* main, double statusBarHeight);
  // Where the scroll stands from the main page (0) to the setup page (-1); none while empty.
  std::optional<double> setupFraction() const;

 private:
  std::shared_ptr<platform::ui::ScrollView> scrollView_;
  double topConstraint_ = 0;
};
