/*
 * Shows a row of full-size pages in a horizontally paging scroll view, with page dots below and
 * the terms line on the last page. The dots' current page is the one record of where the user is,
 * and the other methods read it through currentPage(). A swipe runs from the scroll view to the
 * dots and on to the delegate; a tap on the dots runs from the dots to the scroll view.
 * showNextPage() moves the dots first, then scrolls, then tells the delegate. viewDidLoad() places
 * the pages, and updateOrientation() places them again for the size at hand when the view appears.
 */
#include "src/screens/login/vx_tryout_view_controller.h"

#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"
#include "src/screens/login/vx_login_tools.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;

namespace {

platform::ui::NibContents buildTryoutPagerNib(const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<platform::ui::View>(platform::ui::Screen::mainScreen().bounds());
  root->setBackgroundColor(Color::clearColor());
  auto scroll = std::make_shared<platform::ui::ScrollView>(root->bounds());
  scroll->setPagingEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  scroll->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(scroll);
  // With a root 568 high the dots span 538 to 558, which leaves 10 points below them; the flexible
  // top margin keeps that gap when the height changes.
  auto dots = std::make_shared<platform::ui::PageControl>(
      Rect(0, root->bounds().height() - 30, root->bounds().width(), 20));
  dots->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleTopMargin);
  root->addSubview(dots);
  auto terms = std::make_shared<platform::ui::View>(Rect(0, 0, root->bounds().width(), 40));
  // Placed on the last page by constraints.
  terms->setTranslatesAutoresizingMaskIntoConstraints(false);
  auto button = std::make_shared<platform::ui::Button>(terms->bounds());
  button->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
  terms->addSubview(button);
  // Fixes only the height. The sides and the bottom are pinned in viewDidLoad(), once the last
  // page is known.
  platform::ui::addConstraint(*terms, platform::ui::LayoutConstraint::constraintWithItem(
                                          terms.get(), platform::ui::LayoutAttribute::Height,
                                          platform::ui::LayoutRelation::Equal, nullptr,
                                          platform::ui::LayoutAttribute::NotAnAttribute, 1, 40));
  if (auto c = std::dynamic_pointer_cast<VXTryoutViewController>(owner)) {
    c->scrollView = scroll;
    c->pageControl = dots;
    // Unlike the scroll view and the dots, the terms view is not in the root's tree. It has no
    // superview until viewDidLoad() adds it to the last page, so the owner must hold it until
    // then.
    c->termsOfServiceView = terms;
    c->termsOfServiceButton = button;
    // The controller holds the terms view and with it this button, so a strong pointer in the
    // action would close a circle.
    std::weak_ptr<VXTryoutViewController> weak = c;
    button->addTarget(
        [weak](auto&, auto) {
          if (auto self = weak.lock())
            self->onTermsOfServiceButtonTapped();
        },
        platform::ui::kControlEventTouchUpInside);
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"scrollView", scroll},
                      {"pageControl", dots},
                      {"termsOfServiceView", terms},
                      {"termsOfServiceButton", button}};
  return contents;
}

void registerTryoutPagerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(VXTryoutViewController::kNibName))
    registry.registerNib(VXTryoutViewController::kNibName, buildTryoutPagerNib);
}

}  // namespace

VXTryoutViewController::VXTryoutViewController(
    std::vector<std::shared_ptr<platform::ui::View>> contentViews)
    : ViewController(kNibName), subviews_(std::move(contentViews)) {
  registerTryoutPagerNib();
}

// The controllers are kept as well as their views: lastVisibleTryout() asks them for the tracking
// interface, and a view alone need not keep its controller alive.
VXTryoutViewController::VXTryoutViewController(
    std::vector<std::shared_ptr<platform::ui::ViewController>> contentViewControllers)
    : ViewController(kNibName), subviewViewControllers_(std::move(contentViewControllers)) {
  registerTryoutPagerNib();
  for (const auto& page : subviewViewControllers_)
    if (page)
      subviews_.push_back(page->view());
}

// The scroll view may be held elsewhere and outlive the controller, so its delegate is cleared.
VXTryoutViewController::~VXTryoutViewController() {
  if (auto s = scrollView.lock())
    s->setDelegate({});
}

void VXTryoutViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  const int n = static_cast<int>(subviews_.size());
  const Size size = view()->bounds().size;
  auto scroll = scrollView.lock();
  if (scroll)
    scroll->setDelegate(std::static_pointer_cast<platform::ui::ScrollViewDelegate>(
        sharedAs<VXTryoutViewController>()));
  if (auto dots = pageControl.lock()) {
    dots->setNumberOfPages(n);
    dots->setCurrentPage(0);
    std::weak_ptr<VXTryoutViewController> weak = sharedAs<VXTryoutViewController>();
    dots->addTarget(
        [weak](auto&, auto) {
          if (auto self = weak.lock())
            self->onPageControlValueChanged();
        },
        platform::ui::kControlEventValueChanged);
  }
  for (int i = 0; i < n; ++i) {
    auto& page = subviews_[i];
    // Pages stand side by side: at a width of 320 three pages start at 0, 320 and 640.
    page->setFrame(Rect(i * size.width, 0, size.width, size.height));
    // Without pages the loop does not run, and the terms view stays unplaced.
    if (i == n - 1 && termsOfServiceView) {
      termsOfServiceView->setTranslatesAutoresizingMaskIntoConstraints(false);
      page->addSubview(termsOfServiceView);
      // Negative, as the line's bottom edge lies above the page's. With -60 the line, 40 high,
      // spans 60 to 100 points above the bottom edge, clear of the dots at 10 to 30.
      const double bottom = VXLoginTools::isRetina3dot5InchIPhoneSize() ? -20 : -60;
      platform::ui::addConstraint(
          *page, platform::ui::LayoutConstraint::constraintWithItem(
                     termsOfServiceView.get(), platform::ui::LayoutAttribute::Bottom,
                     platform::ui::LayoutRelation::Equal, page.get(),
                     platform::ui::LayoutAttribute::Bottom, 1, bottom));
      // Pins the line to both sides of the page with no margin, so it follows the page's width; a
      // format that does not parse adds nothing.
      if (auto made = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
              "H:|[termsOfServiceView]|", 0, {}, {{"termsOfServiceView", termsOfServiceView}}))
        platform::ui::addConstraints(*page, *made);
    }
    if (scroll)
      scroll->addSubview(page);
  }
  if (auto button = termsOfServiceButton.lock()) {
    auto sheet = VXStyleSheet::globalStyleSheet();
    if (sheet)
      if (auto font = sheet->fontSubline())
        button->titleLabel()->setFont(font->font());
    button->setTitleColor(Color::whiteColor(), platform::ui::kControlStateNormal);
    // Zero lifts the limit on lines; the title below holds a line break and needs at least two.
    button->titleLabel()->setNumberOfLines(0);
    button->titleLabel()->setTextAlignment(platform::graphics::TextAlignment::Center);
    button->setTitle(
        VXLoginTools::localized("By continuing you accept our\nTerms of Service & Privacy Policy",
                                "By continuing you accept our Terms of Service & Privacy Policy"),
        platform::ui::kControlStateNormal);
  }
}

void VXTryoutViewController::viewWillLayoutSubviews() {
  const Size size = view()->bounds().size;
  const double n = static_cast<double>(subviews_.size());
  if (auto scroll = scrollView.lock())
    scroll->setContentSize(Size{size.width * n, size.height});
  for (auto& page : subviews_) {
    // Setting the bounds resizes a page about its centre, which can shift its top edge, so y is
    // put back to 0 below. The x position is written back as found; viewDidLoad() and
    // updateOrientation() are what set the pages in their row.
    page->setBounds(Rect(0, 0, size.width, size.height));
    auto frame = page->frame();
    page->setFrame(Rect(frame.origin.x, 0, frame.size.width, frame.size.height));
  }
  ViewController::viewWillLayoutSubviews();
}

void VXTryoutViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  updateOrientation();
}

// Lays the row out for the scroll view's present width and returns to the current page. The offset
// counts points, not pages, so it has to be worked out anew: the third page lies at 640 when the
// width is 320, but at 960 when it is 480. The content size is set first so that the offset falls
// within it.
void VXTryoutViewController::updateOrientation() {
  auto scroll = scrollView.lock();
  if (!scroll)
    return;
  const Size size = scroll->bounds().size;
  const int n = static_cast<int>(subviews_.size());
  for (int i = 0; i < n; ++i)
    subviews_[i]->setFrame(Rect(i * size.width, 0, size.width, size.height));
  scroll->setContentSize(Size{size.width * n, size.height});
  scroll->setContentOffset(Point{size.width * currentPage(), 0});
}

// Without the dots the first page counts as current.
int VXTryoutViewController::currentPage() const {
  auto dots = pageControl.lock();
  return dots ? dots->currentPage() : 0;
}

void VXTryoutViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView& scroll) {
  const int n = static_cast<int>(subviews_.size());
  const double width = scroll.contentSize().width;
  // Guards the division below, as the content has no width before its first layout.
  if (n == 0 || width <= 0)
    return;
  // Turns the offset into a page index by its share of the whole width: 640 of 960 with three
  // pages gives 2, the last page.
  const int page = static_cast<int>(scroll.contentOffset().x / width * n);
  if (auto dots = pageControl.lock())
    dots->setCurrentPage(page);
  tellDelegate();
}

void VXTryoutViewController::onPageControlValueChanged() {
  const int page = currentPage();
  // The index goes straight into subviews_ below, so it must lie in range; this also covers an
  // empty row.
  if (page < 0 || page >= static_cast<int>(subviews_.size()))
    return;
  if (auto scroll = scrollView.lock())
    scroll->scrollRectToVisible(subviews_[page]->frame(), true);
}

void VXTryoutViewController::showNextPage() {
  // Without pages there is nothing to page to and no last page to report.
  const int n = static_cast<int>(subviews_.size());
  if (n == 0)
    return;
  // On the second of three pages the dots go from 1 to 2 and the scroll follows. On the last page
  // nothing moves, but the delegate is still told.
  if (currentPage() < n - 1) {
    if (auto dots = pageControl.lock())
      dots->setCurrentPage(currentPage() + 1);
    // Called directly, since setting the dots' page from code does not send their value-changed
    // event.
    onPageControlValueChanged();
  }
  tellDelegate();
}

// Indexes start at 0, so with three pages the report is true at page 2.
void VXTryoutViewController::tellDelegate() {
  const int n = static_cast<int>(subviews_.size());
  if (auto d = delegate())
    d->tryoutViewDidScrollToLastView(*this, currentPage() == n - 1);
}

// Gives nullptr when the pages came as plain views, when the index is out of range, or when the
// page's controller does not implement the tracking interface. The pointer is not owned by the
// caller and is valid only while this pager keeps the page controller.
VXLoginTrackingProtocol* VXTryoutViewController::lastVisibleTryout() const {
  const int page = currentPage();
  if (page < 0 || page >= static_cast<int>(subviewViewControllers_.size()))
    return nullptr;
  return dynamic_cast<VXLoginTrackingProtocol*>(subviewViewControllers_[page].get());
}

// The pager presents nothing itself; the delegate decides how the terms are opened.
void VXTryoutViewController::onTermsOfServiceButtonTapped() {
  if (auto d = delegate())
    d->showTermsOfServiceOnTryoutViewController(*this);
}
