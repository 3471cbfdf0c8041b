#include <gtest/gtest.h>

#include <algorithm>

#include "platform/analytics/analytics_fake.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "src/analytics/vx_usage_analytics_tracker.h"
#include "src/stories/screens/vx_story_run_info_view_controller.h"
#include "src/stories/screens/vx_story_run_paging_view_controller.h"
#include "src/stories/screens/vx_story_run_services.h"
#include "src/stories/screens/vx_story_run_view_controller.h"
#include "tests/src/stories/story_screen_fixture.h"

namespace kv::test {
namespace {

class StoryTourTest : public StoryScreenTest {
 protected:
  void SetUp() override {
    StoryScreenTest::SetUp();
    analytics.install();
    // As the app hands it over at start-up.
    VXAnalyticsTracking::setTracker(std::make_shared<VXUsageAnalyticsTracker>());
  }
  void TearDown() override {
    VXAnalyticsTracking::setTracker(nullptr);
    platform::analytics::Services::reset();
    platform::ui::Screen::mainScreen().setSize({375, 667});
    StoryScreenTest::TearDown();
  }
  // The tour presented over a plain screen.
  std::shared_ptr<VXStoryRunInfoViewController> presentTour(bool whatsNew = false) {
    auto storyboard = platform::ui::Storyboard::storyboardWithName("VXStoryRunStoryboard");
    auto tour = std::dynamic_pointer_cast<VXStoryRunInfoViewController>(
        storyboard->instantiateViewControllerWithIdentifier("VXStoryRunInfoViewController"));
    EXPECT_TRUE(tour);
    tour->shownAsWhatsNew = whatsNew;
    base = std::make_shared<platform::ui::ViewController>();
    show(base);
    base->presentViewController(tour, false);
    settle(1);
    return tour;
  }
  // Gives each page a picture of its own, so the cross-fade can be followed.
  void givePicturesTo(VXStoryRunInfoViewController& tour) {
    for (auto& item : tour.infoItems)
      item->backgroundImage =
          platform::graphics::Image::withBitmap(platform::graphics::Bitmap(2, 2), 1);
  }
  void scrollTo(VXStoryRunInfoViewController& tour, double x, bool rest) {
    tour.scrollView->setContentOffset({x, 0});
    if (rest)
      tour.scrollViewDidEndDecelerating(*tour.scrollView);
  }

  platform::analytics::FakeAnalytics analytics;
  std::shared_ptr<platform::ui::ViewController> base;
};

class WantsStoryRunning : public VXStoryRunInfoViewControllerDelegate {
 public:
  void storyRunInfoViewControllerDidCloseAndWantToOpenStoryRunning(
      VXStoryRunInfoViewController&) override {
    ++calls;
  }
  int calls = 0;
};

TEST_F(StoryTourTest, OpensOnTheFirstPageAndLooksAsDrawn) {
  auto tour = presentTour();
  EXPECT_EQ(tour->screenName(), "story_running_about_tour");
  EXPECT_EQ(tour->pageControl->numberOfPages(), 5);
  EXPECT_EQ(tour->pageControl->currentPage(), 0);
  EXPECT_EQ(tour->doneButton->currentTitle(), "Got it.");
  EXPECT_TRUE(tour->closeButton->isHidden());
  EXPECT_EQ(tour->currentIndex, -1);
  ASSERT_EQ(tour->pageLabels().size(), 10u);
  EXPECT_EQ(tour->pageLabels()[0]->text(), "Welcome to Kestravon Story Running!");
  EXPECT_TRUE(matchesReference(picture(), "stories", "story_tour.png", 6));

  // Its main button only closes it.
  auto wants = std::make_shared<WantsStoryRunning>();
  tour->delegate = wants;
  tour->doneButtonPressed();
  settle(1);
  EXPECT_FALSE(base->presentedViewController());
  EXPECT_EQ(wants->calls, 0);
}

TEST_F(StoryTourTest, WhatsNewOffersStoryRunning) {
  auto tour = presentTour(true);
  EXPECT_EQ(tour->doneButton->currentTitle(), "Go to Story Running");
  EXPECT_FALSE(tour->closeButton->isHidden());
  auto wants = std::make_shared<WantsStoryRunning>();
  tour->delegate = wants;
  tour->closeButtonPressed();
  settle(1);
  EXPECT_EQ(wants->calls, 0);
  tour = presentTour(true);
  tour->delegate = wants;
  tour->doneButtonPressed();
  settle(1);
  EXPECT_FALSE(base->presentedViewController());
  EXPECT_EQ(wants->calls, 1);
}

TEST_F(StoryTourTest, BackgroundsCrossFadeTowardsTheNeighbour) {
  auto tour = presentTour();
  givePicturesTo(*tour);
  const double w = tour->scrollView->bounds().size.width;
  const auto& items = tour->infoItems;

  // Forward from page 0 by a quarter.
  scrollTo(*tour, w / 4, false);
  EXPECT_EQ(tour->currentIndex, 0);
  EXPECT_EQ(tour->secondImageView->image(), items[1]->backgroundImage);
  EXPECT_NEAR(tour->secondImageView->alpha(), 0.25, 1e-6);
  EXPECT_NEAR(tour->firstImageView->alpha(), 0.75, 1e-6);

  // Back from a rest on page 2 by a quarter: still page 2, page 1's picture behind.
  scrollTo(*tour, 2 * w, true);
  EXPECT_EQ(tour->currentIndex, 2);
  scrollTo(*tour, 2 * w - w / 4, false);
  EXPECT_EQ(tour->currentIndex, 2);
  auto hidden = tour->visibleImageViewTag == VXStoryRunInfoViewController::kFirstImageViewTag
                    ? tour->secondImageView
                    : tour->firstImageView;
  EXPECT_EQ(hidden->image(), items[1]->backgroundImage);
  EXPECT_NEAR(hidden->alpha(), 0.25, 1e-6);

  // No neighbour beyond the ends: the pictures stay as they are.
  struct Case {
    double rest;
    double drag;
  } ends[] = {{0, -w / 4}, {4 * w, 4 * w + w / 4}};
  for (const auto& c : ends) {
    scrollTo(*tour, c.rest, true);
    const auto firstImage = tour->firstImageView->image();
    const auto secondImage = tour->secondImageView->image();
    const double firstAlpha = tour->firstImageView->alpha();
    scrollTo(*tour, c.drag, false);
    EXPECT_EQ(tour->firstImageView->image(), firstImage) << c.drag;
    EXPECT_EQ(tour->secondImageView->image(), secondImage) << c.drag;
    EXPECT_EQ(tour->firstImageView->alpha(), firstAlpha) << c.drag;
  }
}

TEST_F(StoryTourTest, EachRestingPageIsReported) {
  auto tour = presentTour();
  analytics.clear();
  const double w = tour->scrollView->bounds().size.width;
  scrollTo(*tour, 3 * w, true);
  EXPECT_EQ(tour->pageControl->currentPage(), 3);
  const auto session = analytics.summary("session");
  EXPECT_NE(std::find(session.begin(), session.end(), "screen:Story Running - Sense of urgency"),
            session.end());
  EXPECT_EQ(tour->localyticsScreenName(), "Story Running - Sense of urgency");
  EXPECT_EQ(VXStoryRunInfoViewController::screenNameOfPage(1),
            "Story Running - Story Running - You are the protagonist");
  EXPECT_FALSE(VXStoryRunInfoViewController::screenNameOfPage(5));
}

TEST_F(StoryTourTest, ShortScreensLiftTheTexts) {
  struct Case {
    double height;
    double title, description, logo;
  } cases[] = {{480, 210, 240, VXStoryRunInfoViewController::kLogoTop - 50},
               {568, 280, 310, VXStoryRunInfoViewController::kLogoTop}};
  for (const auto& c : cases) {
    platform::ui::Screen::mainScreen().setSize({320, c.height});
    auto tour = std::make_shared<VXStoryRunInfoViewController>();
    tour->loadViewIfNeeded();
    ASSERT_EQ(tour->pageLabels().size(), 10u);
    EXPECT_EQ(tour->pageLabels()[0]->frame().origin.y, c.title) << c.height;
    EXPECT_EQ(tour->pageLabels()[1]->frame().origin.y, c.description) << c.height;
    EXPECT_EQ(tour->storyRunLogoTopConstraint->constant(), c.logo) << c.height;
  }
}

class RecordingStoryShare : public VXStoryRunShareHandler {
 public:
  void showShareViewControllerWithParameter(const std::string& key,
                                            bool completed,
                                            std::function<void()>) override {
    shared.push_back(key + (completed ? " completed" : " not completed"));
  }
  std::vector<std::string> shared;
};

class StoryPagerTest : public StoryScreenTest {
 protected:
  // The list opened and a row tapped, as the user reaches the pages.
  std::shared_ptr<VXStoryRunPagingViewController> openFromList(int row) {
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value(true), VXStoryRunListViewController::kTourShownKey);
    auto storyboard = platform::ui::Storyboard::storyboardWithName("VXStoryRunStoryboard");
    auto list = std::dynamic_pointer_cast<VXStoryRunListViewController>(
        storyboard->instantiateInitialViewController());
    nav = std::make_shared<platform::ui::NavigationController>(list);
    show(nav);
    settle(1);
    list->tableViewDidSelectRowAtIndexPath(*list->tableView(),
                                           platform::ui::IndexPath::forRow(row, 0));
    settle(1);
    auto pager =
        std::dynamic_pointer_cast<VXStoryRunPagingViewController>(nav->topViewController());
    EXPECT_TRUE(pager);
    return pager;
  }
  std::shared_ptr<VXStoryRunViewController> onScreen(VXStoryRunPagingViewController& pager) {
    return std::dynamic_pointer_cast<VXStoryRunViewController>(
        pager.pageViewController->viewControllers().back());
  }

  std::shared_ptr<platform::ui::NavigationController> nav;
};

TEST_F(StoryPagerTest, OpensAtTheTappedStoryAndLooksAsDrawn) {
  auto pager = openFromList(2);
  ASSERT_TRUE(pager);
  EXPECT_EQ(pager->screenName(), "story_running_detail");
  EXPECT_EQ(pager->localyticsScreenName(), "Story Running - Story Detail");
  EXPECT_EQ(pager->currentIndex, 2u);
  EXPECT_EQ(pager->pageControl->numberOfPages(), 4);
  EXPECT_EQ(pager->pageControl->currentPage(), 2);
  EXPECT_EQ(onScreen(*pager)->storyRun(), module->storyRunForKey("story_run_motivation_1"));
  EXPECT_EQ(pager->currentStoryRun(), module->storyRunForKey("story_run_motivation_1"));
  EXPECT_TRUE(matchesReference(picture(), "stories", "story_pager.png", 6));
}

TEST_F(StoryPagerTest, SwipesStopAtTheEndsAndTheDotsFollowThePage) {
  auto pager = openFromList(0);
  auto& pages = *pager->pageViewController;
  auto first = onScreen(*pager);
  EXPECT_FALSE(pager->pageViewControllerViewControllerBeforeViewController(pages, *first));
  // A drag too short turns no page; the dots still name the page on screen.
  pages.finishDrag(-20, 0);
  settle(1);
  EXPECT_EQ(onScreen(*pager), first);
  EXPECT_EQ(pager->pageControl->currentPage(), 0);
  for (int i = 1; i <= 3; ++i) {
    pages.finishDrag(-300, -1500);
    settle(1);
    EXPECT_EQ(pager->currentIndex, static_cast<size_t>(i));
    EXPECT_EQ(pager->pageControl->currentPage(), i);
  }
  auto last = onScreen(*pager);
  EXPECT_FALSE(pager->pageViewControllerViewControllerAfterViewController(pages, *last));
  pages.finishDrag(-300, -1500);
  settle(1);
  EXPECT_EQ(onScreen(*pager), last);
  // Pages are made once and kept.
  pages.finishDrag(300, 1500);
  settle(1);
  EXPECT_EQ(pager->viewControllerAtIndex(2), onScreen(*pager));
  EXPECT_EQ(pager->pageControl->currentPage(), 2);
}

TEST_F(StoryPagerTest, SharesTheStoryOnScreenAsNotCompleted) {
  auto share = std::make_shared<RecordingStoryShare>();
  VXStoryRunServices::setShareHandler(share);
  auto pager = openFromList(0);
  pager->pageViewController->finishDrag(-300, -1500);
  settle(1);
  pager->onShareButtonPressed();
  EXPECT_EQ(share->shared, (std::vector<std::string>{"story_run_fantasy_1 not completed"}));
  EXPECT_TRUE(onScreen(*pager)->isPresentingModalViewController);
  VXStoryRunServices::setShareHandler({});
  // Without a share screen nothing is presented and the page is not marked.
  pager->onShareButtonPressed();
  EXPECT_FALSE(onScreen(*pager)->isPresentingModalViewController);
}

}  // namespace
}  // namespace kv::test
