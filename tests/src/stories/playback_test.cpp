#include "platform/audio/pcm_data.h"
#include "platform/foundation/app_home.h"
#include "platform/media/media_library.h"
#include "src/database/objects/vx_database_session_extras.h"
#include "src/voice/vx_voice_notifications.h"
#include "src/voice/vx_voice_settings.h"
#include "tests/src/stories/story_module_fixture.h"

namespace kv::test {
namespace {

class StoryPlaybackTest : public StoryModuleTest {
 protected:
  void SetUp() override {
    StoryModuleTest::SetUp();
    adventure = story();
    placeAudio(adventure);
    positions.clear();
  }
  void speak(const char* name) {
    platform::NotificationCenter::defaultCenter().post(name);
    platform::RunLoop::main().runUntilIdle();
  }
  void tick(double seconds = 1.0) {
    clock.advance(seconds);
    platform::RunLoop::main().runUntilIdle();
  }
  // Starts a session with the story and lets its player become ready.
  void startPlaying() {
    startWithStory(adventure);
    ASSERT_TRUE(player());
    player()->becomeReady();
    platform::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<VXStoryRun> adventure;
  std::vector<float> positions;
  int finishes = 0;
  platform::ObserverToken positionToken = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStoryRunAudioDurationDidUpdate,
      nullptr,
      [this](const platform::Notification& n) {
        positions.push_back(notifications::userObject(n).floatValue());
      });
  platform::ObserverToken finishToken = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStoryRunDidFinish,
      nullptr,
      [this](const platform::Notification&) { ++finishes; });
};

TEST_F(StoryPlaybackTest, ASessionWithoutAStoryLeavesEverythingAlone) {
  VXSettings::settings()->set(settings::vfbPauseMusic, false);
  start();
  tick();
  EXPECT_FALSE(stories->selectedStoryRun());
  EXPECT_TRUE(players.empty());
  EXPECT_FALSE(VXSettings::settings()->get(settings::vfbPauseMusic));
  module->stopSession();
  EXPECT_FALSE(VXSettings::settings()->get(settings::vfbPauseMusic));
  EXPECT_TRUE(positions.empty());
}

TEST_F(StoryPlaybackTest, StartsWhereItStoppedAndTicksEverySecond) {
  adventure->selectedLanguageItem()->lastDuration = 600;
  startPlaying();
  EXPECT_EQ(stories->selectedStoryRun(), adventure);
  EXPECT_EQ(player()->path, adventure->selectedLanguageItem()->localAudioFilePath());
  EXPECT_EQ(player()->seeks, (std::vector<double>{600}));
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_TRUE(stories->isAudioSessionModuleActive());
  EXPECT_EQ(module->currentSession()->storyRunInfo()->storyRunKey(), "story_run_adventure_1");
  positions.clear();
  tick();
  tick();
  EXPECT_EQ(positions, (std::vector<float>{601, 602}));
  EXPECT_FLOAT_EQ(adventure->selectedLanguageItem()->lastDuration, 602);

  // A session pause stops it and saves the position; the resume plays on.
  module->pauseSessionByTrigger(0);
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_FALSE(stories->isPositionTimerRunning());
  EXPECT_FALSE(stories->isAudioSessionModuleActive());
  module->resumeSessionByTrigger(0);
  EXPECT_TRUE(player()->isPlaying());
}

TEST_F(StoryPlaybackTest, OverlappingSentencesHoldItUntilTheLastEnds) {
  startPlaying();
  speak(kNotifyDisableMusic);
  speak(kNotifyDisableMusic);
  EXPECT_FALSE(player()->isPlaying());
  speak(kNotifyEnableMusic);
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_EQ(stories->vfbQueueCounter(), 1);
  // The end of an interruption does not pass a hold.
  speak(kNotifyAudioSessionEndInterruption);
  EXPECT_FALSE(player()->isPlaying());
  speak(kNotifyEnableMusic);
  EXPECT_TRUE(player()->isPlaying());

  // A release without a hold drives the count below zero; the next start resets it.
  speak(kNotifyEnableMusic);
  EXPECT_EQ(stories->vfbQueueCounter(), 0);
  EXPECT_TRUE(player()->isPlaying());
}

TEST_F(StoryPlaybackTest, PlayNeedsARunningSession) {
  startPlaying();
  module->pauseSessionByTrigger(0);
  stories->play();
  EXPECT_FALSE(player()->isPlaying());
  // A seek during the pause moves and reports the position but plays nothing.
  positions.clear();
  stories->seekToAudioProgress(0.5f);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(positions, (std::vector<float>{static_cast<float>(adventure->duration) / 2}));
  EXPECT_FALSE(player()->isPlaying());
}

TEST_F(StoryPlaybackTest, SeeksAreClamped) {
  startPlaying();
  player()->length = 1000;
  struct Case {
    std::function<void()> seek;
    double expected;
  } cases[] = {
      {[&] { stories->seekToAudioProgress(1.5f); }, static_cast<double>(adventure->duration)},
      {[&] { stories->seekToAudioProgress(-0.2f); }, 0},
      {[&] { stories->seekForward(5000); }, 1000},
      {[&] { stories->seekBackward(5000); }, 0},
  };
  for (auto& c : cases) {
    player()->seeks.clear();
    c.seek();
    ASSERT_EQ(player()->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(player()->seeks[0], c.expected);
  }
  stories->selectStoryRun(nullptr);
  stories->seekForward(10);  // nothing selected: nothing happens
}

TEST_F(StoryPlaybackTest, TheEndFinishesOnceAndTheResetRewinds) {
  adventure->duration = 603;  // the audio is as long as the story
  startPlaying();
  player()->length = 603;
  tick(603);
  EXPECT_TRUE(stories->isStoryRunFinished());
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(player()->isPlaying());
  EXPECT_FALSE(stories->isPositionTimerRunning());
  // A play at the end (after a sentence) finds the end again without a second report.
  speak(kNotifyDisableMusic);
  speak(kNotifyEnableMusic);
  tick();
  EXPECT_EQ(finishes, 1);

  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(stories->selectedStoryRun());
  EXPECT_EQ(stories->storyRunOfStoppedSession(), adventure);
  EXPECT_FLOAT_EQ(adventure->selectedLanguageItem()->lastDuration, 0);
  EXPECT_FALSE(stories->isStoryRunFinished());
}

// Audio that ends well before the story's length, that the player cannot decode, or whose
// decoder lost frames on the way is a damaged file, with or without a length in the catalogue:
// the story is not finished (no completion, the position is kept), the file goes and is offered
// for a new download, and the user is told.
TEST_F(StoryPlaybackTest, DamagedAudioIsNotAFinishedStory) {
  struct Case {
    const char* what;
    double audioSeconds;  // where the audio ends; NaN: the decoder breaks off at second 30
    std::int32_t catalogueSeconds = 1800;
    bool framesLost = false;  // the decoder found frames lost, but the audio plays to its end
  } cases[] = {{"cut to half", 900},
               {"garbled", 1},
               {"breaks off", std::nan("")},
               {"breaks off, no length in the catalogue", std::nan(""), 0},
               {"frames lost", 1800, 1800, true},
               {"frames lost, no length in the catalogue", 1800, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    adventure->duration = c.catalogueSeconds;
    adventure->selectedLanguageItem()->lastDuration = 0;
    placeAudio(adventure);
    finishes = 0;
    std::vector<std::string> damaged;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyStoryRunAudioFileDamaged, nullptr, [&](const platform::Notification& n) {
          auto story = notifications::userObject(n).asObjectOf<VXStoryRun>();
          damaged.push_back(story ? story->storyRunKey : "?");
        });
    startPlaying();
    if (std::isnan(c.audioSeconds)) {
      tick(30);
      player()->fail();
    } else {
      player()->length = c.audioSeconds;
      if (c.framesLost)
        player()->damaged = platform::Error("test", 1, "story.mp3 is damaged: it lost sync");
      tick(c.audioSeconds + 1);
    }
    EXPECT_EQ(damaged, std::vector<std::string>{"story_run_adventure_1"});
    EXPECT_FALSE(stories->isStoryRunFinished());
    EXPECT_EQ(finishes, 0);
    EXPECT_FALSE(player()->isPlaying());
    EXPECT_FALSE(stories->isPositionTimerRunning());
    EXPECT_FALSE(stories->isAudioSessionModuleActive());
    EXPECT_FALSE(adventure->selectedLanguageItem()->downloadedFlag());
    EXPECT_FALSE(std::filesystem::exists(adventure->selectedLanguageItem()->localAudioFilePath()));
    // Nothing starts the bad audio again.
    speak(kNotifyDisableMusic);
    speak(kNotifyEnableMusic);
    EXPECT_FALSE(player()->isPlaying());
    const float position = adventure->selectedLanguageItem()->lastDuration;
    module->stopSession();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(stories->storyRunWithDamagedAudio(), adventure);
    EXPECT_FLOAT_EQ(adventure->selectedLanguageItem()->lastDuration, position);  // not rewound
  }
}

TEST_F(StoryPlaybackTest, AnUnfinishedStoryKeepsItsPosition) {
  startPlaying();
  tick(42);
  module->stopSession();
  EXPECT_FLOAT_EQ(adventure->selectedLanguageItem()->lastDuration, 42);
  EXPECT_EQ(finishes, 0);
}

TEST_F(StoryPlaybackTest, PauseMusicIsForcedAndTheUsersValueSurvivesAKill) {
  VXSettings::settings()->set(settings::vfbPauseMusic, false);
  startPlaying();
  EXPECT_TRUE(VXSettings::settings()->get(settings::vfbPauseMusic));
  tick(6);  // the session module saves the states while it runs
  framework->saveStatesForAllModules();
  // The app ends during the session; the next start resumes it.
  shutdownFramework();
  players.clear();
  startFramework();
  settle();
  EXPECT_EQ(stories->selectedStoryRun(), story());
  module->resumeOldSessionAddPauseAsDuration(false);
  platform::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(player());
  player()->becomeReady();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_TRUE(VXSettings::settings()->get(settings::vfbPauseMusic));
  module->stopSession();
  EXPECT_FALSE(VXSettings::settings()->get(settings::vfbPauseMusic));
}

TEST_F(StoryPlaybackTest, AMissingFilePlaysSilentlyAndIsNoLongerDownloaded) {
  std::filesystem::remove(adventure->selectedLanguageItem()->localAudioFilePath());
  startPlaying();
  EXPECT_FALSE(adventure->selectedLanguageItem()->downloadedFlag());
  // A file the player cannot read goes the same way.
  placeAudio(adventure);
  stories->selectStoryRun(adventure);
  player()->fail();
  EXPECT_FALSE(adventure->selectedLanguageItem()->downloadedFlag());
}

// The live screen pauses the story for the power song and plays it again when the song ends;
// while the song plays, nothing (a sentence's end, a seek) starts the story.
TEST_F(StoryPlaybackTest, ThePowerSongKeepsTheStorySilent) {
  const auto songFile = std::filesystem::path(platform::documentsDirectory()) / "power.wav";
  platform::PcmData tone;
  tone.sampleRate = 8000;
  tone.channels = 1;
  tone.samples.assign(8000 * 60, 0.1f);
  ASSERT_TRUE(platform::writeAudioFile(songFile, tone).ok());
  platform::MediaItemInfo song;
  song.persistentID = 99;
  song.title = "Power";
  song.playbackDuration = 60000;
  song.assetURL = platform::URL::fileURL(songFile.string());
  platform::MediaLibrary::setDefaultMediaLibrary(platform::MediaLibrary::scriptedLibrary({song}));
  auto music = std::make_shared<VXMusicPlayerModule>();
  music->initializeAfterDelegateHaveBeenSet();
  music->setPowerSong(platform::MediaLibrary::defaultMediaLibrary()->itemWithPersistentID(99));
  platform::RunLoop::main().runUntil([&] { return music->powerSongPlayer()->hasNowPlayingItem(); });
  stories->musicPlayerModule = music;

  startPlaying();
  ASSERT_TRUE(music->playPowersong());
  stories->pause();
  ASSERT_TRUE(music->isUsingPowerSongPlayer());
  struct Case {
    const char* what;
    std::function<void()> attempt;
  } cases[] = {
      {"play", [&] { stories->play(); }},
      {"a sentence ends",
       [&] {
         speak(kNotifyDisableMusic);
         speak(kNotifyEnableMusic);
       }},
      {"a seek completes", [&] { stories->seekForward(15); }},
  };
  for (auto& c : cases) {
    c.attempt();
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(player()->isPlaying()) << c.what;
    EXPECT_FALSE(stories->isPositionTimerRunning()) << c.what;
  }
  music->cancelPowersong();
  ASSERT_FALSE(music->isUsingPowerSongPlayer());
  stories->play();
  EXPECT_TRUE(player()->isPlaying());
  EXPECT_TRUE(stories->isPositionTimerRunning());
  stories->musicPlayerModule.reset();
  platform::MediaLibrary::setDefaultMediaLibrary(nullptr);
}

}  // namespace
}  // namespace kv::test
