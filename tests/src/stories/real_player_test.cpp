// Story playback with the platform's own player on real files: a whole story, one cut to half
// its bytes, one with its bytes scrambled, and one whose audio breaks off, heard through the
// null sink on the virtual clock.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_data.h"
#include "tests/src/stories/story_module_fixture.h"

namespace kv::test {
namespace {

// Sets the number of samples, the default catalogue length and where playback should end. The
// literal bounds in the tests, such as 60 to 62 and 53, assume this value.
constexpr double kStorySeconds = 60;

// A minute of a voice-like warble, never silent.
platform::PcmData storyAudio(int rate) {
  platform::PcmData data;
  data.sampleRate = rate;
  data.channels = 1;
  data.samples.resize(static_cast<std::size_t>(rate * kStorySeconds));
  for (std::size_t i = 0; i < data.samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The sine stays within 0.2 and the second term adds 0 to 0.0495, so the sum stays below 0.25
    // and cannot clip. The second term depends only on the index, so two runs write the same
    // samples.
    data.samples[i] = static_cast<float>(
        0.2 * std::sin(2 * 3.141592653589793 * (180 + 40 * std::sin(t * 3)) * t) +
        0.05 * static_cast<double>((i * 7919) % 100) / 100.0);
  }
  return data;
}

// Runs the module with the platform player in place of the fake and records the two outcomes,
// finished and damaged, from notifications. A test places a file, sets a saved position if it
// needs one, starts the story and steps the clock.
class StoryRealPlayerTest : public StoryModuleTest {
 protected:
  void SetUp() override {
    StoryModuleTest::SetUp();
    platform::AudioSession::sharedInstance()->resetForTesting();
    sink_ = platform::makeNullAudioSink(platform::AudioMixer::shared());
    platform::AudioMixer::shared().setSink(sink_);
    stories->setAudioPlayerFactory(makePlatformStoryAudioPlayer);
    adventure = story();
    adventure->duration = static_cast<std::int32_t>(kStorySeconds);
    adventure->selectedLanguageItem()->lastDuration = 0;
  }
  void TearDown() override {
    // A test may have stopped its session already. One that still runs is stopped, and its queued
    // work drained, while the sink is attached and the fixture still exists.
    if (module->currentSession())
      module->stopSession();
    platform::RunLoop::main().runUntilIdle();
    platform::AudioMixer::shared().setSink(nullptr);
    platform::AudioSession::sharedInstance()->resetForTesting();
    StoryModuleTest::TearDown();
  }

  std::filesystem::path audioPath() const {
    return adventure->selectedLanguageItem()->localAudioFilePath();
  }
  // Writes the story's file and marks it downloaded; shape changes its bytes.
  void placeStory(const std::string& extension,
                  const std::function<void(std::string&)>& shape = {}) {
    // The sound is encoded under a temporary name with the wanted extension, then only its bytes
    // go to the story's path. A FLAC case therefore ends up under the same file name as an MP3
    // case.
    const auto made = std::filesystem::path(audioPath()).parent_path() / ("made" + extension);
    std::filesystem::create_directories(made.parent_path());
    ASSERT_TRUE(
        platform::writeAudioFile(made, storyAudio(extension == ".flac" ? 8000 : 22050)).ok());
    std::string bytes = readAll(made);
    std::filesystem::remove(made);
    if (shape)
      shape(bytes);
    writeAll(audioPath(), bytes);
    // Damage removes the file and clears this flag, so a loop over damaged cases must place the
    // story again for each one.
    adventure->selectedLanguageItem()->setIsDownloaded(true);
  }
  // Starts a session with the story and lets the player open its file.
  void startStory() {
    auto p = parameters();
    p->setValue(kStartKeySelectedStoryRun, adventure);
    module->startSessionWithParameters(p);
    // The wait also ends when there is no player, since there is then no status to wait for. Work
    // still queued after that runs in the drain below.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
          auto player = stories->audioPlayer();
          return !player || player->status() != platform::PlayerStatus::kUnknown;
        },
        20));
    platform::RunLoop::main().runUntilIdle();
  }
  // Session seconds until the story finished or was found damaged (at most limit).
  int playUntilItEnds(int limit) {
    // Counts from this call, not from the start of the story: after 53 s of a 60 s story it
    // returns 7. The check follows the step, so damage already reported while opening gives 1. -1
    // means that neither outcome came within the limit.
    for (int second = 1; second <= limit; ++second) {
      clock.advance(1.0);
      platform::RunLoop::main().runUntilIdle();
      if (finishes > 0 || !damaged.empty())
        return second;
    }
    return -1;
  }

  std::shared_ptr<platform::AudioSink> sink_;
  std::shared_ptr<VXStoryRun> adventure;
  int finishes = 0;
  std::vector<std::string> damaged;
  // Both tokens are declared after the counters their callbacks write, so they are destroyed
  // before them.
  platform::ObserverToken finishToken = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStoryRunDidFinish,
      nullptr,
      [this](const platform::Notification&) { ++finishes; });
  platform::ObserverToken damageToken = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyStoryRunAudioFileDamaged,
      nullptr,
      [this](const platform::Notification&) { damaged.push_back("damaged"); });
};

TEST_F(StoryRealPlayerTest, AWholeStoryPlaysToItsEndAndFinishes) {
  placeStory(".mp3");
  startStory();
  ASSERT_EQ(stories->audioPlayer()->status(), platform::PlayerStatus::kReadyToPlay);
  EXPECT_TRUE(stories->audioPlayer()->isPlaying());
  const int second = playUntilItEnds(90);
  EXPECT_GE(second, 60);
  EXPECT_LE(second, 62);
  EXPECT_EQ(finishes, 1);
  EXPECT_TRUE(damaged.empty());
  EXPECT_TRUE(stories->isStoryRunFinished());
  EXPECT_TRUE(adventure->isDownloaded());
  module->stopSession();
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FLOAT_EQ(adventure->selectedLanguageItem()->lastDuration, 0);  // from the start next time
}

TEST_F(StoryRealPlayerTest, AStoryResumesWhereItStoppedLastTime) {
  placeStory(".mp3");
  adventure->selectedLanguageItem()->lastDuration = 50;
  startStory();
  clock.advance(3.0);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_NEAR(stories->audioPlayer()->currentTime().seconds(), 53, 0.1);
  EXPECT_EQ(playUntilItEnds(20), 7);  // at 60 s
  EXPECT_EQ(finishes, 1);
}

TEST_F(StoryRealPlayerTest, DamagedFilesAreNotFinishedAndAreOfferedAgain) {
  struct Case {
    const char* what;
    const char* extension;
    std::function<void(std::string&)> shape;
    float resumeAt = 0;  // where the last session stopped
    // 0 means a catalogue without a length, so the damage has to be found with no length to
    // compare against.
    std::int32_t catalogueSeconds = static_cast<std::int32_t>(kStorySeconds);
  };
  // Half of the bytes is about half of the minute, so 45 s lies past the remaining audio and 25 s
  // shortly before its end.
  const auto cutToHalf = [](std::string& b) { b.resize(b.size() / 2); };
  // The fixed seed and the wrap of unsigned arithmetic give the same positions in each run for the
  // same file. The XOR value is 1 to 255, never 0, so a hit always changes its byte, though one
  // position can be hit twice. The string must not be empty because of the modulo.
  const auto flip200 = [](std::string& b) {
    std::uint32_t seed = 2024;
    for (int i = 0; i < 200; ++i) {
      seed = seed * 1103515245u + 12345u;
      b[(seed >> 8) % b.size()] ^= static_cast<char>(1 + (seed >> 16) % 255);
    }
  };
  const std::vector<Case> cases = {
      {"cut to half its bytes", ".mp3", cutToHalf},
      {"cut to half, no length in the catalogue", ".mp3", cutToHalf, 0, 0},
      {"200 bytes flipped", ".mp3", flip200},
      {"200 bytes flipped, no length in the catalogue", ".mp3", flip200, 0, 0},
      // The saved place lies beyond the audio the file still holds.
      {"cut, resumed past its end", ".mp3", cutToHalf, 45},
      {"cut, resumed just before its end", ".mp3", cutToHalf, 25},
      {"cut FLAC, resumed past its end", ".flac", cutToHalf, 45},
      {"bytes scrambled", ".mp3",
       [](std::string& b) {
         std::uint32_t state = 12345;
         for (auto& c : b) {
           state = state * 1103515245u + 12345u;
           c = static_cast<char>(state >> 24);
         }
       }},
      {"breaks off in the middle", ".flac",
       [](std::string& b) {
         // Multiplying by 7 and adding 13 modulo 256 leaves no byte as it was: 0 becomes 13 and
         // 255 becomes 6. The cast to unsigned char keeps the value from being negative where char
         // is signed. The file must hold at least 4000 bytes for the range to fit.
         for (std::size_t i = b.size() / 2; i < b.size() / 2 + 2000; ++i)
           b[i] = static_cast<char>((static_cast<unsigned char>(b[i]) * 7 + 13) % 256);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before the start, because damage can be reported while the file is still opening.
    damaged.clear();
    finishes = 0;
    adventure->duration = c.catalogueSeconds;
    adventure->selectedLanguageItem()->lastDuration = c.resumeAt;
    placeStory(c.extension, c.shape);
    startStory();
    const int second = playUntilItEnds(90);
    EXPECT_GE(second, 0);
    EXPECT_LE(second, 62);
    EXPECT_EQ(damaged.size(), 1u);
    EXPECT_EQ(finishes, 0);
    EXPECT_FALSE(stories->isStoryRunFinished());
    EXPECT_FALSE(adventure->selectedLanguageItem()->downloadedFlag());
    EXPECT_FALSE(std::filesystem::exists(audioPath()));
    EXPECT_FALSE(stories->isPositionTimerRunning());
    module->stopSession();
    platform::RunLoop::main().runUntilIdle();
    // Stopping the session must not clear the damaged story, because the alert shown afterwards
    // depends on it.
    EXPECT_EQ(stories->storyRunWithDamagedAudio(), adventure);
    EXPECT_FALSE(adventure->isDownloaded());
  }
}

// The fake the other playback tests use answers as the platform player does on a real file:
// ready with the file's length, time passing while it plays and not while paused, seeks kept
// inside the item and completed later on the main queue, the position held at the end.
TEST_F(StoryRealPlayerTest, TheFakePlayerAnswersAsThePlatformPlayerDoes) {
  placeStory(".mp3");
  struct Case {
    const char* what;
    std::function<std::shared_ptr<VXStoryAudioPlayer>()> make;
  } cases[] = {
      {"platform", [&] { return makePlatformStoryAudioPlayer(audioPath().string()); }},
      {"fake",
       [&] {
         auto fake = std::make_shared<FakeStoryPlayer>(audioPath().string());
         fake->length = kStorySeconds;
         fake->becomeReady();
         return fake;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto player = c.make();
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return player->status() != platform::PlayerStatus::kUnknown; }, 20));
    ASSERT_EQ(player->status(), platform::PlayerStatus::kReadyToPlay);
    EXPECT_NEAR(player->duration().seconds(), kStorySeconds, 0.1);
    auto at = [&] { return player->currentTime().seconds(); };
    player->play();
    EXPECT_TRUE(player->isPlaying());
    clock.advance(3.0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NEAR(at(), 3, 0.1);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    clock.advance(2.0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NEAR(at(), 3, 0.1);
    // The first two targets lie outside the minute and are pulled to its ends. The player is
    // paused here, so the place reached does not drift.
    for (const auto& [to, expected] :
         {std::pair{-5.0, 0.0}, std::pair{500.0, kStorySeconds}, std::pair{20.0, 20.0}}) {
      // The callback writes to this local, so the run loop has to be drained before the loop body
      // ends.
      std::vector<bool> done;
      player->seekToTime(platform::MediaTime::makeWithSeconds(to, 600),
                         [&](bool finished) { done.push_back(finished); });
      EXPECT_TRUE(done.empty()) << to;  // later, on the main queue
      platform::RunLoop::main().runUntilIdle();
      EXPECT_EQ(done, std::vector<bool>{true}) << to;
      EXPECT_NEAR(at(), expected, 0.1) << to;
    }
    // From 59 s, three more seconds would reach 62, so the position has to stop at 60. The empty
    // completion shows that a seek needs no callback.
    player->seekToTime(platform::MediaTime::makeWithSeconds(kStorySeconds - 1, 600), {});
    player->play();
    clock.advance(3.0);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_NEAR(at(), kStorySeconds, 0.1);  // held at the end
    player->pause();
  }
}

}  // namespace
}  // namespace kv::test
