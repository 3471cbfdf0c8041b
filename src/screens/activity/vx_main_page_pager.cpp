/*
 * Stacks two pages of equal height in a scroll view and works out their frames and offsets.
 * install() has to come first, since the other methods do nothing without a scroll view.
 * topConstraint_ carries the top set by enlargeMain() over to a later layoutPages().
 */
#include "src/screens/activity/vx_main_page_pager.h"

using platform::graphics::Rect;
using platform::ui::View;

void VXMainPagePager::install(const std::shared_ptr<View>& host) {
  scrollView_ = std::make_shared<platform::ui::ScrollView>(host->bounds());
  host->addSubview(scrollView_);
}

void VXMainPagePager::layoutPages(const std::shared_ptr<View>& setup,
                                  const std::shared_ptr<View>& main,
                                  bool fullHeight) {
  auto* host = scrollView_ ? scrollView_->superview() : nullptr;
  if (!host)
    return;
  const double w = host->bounds().size.width;
  const double h = host->bounds().size.height;
  const double s = fullHeight ? h : h - kBarsHeight;
  auto& scroll = *scrollView_;
  scroll.setFrame(Rect(0, topConstraint_, w, s));
  if (setup)
    setup->setFrame(Rect(0, 0, w, s));
  main->setFrame(Rect(0, s, w, s));
  scroll.setContentSize({w, 2 * s});
  // With a host 640 high and the bars in place, s is 576: the setup page covers 0 to 576, the main
  // page 576 to 1152, and this offset shows the main page.
  scroll.setContentOffset({0, s});
  scroll.setShowsVerticalScrollIndicator(false);
  scroll.setShowsHorizontalScrollIndicator(false);
  scroll.setPagingEnabled(true);
  scroll.setBounces(true);
  scroll.setAlwaysBounceVertical(true);
  scroll.setAlwaysBounceHorizontal(false);
  if (setup && !setup->superview())
    scroll.addSubview(setup);
  if (!main->superview())
    scroll.addSubview(main);
}

void VXMainPagePager::scrollToPage(bool setup, bool animated) {
  if (!scrollView_)
    return;
  const double y = setup ? 0 : scrollView_->contentSize().height / 2;
  if (scrollView_->contentOffset().y != y)
    scrollView_->setContentOffset({0, y}, animated);
}

void VXMainPagePager::enlargeMain(bool enlarged, View* main, double statusBarHeight) {
  topConstraint_ = enlarged ? -20 : 0;
  auto* host = scrollView_ ? scrollView_->superview() : nullptr;
  if (!host || !main)
    return;
  // The scroll view's top follows the status bar's bottom edge (the bar gone, 20 points down
  // the page) plus the constant, so the enlarged page runs up under the status bar.
  const double w = host->bounds().size.width;
  // The main page's top is kept. With s 576, a 640 high host and a 20 point status bar, enlarging
  // gives top 0, height 640 and content 1152 + 64 = 1216, which is 576 + 640. Calls must
  // alternate, as each one shifts the content height by 64.
  const double s = main->frame().minY();
  const double top = (enlarged ? statusBarHeight : 0) + topConstraint_;
  const double h = enlarged ? host->bounds().size.height - top : s;
  scrollView_->setFrame(Rect(0, top, w, h));
  main->setFrame(Rect(0, s, w, h));
  auto size = scrollView_->contentSize();
  size.height += enlarged ? kBarsHeight : -kBarsHeight;
  scrollView_->setContentSize(size);
  scrollView_->setContentOffset({0, s}, enlarged);
}

std::optional<double> VXMainPagePager::setupFraction() const {
  const double c = scrollView_ ? scrollView_->contentSize().height : 0;
  if (c <= 0)
    return std::nullopt;
  // For content 1152 high, offset 576 gives 0, 288 gives -0.5 and 0 gives -1; a bounce can go past
  // either end.
  return (scrollView_->contentOffset().y - c / 2) / (c / 2);
}
