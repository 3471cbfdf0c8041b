/*
 * Exercises the music module, which puts a file-based power song on top of the iPod player and
 * switches between the two. SetUp builds a scripted library and the audio session, but each test
 * calls makeMusic() itself, because some first change a setting or want to see the start-up
 * notifications. Most power-song tests then queue songs, load the power song, which finishes on
 * the run loop, and clear the log before the step they examine. The log keeps notifications in
 * order, with a state, mode or title after a colon.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/media_query.h"
#include "tests/src/voice/voice_fixture.h"

namespace kv::test {
namespace {

using Lines = std::vector<std::string>;

// The ids are kept apart from the song ids 1 to 3, so a lookup that uses the wrong kind of id
// cannot hit by accident.
constexpr std::uint64_t kPowerSongId = 99;
constexpr std::uint64_t kAlbumId = 500;
constexpr std::uint64_t kPlaylistId = 700;

class MusicPlayerTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    // The power song: 200 s of audio in a file (8 kHz, so every millisecond is whole frames).
    powerFile = dir / "power.wav";
    // The power song is played from a real file, so its duration comes from the audio and must
    // agree with the 200000 ms given to the library item.
    ASSERT_TRUE(platform::writeAudioFile(powerFile, voiceTone(200.0)).ok());
    std::vector<platform::MediaItemInfo> items;
    for (int i = 1; i <= 3; ++i)
      items.push_back(song(static_cast<std::uint64_t>(i), "Song " + std::to_string(i), 20000));
    // This is still "Song 3", as the other items are added later. It gets album id 0 and so is not
    // part of album 500.
    items.back().albumPersistentID = 0;
    auto power = song(kPowerSongId, "Power", 200000);
    power.assetURL = platform::URL::fileURL(powerFile.string());
    items.push_back(power);
    auto cloud = song(42, "Cloud", 100000);
    // An item that exists only in the cloud has nothing to play locally; the lookup test expects
    // it to be reported as missing.
    cloud.isCloudItem = true;
    items.push_back(cloud);
    // The playlist order {3, 1} differs from the library order on purpose. The second playlist
    // holds a different song.
    library = platform::MediaLibrary::scriptedLibrary(
        items, {{kPlaylistId, "Running", {3, 1}}, {kPlaylistId + 1, "Other", {2}}});
    platform::MediaLibrary::setDefaultMediaLibrary(library);
    makeAudioSession();
  }
  platform::MediaItemInfo song(std::uint64_t id, std::string title, std::int64_t millis) {
    platform::MediaItemInfo info;
    info.persistentID = id;
    info.title = std::move(title);
    info.artist = "Artist";
    info.albumTitle = "Album";
    info.albumPersistentID = kAlbumId;
    info.albumTrackNumber = static_cast<std::int64_t>(id);
    info.playbackDuration = millis;
    return info;
  }
  std::shared_ptr<platform::MediaItemCollection> songs() {
    std::vector<std::shared_ptr<platform::MediaItem>> three;
    for (std::uint64_t id = 1; id <= 3; ++id)
      three.push_back(library->itemWithPersistentID(id));
    return platform::MediaItemCollection::collectionWithItems(three);
  }
  // Setting the power song starts an asynchronous load. Until the duration is known the song
  // cannot be started, so tests call this before playPowersong().
  void loadPowerSong() {
    music->setPowerSong(library->itemWithPersistentID(kPowerSongId));
    platform::RunLoop::main().runUntil(
        [&] { return music->powerSongPlayer()->durationMillis() == 200000; }, 10);
    ASSERT_EQ(music->powerSongPlayer()->durationMillis(), 200000);
  }
  // Puts the power song at a position and waits for the seek.
  void powerSongAt(std::int64_t millis) {
    auto player = music->powerSongPlayer();
    // The player takes seconds while the tests count in milliseconds: 199690 becomes 199.69.
    player->setCurrentTime(static_cast<double>(millis) / 1000.0);
    platform::RunLoop::main().runUntilIdle();
  }

  kv::test::TempDir dir{"kv-music"};
  fs::path powerFile;
  std::shared_ptr<platform::MediaLibrary> library;
  // As a member the log is listening before the test body runs, so it also catches what
  // makeMusic() posts.
  NotificationLog log{
      {kNotifyVXMusicPlayerPlaybackStateDidChange, kNotifyVXMusicPlayerShuffleModeDidChange,
       kNotifyVXMusicPlayerDidSkipToNextItem, kNotifyVXMusicPlayerDidSkipToPreviousItem,
       kNotifyVXMusicPlayerPowerSongWillPlay, kNotifyVXMusicPlayerPowerSongDidPlay}};
};

TEST_F(MusicPlayerTest, StartUpWithNothingAnnouncesTheState) {
  makeMusic();
  // The skip notification has no title after it because nothing is queued; playback state and
  // shuffle mode both start at 0.
  EXPECT_EQ(log.take(), (Lines{kNotifyVXMusicPlayerDidSkipToNextItem,
                               std::string(kNotifyVXMusicPlayerPlaybackStateDidChange) + ":0",
                               std::string(kNotifyVXMusicPlayerShuffleModeDidChange) + ":0"}));
  EXPECT_EQ(music->currentPlaybackProgress(), 0.0f);
  EXPECT_EQ(music->currentPlaybackTimeAsString(), "00:00");
  EXPECT_EQ(music->totalPlayTimeAsString(), "00:00");
  EXPECT_EQ(music->remainingTimeAsString(), "-00:00");
  EXPECT_FALSE(music->playPowersong());  // no song loaded
  // A refused start must be silent; a "will play" without its "did play" would mislead observers.
  EXPECT_TRUE(log.take().empty());
}

TEST_F(MusicPlayerTest, StartUpShufflesWhenTheSettingSaysSo) {
  VXSettings::settings()->set(settings::musicPlayerShuffleModeOn, true);
  makeMusic();
  // The switch in the settings is a plain bool and maps to mode 2, which must reach the system
  // player as well as the wrapper.
  EXPECT_EQ(music->shuffleMode(), 2);
  EXPECT_EQ(static_cast<int>(music->iPodMusicPlayer()->systemPlayer()->shuffleMode()), 2);
}

TEST_F(MusicPlayerTest, PowerSongInAndOut) {
  makeMusic();
  music->setQueueWithItemCollection(songs());
  music->play();
  ASSERT_TRUE(music->isPlaying());
  loadPowerSong();
  log.take();
  EXPECT_TRUE(music->playPowersong());
  EXPECT_TRUE(music->isUsingPowerSongPlayer());
  // The order matters to observers: the announcement comes first, then the new state and title,
  // and "did play" last, when the switch is complete.
  EXPECT_EQ(log.take(), (Lines{kNotifyVXMusicPlayerPowerSongWillPlay,
                               std::string(kNotifyVXMusicPlayerPlaybackStateDidChange) + ":1",
                               std::string(kNotifyVXMusicPlayerDidSkipToNextItem) + ":Power",
                               kNotifyVXMusicPlayerPowerSongDidPlay}));
  // The iPod player has left state 1, playing, but keeps its queue and song, so cancelling can go
  // on with "Song 1".
  EXPECT_EQ(music->iPodMusicPlayer()->playbackState(), 2);
  EXPECT_EQ(audio->activeCount(), 1);
  // Starting twice returns true but neither posts nor activates the session again; the single
  // cancel below brings the count back to 0.
  EXPECT_TRUE(music->playPowersong());  // already on: nothing more
  EXPECT_TRUE(log.take().empty());
  advance(0.5);
  EXPECT_EQ(music->powerSongPlayer()->currentTimeMillis(), 500);
  music->cancelPowersong();
  EXPECT_FALSE(music->isUsingPowerSongPlayer());
  EXPECT_TRUE(music->isPlaying());
  EXPECT_EQ(music->nowPlayingItem()->title(), "Song 1");
  EXPECT_EQ(audio->activeCount(), 0);
}

TEST_F(MusicPlayerTest, ThePowerSongEndsInItsLast300Milliseconds) {
  makeMusic();
  loadPowerSong();
  ASSERT_TRUE(music->playPowersong());
  music->pause();
  struct Case {
    std::int64_t at;
    bool ends;
  };
  // The song lasts 200000 ms, so its last 300 ms start at 199700. At 199690 there are 310 ms left
  // and it goes on; at 199700 it ends.
  for (const auto& c : {Case{199690, false}, Case{199700, true}}) {
    // A case that ended the power song leaves it off, so it is started again. This keeps the cases
    // independent of their order.
    if (!music->isUsingPowerSongPlayer()) {
      ASSERT_TRUE(music->playPowersong());
    }
    // Paused, the position moves by the seek alone and stays exactly at the value under test.
    music->pause();
    powerSongAt(c.at);
    EXPECT_EQ(music->powerSongPlayer()->currentTimeMillis(), c.at);
    EXPECT_EQ(music->isUsingPowerSongPlayer(), !c.ends) << c.at;
  }
  // A power-song player without an item never ends anything.
  music->powerSongPlayer()->stop();
  EXPECT_EQ(music->powerSongPlayer()->durationMillis(), 0);
  EXPECT_EQ(music->powerSongPlayer()->currentTime(), 0.0);
}

TEST_F(MusicPlayerTest, SkipsDuringThePowerSong) {
  makeMusic();
  music->setQueueWithItemCollection(songs());
  music->play();
  loadPowerSong();
  ASSERT_TRUE(music->playPowersong());
  log.take();
  music->skipToPrevious();
  EXPECT_FALSE(music->isUsingPowerSongPlayer());
  EXPECT_TRUE(music->isPlaying());
  auto lines = log.take();
  // "Song 1" heads the queue, so going back stays on it. The search allows for the other
  // notifications that the end of the power song posts around it.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::string(kNotifyVXMusicPlayerDidSkipToPreviousItem) + ":Song 1"),
            lines.end());
  ASSERT_TRUE(music->playPowersong());
  music->skipToNext();
  EXPECT_FALSE(music->isUsingPowerSongPlayer());
  // Skipping forward does two things: it ends the power song and moves the iPod queue on from
  // "Song 1".
  EXPECT_EQ(music->nowPlayingItem()->title(), "Song 2");
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(MusicPlayerTest, InterruptionsAndMusicFromElsewhere) {
  makeMusic();
  music->setQueueWithItemCollection(songs());
  loadPowerSong();
  ASSERT_TRUE(music->playPowersong());
  auto session = platform::AudioSession::sharedInstance();
  session->deviceBeganInterruption();
  // The pause stands for what the device does to the player. The module must still know that the
  // power song was running, or it could not resume it.
  music->pause();  // the player stopped for the interruption
  // The power song goes on in the same turn the interruption ends.
  session->deviceEndedInterruption(true);
  EXPECT_TRUE(music->isUsingPowerSongPlayer());
  EXPECT_TRUE(music->isPlaying());
  // Draining the queue shows that no delayed handler stops the song again.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(music->isPlaying());
  // These two calls must stay in this order and number: the query resets its own flag, so an extra
  // call, even for logging, would change the result.
  EXPECT_TRUE(music->hadRecentInterruption());
  EXPECT_FALSE(music->hadRecentInterruption());  // asking clears it
  // Music started in the music app ends the power song.
  log.take();
  // This goes past the module and starts the system player directly, which the module notices
  // through its state. The power song has to give way, or two songs would play at once.
  music->iPodMusicPlayer()->systemPlayer()->playAsAnotherApp(songs());
  EXPECT_FALSE(music->isUsingPowerSongPlayer());
  auto lines = log.take();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::string(kNotifyVXMusicPlayerPlaybackStateDidChange) + ":1"),
            lines.end());
  // An interruption during music does not restart it.
  music->pause();
  // The music was paused before the interruption began, so its end must leave it paused.
  session->deviceBeganInterruption();
  session->deviceEndedInterruption(true);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(music->isPlaying());
}

TEST_F(MusicPlayerTest, StoppingThePowerSongReleasesTheSessionOnce) {
  makeMusic();
  loadPowerSong();
  auto power = music->powerSongPlayer();
  // Collects the states passed to the delegate, in order, to show what stop() reports.
  struct Reports : VXMusicPlayerProtocol {
    std::vector<std::int64_t> states;
    void musicPlayerDidChangePlaybackState(VXMusicPlayer&, std::int64_t state) override {
      states.push_back(state);
    }
  };
  auto reports = std::make_shared<Reports>();
  power->setDelegate(reports);
  power->play();
  EXPECT_EQ(audio->activeCount(), 1);
  power->stop();
  EXPECT_EQ(audio->activeCount(), 0);
  // This activation stands for another user of the session. If the second stop() released once
  // more, that user would lose its session.
  audio->setActive();
  power->stop();
  EXPECT_EQ(audio->activeCount(), 1);  // nothing released the second time
  // The second stop still reports state 0; just the release of the session is limited to once.
  EXPECT_EQ(reports->states, (std::vector<std::int64_t>{1, 0, 0}));
  // Stopping leaves the item loaded, so the song can be played again without a new load.
  EXPECT_TRUE(power->hasNowPlayingItem());
}

TEST_F(MusicPlayerTest, QueueingShuffleAndTimes) {
  makeMusic();
  music->setQueueWithItemCollection(songs());
  EXPECT_FALSE(music->isPlaying());  // queued, not started
  music->setQueueWithItemCollection(nullptr);
  music->setQueueWithItemCollection(platform::MediaItemCollection::collectionWithItems({}));
  // Neither the null nor the empty collection replaced the queue; both are ignored.
  EXPECT_EQ(music->nowPlayingItem()->title(), "Song 1");
  music->play();
  auto others =
      platform::MediaItemCollection::collectionWithItems({library->itemWithPersistentID(3)});
  music->setQueueWithItemCollection(others);
  EXPECT_TRUE(music->isPlaying());  // was playing: the new queue plays at once
  EXPECT_EQ(music->nowPlayingItem()->title(), "Song 3");

  // Toggling moves between 1 and 2. From any other mode tried here, 0 or 3, it goes to 1 first.
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{{0, 1}, {3, 1}, {1, 2}, {2, 1}}) {
    music->setShuffleMode(from);
    music->toggleShuffleMode();
    EXPECT_EQ(music->shuffleMode(), to) << from;
  }
  // Shuffle set on the power-song wrapper is class-wide but leaves the controller alone.
  music->setShuffleMode(1);
  music->powerSongPlayer()->setShuffleMode(3);
  // The wrapper now reports 3 while the system player still shuffles with 1, so the two may differ
  // after a change on the power-song side.
  EXPECT_EQ(music->iPodMusicPlayer()->shuffleMode(), 3);
  EXPECT_EQ(static_cast<int>(music->iPodMusicPlayer()->systemPlayer()->shuffleMode()), 1);
}

TEST_F(MusicPlayerTest, ProgressTextsAndSeeking) {
  // 200400 ms is no whole number of seconds, which brings out the rounding in the texts below.
  auto longSong = song(7, "Long", 200400);
  auto twenty = song(8, "Twenty", 20000);
  auto quarter = song(9, "Quarter", 240000);
  library->setScriptedContent({longSong, twenty, quarter}, {});
  makeMusic();
  auto ipod = music->iPodMusicPlayer();
  music->setQueueWithItemCollection(platform::MediaItemCollection::collectionWithItems(
      {library->itemWithPersistentID(7), library->itemWithPersistentID(8),
       library->itemWithPersistentID(9)}));
  ipod->systemPlayer()->setCurrentPlaybackTime(75900);
  // Times are cut to whole seconds: 75900 ms gives 75 s.
  EXPECT_EQ(music->currentPlaybackTimeAsString(), "01:15");
  EXPECT_EQ(music->totalPlayTimeAsString(), "03:20");
  // The remaining time is the difference of the two cut values, 200 - 75 = 125 s. Cutting the true
  // rest of 124.5 s would give 02:04, and the two displayed times would no longer add up to the
  // total.
  EXPECT_EQ(music->remainingTimeAsString(), "-02:05");
  // Progress uses the full milliseconds: 75900 / 200400 is about 0.3787.
  EXPECT_NEAR(music->currentPlaybackProgress(), 0.3787f, 0.0001f);

  ipod->setNowPlayingItem(library->itemWithPersistentID(8));
  ipod->setCurrentTime(4.0);
  ipod->seekForward();
  // A seek step is 15 s: 4 + 15 = 19, still inside the 20 s song.
  EXPECT_EQ(ipod->currentTimeMillis(), 19000);
  ipod->setCurrentTime(20.0);
  ipod->seekBackward();
  EXPECT_EQ(ipod->currentTimeMillis(), 5000);
  ipod->setCurrentTime(10.0);
  ipod->seekBackward();
  // 10 - 15 would be negative and is held at 0; seeking back does not go to the previous song.
  EXPECT_EQ(ipod->currentTimeMillis(), 0);
  ipod->setCurrentTime(10.0);
  ipod->seekForward();
  // 10 + 15 = 25 lies past the end of the 20 s song, so seeking forward moves on to the next one.
  EXPECT_EQ(music->nowPlayingItem()->title(), "Quarter");
  music->setPlaybackProgress(0.5f);
  // The fraction refers to the song now playing: half of 240000 ms.
  EXPECT_EQ(ipod->currentTimeMillis(), 120000);
}

TEST_F(MusicPlayerTest, LookupsByPersistentId) {
  makeMusic();
  auto playlist = music->playlistCollectionForPersistentIdValue(platform::Value(kPlaylistId));
  ASSERT_TRUE(playlist);
  EXPECT_EQ(playlist->name(), "Running");
  auto album = music->albumCollectionForPersistentIdValue(platform::Value(kAlbumId));
  ASSERT_TRUE(album);
  EXPECT_EQ(music->mediaItemForPersistentIdValue(platform::Value(2u))->title(), "Song 2");
  // Gone, cloud-only or never set: nil.
  EXPECT_FALSE(music->playlistCollectionForPersistentIdValue(platform::Value(12345u)));
  EXPECT_FALSE(music->albumCollectionForPersistentIdValue(platform::Value(12345u)));
  EXPECT_FALSE(music->mediaItemForPersistentIdValue(platform::Value(42u)));
  EXPECT_FALSE(music->mediaItemForPersistentIdValue(platform::Value()));
  EXPECT_FALSE(music->powerSong());
  EXPECT_FALSE(music->isPowerSongSet());
  VXSettings::settings()->set(settings::powerSongId, platform::Value(kPowerSongId));
  // This looks at the stored id alone. powerSong() also needs the item in the library, so after
  // the content changes the id can be set while the song is null.
  EXPECT_TRUE(music->isPowerSongSet());
  EXPECT_EQ(music->powerSong()->title(), "Power");
  library->setScriptedContent({song(1, "Song 1", 20000)}, {});
  EXPECT_FALSE(music->powerSong());

  auto song1 = library->itemWithPersistentID(1);
  // The property names the way the collection was chosen. An empty property or a missing song
  // gives false rather than a match.
  EXPECT_FALSE(VXMusicPlayerModule::isSongKindOfCollection(song1, playlist, ""));
  EXPECT_FALSE(VXMusicPlayerModule::isSongKindOfCollection(
      nullptr, playlist, platform::kMPMediaPlaylistPropertyPersistentID));
  // `playlist` and `album` were fetched before the library content was replaced, and remain usable
  // for the comparison.
  EXPECT_TRUE(VXMusicPlayerModule::isSongKindOfCollection(
      song1, playlist, platform::kMPMediaPlaylistPropertyPersistentID));
  EXPECT_TRUE(VXMusicPlayerModule::isSongKindOfCollection(
      song1, album, platform::kMPMediaItemPropertyAlbumPersistentID));
}

}  // namespace
}  // namespace kv::test
