// The map cling of the data page, alone: when its rule may show it, and what it holds still
// while it shows.
#include "src/screens/sessiondetail/vx_session_detail_map_cling.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/lists/collection_view.h"
#include "platform/ui/window.h"
#include "src/rules/engine/vx_rule_engine.h"
#include "src/uikit/controllers/vx_overlay_manager.h"
#include "src/uikit/slidingtab/vx_sliding_tab_view_controller.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {
namespace {

class MapClingTest : public AfterSessionTest {
 protected:
  // Two tabs, the map page first, in a phone-sized window; the page holds a scrolling list.
  void showTabs() {
    page = std::make_shared<platform::ui::ViewController>();
    tabs = std::make_shared<VXSlidingTabViewController>();
    tabs->addSlidingTab(VXSlidingTab::tabWithViewController(page, nullptr, nullptr), false);
    tabs->addSlidingTab(VXSlidingTab::tabWithViewController(
                            std::make_shared<platform::ui::ViewController>(), nullptr, nullptr),
                        false);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    platform::ui::Application::shared().setDelegateWindow(window);
    settle();
    list = std::make_shared<platform::ui::CollectionView>(
        page->view()->bounds(), std::make_shared<platform::ui::CollectionViewFlowLayout>());
    page->view()->addSubview(list);
  }
  std::shared_ptr<VXSessionDetailMapCling> makeCling(std::shared_ptr<VXDatabaseSession> session) {
    auto cling = std::make_shared<VXSessionDetailMapCling>(page, std::move(session));
    cling->list = list;
    cling->tabs = tabs;
    cling->parentTabs = tabs;
    cling->mapIsFullScreen = [this] { return mapFullScreen; };
    return cling;
  }
  bool tabsSlide() const {
    for (const auto& recognizer : tabs->pageViewController()->gestureRecognizers())
      if (!recognizer->isEnabled())
        return false;
    return true;
  }

  std::shared_ptr<platform::ui::ViewController> page;
  std::shared_ptr<VXSlidingTabViewController> tabs;
  std::shared_ptr<platform::ui::CollectionView> list;
  bool mapFullScreen = false;
};

// Only a tracked session, on the page in front, while the detailed map was never opened.
TEST_F(MapClingTest, MayShowOnlyForATrackedSessionOnThePageInFront) {
  showTabs();
  auto tracked = finishedRun();
  auto manual = finishedRun();
  manual->setManuallyEntered(true);
  EXPECT_TRUE(makeCling(tracked)->mayShow());
  EXPECT_FALSE(makeCling(manual)->mayShow());
  EXPECT_FALSE(makeCling(nullptr)->mayShow());
  auto withoutTabs = makeCling(tracked);
  withoutTabs->tabs.reset();
  EXPECT_FALSE(withoutTabs->mayShow());
  tabs->setCurrentIndex(1);
  EXPECT_FALSE(makeCling(tracked)->mayShow()) << "another tab in front";
  tabs->setCurrentIndex(0);
  EXPECT_TRUE(makeCling(tracked)->mayShow());
  VXRuleEngine::defaultEngine()->reportEvent(kSessionDetailOpenedMapDetailsEvent);
  settle();
  EXPECT_FALSE(makeCling(tracked)->mayShow()) << "the detailed map was opened once";
}

// While it shows the list holds still at its top and the tabs do not slide; its tap gives both
// back, the sliding only while the map is not full screen.
TEST_F(MapClingTest, HoldsTheListAndTabsUntilItsTap) {
  showTabs();
  for (bool fullScreen : {false, true}) {
    SCOPED_TRACE(fullScreen ? "map full screen" : "map in the page");
    mapFullScreen = fullScreen;
    list->setContentOffset({0, 40}, false);
    auto cling = makeCling(finishedRun());
    cling->show();
    settle();
    ASSERT_TRUE(cling->cling());
    EXPECT_FALSE(list->isScrollEnabled());
    EXPECT_EQ(list->contentOffset().y, 0);
    EXPECT_FALSE(tabsSlide());
    std::weak_ptr<VXCling> shown = cling->cling();
    cling->clingDidCompleteWithGestures(*cling->cling(), {});
    EXPECT_FALSE(cling->cling());
    EXPECT_TRUE(list->isScrollEnabled());
    EXPECT_EQ(tabsSlide(), !fullScreen);
    if (auto overlays = VXOverlayManager::sharedInstance()) {
      EXPECT_TRUE(overlays->canShowOverlay()) << "the cling left the overlays";
    }
    if (auto left = shown.lock())
      left->stopClingWithoutCompletion();
    settle();
    tabs->enableSliding(true);
  }
}

}  // namespace
}  // namespace kv::test
