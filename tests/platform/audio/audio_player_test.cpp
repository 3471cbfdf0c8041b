/*
 * Plays short generated tones through the audio player and checks what was heard, at which
 * millisecond and how loud. Most tests write a tone to a temporary file, open it by URL, move the
 * clock by hand with advance(), then compare the timeline with expected entries of name, start,
 * end and level. Callbacks land in one recording delegate, so their order and number can be
 * checked as well. The rule for other audio is tested as a plain function, and unusable files are
 * checked by the error they give.
 */
#include "platform/audio/audio_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_sink.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/audio/null_sink_fixture.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using testing_audio::tone;

// Keeps each callback as a word in order of arrival, so one comparison shows both a missing call
// and a repeated one. The options number is part of the word: an end with options 1 reads "end 1".
struct RecordingDelegate : AudioPlayerDelegate {
  std::vector<std::string> calls;
  void audioPlayerDidFinishPlaying(AudioPlayer&, bool ok) override {
    calls.push_back(ok ? "finished" : "failed");
  }
  void audioPlayerBeginInterruption(AudioPlayer&) override { calls.push_back("begin"); }
  void audioPlayerEndInterruption(AudioPlayer&, std::uint32_t options) override {
    calls.push_back("end " + std::to_string(options));
  }
};

class AudioPlayerTest : public testing_audio::NullSinkTest {
 protected:
  // Goes through a real file, so decoding is part of every test that uses it. The checks are
  // EXPECT because gtest's ASSERT macros need a function that returns void. All players made here
  // share delegate_, so calls from two players in one test would mix in a single list.
  std::shared_ptr<AudioPlayer> player(const std::string& name, const PcmData& data) {
    const fs::path path = dir_ / name;
    EXPECT_TRUE(writeAudioFile(path, data).ok());
    auto made = AudioPlayer::initWithContentsOfURL(URL::fileURL(path.string()));
    EXPECT_TRUE(made.ok()) << made.error().localizedDescription();
    (*made)->setDelegate(delegate_);
    return *made;
  }

  kv::test::TempDir dir_{"kv-audio"};
  std::shared_ptr<AudioSink> sink_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::int64_t origin_ = 0;
};


TEST_F(AudioPlayerTest, PlaysToTheEndOnTheClockAndReportsOnce) {
  auto word = player("word.wav", tone(22050, 1, 1.0));
  EXPECT_EQ(word->duration(), 1000);
  ASSERT_TRUE(word->prepareToPlay());
  ASSERT_TRUE(word->play());
  advance(0.5);
  EXPECT_EQ(word->currentTime(), 500);
  EXPECT_TRUE(word->isPlaying());
  EXPECT_TRUE(delegate_->calls.empty());
  // The clock now stands at 1500 ms, past the end of the one-second tone. The entry must still
  // stop at 1000, and "finished" must come only once.
  advance(1.0);
  EXPECT_FALSE(word->isPlaying());
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"finished"});
  EXPECT_EQ(timeline(), (Entries{{"word.wav", 0, 1000, 10}}));
}

TEST_F(AudioPlayerTest, SoundTraceListsTheFilesPlayedToTheirEnd) {
  const fs::path trace = dir_ / "sounds.txt";
  auto first = player("first.wav", tone(22050, 1, 0.2));
  auto cut = player("cut.wav", tone(22050, 1, 1.0));
  {
    // The first playback reaches its end (0.2 s within 0.5 s) while the variable is held at null,
    // so a trace file appearing here would be wrong. The inner scope ends this override before the
    // next one begins.
    kv::test::ScopedEnv off("KV_SOUND_TRACE", nullptr);
    first->play();
    advance(0.5);
  }
  EXPECT_FALSE(fs::exists(trace));
  kv::test::ScopedEnv on("KV_SOUND_TRACE", trace.c_str());
  first->play();
  cut->play();
  advance(0.5);
  // Stopped 0.5 s into its 1.0 s, so it never reaches its end; the extra second afterwards would
  // bring out a late entry. Only first.wav is listed, once and by its full path.
  cut->stop();
  advance(1.0);
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  EXPECT_EQ(lines, std::vector<std::string>{(dir_ / "first.wav").string()});
}

TEST_F(AudioPlayerTest, PauseAndResumeLeaveAGap) {
  auto word = player("word.wav", tone(44100, 2, 1.0));
  word->play();
  advance(0.3);
  word->pause();
  advance(1.0);
  EXPECT_EQ(word->currentTime(), 300);
  // Changed during the pause, so the first entry keeps level 10 and only the second has 5.
  // Playback resumes at 300 + 1000 = 1300 ms, and the 700 ms left of the tone end at 2000.
  word->setVolume(0.5f);
  word->play();
  advance(1.0);
  EXPECT_EQ(timeline(), (Entries{{"word.wav", 0, 300, 10}, {"word.wav", 1300, 2000, 5}}));
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"finished"});
}

TEST_F(AudioPlayerTest, SeekTo199700OfA200SecondSongLeavesExactly300Millis) {
  auto song = player("song.wav", tone(8000, 1, 200.0));
  EXPECT_EQ(song->duration(), 200000);
  song->setCurrentTime(199700);
  EXPECT_EQ(song->currentTime(), 199700);
  EXPECT_EQ(song->duration() - song->currentTime(), 300);  // in doubles 200 - 199.7 > 0.3
  song->play();
  // One millisecond short of the 300 that are left: nothing may be reported yet, and the next
  // single millisecond must bring the end.
  advance(0.299);
  EXPECT_TRUE(delegate_->calls.empty());
  advance(0.001);
  EXPECT_EQ(delegate_->calls, std::vector<std::string>{"finished"});
  // Entries count clock time, not the place in the song, so this one starts at 0 although playback
  // began at 199700.
  EXPECT_EQ(timeline(), (Entries{{"song.wav", 0, 300, 10}}));
  // After a natural end the position stays at the duration and does not go back to zero.
  EXPECT_EQ(song->currentTime(), 200000);
}

TEST_F(AudioPlayerTest, DuckOthersLowersOtherAudioOnlyWhileTheAppPlays) {
  auto session = AudioSession::sharedInstance();
  ASSERT_TRUE(session->setCategory(kAVAudioSessionCategoryPlayback,
                                   kAudioSessionCategoryOptionDuckOthers).ok());
  ASSERT_TRUE(session->setActive(true).ok());
  // Other audio: a source marked as such, as the system music player's is.
  auto music = std::make_shared<MixerSource>("music", std::make_shared<PcmData>(tone(48000, 2, 10)));
  auto& mixer = AudioMixer::shared();
  mixer.add(music);
  mixer.setDucked(*music, true);
  mixer.setPlaying(*music, true);
  advance(1.0);
  auto word = player("word.wav", tone(22050, 1, 0.5));
  word->play();
  advance(1.0);
  // The music lasts 10 s, longer than the test, so it is stopped by hand at 2000 ms. Each change
  // of level starts a new entry, which is why one unbroken playback shows up as three.
  mixer.setPlaying(*music, false);
  // The word starts, then the session lowers the music at the same instant.
  EXPECT_EQ(timeline(), (Entries{{"music", 0, 1000, 10},
                                 {"word.wav", 1000, 1500, 10},
                                 {"music", 1000, 1500, 3},
                                 {"music", 1500, 2000, 10}}));
}

// The rule gets all it needs as arguments, so no clock or fixture is used. The rows fix its
// precedence: ducking wins when mixing is also set, the speaker option changes nothing, and an
// inactive session or a silent app leaves other audio alone whatever the options say.
TEST(AudioSessionRuleTest, CategoryAndOptionsDecideWhatHappensToOtherAudio) {
  struct Case {
    const char* category;
    std::uint32_t options;
    bool active;
    bool playing;
    OtherAudioEffect expected;
  } cases[] = {
      {kAVAudioSessionCategoryPlayback, 0, true, true, OtherAudioEffect::kPause},
      {kAVAudioSessionCategoryPlayback, kAudioSessionCategoryOptionMixWithOthers, true, true,
       OtherAudioEffect::kKeep},
      {kAVAudioSessionCategoryPlayback, kAudioSessionCategoryOptionDuckOthers, true, true,
       OtherAudioEffect::kDuck},
      {kAVAudioSessionCategoryPlayback,
       kAudioSessionCategoryOptionDuckOthers | kAudioSessionCategoryOptionMixWithOthers, true,
       true, OtherAudioEffect::kDuck},
      {kAVAudioSessionCategoryPlayAndRecord,
       kAudioSessionCategoryOptionMixWithOthers | kAudioSessionCategoryOptionDefaultToSpeaker,
       true, true, OtherAudioEffect::kKeep},
      {kAVAudioSessionCategoryPlayAndRecord, kAudioSessionCategoryOptionDefaultToSpeaker, true,
       true, OtherAudioEffect::kPause},
      {kAVAudioSessionCategoryPlayback, 0, false, true, OtherAudioEffect::kKeep},
      {kAVAudioSessionCategoryPlayback, kAudioSessionCategoryOptionDuckOthers, true, false,
       OtherAudioEffect::kKeep},
  };
  for (const auto& c : cases)
    EXPECT_EQ(otherAudioEffect(c.category, c.options, c.active, c.playing), c.expected)
        << c.category << " " << c.options << " " << c.active << c.playing;
}

TEST_F(AudioPlayerTest, InterruptionPausesAndReportsToPlayerSessionAndObservers) {
  auto word = player("word.wav", tone(16000, 1, 2.0));
  std::vector<std::int64_t> types;
  // The handler writes to types by reference; types is declared first and so outlives the token.
  auto token = NotificationCenter::defaultCenter().addObserver(
      kAVAudioSessionInterruptionNotification, nullptr, [&](const Notification& note) {
        types.push_back(note.userInfo[kAVAudioSessionInterruptionTypeKey].integerValue());
      });
  word->play();
  advance(0.4);
  AudioSession::sharedInstance()->deviceBeganInterruption();
  EXPECT_FALSE(word->isPlaying());
  EXPECT_FALSE(word->play());  // refused while interrupted
  advance(1.0);
  // The player hears of the end before the session's delegate, which may resume it at once.
  struct Resuming : AudioSessionDelegate {
    std::shared_ptr<AudioPlayer> word;
    bool played = false;
    void endInterruptionWithFlags(std::uint32_t) override { played = word->play(); }
  };
  auto resuming = std::make_shared<Resuming>();
  resuming->word = word;
  AudioSession::sharedInstance()->setDelegate(resuming);
  AudioSession::sharedInstance()->deviceEndedInterruption(true);
  // The session is shared, so this test's delegate is taken off again.
  AudioSession::sharedInstance()->setDelegate({});
  EXPECT_TRUE(resuming->played);
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"begin", "end 1"}));
  // Type 1 marks the beginning and 0 the end.
  EXPECT_EQ(types, (std::vector<std::int64_t>{1, 0}));
  advance(0.2);
  word->pause();
  // 400 ms before the interruption plus 200 after it; the second in between does not count. The
  // refused play() leaves no entry in the timeline either.
  EXPECT_EQ(word->currentTime(), 600);
  EXPECT_EQ(timeline(), (Entries{{"word.wav", 0, 400, 10}, {"word.wav", 1400, 1600, 10}}));
}

TEST_F(AudioPlayerTest, BadFilesFailNamingTheFile) {
  // A valid file's bytes, from which the truncated case is cut. Its 20 bytes are fewer than the 44
  // of a usual WAV header.
  const std::string wav = [&] {
    EXPECT_TRUE(writeAudioFile(dir_ / "whole.wav", tone(8000, 1, 0.5)).ok());
    std::ifstream in(dir_ / "whole.wav", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  struct Case {
    const char* name;
    std::string bytes;
    AudioError expected;
  } cases[] = {
      {"empty.wav", "", AudioError::kFileUnreadable},
      {"header-only.wav", wav.substr(0, 20), AudioError::kUndecodable},
      {"text.mp3", "this is not audio at all, just words in a file", AudioError::kUndecodable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the player opens the file.
    std::ofstream(dir_ / c.name, std::ios::binary) << c.bytes;
    auto made = AudioPlayer::initWithContentsOfURL(URL::fileURL((dir_ / c.name).string()));
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().code, static_cast<std::int64_t>(c.expected));
    EXPECT_NE(made.error().localizedDescription().find(c.name), std::string::npos)
        << made.error().localizedDescription();
  }
  auto missing = AudioPlayer::initWithContentsOfURL(URL::fileURL((dir_ / "none.wav").string()));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, static_cast<std::int64_t>(AudioError::kFileUnreadable));
}

}  // namespace
}  // namespace platform
