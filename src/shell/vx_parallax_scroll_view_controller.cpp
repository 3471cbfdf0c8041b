/*
 * Shows pages side by side in a paging scroll view, above background images that shift as the
 * pages move. Loading the view puts the backgrounds below the scroll view and lays out the pages;
 * after that each scroll step turns the content offset into a fractional page number, which drives
 * the backgrounds, the dots and the callbacks to the pages. pageChanged() settles which page is
 * current once a movement has ended. Layout passes redo the geometry with the scroll delegate
 * detached, so that they do not set off the scroll handling themselves.
 */
#include "src/shell/vx_parallax_scroll_view_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/motion_effect.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/screen.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::View;

namespace {

// The constructor sizes the backgrounds before the view is loaded, so they are measured against
// the screen and not against the scroll view.
double parallaxMainScreenWidth() {
  return platform::ui::Screen::mainScreen().bounds().width();
}

// Frames are set on every scroll step and layout pass: an unchanged one is left alone so a
// resting container asks for nothing.
void setParallaxFrame(View& view, const Rect& frame) {
  if (view.frame() != frame)
    view.setFrame(frame);
}

platform::ui::NibContents buildParallaxScrollViewNib(
    const std::shared_ptr<platform::Object>& owner) {
  auto root = std::make_shared<View>(platform::ui::Screen::mainScreen().bounds());
  // No fill of its own: the layers cover the screen, and a full-screen fill under them
  // would cost every frame of a swipe.
  root->setClipsToBounds(true);
  auto scroll = std::make_shared<platform::ui::ScrollView>(root->bounds());
  scroll->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                              platform::ui::kAutoresizingFlexibleHeight);
  // Paging brings a swipe to rest on a multiple of the scroll view's width, so offset divided by
  // width is a whole page number at rest.
  scroll->setPagingEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(false);
  scroll->setShowsVerticalScrollIndicator(false);
  // The backgrounds lie below the scroll view, so a fill here would cover them.
  scroll->setBackgroundColor(std::nullopt);
  root->addSubview(scroll);
  auto dots = std::make_shared<platform::ui::PageControl>();
  // The dots are placed by the two constraints below; constraints derived from their frame as well
  // would conflict with those.
  dots->setTranslatesAutoresizingMaskIntoConstraints(false);
  dots->setPageIndicatorTintColor(Color::white(1, 0.4));
  dots->setCurrentPageIndicatorTintColor(Color::whiteColor());
  root->addSubview(dots);
  auto centre = LayoutConstraint::constraintWithItem(dots.get(), LayoutAttribute::CenterX,
                                                     platform::ui::LayoutRelation::Equal,
                                                     root.get(), LayoutAttribute::CenterX, 1, 0);
  // The root is the first item, so a positive constant lifts the dots: 20 puts their lower edge 20
  // above the root's.
  auto bottom = LayoutConstraint::constraintWithItem(root.get(), LayoutAttribute::Bottom,
                                                     platform::ui::LayoutRelation::Equal,
                                                     dots.get(), LayoutAttribute::Bottom, 1, 0);
  platform::ui::addConstraints(*root, {centre, bottom});
  // An owner of this class gets its members filled directly; any other owner has to take the views
  // from the outlets.
  if (auto c = std::dynamic_pointer_cast<VXParallaxScrollViewController>(owner)) {
    c->pageScrollView_ = scroll;
    c->pageControl_ = dots;
    c->pageControlBottomSpaceConstraint_ = bottom;
  }
  platform::ui::NibContents contents;
  contents.view = root;
  contents.outlets = {{"pageScrollView", scroll},
                      {"pageControl", dots},
                      {"pageControlBottomSpaceConstraint", bottom}};
  return contents;
}

}  // namespace

void VXParallaxScrollViewController::registerNib() {
  auto& registry = platform::ui::NibRegistry::shared();
  // The first registration stays, so every new controller can call this without replacing the
  // builder.
  if (!registry.hasNib(kNibName))
    registry.registerNib(kNibName, buildParallaxScrollViewNib);
}

VXParallaxScrollViewController::VXParallaxScrollViewController(
    std::vector<PagePtr> pageViewControllers,
    std::vector<std::shared_ptr<platform::graphics::Image>> images,
    std::vector<double> backgroundImageYOffsets,
    double maximumBounceWidth,
    platform::graphics::EdgeInsets parallaxMotionInsets)
    : ViewController(kNibName),
      yOffsets_(std::move(backgroundImageYOffsets)),
      maximumBounceWidth_(maximumBounceWidth),
      motionInsets_(parallaxMotionInsets) {
  // The base class already has the nib's name, so the builder must be registered before the view
  // is first loaded.
  registerNib();
  // Null pages are dropped, so the rest of the class may dereference every entry. Later pages move
  // up: of A, null and B, B gets index 1.
  for (auto& page : pageViewControllers)
    if (page)
      pages_.push_back(std::move(page));
  // Without pages there is neither a ratio nor a last dot.
  const double width = parallaxMainScreenWidth();
  // The share of the whole paged width that one bounce takes: a bounce of 80 with 4 pages on a
  // screen 400 wide gives 80 / 1600 = 0.05.
  const double ratio =
      pages_.empty() || width <= 0 ? 0 : maximumBounceWidth_ / (pages_.size() * width);
  for (const auto& image : images) {
    auto imageView = std::make_shared<platform::ui::ImageView>(image);
    // A null image still gets an empty view and holder, so its index goes on matching the vertical
    // offsets and the other images.
    Size size = image ? image->size() : Size{};
    imageView->setContentMode(platform::ui::ContentMode::Center);
    imageView->setClipsToBounds(false);
    // The frame is narrower than the image, which is centred at its own size and not clipped. With
    // a ratio of 0.05 an image 1000 wide gets a frame of 900 and spills 50 over either side, which
    // covers the edge during a bounce.
    imageView->setFrame(Rect(0, 0, size.width * (1 - 2 * ratio), size.height));
    auto holder = std::make_shared<View>(imageView->frame());
    holder->addSubview(imageView);
    backgroundImageViews_.push_back(imageView);
    backgroundViews_.push_back(holder);
  }
  maximumPageControlIndex_ = pages_.empty() ? 0 : pages_.size() - 1;
  if (!pages_.empty())
    currentPage_ = pages_.front();
}

VXParallaxScrollViewController::~VXParallaxScrollViewController() {
  visiblePages_.clear();
  // The current page gets a closing didDisappear(); pages that were merely partly visible are
  // released without one.
  if (auto* page = protocolOf(currentPage_))
    page->didDisappear();
}

std::shared_ptr<platform::ui::ViewController> VXParallaxScrollViewController::viewController() {
  return sharedController();
}

VXParallaxPageViewControllerProtocol* VXParallaxScrollViewController::protocolOf(
    const PagePtr& page) {
  // Gives null for a null page as well as for one that does not implement the protocol, so callers
  // test the result before use.
  return dynamic_cast<VXParallaxPageViewControllerProtocol*>(page.get());
}

const VXParallaxScrollViewController::PagePtr* VXParallaxScrollViewController::pageAt(
    double index) const {
  // Written as a negated comparison so that NaN is refused too, before the cast to an index.
  // During a bounce at -0.2, floor gives -1 and so no page.
  if (!(index >= 0) || index >= static_cast<double>(pages_.size()))
    return nullptr;
  return &pages_[static_cast<size_t>(index)];
}

// Compares by identity and gives kVXPageNotFound for null or a foreign controller, so check the
// result before using it as an index.
size_t VXParallaxScrollViewController::indexOfPage(const platform::ui::ViewController* page) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].get() == page)
      return i;
  return kVXPageNotFound;
}

void VXParallaxScrollViewController::setBackgroundContentXOffsetLeading(double leading,
                                                                        double trailing) {
  const double width = parallaxMainScreenWidth();
  // The distance from the first page's offset to the last one's: 3 pages on a width of 400 give
  // 800. A leading value of 80 is then 0.1, and a holder 1000 wide, 600 more than the screen, has
  // its image moved left by 60 and loses 60 in width. With a single page the span is 0 and nothing
  // shifts.
  const double span = static_cast<double>(pages_.size()) * width - width;
  const double fL = span > 0 ? leading / span : 0;
  const double fT = span > 0 ? trailing / span : 0;
  for (size_t i = 0; i < backgroundViews_.size(); ++i) {
    auto& holder = backgroundViews_[i];
    Rect frame = holder->frame();
    const double excess = frame.width() - width;
    Rect imageFrame = backgroundImageViews_[i]->frame();
    backgroundImageViews_[i]->setFrame(
        Rect(-(excess * fL), imageFrame.minY(), imageFrame.width(), imageFrame.height()));
    holder->setFrame(Rect(frame.minX(), frame.minY(), frame.width() - (excess * fL + excess * fT),
                          frame.height()));
  }
}

// Screen events.

void VXParallaxScrollViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  setTitle("");
  // The backgrounds go in before the pages are set up, because that step ends by attaching the
  // scroll delegate, whose handling moves them.
  placeBackgroundViews();
  setUpPages();
}

// The resting top edge: centred in the scroll view, then moved by the image's offset. A height of
// 800, a holder of 600 and an offset of 20 give 400 - 300 + 20 = 120. An image without an offset
// is not centred but starts at 0.
double VXParallaxScrollViewController::backgroundBaseY(size_t index) const {
  auto scroll = pageScrollView();
  if (!scroll || index >= yOffsets_.size())
    return 0;
  // The offsets are single-precision values.
  return scroll->bounds().height() * 0.5 - backgroundViews_[index]->frame().height() * 0.5 +
         static_cast<float>(yOffsets_[index]);
}

void VXParallaxScrollViewController::placeBackgroundViews() {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  for (size_t i = 0; i < backgroundViews_.size(); ++i) {
    auto& holder = backgroundViews_[i];
    Rect f = holder->frame();
    holder->setFrame(Rect(f.minX(), backgroundBaseY(i), f.width(), f.height()));
    // Each holder goes directly below the scroll view and so above the ones before it: the first
    // image ends up furthest back.
    view()->insertSubviewBelowSubview(holder, scroll.get());
  }
}

void VXParallaxScrollViewController::setUpPages() {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  if (auto dots = pageControl()) {
    dots->setNumberOfPages(static_cast<int>(pages_.size()));
    // With interaction off, touches on the dots reach the pages below instead of changing the dot.
    dots->setUserInteractionEnabled(false);
    // The dots keep this handler, and they belong to this controller's own view; a strong pointer
    // would let the two keep each other alive.
    std::weak_ptr<VXParallaxScrollViewController> weak = sharedAs<VXParallaxScrollViewController>();
    dots->addTarget(
        [weak](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->pageControlPageChanged();
        },
        platform::ui::kControlEventValueChanged);
    addMotionEffect(*dots, 1.0);
    // Applies a space that was set before the view existed and could only be stored then.
    if (auto bottom = pageControlBottomSpaceConstraint())
      bottom->setConstant(pageControlBottomSpace_);
    updatePageControlAlpha(0);
  }
  if (!pages_.empty())
    setScrollingByPage(pages_.front());
  // The pages lie side by side at the scroll view's size, framed here and again at every
  // layout pass: this layout engine reads a scroll view's edges as its bounds, not as its
  // content, so constraints cannot chain pages across the content.
  const Size size = scroll->bounds().size;
  double x = 0;
  for (const auto& page : pages_) {
    auto pageView = page->view();
    pageView->setFrame(Rect(x, 0, size.width, size.height));
    // Containment order: the page becomes a child before its view is added, and is told of its
    // parent afterwards.
    addChildViewController(page);
    scroll->addSubview(pageView);
    page->didMoveToParentViewController(this);
    x += size.width;
  }
  // After the loop x is the total width: three pages of 400 start at 0, 400 and 800 and leave
  // 1200.
  totalContentSize_ = Size{x, size.height};
  scroll->setContentSize(totalContentSize_);
  addMotionEffect(*scroll, 1.0);
  // Attached last, so that framing the pages and setting the content size do not run the scroll
  // handling on a half-built container.
  attachScrollDelegate(true);
}

// The scroll view gets a weak pointer and does not keep the controller alive. Detaching lets a
// layout pass move the content without scrollViewDidScroll() answering.
void VXParallaxScrollViewController::attachScrollDelegate(bool attach) {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  if (attach)
    scroll->setDelegate(std::weak_ptr<platform::ui::ScrollViewDelegate>(
        std::shared_ptr<platform::ui::ScrollViewDelegate>(
            sharedAs<VXParallaxScrollViewController>())));
  else
    scroll->setDelegate({});
}

void VXParallaxScrollViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, animated);
    nav->setNeedsStatusBarAppearanceUpdate();
  }
  setScrollingByPage(currentPage_);
  // Runs a pending layout now, so pages and backgrounds are in place before the screen is seen.
  view()->layoutIfNeeded();
}

void VXParallaxScrollViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  // Covers the container's own appearance; a page reached later by scrolling gets its didAppear()
  // from pageChanged().
  if (auto* page = protocolOf(currentPage_))
    page->didAppear();
}

void VXParallaxScrollViewController::framePagesSideBySide() {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  const Size size = scroll->bounds().size;
  for (size_t i = 0; i < pages_.size(); ++i)
    setParallaxFrame(*pages_[i]->view(), Rect(i * size.width, 0, size.width, size.height));
}

void VXParallaxScrollViewController::viewDidLayoutSubviews() {
  auto scroll = pageScrollView();
  if (currentPage_ && scroll) {
    // The order matters: pages are framed first, then the content size is summed from those
    // frames, then the current page is scrolled to, and only then is the offset read for
    // everything that follows.
    attachScrollDelegate(false);
    framePagesSideBySide();
    restoreFullContentSize(true);
    scrollToPage(currentPage_, false);
    const double x = scroll->contentOffset().x;
    moveBackgroundSideways(x);
    const double width = scroll->bounds().width();
    const double p = width > 0 ? x / width : 0;
    checkPageRegion(p);
    updateCurrentDot(p);
    updatePageControlAlpha(p);
    // Stored after checkPageRegion(), which compares the new position with the previous one.
    previousInterpolatedPageNumber_ = p;
    attachScrollDelegate(true);
    double offset = 0;
    if (auto* page = protocolOf(currentPage_)) {
      double pageX = currentPage_->view()->convertPointToView(Point{0, 0}, view().get()).x;
      // A page with no answer counts as 0 here, which puts the backgrounds back at their base
      // height; reportToPage() leaves them where they are instead.
      offset = page->backgroundOffsetForXPosition(pageX).value_or(0);
    }
    moveBackgroundVertically(offset);
  }
  ViewController::viewDidLayoutSubviews();
}

// The page control.

void VXParallaxScrollViewController::setPageControlBottomSpace(double space) {
  // Kept even when there is no constraint yet; setUpPages() applies it later.
  pageControlBottomSpace_ = space;
  if (auto bottom = pageControlBottomSpaceConstraint())
    bottom->setConstant(space);
  // Asking for the view would load it, so the layout is run only when it already exists.
  if (isViewLoaded())
    view()->layoutIfNeeded();
}

void VXParallaxScrollViewController::setMinimumPageControlIndex(size_t minimum, size_t maximum) {
  // Both bounds are page numbers and both count: 1 and 3 give three dots, the first of which
  // stands for page 1.
  minimumPageControlIndex_ = minimum;
  maximumPageControlIndex_ = maximum;
  if (auto dots = pageControl()) {
    // A minimum above the maximum counts no dots instead of wrapping round.
    dots->setNumberOfPages(maximum >= minimum ? static_cast<int>(maximum + 1 - minimum) : 0);
    if (auto scroll = pageScrollView(); scroll && scroll->bounds().width() > 0)
      updateCurrentDot(scroll->contentOffset().x / scroll->bounds().width());
  }
}

void VXParallaxScrollViewController::updateCurrentDot(double p) {
  auto dots = pageControl();
  if (!dots)
    return;
  // A page before the counted range is the first dot, not the last.
  const double dot = std::round(p) - static_cast<double>(minimumPageControlIndex_);
  // Compared before subtracting, because these are unsigned and would wrap round. With bounds 1
  // and 3 the last dot is 2, so position 2.4 selects dot 1 and position 0.2 is held at dot 0.
  const double last = maximumPageControlIndex_ >= minimumPageControlIndex_
                          ? static_cast<double>(maximumPageControlIndex_ - minimumPageControlIndex_)
                          : 0;
  dots->setCurrentPage(static_cast<int>(std::clamp(dot, 0.0, last)));
}

void VXParallaxScrollViewController::showPageControlAnimated(bool animated) {
  auto dots = pageControl();
  // Only the hidden flag counts: dots faded to 0 by updatePageControlAlpha() are not hidden, and
  // this call leaves them alone.
  if (!dots || !dots->isHidden())
    return;
  if (animated)
    View::animateWithDuration(0.2, [dots] { dots->setAlpha(1.0); });
  else
    dots->setAlpha(1.0);
  dots->setHidden(false);
}

void VXParallaxScrollViewController::hidePageControlAnimated(bool animated) {
  auto dots = pageControl();
  if (!dots || dots->isHidden())
    return;
  if (animated) {
    std::weak_ptr<platform::ui::PageControl> weak = dots;
    // The flag is set when the fade has ended; set at once, it would make the dots vanish without
    // one.
    View::animateWithDuration(
        0.2, [dots] { dots->setAlpha(0); },
        [weak](bool) {
          if (auto d = weak.lock())
            d->setHidden(true);
        });
  } else {
    // The alpha is cleared here too, so that a later animated show has something to fade in from.
    dots->setAlpha(0);
    dots->setHidden(true);
  }
}

void VXParallaxScrollViewController::pageControlPageChanged() {
  if (auto dots = pageControl())
    checkPageRegion(dots->currentPage());
}

void VXParallaxScrollViewController::updatePageControlAlpha(double p) {
  auto dots = pageControl();
  if (!dots)
    return;
  const PagePtr* left = pageAt(std::floor(p));
  const PagePtr* right = pageAt(std::ceil(p));
  // A page hides the dots only by answering false; one without the protocol leaves them visible.
  auto hides = [](const PagePtr* page) {
    auto* proto = page ? protocolOf(*page) : nullptr;
    return proto && proto->shouldShowPageControl() == false;
  };
  double aL = pageControlAlpha_, aR = pageControlAlpha_;
  // The fraction blends the two neighbours: at 1.25, with an alpha of 1 and a right page that
  // hides the dots, the result is 0.25 * 0 + 0.75 * 1 = 0.75.
  const double f = p - std::floor(p);
  if (left && hides(left)) {
    aL = 0;
    // Beyond the last page there is no neighbour, so the hiding page decides for both sides;
    // otherwise the dots would begin to show during the bounce.
    if (!right)
      aR = 0;
  }
  if (right && hides(right)) {
    aR = 0;
    if (!left)
      aL = 0;
  }
  dots->setAlpha(f * aR + (1 - f) * aL);
}

// Paging.

void VXParallaxScrollViewController::setScrollingByPage(const PagePtr& page) {
  auto scroll = pageScrollView();
  if (!page || !scroll)
    return;
  auto* proto = protocolOf(page);
  // Scrolling is allowed unless the page itself refuses it.
  const bool enabled = !proto || proto->shouldBeScrollable().value_or(true);
  if (scroll->isScrollEnabled() != enabled)
    scroll->setScrollEnabled(enabled);
}

void VXParallaxScrollViewController::checkPageRegion(double p) {
  // Acts only when the whole part of the position changes: 0.3 to 0.8 does nothing, 0.8 to 1.6
  // goes on and rounds to page 2. Callers therefore store the new position after this call.
  if (std::floor(p) == std::floor(previousInterpolatedPageNumber_))
    return;
  const double n = std::round(p);
  const PagePtr* page = pageAt(n);
  if (!page)
    return;
  setScrollingByPage(*page);
  scrollToPage(*page, false);
}

void VXParallaxScrollViewController::scrollToPageIndex(size_t index, bool animated) {
  if (index < pages_.size())
    scrollToPage(pages_[index], animated);
}

void VXParallaxScrollViewController::scrollToPage(const PagePtr& page, bool animated) {
  auto scroll = pageScrollView();
  const size_t index = indexOfPage(page.get());
  if (!scroll || index == kVXPageNotFound)
    return;
  auto pageView = page->view();
  // Only a page at least 1 ahead of the offset is scrolled to. With pages 400 wide and the offset
  // at 560, page 1 at 400 ends here and page 2 at 800 goes on. A nested call for a page already
  // reached ends here too.
  if (pageView->frame().minX() - scroll->contentOffset().x < 1)
    return;
  // The delegate can refuse the page; the page before it is then told, and neither offset nor
  // scroll flag has changed.
  if (auto d = delegate(); d && !d->parallaxScrollViewControllerShouldGoToPage(index)) {
    if (index > 0)
      if (auto* before = protocolOf(pages_[index - 1]))
        before->willReturnToPageDueToBlockedNextPage();
    return;
  }
  // A blocked page may have cut the content short, which would keep the target out of reach.
  restoreFullContentSize(false);
  // Keeps the user from dragging during the move. pageChanged() sets the flag again, so every way
  // out of the move has to reach it.
  scroll->setScrollEnabled(false);
  scroll->scrollRectToVisible(pageView->frame(), animated);
  // An animated move ends in scrollViewDidEndScrollingAnimation(); one without animation has no
  // such end, so the change is settled here.
  if (!animated)
    pageChanged();
}

void VXParallaxScrollViewController::scrollViewDidScroll(platform::ui::ScrollView& scroll) {
  if (pages_.size() < 2)
    return;
  const double x = scroll.contentOffset().x;
  moveBackgroundSideways(x);
  const double width = scroll.bounds().width();
  const double p = width > 0 ? x / width : 0;
  // A step the user's drag (or its glide) caused is left to the drag: re-entering the
  // nearest page here would end the first swipe back from a page at rest.
  if (!scroll.isDragging() && !scroll.isDecelerating())
    checkPageRegion(p);
  // Floor and ceil name the two pages on screen: at 1.3 these are 1 and 2, at rest both are the
  // same page.
  reportToPage(std::floor(p));
  reportToPage(std::ceil(p));
  updateCurrentDot(p);
  updatePageControlAlpha(p);
  const PagePtr* left = pageAt(std::floor(p));
  const PagePtr* right = pageAt(std::ceil(p));
  // During a bounce one neighbour is missing, and no page is reported as gone.
  if (left && right) {
    // Loops over a copy, because pages are erased from the member on the way.
    const auto visible = visiblePages_;
    for (const auto& page : visible) {
      if (page == *left || page == *right)
        continue;
      std::erase(visiblePages_, page);
      if (auto* proto = protocolOf(page))
        proto->didDisappear();
    }
  }
  // Stored last, since checkPageRegion() above needs the position of the step before.
  previousInterpolatedPageNumber_ = p;
}

void VXParallaxScrollViewController::scrollViewDidEndDecelerating(platform::ui::ScrollView&) {
  pageChanged();
}

void VXParallaxScrollViewController::scrollViewDidEndScrollingAnimation(platform::ui::ScrollView&) {
  pageChanged();
}

void VXParallaxScrollViewController::pageChanged() {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  const double width = scroll->bounds().width();
  const double n = std::round(width > 0 ? scroll->contentOffset().x / width : 0);
  const PagePtr* at = pageAt(n);
  // No page lies there, yet scrolling must come back on, as scrollToPage() may have turned it off.
  if (!at) {
    scroll->setScrollEnabled(true);
    return;
  }
  PagePtr page = *at;
  // Coming to rest on the same page sends no second didAppear(), but still restores the scroll
  // flag.
  if (page == currentPage_) {
    setScrollingByPage(page);
    return;
  }
  // Set before the callbacks, so that one calling back into this controller already finds the new
  // page. The delegate hears of it before the page does.
  currentPage_ = page;
  setScrollingByPage(page);
  if (auto d = delegate())
    d->parallaxScrollViewControllerDidGoToPage(static_cast<size_t>(n));
  if (auto* proto = protocolOf(page))
    proto->didAppear();
}

// Motion effects.

void VXParallaxScrollViewController::addMotionEffect(View& view, double percentage) {
  // A view that already has effects is left alone, so new insets take hold only after the old
  // effects are removed.
  if (!view.motionEffects().empty())
    return;
  const double share = static_cast<float>(percentage);
  using Effect = platform::ui::InterpolatingMotionEffect;
  auto vertical = std::make_shared<Effect>("center.y", Effect::Type::TiltAlongVerticalAxis);
  // The minimum is negated so that the insets span a range around the resting place: a share of
  // 0.5 with a top inset of 10 gives -5.
  vertical->setMinimumRelativeValue(-(share * motionInsets_.top));
  vertical->setMaximumRelativeValue(share * motionInsets_.bottom);
  auto horizontal = std::make_shared<Effect>("center.x", Effect::Type::TiltAlongHorizontalAxis);
  horizontal->setMinimumRelativeValue(-(share * motionInsets_.left));
  horizontal->setMaximumRelativeValue(share * motionInsets_.right);
  auto group = std::make_shared<platform::ui::MotionEffectGroup>();
  group->setMotionEffects({horizontal, vertical});
  view.addMotionEffect(group);
}

void VXParallaxScrollViewController::removeMotionEffectsFromPageScrollView() {
  if (auto scroll = pageScrollView())
    for (const auto& effect : scroll->motionEffects())
      scroll->removeMotionEffect(effect);
}

// Content size and background.

void VXParallaxScrollViewController::restoreFullContentSize(bool forced) {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  // Unforced, this only undoes a shortened content. A layout pass forces it, because the pages may
  // have new widths while the two stored sizes still agree.
  if (!forced && totalContentSize_ == scroll->contentSize())
    return;
  double width = 0;
  for (const auto& page : pages_)
    width += page->view()->frame().width();
  totalContentSize_ = Size{width, scroll->bounds().height()};
  scroll->setContentSize(totalContentSize_);
}

void VXParallaxScrollViewController::stopContentBeforePage(const PagePtr& page) {
  // Ends the content at the page's left edge: for a page at 800 with a width of 400, the last
  // resting offset is 400. totalContentSize_ keeps the full size, so restoreFullContentSize() can
  // notice the difference.
  if (auto scroll = pageScrollView())
    scroll->setContentSize(Size{page->view()->frame().minX(), scroll->contentSize().height});
}

void VXParallaxScrollViewController::moveBackgroundSideways(double x) {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  const double width = scroll->bounds().width();
  const double range = totalContentSize_.width - width;
  // The offset is held within one bounce at either end. The inner maximum keeps the upper limit
  // from falling below the lower one when there is no range, which std::clamp requires.
  x = std::clamp(x, -maximumBounceWidth_,
                 std::max(-maximumBounceWidth_, range + maximumBounceWidth_));
  // The share of the way to the last page. With 4 pages of 400 the range is 1200, so an offset of
  // 600 gives 0.5 and a holder 900 wide moves to -250; at 1200 it stands at -500, its right edge
  // exactly at 400.
  const double f = range > 0 ? x / range : 0;
  for (auto& holder : backgroundViews_) {
    Rect frame = holder->frame();
    setParallaxFrame(
        *holder, Rect(-f * (frame.width() - width), frame.minY(), frame.width(), frame.height()));
  }
}

void VXParallaxScrollViewController::moveBackgroundVertically(double offset) {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  const double height = scroll->bounds().height();
  for (size_t i = 0; i < backgroundViews_.size(); ++i) {
    Rect frame = backgroundViews_[i]->frame();
    // Counted from the base height and not from the present frame, so repeated steps do not add
    // up. An offset of 0.1 at a height of 800 moves a background 80 down from its base.
    setParallaxFrame(*backgroundViews_[i], Rect(frame.minX(), backgroundBaseY(i) + offset * height,
                                                frame.width(), frame.height()));
  }
}

void VXParallaxScrollViewController::reportToPage(double index) {
  const PagePtr* at = pageAt(index);
  if (!at)
    return;
  PagePtr page = *at;
  // A page is checked for blocking once as it comes into sight, not at every step while it stays
  // visible.
  if (std::find(visiblePages_.begin(), visiblePages_.end(), page) == visiblePages_.end()) {
    visiblePages_.push_back(page);
    checkBlockedPage(page);
  }
  auto* proto = protocolOf(page);
  if (!proto)
    return;
  // Measured in the container's view: halfway between pages 1 and 2 at a width of 400, page 1
  // reports -200 and page 2 reports 200.
  const double x = page->view()->convertPointToView(Point{0, 0}, view().get()).x;
  proto->didScrollToXPosition(x);
  // The right page is reported after the left one, so its offset stands when both give one.
  if (auto offset = proto->backgroundOffsetForXPosition(x))
    moveBackgroundVertically(*offset);
}

void VXParallaxScrollViewController::checkBlockedPage(const PagePtr& page) {
  auto scroll = pageScrollView();
  if (!scroll)
    return;
  const double t = scroll->panGestureRecognizer()->translationInView(scroll->superview()).x;
  const double width = scroll->bounds().width();
  // A negative translation is a drag to the left, towards the next page; other movements need no
  // check.
  if (!(t < 0) || width <= 0)
    return;
  // From page 1 at 400, a translation of -10 with the offset at 410 gives 420 / 400, rounded up to
  // 2, so page 1 is the one told below if the way is blocked.
  const double j = std::ceil((scroll->contentOffset().x - t) / width);
  if (j < 1 || j >= static_cast<double>(pages_.size()))
    return;
  auto d = delegate();
  // Without a delegate nothing is blocked. An allowed page also undoes a cut left by an earlier
  // refusal.
  if (!d || d->parallaxScrollViewControllerShouldGoToPage(indexOfPage(page.get()))) {
    restoreFullContentSize(false);
    return;
  }
  stopContentBeforePage(page);
  if (auto* before = protocolOf(pages_[static_cast<size_t>(j) - 1]))
    before->willReturnToPageDueToBlockedNextPage();
}
