/*
 * Drives the system music player over a null audio sink and a clock the tests advance by hand, so
 * positions can be compared to the millisecond. The fixture indexes three short songs, builds
 * queues from them by title, and records the player's notifications as text. Decoding happens on a
 * worker and lands through the main run loop, so tests that depend on a decoded song call
 * waitUntilPrepared before advancing the clock. The sink's timeline then shows what was heard and
 * when, while notes_ shows what the player announced. Player and audio session are shared objects,
 * which is why the fixture resets the player around every test.
 */
#include "platform/media/music_player_controller.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_player.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/audio_sink.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "platform/media/media_library.h"
#include "platform/media/media_query.h"
#include "tests/platform/audio/null_sink_fixture.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The songs have known lengths: A lasts 1000 ms, B 500 ms and C 250 ms; the expected times in the
// tests are worked out from these. B also has another sample rate and channel count, so a queue
// with A and B crosses a change of format.
class MusicPlayerTest : public testing_audio::NullSinkTest {
 protected:
  void SetUp() override {
    NullSinkTest::SetUp();
    // The player is shared by all tests of the process, so whatever the previous one left in it is
    // cleared before this one starts.
    player_->resetForTesting();
    fs::create_directories(music_);
    kv::test::writeTaggedSong(music_ / "a.wav", {.title = "A", .album = "X", .seconds = 1.0});
    kv::test::writeTaggedSong(
        music_ / "b.wav",
        {.title = "B", .album = "X", .seconds = 0.5, .sampleRate = 22050, .channels = 2});
    kv::test::writeTaggedSong(music_ / "c.wav", {.title = "C", .album = "Y", .seconds = 0.25});
    library_ = MediaLibrary::libraryWithMusicFolder(music_, dir_.path() / "cache.json");
    ASSERT_TRUE(library_->indexNow().ok());
    observers_.push_back(NotificationCenter::defaultCenter().addObserver(
        "", player_.get(), [this](const Notification& note) {
          ASSERT_EQ(note.object, player_);
          if (note.name == kMPMusicPlayerControllerNowPlayingItemDidChangeNotification) {
            // Item and state are read from the player when the notification arrives, not from the
            // notification. The recorded text therefore also checks that the player has already
            // changed by then.
            auto item = player_->nowPlayingItem();
            notes_.push_back("item " + (item ? item->title() : std::string("none")));
          } else if (note.name == kMPMusicPlayerControllerPlaybackStateDidChangeNotification) {
            // States are recorded by number; in the expectations below 0 is stopped, 1 playing and
            // 2 paused.
            notes_.push_back("state " + std::to_string(static_cast<int>(player_->playbackState())));
          } else {
            notes_.push_back("volume");
          }
        }));
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the player is reset while the sink of the base fixture is still
    // there.
    player_->resetForTesting();
    NullSinkTest::TearDown();
  }

  // Keeps the order of the titles asked for, not the library's. A title that is not in the library
  // is silently left out, so a misspelt one gives a shorter queue.
  std::shared_ptr<MediaItemCollection> queue(std::vector<std::string> titles) {
    std::vector<std::shared_ptr<MediaItem>> items;
    for (const auto& title : titles) {
      for (const auto& item : library_->items())
        if (item->title() == title)
          items.push_back(item);
    }
    return MediaItemCollection::collectionWithItems(std::move(items));
  }

  // Songs decode on a worker: lets the now-playing one land.
  void waitUntilPrepared() {
    // The main loop has to run, because the finished song is delivered there; merely sleeping
    // would never see it. A failed ASSERT leaves only this helper, and the test itself goes on.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->isPreparedToPlay(); }, 30));
  }

  std::string title() const {
    auto item = player_->nowPlayingItem();
    return item ? item->title() : "none";
  }

  // Must be declared before music_, whose initializer uses its path.
  kv::test::TempDir dir_{"kv-music"};
  fs::path music_ = dir_.path() / "Music";
  std::shared_ptr<MediaLibrary> library_;
  std::shared_ptr<MusicPlayerController> player_ = MusicPlayerController::systemMusicPlayer();
  std::vector<ObserverToken> observers_;
  std::vector<std::string> notes_;
  int callerA_ = 0, callerB_ = 0;  // two callers, told apart by address
};

TEST_F(MusicPlayerTest, BeginAndEndAreCountedPerCaller) {
  struct Step {
    const void* caller;
    bool begin;
    bool generatingAfter;
  };
  // Counts per caller over the steps: A goes 1, 2, 1, then B begins with 1, A drops to 0 and B
  // still keeps notifications on until its own end. An end from a caller with no open begin
  // changes nothing.
  const Step steps[] = {
      {&callerB_, false, false},  // ends what it never began: nothing to end
      {&callerA_, true, true},
      {&callerB_, false, true},  // the settings screen's stray end
                                 // silences nothing
      {&callerA_, true, true},
      {&callerA_, false, true},
      {&callerB_, true, true},
      {&callerA_, false, true},
      {&callerB_, false, false},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    if (steps[i].begin)
      player_->beginGeneratingPlaybackNotifications(steps[i].caller);
    else
      player_->endGeneratingPlaybackNotifications(steps[i].caller);
    EXPECT_EQ(player_->isGeneratingPlaybackNotifications(), steps[i].generatingAfter) << i;
  }
  // Nothing is posted while nobody generates.
  player_->setQueueWithItemCollection(queue({"A"}));
  player_->play();
  EXPECT_TRUE(notes_.empty());
  player_->beginGeneratingPlaybackNotifications(&callerA_);
  // B has nothing open, so A's begin stays in force and the pause that follows is announced.
  player_->endGeneratingPlaybackNotifications(&callerB_);
  player_->pause();
  EXPECT_EQ(notes_, std::vector<std::string>{"state 2"});
}

TEST_F(MusicPlayerTest, PlaysTheQueueThroughTheMixerOnTheClock) {
  player_->beginGeneratingPlaybackNotifications(&callerA_);
  EXPECT_FALSE(player_->currentPlaybackTime());  // unknown without an item
  player_->setQueueWithItemCollection(queue({"A", "B"}));
  EXPECT_EQ(title(), "A");
  EXPECT_EQ(player_->currentPlaybackTime(), 0);
  player_->prepareToPlay();
  waitUntilPrepared();
  player_->play();
  EXPECT_EQ(player_->currentPlaybackRate(), 1.0f);
  // Positions are in milliseconds, so 0.4 s on the clock is 400.
  advance(0.4);
  EXPECT_EQ(player_->currentPlaybackTime(), 400);
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  // The clock now stands at 1.4 s. A ended at 1000 ms, which leaves B 400 ms in.
  advance(1.0);
  EXPECT_EQ(title(), "B");
  EXPECT_EQ(player_->currentPlaybackTime(), 400);
  EXPECT_EQ(player_->indexOfNowPlayingItem(), 1u);
  // At 2.4 s, well past the end of B at 1500 ms.
  advance(1.0);
  // The end of the queue: stopped at the start of its first item.
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kStopped);
  EXPECT_EQ(title(), "A");
  EXPECT_EQ(player_->currentPlaybackTime(), 0);
  EXPECT_EQ(player_->currentPlaybackRate(), 0.0f);
  // B starts at exactly 1000, where A ends, so there is no gap between the songs.
  EXPECT_EQ(timeline(), (Entries{{"music: A", 0, 1000, 10}, {"music: B", 1000, 1500, 10}}));
  // The order is part of the check: the stop is announced before the return to the first item.
  EXPECT_EQ(notes_, (std::vector<std::string>{"item A", "state 1", "item B", "state 0", "item A"}));
}

TEST_F(MusicPlayerTest, TheAppsSessionDucksOrPausesTheMusic) {
  auto session = AudioSession::sharedInstance();
  ASSERT_TRUE(
      session->setCategory(kAVAudioSessionCategoryPlayback, kAudioSessionCategoryOptionDuckOthers)
          .ok());
  ASSERT_TRUE(session->setActive(true).ok());
  player_->setQueueWithItemCollection(queue({"A"}));
  player_->play();
  // Already true before the song is decoded: it follows the player's state and not the sound
  // itself.
  EXPECT_TRUE(session->isOtherAudioPlaying());
  waitUntilPrepared();
  advance(0.2);
  kv::test::writeTaggedSong(dir_.path() / "word.wav", {.seconds = 0.3});
  auto word = AudioPlayer::initWithContentsOfURL(URL::fileURL((dir_.path() / "word.wav").string()));
  ASSERT_TRUE(word.ok());
  (*word)->play();
  advance(0.5);
  // The word sounds from 200 to 500 ms, and only in that stretch does the music's level drop from
  // 10 to 3. An end of -1 marks a sound that is still playing at 700 ms.
  EXPECT_EQ(timeline(), (Entries{{"music: A", 0, 200, 10},
                                 {"word.wav", 200, 500, 10},
                                 {"music: A", 200, 500, 3},
                                 {"music: A", 500, -1, 10}}));

  // A session that does not mix pauses the music while the app plays.
  ASSERT_TRUE(session->setCategory(kAVAudioSessionCategoryPlayback, 0).ok());
  (*word)->play();
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPaused);
  player_->play();  // the music app cannot take the output back from here
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPaused);
  advance(0.5);
  // The clock has moved another 0.5 s, yet the music stays where it was paused: 200 + 500 = 700.
  EXPECT_EQ(player_->currentPlaybackTime(), 700);
  EXPECT_FALSE(session->isOtherAudioPlaying());
}

// The counterpart to the refused play() in the test before: playAsAnotherApp does take the output,
// so the session is interrupted once and the app's own player stops.
TEST_F(MusicPlayerTest, MusicStartedInAnotherAppInterruptsASessionThatDoesNotMix) {
  struct Delegate : AudioSessionDelegate {
    int begins = 0;
    void beginInterruption() override { ++begins; }
  };
  auto delegate = std::make_shared<Delegate>();
  auto session = AudioSession::sharedInstance();
  session->setDelegate(delegate);
  ASSERT_TRUE(session->setCategory(kAVAudioSessionCategoryPlayback, 0).ok());
  ASSERT_TRUE(session->setActive(true).ok());
  kv::test::writeTaggedSong(dir_.path() / "song.wav", {.seconds = 2});
  auto song = AudioPlayer::initWithContentsOfURL(URL::fileURL((dir_.path() / "song.wav").string()));
  ASSERT_TRUE(song.ok());
  (*song)->play();
  player_->beginGeneratingPlaybackNotifications(&callerA_);
  player_->playAsAnotherApp(queue({"C"}));
  EXPECT_EQ(delegate->begins, 1);
  EXPECT_FALSE((*song)->isPlaying());
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  // Setting the queue and starting are announced as for an ordinary play, item first.
  EXPECT_EQ(notes_, (std::vector<std::string>{"item C", "state 1"}));
}

TEST_F(MusicPlayerTest, InterruptionsStopTheMusicAndMayResumeIt) {
  player_->setQueueWithItemCollection(queue({"A"}));
  player_->play();
  waitUntilPrepared();
  advance(0.1);
  auto session = AudioSession::sharedInstance();
  session->deviceBeganInterruption();
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kInterrupted);
  // Time that passes during the interruption must not count towards the position, as the last
  // check shows.
  advance(0.3);
  // The argument decides what follows: true resumes the music, false leaves it paused.
  session->deviceEndedInterruption(true);
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  session->deviceBeganInterruption();
  session->deviceEndedInterruption(false);
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPaused);
  // Only the first 0.1 s was played; after the resume the clock did not move before the second
  // interruption.
  EXPECT_EQ(player_->currentPlaybackTime(), 100);
}

TEST_F(MusicPlayerTest, SkipsRepeatsAndShuffles) {
  player_->setQueueWithItemCollection(queue({"A", "B", "C"}));
  player_->play();
  waitUntilPrepared();
  advance(0.3);
  player_->skipToNextItem();
  EXPECT_EQ(title(), "B");
  // A skip starts the new item at 0 without carrying over the 300 ms played of A, and playback
  // goes on.
  EXPECT_EQ(player_->currentPlaybackTime(), 0);
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  advance(0.2);
  player_->skipToBeginning();
  EXPECT_EQ(player_->currentPlaybackTime(), 0);
  player_->skipToPreviousItem();
  EXPECT_EQ(title(), "A");
  player_->skipToPreviousItem();  // the first item: back to its start
  EXPECT_EQ(title(), "A");

  // Repeating the queue joins its ends: going back from A leads to C, and forward from C to A.
  player_->setRepeatMode(MusicRepeatMode::kAll);
  player_->skipToPreviousItem();
  EXPECT_EQ(title(), "C");
  player_->skipToNextItem();
  EXPECT_EQ(title(), "A");
  // Skipping may have started a new decode, and the position check below needs the song to be
  // sounding.
  waitUntilPrepared();

  // Repeating one song plays it again at its end.
  player_->setRepeatMode(MusicRepeatMode::kOne);
  player_->setCurrentPlaybackTime(900);
  advance(0.15);
  EXPECT_EQ(title(), "A");
  // 900 + 150 = 1050, which is 50 ms beyond the end of A and so 50 ms into its next round.
  EXPECT_EQ(player_->currentPlaybackTime(), 50);

  // Shuffling keeps the now-playing song first and every song once.
  player_->setShuffleMode(MusicShuffleMode::kSongs);
  EXPECT_EQ(player_->indexOfNowPlayingItem(), 0u);
  // The order after a shuffle is not predictable, so titles are collected in a set: three
  // different ones from three positions mean that none came twice.
  std::set<std::string> seen{title()};
  player_->setRepeatMode(MusicRepeatMode::kNone);
  player_->skipToNextItem();
  seen.insert(title());
  player_->skipToNextItem();
  seen.insert(title());
  EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C"}));

  // Albums shuffled: the songs of one album stay together.
  player_->setShuffleMode(MusicShuffleMode::kAlbums);
  // A and B belong to album X, C to album Y. The queue deliberately splits X, so leaving it as it
  // is would fail. Whichever album comes first, A stays ahead of B.
  player_->setQueueWithItemCollection(queue({"A", "C", "B"}));
  std::vector<std::string> order{title()};
  for (int i = 0; i < 2; ++i) {
    player_->skipToNextItem();
    order.push_back(title());
  }
  EXPECT_TRUE(order == (std::vector<std::string>{"A", "B", "C"}) ||
              order == (std::vector<std::string>{"C", "A", "B"}))
      << order[0] << order[1] << order[2];
}

TEST_F(MusicPlayerTest, SeekingMovesAtTwiceTheSpeedUntilItEnds) {
  player_->setQueueWithItemCollection(queue({"A"}));
  player_->play();
  waitUntilPrepared();
  player_->beginSeekingForward();
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kSeekingForward);
  EXPECT_EQ(player_->currentPlaybackRate(), 2.0f);
  advance(0.25);
  advance(0.25);
  // Half a second at double speed covers 1000 ms, exactly the length of A.
  EXPECT_EQ(player_->currentPlaybackTime(), 1000 * 0.5 * 2);
  player_->endSeeking();
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  player_->setCurrentPlaybackTime(700);
  player_->pause();
  player_->beginSeekingBackward();
  advance(0.25);
  // Seeking works from a pause too: 0.25 s at double speed goes back 500 ms, from 700 to 200.
  // Ending it returns to the paused state it began in.
  EXPECT_EQ(player_->currentPlaybackTime(), 200);
  player_->endSeeking();
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPaused);

  // Seeking past the end goes on with the next item.
  player_->setQueueWithItemCollection(queue({"A", "B"}));
  // Close to the end on purpose: the 500 ms covered by seeking would lead to 1400, beyond the 1000
  // ms of A.
  player_->setCurrentPlaybackTime(900);
  waitUntilPrepared();
  player_->play();
  player_->beginSeekingForward();
  advance(0.25);
  EXPECT_EQ(title(), "B");
  // Seeking ended by itself on reaching the next item; endSeeking was not called.
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
}

TEST_F(MusicPlayerTest, VolumeIsTheSessionsOutputVolume) {
  player_->beginGeneratingPlaybackNotifications(&callerA_);
  player_->setVolume(0.4f);
  // The player has no volume of its own: setting it changes the session's, and a change made on
  // the device shows up in the player. Either way one notification is posted.
  EXPECT_FLOAT_EQ(AudioSession::sharedInstance()->outputVolume(), 0.4f);
  // Without a sound server owning the volume, the mix itself gets quieter.
  EXPECT_FLOAT_EQ(AudioMixer::shared().masterGain(), 0.4f);
  AudioSession::sharedInstance()->deviceChangedOutputVolume(0.7f);
  EXPECT_FLOAT_EQ(player_->volume(), 0.7f);
  EXPECT_EQ(notes_, (std::vector<std::string>{"volume", "volume"}));
}

TEST_F(MusicPlayerTest, ItemsWithoutAFileAreSilenceAndBrokenFilesAreSkipped) {
  MediaItemInfo cloud;
  cloud.persistentID = 77;
  cloud.title = "Cloud";
  cloud.isCloudItem = true;
  // The song has no file to take a length from, so this value decides how long the silence lasts.
  cloud.playbackDuration = 300;
  auto items = queue({"A", "C"})->items();
  // Puts the cloud song first, which makes items[1] the song A whose file is removed next.
  items.insert(items.begin(), std::make_shared<MediaItem>(cloud));
  fs::remove(music_ / "a.wav");  // gone since it was indexed
  player_->setQueueWithItemCollection(MediaItemCollection::collectionWithItems(items));
  player_->play();
  advance(1.0);
  // Silence fills 0 to 300 ms, A takes no time at all, and C follows for its 250 ms.
  EXPECT_EQ(timeline(), (Entries{{"music: Cloud", 0, 300, 10}, {"music: C", 300, 550, 10}}));
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kStopped);

  player_->setQueueWithItemCollection(MediaItemCollection::collectionWithItems({items[1]}));
  player_->play();  // nothing playable
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kStopped);
  // A null collection empties the queue, after which there is neither an item nor a position.
  player_->setQueueWithItemCollection(nullptr);
  EXPECT_EQ(player_->nowPlayingItem(), nullptr);
  EXPECT_FALSE(player_->currentPlaybackTime());
}

TEST_F(MusicPlayerTest, SongsAreDecodedOffTheMainThreadAndPlayOnceTheyLand) {
  player_->beginGeneratingPlaybackNotifications(&callerA_);
  player_->setQueueWithItemCollection(queue({"A", "B"}));
  player_->play();
  // play() returns before the song is decoded; the state is already the music app's.
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  EXPECT_FALSE(player_->isPreparedToPlay());
  player_->setCurrentPlaybackTime(250);  // kept for the song
  EXPECT_EQ(player_->currentPlaybackTime(), 250);
  waitUntilPrepared();
  // The position set before decoding survives the arrival of the song and is not put back to 0.
  EXPECT_EQ(player_->currentPlaybackTime(), 250);
  // B was decoded ahead and follows A without a gap.
  advance(1.0);
  EXPECT_EQ(title(), "B");
  // A started at 250, so only 750 ms of it are heard before B begins. B would last until 1250 and
  // is still open at 1000.
  EXPECT_EQ(timeline(), (Entries{{"music: A", 0, 750, 10}, {"music: B", 750, -1, 10}}));

  // Paused before its song landed: the song stays silent.
  player_->setQueueWithItemCollection(queue({"C"}));
  player_->play();
  player_->pause();
  waitUntilPrepared();
  advance(0.1);
  // Unchanged although the song was decoded and the clock moved on: landing must not start a
  // paused player.
  EXPECT_EQ(player_->currentPlaybackTime(), 0);
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPaused);
  // Replacing the queue during playback stops the player first, hence the state 0 before item C.
  EXPECT_EQ(notes_, (std::vector<std::string>{"item A", "state 1", "item B", "state 0", "item C",
                                              "state 1", "state 2"}));
}

TEST_F(MusicPlayerTest, SettingTheNowPlayingItemJumpsWithinTheQueueOrReplacesIt) {
  player_->setQueueWithItemCollection(queue({"A", "B"}));
  player_->play();
  // The item comes from a separate collection, yet it is found in the current queue, so only the
  // index moves.
  player_->setNowPlayingItem(queue({"B"})->items()[0]);
  EXPECT_EQ(title(), "B");
  EXPECT_EQ(player_->indexOfNowPlayingItem(), 1u);
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  player_->setNowPlayingItem(queue({"C"})->items()[0]);
  EXPECT_EQ(title(), "C");
  // C was not in the queue, so it becomes the queue itself at index 0; playback continues through
  // the change.
  EXPECT_EQ(player_->indexOfNowPlayingItem(), 0u);
  EXPECT_EQ(player_->playbackState(), MusicPlaybackState::kPlaying);
  auto query = MediaQuery::songsQuery();
  // The fixture does not install its library as the default, so the query has to be given it.
  query->setLibrary(library_);
  player_->setQueueWithQuery(query);
  EXPECT_EQ(title(), "A");
}

}  // namespace
}  // namespace platform
