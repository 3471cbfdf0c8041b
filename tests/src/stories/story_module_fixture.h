#pragma once

#include <cmath>
#include <limits>

#include "platform/foundation/bundle.h"
#include "src/stories/vx_story_running_module.h"
#include "tests/src/session/session_fixture.h"
#include "tests/src/stories/fake_story_player.h"
#include "tests/src/stories/story_fixture.h"

namespace kv::test {

// The story module in a framework with the session module, the catalogue the app ships and a
// server double for the catalogue refresh and the audio.
class StoryModuleTest : public SessionModuleTest, public StoryEnvironment {
 public:
  void SetUp() override {
    setUpStories();
    // The refresh answers with the catalogue the app ships, so a restart sees the same stories.
    auto shipped = platform::Bundle::mainBundle()->pathForResource("storyrun_metadata", "json");
    ASSERT_TRUE(shipped);
    serveCatalogue(readAll(*shipped));
    SessionModuleTest::SetUp();
    settle();
  }
  void TearDown() override {
    SessionModuleTest::TearDown();
    stories.reset();
    tearDownStories();
  }
  void extraModules(const std::shared_ptr<VXFramework>& fw) override {
    stories = std::make_shared<VXStoryRunningModule>();
    stories->setFramework(fw);
    stories->setAudioPlayerFactory([this](const std::string& path) {
      players.push_back(std::make_shared<FakeStoryPlayer>(path));
      return players.back();
    });
  }
  VXFramework::ModuleList modules() override { return {users, module, stories}; }

  // Lets the catalogue refresh of the start end.
  void settle() {
    platform::RunLoop::main().runUntil(
        [&] { return !stories || !stories->dataImporter()->isRefreshing(); });
    platform::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<VXStoryRun> story(const std::string& key = "story_run_adventure_1") {
    auto s = stories->storyRunForKey(key);
    EXPECT_TRUE(s) << key;
    return s;
  }
  std::shared_ptr<FakeStoryPlayer> player() { return players.empty() ? nullptr : players.back(); }
  // Puts a file at the story's audio path and marks it downloaded.
  void placeAudio(const std::shared_ptr<VXStoryRun>& s, std::uintmax_t size = 100) {
    auto item = s->selectedLanguageItem();
    writeAll(item->localAudioFilePath(), std::string(std::min<std::uintmax_t>(size, 100), 'a'));
    std::filesystem::resize_file(item->localAudioFilePath(), size);
    item->setIsDownloaded(true);
  }
  void startWithStory(const std::shared_ptr<VXStoryRun>& s) {
    auto p = parameters();
    p->setValue(kStartKeySelectedStoryRun, s);
    module->startSessionWithParameters(p);
    platform::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<VXStoryRunningModule> stories;
  std::vector<std::shared_ptr<FakeStoryPlayer>> players;
};

}  // namespace kv::test
