/*
 * Checks how the app shares the audio session with music: counted activation, the category chosen
 * from the pause setting and the recording state, and pausing music while speech is heard. Control
 * comes in through direct calls, a changed setting, posted disable and enable notifications, or a
 * simulated device interruption, and the effect is read from the shared session and the music
 * player. Disables and enables are counted like activations, so they have to come in pairs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/media_query.h"
#include "tests/src/voice/voice_fixture.h"

namespace kv::test {
namespace {

using platform::AudioSession;

class AudioSessionModuleTest : public VoiceTest {
 protected:
  void SetUp() override {
    // The base fixture goes first; the library must then be in place before makeMusic(), so that
    // the player finds the scripted songs.
    VoiceTest::SetUp();
    std::vector<platform::MediaItemInfo> songs;
    for (int i = 1; i <= 3; ++i) {
      platform::MediaItemInfo song;
      song.persistentID = static_cast<std::uint64_t>(i);
      song.title = "Song " + std::to_string(i);
      // Durations are in milliseconds, so each song lasts three minutes.
      song.playbackDuration = 180000;
      songs.push_back(song);
    }
    platform::MediaLibrary::setDefaultMediaLibrary(platform::MediaLibrary::scriptedLibrary(songs));
    makeAudioSession();
    makeMusic();
  }
  void playMusic() {
    music->setQueueWithItemCollection(platform::MediaItemCollection::collectionWithItems(
        platform::MediaQuery::songsQuery()->items()));
    music->play();
    // An ASSERT leaves this helper only, not the calling test, which would go on after the failure
    // is recorded.
    ASSERT_TRUE(music->isPlaying());
  }
  std::shared_ptr<AudioSession> session = AudioSession::sharedInstance();
};

TEST_F(AudioSessionModuleTest, CountedActivation) {
  struct Step {
    const char* call;
    int count;
    bool active;
  };
  // The table goes down to zero, tries to go below it and comes up again. The last "active" must
  // give 1; had the extra "in" calls been counted, it would give 0 or less.
  const std::vector<Step> steps{
      {"in", 0, false},  // never negative
      {"active", 1, true}, {"active", 2, true}, {"in", 1, true},
      {"in", 0, false},    {"in", 0, false},    {"active", 1, true},
  };
  for (const auto& step : steps) {
    // The conversion to std::string compares the text; comparing two `const char*` would compare
    // addresses.
    if (std::string(step.call) == "active")
      audio->setActive();
    else
      audio->setInActive();
    EXPECT_EQ(audio->activeCount(), step.count);
    EXPECT_EQ(session->isActive(), step.active);
  }
}

TEST_F(AudioSessionModuleTest, CategoryFollowsTheSettingAndTheRecording) {
  EXPECT_EQ(session->category(), platform::kAVAudioSessionCategoryPlayback);
  EXPECT_EQ(session->categoryOptions(), platform::kAudioSessionCategoryOptionDuckOthers);
  audio->setActive();
  // With music paused for speech there is nothing to duck, so the session mixes with others
  // instead. The setting takes effect at once, without another setActive().
  VXSettings::settings()->set(settings::vfbPauseMusic, true);
  EXPECT_EQ(session->categoryOptions(), platform::kAudioSessionCategoryOptionMixWithOthers);
  EXPECT_TRUE(session->isActive());  // re-applied while in use
  audio->enableRecording(true);
  EXPECT_EQ(session->category(), platform::kAVAudioSessionCategoryPlayAndRecord);
  EXPECT_EQ(session->categoryOptions(), platform::kAudioSessionCategoryOptionMixWithOthers |
                                            platform::kAudioSessionCategoryOptionDefaultToSpeaker);
  audio->enableRecording(false);
  audio->setInActive();
  VXSettings::settings()->set(settings::vfbPauseMusic, false);
  EXPECT_EQ(session->category(), platform::kAVAudioSessionCategoryPlayback);
  EXPECT_EQ(session->categoryOptions(), platform::kAudioSessionCategoryOptionDuckOthers);
  EXPECT_FALSE(session->isActive());
}

TEST_F(AudioSessionModuleTest, DuckedMusicIsNotPaused) {
  playMusic();
  notifications::postNotificationName(kNotifyDisableMusic);
  EXPECT_TRUE(music->isPlaying());
  // The disable is counted even though ducking leaves the music running, so its enable still has a
  // partner.
  EXPECT_EQ(audio->disableCounter(), 1);
  notifications::postNotificationName(kNotifyEnableMusic);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(audio->disableCounter(), 0);
}

TEST_F(AudioSessionModuleTest, PausedForSpeechUntilTheLastEnable) {
  VXSettings::settings()->set(settings::vfbPauseMusic, true);
  playMusic();
  // The mode in force at the first disable, 3, is remembered. The change to 1 during the pause is
  // overridden when the last enable resumes the music.
  music->setShuffleMode(3);
  notifications::postNotificationName(kNotifyDisableMusic);
  EXPECT_FALSE(music->isPlaying());
  music->setShuffleMode(1);
  notifications::postNotificationName(kNotifyDisableMusic);
  notifications::postNotificationName(kNotifyEnableMusic);
  EXPECT_FALSE(music->isPlaying());
  notifications::postNotificationName(kNotifyEnableMusic);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(music->shuffleMode(), 3);
  // An enable without a disable starts nothing and leaves the counter at 0.
  music->pause();
  notifications::postNotificationName(kNotifyEnableMusic);
  EXPECT_EQ(audio->disableCounter(), 0);
  EXPECT_FALSE(music->isPlaying());
  // Music that was not playing is not started by the matching enable.
  notifications::postNotificationName(kNotifyDisableMusic);
  notifications::postNotificationName(kNotifyEnableMusic);
  EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioSessionModuleTest, RecordingPausesMusicEvenWhenDucking) {
  // The pause setting is untouched here; recording alone turns the ducking into a pause.
  audio->enableRecording(true);
  playMusic();
  notifications::postNotificationName(kNotifyDisableMusic);
  EXPECT_FALSE(music->isPlaying());
  notifications::postNotificationName(kNotifyEnableMusic);
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioSessionModuleTest, InterruptionsAreRelayedAndTheSessionComesBack) {
  NotificationLog log({kNotifyAudioSessionBeginInterruption, kNotifyAudioSessionEndInterruption});
  audio->setActive();
  session->deviceBeganInterruption();
  // An interruption does not use up an activation: the count stays 1, which is what lets the
  // session become active again afterwards.
  EXPECT_EQ(audio->activeCount(), 1);
  session->deviceEndedInterruption(true);
  EXPECT_TRUE(session->isActive());
  EXPECT_EQ(log.take(), (std::vector<std::string>{kNotifyAudioSessionBeginInterruption,
                                                  kNotifyAudioSessionEndInterruption}));
}

}  // namespace
}  // namespace kv::test
