/*
 * Exercises audio loading and playback with sounds that are synthesized, written to a temporary
 * app home or served by a local HTTP double, and then opened through a player or directly as a
 * stream. Loading runs in real time on other threads, so the tests first wait on the main run loop
 * for a status; after that, playback moves only when advance() moves the virtual clock, which
 * allows exact expected times. Results are read from status, rate, position, notifications and the
 * mixer's timeline. The damage tests write a valid file first, change its bytes, and check where
 * playback breaks off and which error is given.
 */
#include "platform/audio/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_sink.h"
#include "platform/audio/pcm_stream.h"
#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/run_loop.h"
#include "tests/platform/audio/null_sink_fixture.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using kv::test::Reply;
using kv::test::ServerDouble;

// Reads the file in binary mode so that no byte is translated; a file that cannot be opened gives
// an empty string.
std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MediaTimeTest, TicksConvertRoundAndCompareExactly) {
  // Each case expects value * scale / timescale in whole ticks: 1997 * 44100 / 10 = 8806770.
  // Negative times round to the nearest tick too, so -666.67 becomes -667.
  struct Case {
    MediaTime time;
    std::int32_t scale;
    std::int64_t converted;
  } cases[] = {
      {MediaTime::make(1997, 10), 44100, 8806770},  // 199.7 s
      {MediaTime::make(1, 3), 1000, 333},
      {MediaTime::make(2, 3), 1000, 667},  // to the nearest tick
      {MediaTime::make(-2, 3), 1000, -667},
      {MediaTime::make(INT64_MAX / 2, 1), 48000, INT64_MAX},  // saturates, no overflow
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time.value);
    EXPECT_EQ(c.time.convertScale(c.scale).value, c.converted);
  }
  // 199.7 has no exact binary form, so the product has to be rounded; cutting it off could land
  // one tick short.
  EXPECT_EQ(MediaTime::makeWithSeconds(199.7, 44100).value, 8806770);
  EXPECT_FALSE(MediaTime::makeWithSeconds(std::nan(""), 600).isValid());
  EXPECT_FALSE(MediaTime::make(5, 0).isValid());
  // An indefinite time has no length in seconds. The check needs isnan because NaN compares
  // unequal even to itself.
  EXPECT_TRUE(std::isnan(MediaTime::indefinite().seconds()));
  // Equality goes by the moment and not by the fields: both sides are 0.1 s, in different
  // timescales.
  EXPECT_EQ(MediaTime::make(1, 10), MediaTime::make(4410, 44100));
  // The special values have a place in the order too: a finite time comes before indefinite, and
  // invalid comes before zero.
  EXPECT_LT(compare(MediaTime::make(199, 1), MediaTime::indefinite()), 0);
  EXPECT_LT(compare(MediaTime::invalid(), MediaTime::zero()), 0);
  // A millisecond lands on the first frame at or after it.
  EXPECT_EQ(MediaTime::make(1, 1000).frameAt(22050), 23);
}

// Adds a temporary app home to the null sink and virtual clock, so that written files and fetched
// items stay inside a directory of the test's own.
class PlayerTest : public testing_audio::NullSinkTest {
 protected:
  void SetUp() override {
    // The home must be set before the folders are created, or they would be made under the home
    // that was set before.
    setAppHome(home_.path().string());
    createAppFolders();
    NullSinkTest::SetUp();
  }
  void TearDown() override {
    NullSinkTest::TearDown();
    // The download cap is static and outlives the player and the fixture. A test that lowers it,
    // as the HTTP test does to 1000 bytes, would otherwise limit the tests after it.
    PlayerItem::setMaximumDownloadBytes(PlayerItem::kDefaultMaximumDownloadBytes);
    setAppHome("");
  }

  // Writes the sound under the home and returns its file URL. The format can only follow from the
  // name's extension, as nothing else is passed for it, and the name is also the source shown in
  // the timeline.
  URL write(const std::string& name, const PcmData& data) {
    const fs::path path = home_ / name;
    // EXPECT and not ASSERT: ASSERT returns without a value, which does not compile in a function
    // that returns a URL.
    EXPECT_TRUE(writeAudioFile(path, data).ok());
    return URL::fileURL(path.string());
  }

  // Loading decodes on a worker (and fetches on the network thread).
  void waitForStatus(const std::shared_ptr<Player>& player) {
    // Ready and failed both end the wait, so callers still check which one came. A timeout leaves
    // only this helper, not the test that called it.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return player->status() != PlayerStatus::kUnknown; }, 20));
  }

  kv::test::TempDir home_{"kv-player"};
  std::shared_ptr<AudioSink> sink_;
  std::int64_t origin_ = 0;
};

using testing_audio::tone;

TEST_F(PlayerTest, FileItemTurnsReadyPlaysWithTicksAndPausesAtTheEnd) {
  auto player = Player::playerWithURL(write("preview.wav", tone(22050, 1, 1.0)));
  // Nothing is known of the item until the main run loop has run, so these two checks must come
  // before the wait.
  EXPECT_EQ(player->status(), PlayerStatus::kUnknown);
  EXPECT_TRUE(player->currentItem()->duration().isIndefinite());
  std::vector<PlayerStatus> statuses;
  auto statusToken = player->addStatusObserver([&](PlayerStatus s) { statuses.push_back(s); });
  waitForStatus(player);
  // Only the change to ready is reported; the observer is not told of the unknown status it
  // started from.
  EXPECT_EQ(statuses, std::vector<PlayerStatus>{PlayerStatus::kReadyToPlay});
  EXPECT_EQ(player->currentItem()->duration(), MediaTime::make(22050, 22050));

  // Each tick's time is converted to timescale 10, so 0.3 s is recorded as 3.
  std::vector<std::int64_t> ticks;  // tenths of a second
  auto token = player->addPeriodicTimeObserverForInterval(
      MediaTime::make(1, 10), nullptr,
      [&](MediaTime t) { ticks.push_back(t.convertScale(10).value); });
  ASSERT_NE(token, nullptr);
  int ends = 0;
  auto endToken = NotificationCenter::defaultCenter().addObserver(
      kAVPlayerItemDidPlayToEndTimeNotification, player->currentItem().get(),
      [&](const Notification&) { ++ends; });

  // The observers are in place before playback starts, so that the tick at position 0 is seen.
  player->play();
  EXPECT_EQ(player->rate(), 1.0f);
  for (int i = 0; i < 5; ++i)
    advance(0.1);
  EXPECT_EQ(player->currentTime(), MediaTime::make(11025, 22050));
  // Five steps of 0.1 s give six ticks: one at the start and one at each tenth passed.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5}));
  // This brings the clock to 1.1 s, beyond the item's 1.0 s, so the position has to stop at the
  // duration and the last tick is 10.
  advance(0.6);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player->rate(), 0.0f);  // the default action at the end pauses
  EXPECT_EQ(player->currentTime(), player->currentItem()->duration());
  EXPECT_EQ(ticks.back(), 10);
  const auto ticksAtEnd = ticks.size();
  advance(1.0);
  EXPECT_EQ(ticks.size(), ticksAtEnd);  // no ticks while nothing plays
  // The clock stands at 2100 ms by now, yet the entry stops at 1000, where the samples ran out.
  EXPECT_EQ(timeline(), (Entries{{"preview.wav", 0, 1000, 10}}));
}

TEST_F(PlayerTest, SeekTo199700OfA200SecondSongEndsExactly300MillisLater) {
  auto player = Player::playerWithURL(write("song.wav", tone(8000, 1, 200.0)));
  // Starts as true so that only a callback reporting false can satisfy the check below.
  bool early = true;
  player->seekToTime(MediaTime::make(10, 1), [&](bool finished) { early = finished; });
  waitForStatus(player);
  EXPECT_FALSE(early);  // not ready yet: nothing moved
  ASSERT_EQ(player->status(), PlayerStatus::kReadyToPlay);
  const MediaTime duration = player->currentItem()->duration();
  std::vector<bool> completions;
  // The first seek is overtaken by the second.
  player->seekToTime(MediaTime::make(5, 1), [&](bool f) { completions.push_back(f); });
  // The time is made in the item's own timescale of 8000, where 199.7 s is exactly 1597600 ticks.
  // With a duration of 1600000, 2400 ticks or 3/10 s remain.
  player->seekToTime(MediaTime::makeWithSeconds(199.7, player->currentTime().timescale),
                     [&](bool f) { completions.push_back(f); });
  RunLoop::main().runUntilIdle();
  // An overtaken seek still gets its callback, with false, and gets it before the seek that
  // replaced it.
  EXPECT_EQ(completions, (std::vector<bool>{false, true}));
  const MediaTime left =
      MediaTime::make(duration.value - player->currentTime().value, duration.timescale);
  EXPECT_EQ(left, MediaTime::make(3, 10));
  int ends = 0;
  auto endToken = NotificationCenter::defaultCenter().addObserver(
      kAVPlayerItemDidPlayToEndTimeNotification, nullptr, [&](const Notification&) { ++ends; });
  player->play();
  // Stops 1 ms short of the 300 ms that are left, so the next step proves that the end comes
  // neither early nor late.
  advance(0.299);
  EXPECT_EQ(ends, 0);
  advance(0.001);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(timeline(), (Entries{{"song.wav", 0, 300, 10}}));
  // Seeking past the end lands on it.
  player->seekToTime(MediaTime::make(10'000, 1));
  // 10000 s is clamped to the 200 s duration.
  EXPECT_EQ(player->currentTime(), duration);
}

// How often items reached their end, and how often they broke off.
struct EndCounter {
  int ends = 0;
  int failures = 0;
  // Both callbacks hold this object's address, so it must stay where it was built while they are
  // registered. The null sender lets them count for whichever item is playing.
  ObserverToken endToken =
      NotificationCenter::defaultCenter().addObserver(kAVPlayerItemDidPlayToEndTimeNotification,
                                                      nullptr,
                                                      [this](const Notification&) { ++ends; });
  ObserverToken failToken = NotificationCenter::defaultCenter().addObserver(
      kAVPlayerItemFailedToPlayToEndTimeNotification,
      nullptr,
      [this](const Notification&) { ++failures; });
};

// A file is decoded while it plays: the buffer stays within its bound whatever the file's
// length, and reading follows the place the player asks for.
TEST_F(PlayerTest, AFileStreamsThroughABoundedBuffer) {
  write("long.wav", tone(8000, 1, 300.0));
  // The second argument sets the buffer's length in seconds: 2.0 s at 8000 Hz gives the 16000
  // frames expected below.
  auto opened = PcmStream::open(home_ / "long.wav", 2.0);
  ASSERT_TRUE(opened.ok());
  auto stream = *opened;
  EXPECT_EQ(stream->frames(), 2400000);
  EXPECT_EQ(stream->capacityFrames(), 16000u);
  std::vector<float> out(4000);
  std::size_t maxBuffered = 0;
  // A hundred reads of 4000 frames cover 400000 frames, 25 times the capacity, so a buffer that
  // grew with the file would show up in maxBuffered.
  for (std::int64_t frame = 0; frame < 400000; frame += 4000) {
    ASSERT_EQ(stream->read(frame, out.data(), out.size(), true), out.size());
    maxBuffered = std::max(maxBuffered, stream->bufferedFrames());
  }
  EXPECT_LE(maxBuffered, stream->capacityFrames());
  // Far ahead and back again: the samples of that place.
  const auto expected = tone(8000, 1, 300.0);
  // Jumps far ahead, then back to a place read long before, then to 10 frames before the end.
  for (std::int64_t frame : {2000000, 12345, 2399990}) {
    const std::size_t got = stream->read(frame, out.data(), 20, true);
    // A read that meets the end comes back short: from 2399990 only 10 of the 20 frames exist.
    ASSERT_EQ(got, static_cast<std::size_t>(std::min<std::int64_t>(20, 2400000 - frame)));
    // The samples have been through a file, so they are compared within a tolerance and not bit
    // for bit.
    for (std::size_t i = 0; i < got; ++i)
      EXPECT_NEAR(out[i], expected.samples[static_cast<std::size_t>(frame) + i], 1e-3) << frame;
  }
  // The last read ran into the end. That sets reachedEnd, but a short read there is not an error.
  EXPECT_TRUE(stream->reachedEnd());
  EXPECT_FALSE(stream->error());
}

// An MP3 cut short plays to where its audio ends; there the item fails (the file ends inside a
// frame), and the end is not reported as reached.
TEST_F(PlayerTest, ACutMp3PlaysToItsCutAndFails) {
  write("whole.mp3", tone(22050, 1, 60.0));
  const std::string bytes = readBytes(home_ / "whole.mp3");
  {
    // The inner scope closes the stream, so the bytes are on disk before the player opens the
    // file.
    std::ofstream cut(home_ / "cut.mp3", std::ios::binary);
    cut.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  }
  auto player = Player::playerWithURL(URL::fileURL((home_ / "cut.mp3").string()));
  waitForStatus(player);
  ASSERT_EQ(player->status(), PlayerStatus::kReadyToPlay);
  EXPECT_NEAR(player->currentItem()->duration().seconds(), 60.0, 0.1);  // the header's word
  EndCounter counted;
  const int& failures = counted.failures;
  // Half the bytes hold roughly half of the 60 s, so starting at 25 s leaves only a few seconds to
  // play before the cut.
  player->seekToTime(MediaTime::make(25, 1));
  player->play();
  // Stops at the first failure. The limit of 20 s would carry playback to 45 s, well beyond the
  // cut.
  for (int i = 0; i < 20 && failures == 0; ++i)
    advance(1.0);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(counted.ends, 0);
  EXPECT_EQ(player->status(), PlayerStatus::kFailed);
  ASSERT_TRUE(player->error());
  EXPECT_NE(player->error()->localizedDescription().find("ends inside a frame"), std::string::npos)
      << player->error()->localizedDescription();
  // The failure is expected after the starting point, which shows that sound was played first, and
  // below 40 s, far from the 60 s the header gives.
  EXPECT_GT(player->currentTime().seconds(), 25.0);
  EXPECT_LT(player->currentTime().seconds(), 40.0);
  EXPECT_EQ(player->rate(), 0.0f);
}

// What the MP3 decoder passes over reaches the stream as an error once decoding gets there: a
// cut, bytes flipped, bytes lost from the middle. A whole file, with tags, has none.
TEST_F(PlayerTest, DamagedMp3sStreamWithAnError) {
  write("whole.mp3", tone(22050, 1, 20.0));
  const std::string whole = readBytes(home_ / "whole.mp3");
  // Each case edits a copy of the whole file's bytes and says whether an error is due. The tag
  // case appends 3 + 125 = 128 bytes, the size of an ID3v1 tag, which is not audio and must not
  // count as damage.
  struct Case {
    const char* what;
    std::function<void(std::string&)> change;
    bool damaged;
  } cases[] = {
      {"whole", [](std::string&) {}, false},
      {"with an ID3v1 tag", [](std::string& b) { b += "TAG" + std::string(125, ' '); }, false},
      {"cut to half", [](std::string& b) { b.resize(b.size() / 2); }, true},
      {"200 bytes flipped",
       [](std::string& b) {
         // A fixed seed picks the same positions on each run, so a failure can be repeated.
         std::uint32_t seed = 99;
         for (int i = 0; i < 200; ++i) {
           // Unsigned arithmetic wraps by definition, so the overflow here is well defined.
           seed = seed * 1103515245u + 12345u;
           // The shift drops the generator's low bits, which repeat after short periods. XOR with
           // a nonzero value changes the byte it hits, but a second hit on the same position would
           // restore it.
           b[(seed >> 8) % b.size()] ^= static_cast<char>(0x5a);
         }
       },
       true},
      {"a stretch lost from the middle", [](std::string& b) { b.erase(b.size() / 2, 1000); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that damage does not add up from one case to the next.
    std::string bytes = whole;
    c.change(bytes);
    {
      std::ofstream out(home_ / "story.mp3", std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto opened = PcmStream::open(home_ / "story.mp3", 1.0);
    ASSERT_TRUE(opened.ok());
    auto stream = *opened;
    std::vector<float> out(4096);
    std::int64_t frame = 0;
    // Each read starts where the last one stopped, and a count of zero ends the loop; frame then
    // holds the total that was decoded.
    while (std::size_t got = stream->read(frame, out.data(), out.size(), true))
      frame += static_cast<std::int64_t>(got);
    // The end is reached in damaged files as well, so reachedEnd alone does not tell a whole file
    // from a broken one; error() does.
    EXPECT_TRUE(stream->reachedEnd());
    EXPECT_EQ(stream->error().has_value(), c.damaged);
    if (stream->error()) {
      EXPECT_EQ(stream->error()->code, static_cast<std::int64_t>(AudioError::kUndecodable));
      EXPECT_NE(stream->error()->localizedDescription().find("story.mp3 is damaged"),
                std::string::npos);
    } else {
      // With no damage, the length the stream announces must equal the number of frames it
      // delivered.
      EXPECT_EQ(stream->frames(), frame);
    }
    // The whole decode says the same.
    EXPECT_EQ(decodeAudioFile(home_ / "story.mp3").ok(), !c.damaged);
  }
}

// A place the header promises but a cut file cannot reach: the item fails there instead of
// waiting for audio that never comes; the header's own end is still reached cleanly.
TEST_F(PlayerTest, ASeekPastTheAudioOfACutFileFails) {
  write("whole.flac", tone(8000, 1, 60.0));
  const std::string bytes = readBytes(home_ / "whole.flac");
  {
    std::ofstream cut(home_ / "cut.flac", std::ios::binary);
    cut.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  }
  // 45 s lies inside the 60 s that the header promises but beyond the half that was kept. 60 s is
  // exactly the end of the whole file, so playing from there ends at once.
  struct Case {
    const char* file;
    double seekTo;
    int ends;
    int failures;
  } cases[] = {{"cut.flac", 45, 0, 1}, {"whole.flac", 60, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto player = Player::playerWithURL(URL::fileURL((home_ / c.file).string()));
    waitForStatus(player);
    ASSERT_EQ(player->status(), PlayerStatus::kReadyToPlay);
    EXPECT_NEAR(player->currentItem()->duration().seconds(), 60.0, 0.1);
    EndCounter counted;
    // The cast drops any fraction, so seekTo has to be in whole seconds.
    player->seekToTime(MediaTime::make(static_cast<std::int64_t>(c.seekTo), 1));
    player->play();
    // Either outcome ends the loop. The limit turns an item that waits for ever into failed checks
    // below, not a hanging test.
    for (int i = 0; i < 5 && counted.ends + counted.failures == 0; ++i)
      advance(1.0);
    EXPECT_EQ(counted.ends, c.ends);
    EXPECT_EQ(counted.failures, c.failures);
    EXPECT_EQ(player->rate(), 0.0f);
    // Failing changes the status as well as sending the notification, while reaching the end
    // leaves the item ready.
    EXPECT_EQ(player->status(), c.failures ? PlayerStatus::kFailed : PlayerStatus::kReadyToPlay);
  }
}

// A file damaged in its middle plays up to the damage; then the item fails, says why, and the
// end is not reported as reached.
TEST_F(PlayerTest, ADamagedFileFailsWhereTheDamageIs) {
  // 20 s at 8000 Hz make 160000 samples: a sine plus a repeatable term between 0 and 0.099, so the
  // peak stays below 0.35 and nothing clips.
  PcmData noise;
  noise.sampleRate = 8000;
  noise.channels = 1;
  noise.samples.resize(8000 * 20);
  for (std::size_t i = 0; i < noise.samples.size(); ++i)
    noise.samples[i] = 0.25f * std::sin(static_cast<float>(i) * 0.05f) +
                       0.1f * static_cast<float>((i * 7919) % 100) / 100.0f;
  write("whole.flac", noise);
  std::string bytes = readBytes(home_ / "whole.flac");
  // Changes 2000 bytes from the middle on and keeps the file's length. No byte maps to itself: x *
  // 7 + 13 differs from x by 6x + 13, which is odd and so never a multiple of 256. For example, 0
  // becomes 13 and 1 becomes 20.
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; ++i)
    bytes[i] = static_cast<char>((static_cast<unsigned char>(bytes[i]) * 7 + 13) % 256);
  {
    std::ofstream damaged(home_ / "damaged.flac", std::ios::binary);
    damaged.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto player = Player::playerWithURL(URL::fileURL((home_ / "damaged.flac").string()));
  std::vector<PlayerStatus> statuses;
  auto statusToken = player->addStatusObserver([&](PlayerStatus s) { statuses.push_back(s); });
  waitForStatus(player);
  ASSERT_EQ(player->status(), PlayerStatus::kReadyToPlay);
  EndCounter counted;
  const int& ends = counted.ends;
  const int& failures = counted.failures;
  player->play();
  // 25 steps are more than the 20 s of sound, so an item that played through the damage would show
  // up in ends.
  for (int i = 0; i < 25 && failures == 0; ++i)
    advance(1.0);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(player->status(), PlayerStatus::kFailed);
  ASSERT_TRUE(player->error());
  EXPECT_EQ(player->error()->code, static_cast<std::int64_t>(AudioError::kUndecodable));
  EXPECT_NE(player->error()->localizedDescription().find("damaged.flac"), std::string::npos);
  // The item turns ready first, as damage in the middle is only found when decoding gets there.
  EXPECT_EQ(statuses,
            (std::vector<PlayerStatus>{PlayerStatus::kReadyToPlay, PlayerStatus::kFailed}));
  // The damage starts near 10 s; the bound leaves room for where exactly the bytes fall.
  EXPECT_LT(player->currentTime().seconds(), 15.0);
  EXPECT_EQ(player->rate(), 0.0f);
}

TEST_F(PlayerTest, ActionNoneKeepsTheRateAndASeekBackPlaysOn) {
  auto player = Player::playerWithURL(write("loop.wav", tone(16000, 2, 0.5)));
  player->setActionAtItemEnd(PlayerActionAtItemEnd::kNone);
  player->play();  // before ready: takes effect once it is
  waitForStatus(player);
  // Runs 0.2 s past the end of the 0.5 s sound: the rate stays at 1, but the position holds at the
  // duration.
  advance(0.7);
  EXPECT_EQ(player->rate(), 1.0f);
  EXPECT_EQ(player->currentTime(), player->currentItem()->duration());
  // No second play() is needed. As the rate never dropped, the seek alone makes the item sound
  // again, from 700 ms on.
  player->seekToTime(MediaTime::zero());
  advance(0.2);
  EXPECT_EQ(player->currentTime().convertScale(1000).value, 200);
  player->pause();
  // Started at the first turn after ready (the clock did not move before).
  EXPECT_EQ(timeline(), (Entries{{"loop.wav", 0, 500, 10}, {"loop.wav", 700, 900, 10}}));
}

TEST_F(PlayerTest, ReplacingTheItemStopsTheOldOneAndFollowsTheNewStatus) {
  auto player = Player::playerWithURL(write("one.wav", tone(48000, 2, 2.0)));
  waitForStatus(player);
  player->play();
  advance(0.5);
  std::vector<PlayerStatus> statuses;
  auto statusToken = player->addStatusObserver([&](PlayerStatus s) { statuses.push_back(s); });
  // This file is never written, so loading the item has to fail.
  auto two = PlayerItem::playerItemWithURL(URL::fileURL((home_ / "missing.wav").string()));
  player->replaceCurrentItemWithPlayerItem(two);
  // The player's status is that of its current item, so it falls back to unknown as soon as the
  // item is replaced.
  EXPECT_EQ(player->status(), PlayerStatus::kUnknown);
  waitForStatus(player);
  EXPECT_EQ(player->status(), PlayerStatus::kFailed);
  ASSERT_TRUE(player->error().has_value());
  EXPECT_NE(player->error()->localizedDescription().find("missing.wav"), std::string::npos);
  // The first item's ready status came before this observer was added, so only the new item's two
  // states appear.
  EXPECT_EQ(statuses, (std::vector<PlayerStatus>{PlayerStatus::kUnknown, PlayerStatus::kFailed}));
  advance(1.0);
  EXPECT_EQ(timeline(), (Entries{{"one.wav", 0, 500, 10}}));
  // Starts as true, so the check shows that the callback did run and reported false for a failed
  // item.
  bool finished = true;
  player->seekToTime(MediaTime::make(1, 1), [&](bool f) { finished = f; });
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(finished);
}

TEST_F(PlayerTest, TimeObserversRunOnTheirQueueAndCanRemoveThemselves) {
  auto player = Player::playerWithURL(write("talk.wav", tone(8000, 1, 3.0)));
  waitForStatus(player);
  auto queue = DispatchQueue::createSerial("observer");
  // The list is filled on the queue's thread and read on the test's.
  std::mutex mutex;
  std::vector<std::thread::id> threads;
  auto onQueue =
      player->addPeriodicTimeObserverForInterval(MediaTime::make(1, 2), queue, [&](MediaTime) {
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
      });
  int calls = 0;
  // Declared ahead of the callback, which captures it by reference: the token is assigned only
  // once the registering call returns, and the callback reads it on its second call, when it is
  // set.
  std::shared_ptr<void> self;
  self = player->addPeriodicTimeObserverForInterval(MediaTime::make(1, 4), nullptr, [&](MediaTime) {
    if (++calls == 2)
      player->removeTimeObserver(self);
  });
  // An interval of zero would mean endless ticks, so no observer is made and the token is null.
  EXPECT_EQ(
      player->addPeriodicTimeObserverForInterval(MediaTime::zero(), nullptr, [](MediaTime) {}),
      nullptr);
  player->play();
  advance(0.5);
  advance(0.5);
  // The queue is serial, so an empty block run with sync returns only after the callbacks queued
  // before it are done.
  queue->sync([] {});
  // With a tick each 0.25 s, a full second would bring more calls; removal from inside the second
  // one stops them.
  EXPECT_EQ(calls, 2);
  std::lock_guard lock(mutex);
  ASSERT_GE(threads.size(), 2u);
  for (auto id : threads)
    EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(PlayerTest, AnInterruptionPausesThePlayer) {
  auto player = Player::playerWithURL(write("story.wav", tone(8000, 1, 5.0)));
  waitForStatus(player);
  player->play();
  advance(1.0);
  AudioSession::sharedInstance()->deviceBeganInterruption();
  EXPECT_EQ(player->rate(), 0.0f);
  player->play();
  EXPECT_EQ(player->rate(), 0.0f);  // refused while interrupted
  // The clock runs on while the player is held, which leaves the silent gap from 1000 to 2000 ms
  // in the timeline.
  advance(1.0);
  // The players hear of the end before the session's delegate, so the delegate can resume them.
  struct Resuming : AudioSessionDelegate {
    std::shared_ptr<Player> player;
    void endInterruptionWithFlags(std::uint32_t) override { player->play(); }
  };
  auto resuming = std::make_shared<Resuming>();
  resuming->player = player;
  AudioSession::sharedInstance()->setDelegate(resuming);
  AudioSession::sharedInstance()->deviceEndedInterruption(true);
  // The session is shared by the whole process, so the delegate is taken out again before the test
  // goes on.
  AudioSession::sharedInstance()->setDelegate({});
  EXPECT_EQ(player->rate(), 1.0f);
  advance(1.0);
  player->pause();
  EXPECT_EQ(timeline(), (Entries{{"story.wav", 0, 1000, 10}, {"story.wav", 2000, 3000, 10}}));
}

TEST_F(PlayerTest, HttpItemsAreFetchedCappedAndFailCleanly) {
  // Writes the sound to disk and reads it back to get the bytes of a valid WAV file for the server
  // to send.
  const std::string wav = [&] {
    write("remote.wav", tone(8000, 1, 0.5));
    return readBytes(home_ / "remote.wav");
  }();
  ServerDouble server;
  server.get("/preview.wav", Reply::bytes(wav, "audio/wav"));
  server.get("/gone.wav", Reply::withStatus(404));
  server.get("/noise.mp3", Reply::bytes(std::string(4000, 'x'), "audio/mpeg"));
  server.get("/cut.wav", Reply::bytes(wav, "audio/wav").dropConnection(Reply::Drop::MidBody));
  server.get("/big.wav", Reply::bytes(wav, "audio/wav"));

  auto good = Player::playerWithURL(*URL::parse(server.url("/preview.wav")));
  // Play is asked for before anything has been fetched, and takes effect once the item is ready.
  good->play();
  waitForStatus(good);
  ASSERT_EQ(good->status(), PlayerStatus::kReadyToPlay) << good->error()->localizedDescription();
  EXPECT_EQ(good->currentItem()->duration(), MediaTime::make(4000, 8000));
  advance(1.0);
  // The source is named after the last part of the URL's path.
  EXPECT_EQ(timeline(), (Entries{{"preview.wav", 0, 500, 10}}));

  struct Case {
    const char* path;
    // 1 << 20 is 1048576 bytes, ample for the small files here, so only the last case, with 1000
    // bytes, fails because of its size.
    std::uint64_t cap;
    AudioError code;
    const char* says;
  } cases[] = {
      {"/gone.wav", 1 << 20, AudioError::kDownloadFailed, "404"},
      {"/noise.mp3", 1 << 20, AudioError::kUndecodable, "noise.mp3"},
      {"/cut.wav", 1 << 20, AudioError::kDownloadFailed, "cut.wav"},
      {"/big.wav", 1000, AudioError::kDownloadFailed, "larger than 1000 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Set before the player is made, as creating the item starts its download.
    PlayerItem::setMaximumDownloadBytes(c.cap);
    auto player = Player::playerWithURL(*URL::parse(server.url(c.path)));
    waitForStatus(player);
    ASSERT_EQ(player->status(), PlayerStatus::kFailed);
    EXPECT_EQ(player->error()->code, static_cast<std::int64_t>(c.code));
    EXPECT_NE(player->error()->localizedDescription().find(c.says), std::string::npos)
        << player->error()->localizedDescription();
  }
  // Nothing fetched stays behind in Caches.
  const fs::path folder = fs::path(cachesDirectory()) / "PlayerItems";
  // Polls because a file may be removed a little after the status has changed.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return fs::is_empty(folder); }, 10));
}

TEST_F(PlayerTest, ReleasingAnItemWhileItDownloadsLeavesNoFile) {
  ServerDouble server;
  // 64 KiB in chunks of 1024 bytes makes 64 chunks with a pause of 0.05 between them, so the
  // download is still under way when the item is released.
  server.get("/slow.wav", Reply::bytes(std::string(64 * 1024, '\0')).inChunks(1024, 0.05));
  auto item = PlayerItem::playerItemWithURL(*URL::parse(server.url("/slow.wav")));
  // Waits until the server has seen the request; released earlier, the item might never have
  // started to download.
  ASSERT_TRUE(server.waitForRequests(1, 10));
  item.reset();
  const fs::path folder = fs::path(cachesDirectory()) / "PlayerItems";
  // is_empty throws for a folder that does not exist, so this also relies on PlayerItems having
  // been created.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return fs::is_empty(folder); }, 10));
}

}  // namespace
}  // namespace platform
