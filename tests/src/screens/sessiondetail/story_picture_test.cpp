#include <gtest/gtest.h>

#include <memory>

#include "src/database/objects/vx_database_session_extras.h"
#include "src/screens/sessiondetail/vx_pictures_view.h"
#include "src/screens/sessiondetail/vx_session_detail_additional_info_view_controller.h"
#include "src/stories/vx_story_running_module.h"
#include "tests/src/screens/sessiondetail/after_session_fixture.h"

namespace kv::test {
namespace {

// The pictures tab's strip keeps its first place for the picture of the story the session ran
// with; the stored photos follow it.
class StoryPictureTest : public AfterSessionTest {
 protected:
  void TearDown() override {
    page.reset();
    AfterSessionTest::TearDown();
  }
  void show(const std::shared_ptr<VXDatabaseSession>& session) {
    page = std::make_shared<VXSessionDetailAdditionalInfoViewController>();
    page->setSession(session);
    auto nav = std::make_shared<platform::ui::NavigationController>(page);
    window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    settle();
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !page->sessionGeoImagesLoopIsRunning(); }, 30));
    settle();
  }
  std::shared_ptr<VXSessionDetailAdditionalInfoViewController> page;
};

TEST_F(StoryPictureTest, AStorySessionStartsTheStripWithItsPlace) {
  struct Case {
    const char* key;
    int places;
  };
  // No catalogue is loaded here, so the story is unknown: its place stays without a picture.
  for (const Case& c : {Case{"", 0}, Case{"story_run_fantasy_1", 1}}) {
    SCOPED_TRACE(c.key);
    auto session = finishedRun();
    if (*c.key)
      session->storyRunInfo()->setStoryRunKey(c.key);
    ASSERT_TRUE(session->save());
    show(session);
    EXPECT_EQ(page->numberOfLoadedGeoImages(), c.places);
    auto& strip = *page->picturesView();
    EXPECT_EQ(
        page->annotationEditor()->photos()->picturesViewNumberOfItemsInView(strip).value_or(-1),
        c.places);
    EXPECT_EQ(page->annotationEditor()->photos()->picturesViewImageForItemAtIndex(strip, 0),
              nullptr);
  }
}

// With the catalogue the app ships, every story's place shows the story's own picture, and it
// comes first, before the stored photos.
class ShippedStoryPictureTest : public StoryPictureTest {
 protected:
  void SetUp() override {
    StoryPictureTest::SetUp();
    stories = std::make_shared<VXStoryRunningModule>();
    ASSERT_TRUE(stories->setSharedModule(stories));
  }
  void TearDown() override {
    stories->setSharedModule(nullptr);
    stories.reset();
    StoryPictureTest::TearDown();
  }
  std::shared_ptr<VXStoryRunningModule> stories;
};

TEST_F(ShippedStoryPictureTest, EveryStoryOfTheCatalogueLeadsTheStripWithItsPicture) {
  ASSERT_EQ(stories->stories().count(), 4u);
  for (const auto& story : stories->stories()) {
    SCOPED_TRACE(story->storyRunKey);
    auto session = finishedRun();
    session->storyRunInfo()->setStoryRunKey(story->storyRunKey);
    ASSERT_TRUE(session->save());
    show(session);
    auto& strip = *page->picturesView();
    ASSERT_EQ(
        page->annotationEditor()->photos()->picturesViewNumberOfItemsInView(strip).value_or(-1), 1);
    auto shown = page->annotationEditor()->photos()->picturesViewImageForItemAtIndex(strip, 0);
    ASSERT_NE(shown, nullptr);
    // As wide as the strip and as high, at the screen's scale.
    EXPECT_EQ(shown->size(), (platform::graphics::Size{375, 180}));
    EXPECT_EQ(shown->scale(), 2);
    closeScreen();
  }
}

// The pictures tab of a story session at scale 2, English and German.
TEST_F(ShippedStoryPictureTest, Pictures) {
  for (bool german : {false, true}) {
    SCOPED_TRACE(german);
    useGerman(german);
    auto session = finishedRun();
    session->storyRunInfo()->setStoryRunKey("story_run_fantasy_1");
    ASSERT_TRUE(session->save());
    show(session);
    EXPECT_TRUE(matchesReference(picture(), "screens/sessiondetail",
                                 std::string("pictures_story") + (german ? "_de.png" : "_en.png")));
    closeScreen();
  }
}

}  // namespace
}  // namespace kv::test
