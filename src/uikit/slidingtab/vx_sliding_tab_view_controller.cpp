/*
 * Shows a list of tabs as a strip of entries over a page controller and keeps the two in step. The
 * list in datasource_ is the source of both: the strip is rebuilt from it, and the page controller
 * asks it for neighbouring pages. A tap goes through tabSelected and switchToSlidingTab to
 * showPage; the page controller then reports back, and the current index is worked out from the
 * page it shows. A swipe reaches the same index code when its animation ends. The page controller
 * exists only once the view is loaded, so the methods that change tabs or layout load the view
 * first.
 */
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "platform/ui/nib_registry.h"
#include "src/uikit/views/vx_layout_helpers.h"
#include "src/uikit/views/vx_small_views.h"

using platform::graphics::Color;
using platform::graphics::Rect;
using platform::ui::Button;
using platform::ui::LayoutAttribute;
using platform::ui::LayoutConstraint;
using platform::ui::NibContents;
using platform::ui::PageViewControllerNavigationDirection;
using platform::ui::View;
using platform::ui::ViewController;

namespace {

// Used both in the constructor and when the nib is registered; the two must agree for the view to
// load.
constexpr const char* kSlidingTabNib = "VXSlidingTabViewController";
constexpr double kDefaultStripHeight = 44;
constexpr double kStripAnimationDuration = 0.3;

// The page area fills the view; the strip lies over its top, a blur behind it
// and a hairline along its bottom.
NibContents buildSlidingTabNib(const std::shared_ptr<platform::Object>& owner) {
  // Frames here are design sizes; the constraints below fit the pages and the strip to the real
  // view.
  auto root = std::make_shared<View>(Rect(0, 0, 320, 480));
  auto pages = std::make_shared<View>(Rect(0, 0, 320, 480));
  // The strip has its designed size before its blur and hairline are put in, so
  // they follow it by their autoresizing when the strip takes the screen's width.
  auto strip = std::make_shared<View>(Rect(0, 0, 320, kDefaultStripHeight));
  auto blur = std::make_shared<VXBlurView>();
  auto hairline = std::make_shared<VXHairlineView>();
  // Only these two are placed by constraints. The blur and the hairline keep their autoresizing
  // masks and follow the strip.
  for (auto& v : std::vector<std::shared_ptr<View>>{pages, strip})
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The order of adding is the order of drawing: the strip must come after the pages to lie over
  // them.
  root->addSubview(pages);
  root->addSubview(strip);
  blur->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                            platform::ui::kAutoresizingFlexibleHeight);
  strip->addSubview(blur);
  hairline->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                platform::ui::kAutoresizingFlexibleTopMargin);
  strip->addSubview(hairline);
  pages->setClipsToBounds(true);
  // Left unclipped, so what reaches past the strip stays visible, such as the tab separators,
  // which begin one point above it.
  strip->setClipsToBounds(false);
  auto* r = root.get();
  // Three constraints are kept in variables because they change later: the pages' top when the
  // blur is turned off, the strip's top when it slides in or out, and its height in
  // setTabViewHeight.
  auto pagesTop = vxPin(pages.get(), LayoutAttribute::Top, r, LayoutAttribute::Top);
  auto stripTop = vxPin(strip.get(), LayoutAttribute::Top, r, LayoutAttribute::Top);
  auto stripHeight = vxFixed(strip.get(), LayoutAttribute::Height, kDefaultStripHeight);
  platform::ui::addConstraints(
      *root,
      {pagesTop, vxPin(pages.get(), LayoutAttribute::Leading, r, LayoutAttribute::Leading),
       vxPin(pages.get(), LayoutAttribute::Trailing, r, LayoutAttribute::Trailing),
       vxPin(pages.get(), LayoutAttribute::Bottom, r, LayoutAttribute::Bottom), stripTop,
       stripHeight, vxPin(strip.get(), LayoutAttribute::Leading, r, LayoutAttribute::Leading),
       vxPin(strip.get(), LayoutAttribute::Trailing, r, LayoutAttribute::Trailing)});
  blur->setFrame(Rect(0, 0, 320, kDefaultStripHeight));
  // At y 43 in a strip 44 high. The flexible top margin keeps it on the bottom edge, so at a
  // height of 60 it moves to 59.
  hairline->setFrame(Rect(0, kDefaultStripHeight - 1, 320, 1));
  if (auto c = std::dynamic_pointer_cast<VXSlidingTabViewController>(owner)) {
    c->pageViewControllerContainerView = pages;
    c->pageViewControllerContainerViewTopConstraint = pagesTop;
    c->tabContainerView = strip;
    c->tabContainerViewHeightConstraint = stripHeight;
    c->tabContainerViewTopConstraint = stripTop;
    c->tabBlurView = blur;
    c->tabSeparatorView = hairline;
  }
  NibContents contents;
  contents.view = root;
  contents.outlets = {{"pageViewControllerContainerView", pages},
                      {"pageViewControllerContainerViewTopConstraint", pagesTop},
                      {"tabContainerView", strip},
                      {"tabContainerViewHeightConstraint", stripHeight},
                      {"tabContainerViewTopConstraint", stripTop},
                      {"tabBlurView", blur},
                      {"tabSeparatorView", hairline}};
  return contents;
}

}  // namespace

// --- pages ---

VXSlidingTabPageViewController::VXSlidingTabPageViewController()
    : PageViewController(platform::ui::PageViewControllerTransitionStyle::Scroll,
                         platform::ui::PageViewControllerNavigationOrientation::Horizontal) {}

// The same object is kept under its own type, for the call made after pages are set, and given to
// the base class for the ordinary page events. An expired pointer clears the base delegate.
void VXSlidingTabPageViewController::setDelegate(
    std::weak_ptr<VXSlidingTabPageViewControllerDelegate> d) {
  slidingDelegate_ = d;
  PageViewController::setDelegate(
      std::weak_ptr<platform::ui::PageViewControllerDelegate>(d.lock()));
}

// Without animation the caller's completion runs first and the delegate second, so the completion
// still sees the old current index. A set that did not finish is reported to the caller but not to
// the delegate.
void VXSlidingTabPageViewController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers,
    PageViewControllerNavigationDirection direction,
    bool animated,
    std::function<void(bool)> completion) {
  // Held weakly because the page controller is handed this completion itself, and a strong pointer
  // could keep it alive.
  auto weak = std::weak_ptr<VXSlidingTabPageViewController>(
      std::static_pointer_cast<VXSlidingTabPageViewController>(shared_from_this()));
  if (!animated) {
    PageViewController::setViewControllers(
        std::move(controllers), direction, false,
        [weak, completion = std::move(completion)](bool finished) {
          if (completion)
            completion(finished);
          auto self = weak.lock();
          if (!self || !finished)
            return;
          if (auto d = self->delegate())
            d->slidingTabPageViewControllerDidSetViewControllers(*self);
        });
    return;
  }
  // Copied before the list is moved away below, because the same pages are set a second time after
  // the animation.
  auto again = controllers;
  PageViewController::setViewControllers(
      std::move(controllers), direction, true,
      [weak, again = std::move(again), completion = std::move(completion)](bool finished) mutable {
        // When an animated change is broken off, the second set does not happen and the caller's
        // completion is not called.
        if (!finished)
          return;
        // Posted, so that the second set starts after the page controller has returned from its
        // own completion. The caller's completion is passed to that set and so runs once, at the
        // end. The delegate may be told twice for one change, so its method has to bear repeats.
        platform::RunLoop::main().post([weak, again = std::move(again),
                                        completion = std::move(completion)]() mutable {
          auto self = weak.lock();
          if (!self)
            return;
          self->setViewControllers(std::move(again), PageViewControllerNavigationDirection::Forward,
                                   false, std::move(completion));
          if (auto d = self->delegate())
            d->slidingTabPageViewControllerDidSetViewControllers(*self);
        });
      });
}

// --- the controller ---

VXSlidingTabViewController::VXSlidingTabViewController() : ViewController(kSlidingTabNib) {}

void VXSlidingTabViewController::loadView() {
  // The nib has to be registered before the base class loads the view, since that is when it is
  // looked up by name.
  auto& registry = platform::ui::NibRegistry::shared();
  if (!registry.hasNib(kSlidingTabNib))
    registry.registerNib(kSlidingTabNib, buildSlidingTabNib);
  ViewController::loadView();
}

// Starts from an empty list and strip and makes the page controller. Tabs put in the list before
// this point would be lost, which is why the add methods load the view before they insert.
void VXSlidingTabViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  datasource_.clear();
  tabViews_.clear();
  tabButtons_.clear();
  pageViewController_ = std::make_shared<VXSlidingTabPageViewController>();
  // Needs the controller to be owned by a shared_ptr already. The delegate and data source are
  // passed as weak pointers, as this object owns the page controller and strong ones would form a
  // cycle.
  auto self = std::static_pointer_cast<VXSlidingTabViewController>(shared_from_this());
  pageViewController_->setDelegate(std::weak_ptr<VXSlidingTabPageViewControllerDelegate>(self));
  pageViewController_->setDataSource(
      std::weak_ptr<platform::ui::PageViewControllerDataSource>(self));
  auto container = pageViewControllerContainerView.lock();
  auto pages = pageViewController_->view();
  // The pages take the container's current size and follow it by their mask from then on.
  pages->setFrame(container ? container->bounds() : view()->bounds());
  pages->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                             platform::ui::kAutoresizingFlexibleHeight);
  pages->setBackgroundColor(Color::clearColor());
  addChildViewController(pageViewController_);
  pageViewController_->didMoveToParentViewController(this);
  (container ? container : view())->addSubview(pages);
}

// Runs after each layout pass, so it does not force a rebuild. When the strip really changes
// width, say from 320 to 480 with four tabs, the entries go from 80 to 120 wide.
void VXSlidingTabViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  updateTabView(false);
}

// Marks the view first, so that layoutIfNeeded does the pass now and not at some later time.
void VXSlidingTabViewController::layoutNow() {
  view()->setNeedsLayout();
  view()->layoutIfNeeded();
}

// --- tabs ---

long VXSlidingTabViewController::indexOfTab(const std::shared_ptr<VXSlidingTab>& tab) const {
  // Compares pointers, not contents: an equal-looking copy of a tab is not found, and a tab listed
  // twice gives its first place.
  auto it = std::find(datasource_.begin(), datasource_.end(), tab);
  return it == datasource_.end() ? -1 : long(it - datasource_.begin());
}

// Finds a tab by its page. When two tabs share one controller, the first of them is returned, so
// the second cannot become current.
long VXSlidingTabViewController::indexOfSlidingTab(const ViewController* controller) const {
  for (size_t i = 0; i < datasource_.size(); ++i)
    if (datasource_[i]->viewController.get() == controller)
      return long(i);
  return -1;
}

std::shared_ptr<ViewController> VXSlidingTabViewController::viewControllerForIndex(
    long index) const {
  // The paging methods rely on the null result: one step before the first tab or after the last
  // ends the paging.
  if (index < 0 || index >= long(datasource_.size()))
    return nullptr;
  return datasource_[size_t(index)]->viewController;
}

bool VXSlidingTabViewController::containsSlidingTab(
    const std::shared_ptr<VXSlidingTab>& tab) const {
  return indexOfTab(tab) >= 0;
}

// Puts in the page without animation and leaves currentIndex_ alone; the index follows when the
// page controller reports the set. A tab without a page changes nothing, and its completion is not
// called.
void VXSlidingTabViewController::showPage(const std::shared_ptr<VXSlidingTab>& tab,
                                          PageViewControllerNavigationDirection direction,
                                          std::function<void(bool)> completion) {
  loadViewIfNeeded();
  if (!tab || !tab->viewController)
    return;
  pageViewController_->setViewControllers({tab->viewController}, direction, false,
                                          std::move(completion));
}

// Sets the page of the tab now at currentIndex_ once more, which also brings the index and the
// highlight up to date. It goes by position, so after a change to the list that position may hold
// another tab.
void VXSlidingTabViewController::updateCurrentIndexCache() {
  if (currentIndex_ >= 0 && currentIndex_ < long(datasource_.size()))
    showPage(datasource_[size_t(currentIndex_)], PageViewControllerNavigationDirection::Forward);
}

void VXSlidingTabViewController::addSlidingTab(std::shared_ptr<VXSlidingTab> tab, bool) {
  loadViewIfNeeded();
  if (!tab)
    return;
  // Added to the list before its page is shown, because the index is found by looking the shown
  // page up in the list.
  datasource_.push_back(tab);
  if (datasource_.size() == 1)
    showPage(tab, PageViewControllerNavigationDirection::Forward);
  else
    updateCurrentIndexCache();
  updateTabView();
}

void VXSlidingTabViewController::addSlidingTab(std::shared_ptr<VXSlidingTab> tab,
                                               std::int32_t index,
                                               bool) {
  loadViewIfNeeded();
  // Outside the list there is no place to insert at.
  if (!tab || index < 0 || size_t(index) > datasource_.size())
    return;
  datasource_.insert(datasource_.begin() + index, tab);
  // A tab inserted at the current position is shown in place of the one that was there. An index
  // equal to the size passes the check above and appends.
  if (index == currentIndex_)
    showPage(tab, PageViewControllerNavigationDirection::Reverse);
  else
    updateCurrentIndexCache();
  updateTabView();
}

void VXSlidingTabViewController::removeSlidingTab(const std::shared_ptr<VXSlidingTab>& tab, bool) {
  loadViewIfNeeded();
  long index = indexOfTab(tab);
  // An unknown tab changes neither the list nor the page; the strip is just brought up to date.
  if (index < 0) {
    updateTabView();
    return;
  }
  // A neighbour is shown while the tab is still listed: the one before it, or for the first tab
  // the one after. With A, B, C and A current, removing A shows B at index 1; after the erase B
  // stands at 0, and the index is read again to become 0.
  if (index == currentIndex_) {
    if (index > 0)
      showPage(datasource_[size_t(index - 1)], PageViewControllerNavigationDirection::Reverse);
    else if (size_t(index) + 1 < datasource_.size())
      showPage(datasource_[size_t(index + 1)], PageViewControllerNavigationDirection::Forward);
    else
      return;  // the last tab stays while it is shown
  } else {
    updateCurrentIndexCache();
  }
  datasource_.erase(datasource_.begin() + index);
  // The page change above counted the removed tab; name the shown page again.
  currentIndexFromShownPage();
  updateTabView();
}

void VXSlidingTabViewController::removeSlidingTabAtIndex(std::int32_t index, bool animated) {
  // Checked before the conversion to size_t, which would turn a negative index into a huge one.
  if (index < 0 || size_t(index) >= datasource_.size())
    return;
  removeSlidingTab(datasource_[size_t(index)], animated);
}

void VXSlidingTabViewController::switchToSlidingTab(const std::shared_ptr<VXSlidingTab>& tab,
                                                    bool) {
  // While this flag is set a request is dropped, not queued.
  if (animationRunning_)
    return;
  long index = indexOfTab(tab);
  if (index < 0)
    return;
  // Moving to a lower index counts as reverse; asking for the tab already shown counts as forward
  // and sets its page again.
  auto direction = index < currentIndex_ ? PageViewControllerNavigationDirection::Reverse
                                         : PageViewControllerNavigationDirection::Forward;
  std::weak_ptr<VXSlidingTabViewController> weak =
      std::static_pointer_cast<VXSlidingTabViewController>(shared_from_this());
  // Heard before currentIndex follows the page: the page controller runs this first.
  showPage(tab, direction, [weak, tab](bool finished) {
    auto self = weak.lock();
    if (!self || !finished)
      return;
    auto d = self->delegate();
    if (!d)
      return;
    d->slidingTabViewControllerDidMoveToSlidingTab(*self, *tab);
    // Looked up again because the delegate call just above may have changed the list. A tab that
    // is gone by then gets no index call.
    long i = self->indexOfTab(tab);
    if (i >= 0)
      d->slidingTabViewControllerDidMoveToSlidingTabIndex(*self, size_t(i));
  });
}

void VXSlidingTabViewController::switchToSlidingTabWithIndex(long index, bool animated) {
  if (index < 0 || index >= long(datasource_.size()))
    return;
  switchToSlidingTab(datasource_[size_t(index)], animated);
}

// Where the taps on the strip's buttons arrive. An index out of range is ignored further down.
void VXSlidingTabViewController::tabSelected(long index) {
  switchToSlidingTabWithIndex(index, true);
}

void VXSlidingTabViewController::updateUsingBlock(
    std::function<void(VXSlidingTabViewController&)> block) {
  updateUsingBlock(std::move(block), nullptr);
}

// Groups several changes into one rebuild: three tabs added in the block build the strip once at
// the end. Pages still change while the block runs. A nested call clears the flag when it ends, so
// the rest of the outer block rebuilds as usual. Without a block the completion is not called
// either.
void VXSlidingTabViewController::updateUsingBlock(
    std::function<void(VXSlidingTabViewController&)> block,
    std::function<void()> completion) {
  if (!block)
    return;
  blockUpdateInProgress_ = true;
  block(*this);
  blockUpdateInProgress_ = false;
  updateTabView();
  if (completion)
    completion();
}

// Turns off swiping only; a tap sets the page directly and works as before.
void VXSlidingTabViewController::enableSliding(bool enabled) {
  loadViewIfNeeded();
  // The stand-in pages by a pan on the page controller's view, not a scroll view.
  for (auto& r : pageViewController_->gestureRecognizers())
    r->setEnabled(enabled);
}

// --- current page ---

void VXSlidingTabViewController::currentIndexFromShownPage() {
  const auto& shown = pageViewController_->viewControllers();
  // With no page shown the index keeps its last value. A shown page that belongs to no listed tab
  // gives -1.
  if (shown.empty())
    return;
  setCurrentIndex(indexOfSlidingTab(shown.back().get()));
}

void VXSlidingTabViewController::setCurrentIndex(long index) {
  currentIndex_ = index;
  updateTabViewSelection();
}

void VXSlidingTabViewController::updateTabViewSelection() {
  bool inRange = currentIndex_ >= 0 && currentIndex_ < long(datasource_.size());
  // When there are tabs but the index fits none of them, the old highlight stays.
  if (!(inRange || datasource_.empty()) || tabViews_.empty())
    return;
  for (auto& v : tabViews_)
    v->setSelected(false);
  // Checked against the views as well: inside an update block the list can already be longer than
  // the strip built from it.
  if (inRange && size_t(currentIndex_) < tabViews_.size())
    tabViews_[size_t(currentIndex_)]->setSelected(true);
  // The clear buttons over the tabs say which one is shown, as a screen reader tells.
  for (size_t i = 0; i < tabButtons_.size(); ++i)
    tabButtons_[i]->setSelected(inRange && long(i) == currentIndex_);
}

std::shared_ptr<ViewController>
VXSlidingTabViewController::pageViewControllerViewControllerBeforeViewController(
    platform::ui::PageViewController&,
    ViewController& current) {
  long i = indexOfSlidingTab(&current);
  return i < 0 ? nullptr : viewControllerForIndex(i - 1);
}

std::shared_ptr<ViewController>
VXSlidingTabViewController::pageViewControllerViewControllerAfterViewController(
    platform::ui::PageViewController&,
    ViewController& current) {
  long i = indexOfSlidingTab(&current);
  // The check matters here: for an unknown page, -1 + 1 would be 0 and wrongly offer the first
  // tab.
  return i < 0 ? nullptr : viewControllerForIndex(i + 1);
}

void VXSlidingTabViewController::
    pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        platform::ui::PageViewController&,
        bool,
        const std::vector<std::shared_ptr<ViewController>>&,
        bool) {
  // The flags are ignored and the shown page decides, so a swipe that falls back names the tab it
  // started from. The index is set before the delegate is told.
  currentIndexFromShownPage();
  auto d = delegate();
  if (!d || currentIndex_ < 0 || currentIndex_ >= long(datasource_.size()))
    return;
  // A copy of the pointer, so the tab outlives a delegate that removes it from the list.
  auto tab = datasource_[size_t(currentIndex_)];
  d->slidingTabViewControllerDidMoveToSlidingTab(*this, *tab);
  d->slidingTabViewControllerDidMoveToSlidingTabIndex(*this, size_t(currentIndex_));
}

// This is how currentIndex_ follows each page set from code, whether by a tap or by a change to
// the list.
void VXSlidingTabViewController::slidingTabPageViewControllerDidSetViewControllers(
    VXSlidingTabPageViewController&) {
  currentIndexFromShownPage();
}

// --- the strip ---

void VXSlidingTabViewController::updateTabView(bool force) {
  // During an update block nothing is built; the block's end makes up for it with one call.
  if (blockUpdateInProgress_ || !isViewLoaded())
    return;
  auto strip = tabContainerView.lock();
  if (!strip)
    return;
  platform::graphics::Size size = strip->bounds().size;
  std::vector<const VXSlidingTab*> tabs;
  tabs.reserve(datasource_.size());
  for (auto& t : datasource_)
    tabs.push_back(t.get());
  // Only the tabs' addresses and the strip's size are compared. A new title or colour on a tab
  // already listed is not noticed, and needs a forced call to show.
  if (!force && tabs == builtTabs_ && size == builtSize_)
    return;
  builtTabs_ = std::move(tabs);
  builtSize_ = size;
  // Counts real rebuilds only; the calls that return above leave it alone.
  ++stripBuilds_;

  // The strip holds these views too, so clearing the lists alone would leave the old entries on
  // the screen.
  for (auto& v : tabViews_)
    v->removeFromSuperview();
  for (auto& b : tabButtons_)
    b->removeFromSuperview();
  tabViews_.clear();
  tabButtons_.clear();
  if (datasource_.empty()) {
    updateTabViewSelection();
    return;
  }
  // The tabs share the width evenly: four in a strip of 320 get 80 each, at 0, 80, 160 and 240.
  // The empty list has returned above, so there is no division by zero.
  double w = size.width / double(datasource_.size());
  auto heightConstraint = tabContainerViewHeightConstraint.lock();
  // Taken from the constraint because its constant holds a newly set height even before a layout
  // pass has given it to the strip.
  double h = heightConstraint ? heightConstraint->constant() : size.height;
  double x = 0;
  // The buttons belong to the view this controller owns, so a strong pointer in their actions
  // would be a cycle.
  std::weak_ptr<VXSlidingTabViewController> weak =
      std::static_pointer_cast<VXSlidingTabViewController>(shared_from_this());
  for (size_t i = 0; i < datasource_.size(); ++i) {
    const auto& tab = *datasource_[i];
    Rect frame(x, 0, w, h);
    std::shared_ptr<VXSlidingTabImageTabView> tabView;
    // The kind follows from what the tab has: no title gives the icon alone, both give the icon
    // over the title, and a title without an image gives the title alone. An empty string still
    // counts as a title, and selectedImage plays no part in the choice.
    if (!tab.title) {
      tabView = VXSlidingTabImageTabView::create(frame);
    } else {
      std::shared_ptr<VXSlidingTabTextImageTabView> titled =
          tab.image ? VXSlidingTabTextImageTabView::create(frame)
                    : std::static_pointer_cast<VXSlidingTabTextImageTabView>(
                          VXSlidingTabTextTabView::create(frame));
      if (auto label = titled->titleView.lock()) {
        label->setText(*tab.title);
        if (tab.titleFont)
          label->setFont(*tab.titleFont);
      }
      titled->setNormalTitleColor(tab.titleColor);
      titled->setSelectedTitleColor(tab.selectedTitleColor);
      tabView = titled;
    }
    tabView->setNormalImage(tab.image);
    tabView->setSelectedImage(tab.selectedImage);
    tabView->setNormalBackgroundColor(tab.backgroundColor);
    tabView->setSelectedBackgroundColor(tab.selectedBackgroundColor);
    // Called after the setters, so that it applies the complete normal look to the new view.
    tabView->setSelected(false);
    tabView->setSeparatorColor(separatorColor_.value_or(Color::blackColor()));
    // A separator stands between tabs, so the last one has none: of four tabs, the one at index 3
    // hides it.
    tabView->setSeparatorHidden(i + 1 == datasource_.size());
    strip->addSubview(tabView);
    strip->bringSubviewToFront(tabView.get());
    tabViews_.push_back(tabView);

    // A clear button with the tab's frame, added after it so that it lies on top and takes the
    // touches.
    auto button = std::make_shared<Button>(frame);
    button->setBackgroundColor(Color::clearColor());
    button->setTag(int(i));
    button->setAccessibilityLabel(!tab.accessibilityLabel.empty() ? tab.accessibilityLabel
                                                                  : tab.title.value_or(""));
    // Fixed when the strip is built, so the buttons must be rebuilt whenever the order of the tabs
    // changes.
    long index = long(i);
    button->addTarget(
        [weak, index](platform::ui::Control&, const platform::ui::Event*) {
          if (auto self = weak.lock())
            self->tabSelected(index);
        },
        platform::ui::kControlEventTouchUpInside);
    strip->addSubview(button);
    tabButtons_.push_back(button);
    x += w;
  }
  if (auto hairline = tabSeparatorView.lock()) {
    // The tabs were added after the hairline and would cover it, so it is brought forward once
    // they are all in.
    strip->bringSubviewToFront(hairline.get());
    hairline->setBackgroundColor(separatorColor_);
  }
  // The new entries all start in the normal look, so the highlight has to be put back.
  updateTabViewSelection();
}

void VXSlidingTabViewController::setSeparatorColor(std::optional<Color> c) {
  separatorColor_ = c;
  updateTabView();
}

void VXSlidingTabViewController::setBlurTabView(bool blur) {
  loadViewIfNeeded();
  blurTabView_ = blur;
  auto blurView = tabBlurView.lock();
  if (blur) {
    if (blurView)
      blurView->setHidden(false);
    return;
  }
  if (blurView)
    blurView->setHidden(true);
  // Without the blur the pages no longer run behind the strip but begin below it, 44 points down
  // at the default height.
  if (auto c = pageViewControllerContainerViewTopConstraint.lock())
    c->setConstant(tabViewHeight());
  layoutNow();
}

void VXSlidingTabViewController::setBlurColor(std::optional<Color> c) {
  loadViewIfNeeded();
  blurColor_ = c;
  // An empty colour is remembered, but the blur keeps the tint it had.
  if (c)
    if (auto blurView = tabBlurView.lock())
      blurView->setTintColor(c);
}

double VXSlidingTabViewController::tabViewHeight() const {
  // Zero means that no height was set, and the constraint's constant, 44 by default, is used.
  if (tabViewHeight_ != 0)
    return tabViewHeight_;
  auto c = tabContainerViewHeightConstraint.lock();
  return c ? c->constant() : 0;
}

void VXSlidingTabViewController::setTabViewHeight(double height) {
  loadViewIfNeeded();
  tabViewHeight_ = height;
  // The constant must change before the strip is rebuilt, because the height of the entries is
  // read from it.
  if (auto c = tabContainerViewHeightConstraint.lock())
    c->setConstant(height);
  layoutNow();
  updateTabView();
}

// Only hides the strip where it is. Its position is separate state, kept by the two methods below.
void VXSlidingTabViewController::setTabViewHidden(bool hidden) {
  loadViewIfNeeded();
  tabViewHidden_ = hidden;
  if (auto strip = tabContainerView.lock())
    strip->setHidden(hidden);
}

void VXSlidingTabViewController::showTabViewAnimated(bool animated) {
  loadViewIfNeeded();
  auto top = tabContainerViewTopConstraint.lock();
  // A constant of 0 is the strip's place on the screen, so there is nothing to slide in. A strip
  // hidden by setTabViewHidden alone also returns here and stays hidden.
  if (!top || top->constant() == 0)
    return;
  top->setConstant(0);
  if (!animated) {
    layoutNow();
    return;
  }
  std::weak_ptr<View> strip = tabContainerView;
  // The view is held strongly so that it lasts as long as the animation. The constraint has
  // already changed, and the layout inside the block is what moves the strip.
  auto v = view();
  View::animateWithDuration(
      kStripAnimationDuration, [v] { v->layoutIfNeeded(); },
      [strip](bool) {
        if (auto s = strip.lock())
          s->setHidden(false);
      });
}

void VXSlidingTabViewController::hideTabViewAnimated(bool animated) {
  loadViewIfNeeded();
  auto top = tabContainerViewTopConstraint.lock();
  // A negative constant means that the strip is already out.
  if (!top || top->constant() < 0)
    return;
  // Moves the strip up by its own height: at 44 its top goes to -44 and its bottom to the view's
  // top edge.
  top->setConstant(-tabViewHeight());
  if (!animated) {
    layoutNow();
    return;
  }
  std::weak_ptr<View> strip = tabContainerView;
  auto v = view();
  // Hidden only when the animation ends, or the strip would vanish at once and not be seen sliding
  // out.
  View::animateWithDuration(
      kStripAnimationDuration, [v] { v->layoutIfNeeded(); },
      [strip](bool) {
        if (auto s = strip.lock())
          s->setHidden(true);
      });
}
