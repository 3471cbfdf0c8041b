#pragma once

#include "platform/foundation/bundle.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/controls/alert_view.h"
#include "platform/ui/nib_registry.h"
#include "src/stories/screens/vx_story_run_list_view_controller.h"
#include "src/stories/vx_story_running_module.h"
#include "tests/src/stories/story_fixture.h"
#include "tests/src/uikit/uikit_test_util.h"

namespace kv::test {

// The story module with the shipped catalogue, the story storyboard and a window.
class StoryScreenTest : public UikitTest, public StoryEnvironment {
 protected:
  void SetUp() override {
    UikitTest::SetUp();
    setUpStories();
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey(
        VXStoryRunListViewController::kTourShownKey);
    // The refresh brings the shipped catalogue again, so the rows do not change under the test.
    auto shipped = platform::Bundle::mainBundle()->pathForResource("storyrun_metadata", "json");
    ASSERT_TRUE(shipped);
    serveCatalogue(readAll(*shipped));
    module = std::make_shared<VXStoryRunningModule>();
    module->setSharedInstance(module);
    platform::RunLoop::main().runUntil([&] { return !module->dataImporter()->isRefreshing(); });
    settle(1);
    registerStoryRunStoryboard();
  }
  void TearDown() override {
    module->setSharedInstance(nullptr);
    for (const auto& dialog : platform::ui::Dialog::visibleDialogs())
      dialog->dismissWithClickedButtonIndex(0, false);
    UikitTest::TearDown();
    module.reset();
    tearDownStories();
  }

  void placeAudio(const std::shared_ptr<VXStoryRun>& s) {
    auto item = s->selectedLanguageItem();
    writeAll(item->localAudioFilePath(), "audio");
    item->setIsDownloaded(true);
  }

  std::shared_ptr<VXStoryRunningModule> module;
};

}  // namespace kv::test
