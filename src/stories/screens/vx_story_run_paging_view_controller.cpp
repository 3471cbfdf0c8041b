/*
 * Lets the user swipe between the detail pages of the stories, with dots showing the position and
 * a share button for the current story. viewDidLoad copies the catalogue and installs the page
 * chosen by currentIndex, which the opener must set beforehand. Further pages are made on demand
 * by viewControllerAtIndex and cached, and each page carries its index, from which its neighbours
 * are found. After a swipe currentIndex is read back from the visible page, so the dots and
 * sharing follow what is on screen.
 */
#include "src/stories/screens/vx_story_run_paging_view_controller.h"

#include "platform/foundation/log.h"
#include "platform/ui/bar_items.h"
#include "platform/ui/layout/layout_constraint.h"
#include "platform/ui/nib_registry.h"
#include "src/stories/screens/vx_story_run_list_view_controller.h"
#include "src/stories/screens/vx_story_run_screen_texts.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/screens/vx_story_run_view_controller.h"
#include "src/stories/vx_story_running_module.h"
#include "src/uikit/stylesheet/vx_style_sheet.h"

void VXStoryRunPagingViewController::loadView() {
  auto root = std::make_shared<platform::ui::View>(platform::graphics::Rect(0, 0, 375, 667));
  pageViewContainerView = std::make_shared<platform::ui::View>(root->bounds());
  pageViewContainerView->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth |
                                             platform::ui::kAutoresizingFlexibleHeight);
  root->addSubview(pageViewContainerView);
  // The dots sit over the page's picture.
  pageControl =
      std::make_shared<platform::ui::PageControl>(platform::graphics::Rect(0, 180, 375, 20));
  pageControl->setAutoresizingMask(platform::ui::kAutoresizingFlexibleWidth);
  // The dots only display the position; touches on them are not handled, so they do not change the
  // page.
  pageControl->setUserInteractionEnabled(false);
  // Added after the container, so that the dots stay above the pages.
  root->addSubview(pageControl);
  setView(root);
}

void VXStoryRunPagingViewController::viewDidLoad() {
  VXKestravonBaseViewController::viewDidLoad();
  setScreenName(std::string("story_running_detail"));
  setLocalyticsScreenName(std::string("Story Running - Story Detail"));
  const std::string title = story_screens::localized("Story Running");
  setTitle(title);
  navigationItem()->title = title;
  // Serves the share handler, the data source and the delegate, none of which should keep this
  // controller alive.
  std::weak_ptr<VXStoryRunPagingViewController> weak = sharedAs<VXStoryRunPagingViewController>();
  navigationItem()->rightBarButtonItems = {std::make_shared<platform::ui::BarButtonItem>(
      story_screens::localized("Share"), platform::ui::BarButtonItemStyle::Plain,
      [weak](platform::ui::BarButtonItem&) {
        if (auto self = weak.lock())
          self->onShareButtonPressed();
      })};

  // Copying the stories keeps the indexes stable while the pager is open, even if the catalogue
  // changes. The cached pages are keyed by the same indexes, so both are cleared together.
  storyRuns_.clear();
  if (auto module = VXStoryRunningModule::sharedModule())
    for (const auto& story : module->stories())
      storyRuns_.push_back(story);
  viewControllers_.clear();

  pageViewController = std::make_shared<platform::ui::PageViewController>(
      platform::ui::PageViewControllerTransitionStyle::Scroll,
      platform::ui::PageViewControllerNavigationOrientation::Horizontal);
  pageViewController->setDataSource(weak);
  pageViewController->setDelegate(weak);
  pageViewController->view()->setFrame(pageViewContainerView->bounds());
  // An index beyond the catalogue, or an empty catalogue, gives no page, and the pager then starts
  // without one.
  if (auto first = viewControllerAtIndex(static_cast<long>(currentIndex)))
    pageViewController->setViewControllers(
        {first}, platform::ui::PageViewControllerNavigationDirection::Forward, false);
  auto pages = pageViewController->view();
  pages->setBackgroundColor(platform::graphics::Color::clearColor());
  // Constraints take over from the frame set above; left on, the autoresizing mask would add
  // constraints of its own that can conflict with them.
  pages->setTranslatesAutoresizingMaskIntoConstraints(false);
  // The containment steps keep a fixed order: add the child controller, add its view, then tell it
  // that the move is complete.
  addChildViewController(pageViewController);
  pageViewContainerView->addSubview(pages);
  // One format pins top and bottom, the other left and right. The view must already be in the
  // container, because constraints can only be activated between views with a common ancestor.
  for (const char* format : {"V:|[view]|", "H:|[view]|"}) {
    auto constraints = platform::ui::LayoutConstraint::constraintsWithVisualFormat(
        format, 0, {}, {{"view", pages}});
    if (constraints)
      platform::ui::LayoutConstraint::activateConstraints(*constraints);
  }
  pageViewController->didMoveToParentViewController(this);

  pageControl->setNumberOfPages(static_cast<int>(storyRuns_.size()));
  pageControl->setCurrentPage(static_cast<int>(currentIndex));
  if (auto sheet = VXStyleSheet::globalStyleSheet())
    view()->setBackgroundColor(sheet->bgColorMain());
}

// Returns null outside the catalogue, which is how swiping ends at both sides: with five stories,
// index 4 is the last page and 5 gives null. A page is created on first request and then reused,
// so going back to a story meets the same controller in the state it was left.
std::shared_ptr<VXStoryRunViewController> VXStoryRunPagingViewController::viewControllerAtIndex(
    long index) {
  if (index < 0 || index >= static_cast<long>(storyRuns_.size()))
    return nullptr;
  if (auto cached = viewControllers_.find(index); cached != viewControllers_.end())
    return cached->second;
  auto storyboard =
      platform::ui::Storyboard::storyboardWithName(VXStoryRunListViewController::kStoryboardName);
  auto page = storyboard ? std::dynamic_pointer_cast<VXStoryRunViewController>(
                               storyboard->instantiateViewControllerWithIdentifier(
                                   VXStoryRunViewController::kStoryboardIdentifier))
                         : nullptr;
  if (!page)
    return nullptr;
  // The neighbour lookups count from this index, so it has to equal the position in storyRuns_
  // under which the page is cached.
  page->index = index;
  page->setStoryRun(storyRuns_[static_cast<size_t>(index)]);
  viewControllers_[index] = page;
  return page;
}

std::shared_ptr<platform::ui::ViewController>
VXStoryRunPagingViewController::pageViewControllerViewControllerBeforeViewController(
    platform::ui::PageViewController&,
    platform::ui::ViewController& current) {
  // The position comes from the page itself and not from currentIndex, which changes only after a
  // transition. Page 0 asks for -1 and gets null; a controller of another type has no neighbour.
  auto* page = dynamic_cast<VXStoryRunViewController*>(&current);
  return page ? viewControllerAtIndex(page->index - 1) : nullptr;
}

std::shared_ptr<platform::ui::ViewController>
VXStoryRunPagingViewController::pageViewControllerViewControllerAfterViewController(
    platform::ui::PageViewController&,
    platform::ui::ViewController& current) {
  auto* page = dynamic_cast<VXStoryRunViewController*>(&current);
  return page ? viewControllerAtIndex(page->index + 1) : nullptr;
}

void VXStoryRunPagingViewController::
    pageViewControllerDidFinishAnimatingPreviousViewControllersTransitionCompleted(
        platform::ui::PageViewController& pages,
        bool,
        const std::vector<std::shared_ptr<platform::ui::ViewController>>&,
        bool) {
  // Finished or cancelled, the dots name the page actually on screen.
  if (pages.viewControllers().empty())
    return;
  // The page is read back from the pager and the completion flags are ignored, so a swipe that
  // snaps back leaves the old index in place.
  auto page = std::dynamic_pointer_cast<VXStoryRunViewController>(pages.viewControllers().back());
  if (!page)
    return;
  currentIndex = static_cast<std::size_t>(page->index);
  pageControl->setCurrentPage(static_cast<int>(currentIndex));
}

// The index is unsigned, so the upper bound is the only check needed; an empty catalogue gives
// null.
std::shared_ptr<VXStoryRun> VXStoryRunPagingViewController::currentStoryRun() const {
  return currentIndex < storyRuns_.size() ? storyRuns_[currentIndex] : nullptr;
}

void VXStoryRunPagingViewController::onShareButtonPressed() {
  auto story = currentStoryRun();
  if (!story)
    return;
  // The flag is raised before the share screen opens because the page must know, by the time it
  // disappears, that it is only being covered. Raised afterwards, it could come too late to hold
  // back the page's notification that it is about to disappear.
  if (pageViewController && !pageViewController->viewControllers().empty()) {
    if (auto page = std::dynamic_pointer_cast<VXStoryRunViewController>(
            pageViewController->viewControllers().back()))
      page->isPresentingModalViewController = true;
  }
  if (auto status = VXStoryRunServices::showShareViewController(story->storyRunKey, false);
      !status) {
    platform::logInfo(status.error().localizedDescription());
    // Nothing was presented, so the page has not been left for another screen.
    if (auto page = viewControllerAtIndex(static_cast<long>(currentIndex)))
      page->isPresentingModalViewController = false;
  }
}
