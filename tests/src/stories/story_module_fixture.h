#pragma once

#include <cmath>
#include <limits>

#include "platform/foundation/bundle.h"
#include "src/stories/vx_story_running_module.h"
#include "tests/src/session/session_fixture.h"
#include "tests/src/stories/story_fixture.h"

namespace kv::test {

// A player that plays along the virtual clock: its position grows while it plays and stops at
// the item's end. Seeks complete on the main queue.
class FakeStoryPlayer : public VXStoryAudioPlayer {
 public:
  explicit FakeStoryPlayer(std::string path) : path(std::move(path)) {}

  platform::PlayerStatus status() const override { return status_; }
  void setStatusObserver(std::function<void(platform::PlayerStatus)> observer) override {
    observer_ = std::move(observer);
  }
  void play() override {
    if (!playing_)
      startedAt_ = now();
    playing_ = true;
  }
  void pause() override {
    position_ = position();
    playing_ = false;
  }
  bool isPlaying() const override { return playing_; }
  platform::MediaTime currentTime() const override {
    return platform::MediaTime::makeWithSeconds(position(), 600);
  }
  platform::MediaTime duration() const override {
    return std::isnan(length) ? platform::MediaTime::indefinite()
                              : platform::MediaTime::makeWithSeconds(length, 600);
  }
  void seekToTime(const platform::MediaTime& time,
                  std::function<void(bool)> completion) override {
    seeks.push_back(time.seconds());
    double target = std::max(0.0, time.seconds());
    if (!std::isnan(length))
      target = std::min(target, length);
    position_ = target;
    startedAt_ = now();
    platform::RunLoop::main().post([completion] {
      if (completion)
        completion(true);
    });
  }

  void becomeReady() { setStatus(platform::PlayerStatus::kReadyToPlay); }
  void fail() { setStatus(platform::PlayerStatus::kFailed); }
  double position() const {
    double p = playing_ ? position_ + (now() - startedAt_) : position_;
    return std::isnan(length) ? p : std::min(p, length);
  }

  std::string path;
  double length = 1800;
  std::vector<double> seeks;

 private:
  static double now() { return platform::Clock::current().monotonic(); }
  void setStatus(platform::PlayerStatus s) {
    status_ = s;
    if (observer_)
      observer_(s);
  }
  platform::PlayerStatus status_ = platform::PlayerStatus::kUnknown;
  std::function<void(platform::PlayerStatus)> observer_;
  bool playing_ = false;
  double position_ = 0;
  double startedAt_ = 0;
};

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
  std::shared_ptr<FakeStoryPlayer> player() {
    return players.empty() ? nullptr : players.back();
  }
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
