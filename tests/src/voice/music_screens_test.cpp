/*
 * Runs the music screens, from the picker and its song list to the session setup screen and the
 * player page, in a test window with a scripted library and a simulated clock. Tests call the
 * table, tab bar and button handlers directly, let the run loop settle, then read labels, stored
 * settings, the player, or a recorded picture. Modal screens and the story-run choice go through
 * VXMusicScreenServices, where SetUp installs fakes that a test can read or change. Collection ids
 * and types pass between the screens through the shared settings, so tests write those before they
 * create a screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/application.h"
#include "platform/media/media_query.h"
#include "platform/ui/navigation_controller.h"
#include "src/session/vx_session_constants.h"
#include "src/voice/screens/vx_music_picker_cells.h"
#include "src/voice/screens/vx_music_picker_detail_view_controller.h"
#include "src/voice/screens/vx_music_picker_view_controller.h"
#include "src/voice/screens/vx_music_player_view_controller.h"
#include "src/voice/screens/vx_music_screen_services.h"
#include "src/voice/screens/vx_session_setup_music_view_controller.h"
#include "tests/src/uikit/uikit_test_util.h"
#include "tests/src/voice/voice_fixture.h"
#include "tests/support/idle_probe.h"

namespace kv::test {
namespace {

using platform::Value;
using platform::ui::IndexPath;

// The root controller's modal presentation, recorded.
struct FakePresenter : VXModalPresenter {
  // Keeps the shown controllers alive and in order, so a test can check what would have appeared.
  std::vector<std::shared_ptr<platform::ui::ViewController>> shown;
  int closed = 0;
  // The completion is dropped, not run, so code under test that waits for it would not continue
  // here.
  void showModalViewController(const std::shared_ptr<platform::ui::ViewController>& vc,
                               bool,
                               std::function<void()>) override {
    shown.push_back(vc);
  }
  void closeModalViewController(const std::shared_ptr<platform::ui::ViewController>&,
                                bool,
                                std::function<void()>) override {
    ++closed;
  }
};

// An empty title means that no story run is chosen; tests set `title` to bring one into play.
struct FakeStartChoices : VXMusicSessionStartChoices {
  std::optional<std::string> title;
  std::optional<std::string> selectedStoryRunTitle() const override { return title; }
};

// Turns the picker's callbacks into short text lines, so that the number, order and content of the
// reports can be checked in one comparison.
struct PickerReports : VXMusicPickerDelegate {
  std::vector<std::string> lines;
  std::vector<std::shared_ptr<platform::MediaItemCollection>> collections;
  void musicPickerDidFinishWithMusicCollection(
      VXMusicPickerViewController&,
      const std::shared_ptr<platform::MediaItemCollection>& collection,
      const Value& id,
      std::uint64_t option,
      bool shuffle) override {
    collections.push_back(collection);
    // A null id is written as 0, because unsignedLongLongValue() is not to be asked of a null
    // value.
    lines.push_back(std::string(collection ? "collection" : "none") + " id " +
                    std::to_string(id.isNull() ? 0 : id.unsignedLongLongValue()) + " option " +
                    std::to_string(option) + (shuffle ? " shuffle" : ""));
  }
  void musicPickerDidFinishWithMediaItem(
      VXMusicPickerViewController&,
      const std::shared_ptr<platform::MediaItem>& item) override {
    lines.push_back("song " + item->title());
  }
};

// Joins the window and picture support of one base with the audio and music set-up of the other.
// Both need a clock, and voiceClock() makes them share a single one.
class MusicScreensTest : public UikitTest, public VoiceRig {
 protected:
  // The order counts: the window and clock come first, then the library, and after it the audio
  // session and the player that read it. The fakes are in place before a test creates a screen.
  void SetUp() override {
    UikitTest::SetUp();
    setUpVoice();
    std::vector<platform::MediaItemInfo> items;
    // The id also serves as track number, so the songs of an album come in the order in which they
    // are added.
    auto add = [&](std::uint64_t id, const char* title, const char* album, std::uint64_t albumId,
                   std::int64_t millis) {
      platform::MediaItemInfo info;
      info.persistentID = id;
      info.title = title;
      info.artist = "The Pacers";
      info.albumTitle = album;
      info.albumArtist = "The Pacers";
      info.albumPersistentID = albumId;
      info.albumTrackNumber = static_cast<std::int64_t>(id);
      info.playbackDuration = millis;
      items.push_back(info);
    };
    add(1, "Tempo Run", "Morning Miles", 500, 215000);
    add(2, "Hill Repeats", "Morning Miles", 500, 184000);
    // These two lengths lie on either side of one hour, 59:59 and 1:00:00, to check where the time
    // format changes. Together they make 7199 s, one second short of 120 minutes.
    add(3, "Long Road", "Evening Laps", 600, 3599000);
    add(4, "Cooldown", "Evening Laps", 600, 3600000);
    library = platform::MediaLibrary::scriptedLibrary(items, {{700, "Race Day", {1, 3}}});
    platform::MediaLibrary::setDefaultMediaLibrary(library);
    makeAudioSession();
    makeMusic();
    presenter = std::make_shared<FakePresenter>();
    VXMusicScreenServices::setModalPresenter(presenter);
    choices = std::make_shared<FakeStartChoices>();
    VXMusicScreenServices::setSessionStartChoices(choices);
  }
  // The services are static and would carry the fakes into the next test, so they are emptied
  // here. The screens are torn down before that, while the services are still set.
  void TearDown() override {
    UikitTest::TearDown();
    VXMusicScreenServices::setModalPresenter({});
    VXMusicScreenServices::setSessionStartChoices({});
    tearDownVoice();
  }
  // Advancing `clock` in a test therefore moves the screens' timers and the music player together.
  platform::ScopedVirtualClock& voiceClock() override { return clock; }
  using UikitTest::settle;

  // Runs the main loop until the picker's rows got their counts from the worker.
  void waitForCounts(const std::shared_ptr<VXMusicPickerViewController>& picker) {
    // Counts are filled in later by a worker, so a cell with an empty count label means that the
    // work is not finished. A missing cell is treated the same way, and the loop goes on until
    // every row has its count or the limit is reached.
    platform::RunLoop::main().runUntil(
        [&] {
          for (int row = 0; row < static_cast<int>(picker->content().size()); ++row) {
            auto cell = std::dynamic_pointer_cast<VXMusicPickerTableViewCell>(
                picker->tableView->cellForRowAtIndexPath(IndexPath::forRow(row, 0)));
            if (!cell || cell->songsCountLabel->text().empty())
              return false;
          }
          return true;
        },
        10);
    settle();
  }

  std::shared_ptr<platform::MediaLibrary> library;
  std::shared_ptr<FakePresenter> presenter;
  std::shared_ptr<FakeStartChoices> choices;
};

TEST_F(MusicScreensTest, PickerListsAlbumsWithCountsAndTheCheckMark) {
  auto picker =
      std::make_shared<VXMusicPickerViewController>(VXMusicPickerOptionAlbum, Value(600u), true);
  auto reports = std::make_shared<PickerReports>();
  picker->setDelegate(reports);
  show(std::make_shared<platform::ui::NavigationController>(picker));
  waitForCounts(picker);
  ASSERT_EQ(picker->content().size(), 2u);
  EXPECT_EQ(picker->title(), "Choose Album");
  EXPECT_EQ(picker->shuffleLabel->text(), "Shuffle Album");
  // The albums are sorted by name, not by id: "Evening Laps" (600) comes before "Morning Miles"
  // (500).
  auto evening = std::dynamic_pointer_cast<VXMusicPickerTableViewCell>(
      picker->tableView->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  ASSERT_TRUE(evening);
  EXPECT_EQ(evening->nameLabel->text(), "Evening Laps");
  EXPECT_EQ(evening->songsCountLabel->text(), "2");
  // 3599 s + 3600 s = 7199 s, or 119.98 minutes, shown as 120. Cutting instead of rounding would
  // show 119.
  EXPECT_EQ(evening->durationLabel->text(), "120");
  // The check mark follows the id 600 passed to the constructor, so a choice made earlier is
  // visible when the picker opens.
  EXPECT_EQ(evening->accessoryView(), picker->accessoryCheckmark);
  EXPECT_TRUE(matchesReference(picture(), "voice", "music_picker_albums.png"));

  // Choosing an album reports its album id; switching tabs keeps the choice.
  picker->tableViewDidSelectRowAtIndexPath(*picker->tableView, IndexPath::forRow(1, 0));
  // Option 1 is the album tab, and "shuffle" comes from the switch, which the constructor's last
  // argument turned on.
  EXPECT_EQ(reports->lines, (std::vector<std::string>{"collection id 500 option 1 shuffle"}));
  picker->tabBarDidSelectItem(*picker->tabBar, *picker->tabBarItemPlaylist);
  EXPECT_EQ(picker->title(), "Choose Playlist");
  ASSERT_EQ(picker->content().size(), 1u);
  picker->shuffleEnabledSwitch->setOn(false);
  // Setting the switch in code does not stand for a user's touch, so the handler is called by
  // hand.
  picker->shuffleEnabledValueChanged();
  picker->dismissMusicPicker();
  // Closing reports the earlier choice once more with the current state: id 500 is kept, the
  // option is now 0 for the playlist tab, and shuffle is off.
  EXPECT_EQ(reports->lines.back(), "collection id 500 option 0");
}

TEST_F(MusicScreensTest, SingleSelectionLeadsToASong) {
  // The last two arguments turn shuffle off and single selection on. In this mode the stored id 3
  // is a song, not an album.
  auto picker = std::make_shared<VXMusicPickerViewController>(VXMusicPickerOptionAlbum, Value(3u),
                                                              false, true);
  auto reports = std::make_shared<PickerReports>();
  picker->setDelegate(reports);
  auto nav = std::make_shared<platform::ui::NavigationController>(picker);
  show(nav);
  waitForCounts(picker);
  // Shuffling makes no sense for one song, so the control is hidden.
  EXPECT_TRUE(picker->shuffleLabel->isHidden());
  auto cell = picker->tableView->cellForRowAtIndexPath(IndexPath::forRow(0, 0));
  // The arrow shows that a tap opens the album's songs; in the other mode a tap already is the
  // choice.
  EXPECT_EQ(cell->accessoryType(), platform::ui::TableViewCellAccessoryType::DisclosureIndicator);
  picker->tableViewDidSelectRowAtIndexPath(*picker->tableView, IndexPath::forRow(0, 0));
  settle();
  auto detail =
      std::dynamic_pointer_cast<VXMusicPickerDetailViewController>(nav->topViewController());
  ASSERT_TRUE(detail);
  // The detail screen rounds the total of 7199 s in the same way as the album row.
  EXPECT_EQ(detail->collectionInfoLabel->text(), "2 songs, 120 min");
  auto first = std::dynamic_pointer_cast<VXMusicPickerDetailTableViewCell>(
      detail->tableView->cellForRowAtIndexPath(IndexPath::forRow(0, 0)));
  ASSERT_TRUE(first);
  // 3599 s still fits minutes and seconds; at 3600 s, in the next row, an hour field is added.
  EXPECT_EQ(first->songDurationLabel->text(), "59:59");
  // Song 3 is the id given to the picker, which passes it on so that the earlier choice is marked
  // here too.
  EXPECT_TRUE(first->isSelected());
  auto second = std::dynamic_pointer_cast<VXMusicPickerDetailTableViewCell>(
      detail->tableView->cellForRowAtIndexPath(IndexPath::forRow(1, 0)));
  EXPECT_EQ(second->songDurationLabel->text(), "1:00:00");
  EXPECT_TRUE(matchesReference(picture(), "voice", "music_picker_songs.png"));
  detail->tableViewDidSelectRowAtIndexPath(*detail->tableView, IndexPath::forRow(1, 0));
  // The song reaches the picker's delegate, so the owner hears of it without knowing the detail
  // screen.
  EXPECT_EQ(reports->lines, (std::vector<std::string>{"song Cooldown"}));
}

TEST_F(MusicScreensTest, SetupScreenRowsAndChoices) {
  auto store = VXSettings::settings();
  // A stored selection is a pair: the id and its type, here 0 for a playlist. The id alone does
  // not say where to look it up.
  store->set(settings::selectedCollectionId, Value(700u));
  store->set(settings::collectionType, Value(0u));
  store->set(settings::powerSongId, Value(4u));
  auto setup = std::make_shared<VXSessionSetupMusicViewController>();
  setup->navigationItem()->setRightBarButtonItem(std::make_shared<platform::ui::BarButtonItem>(
      "Done", platform::ui::BarButtonItemStyle::Done));
  auto nav = std::make_shared<platform::ui::NavigationController>(setup);
  show(nav);
  settle();
  EXPECT_EQ(setup->title(), "Music & Story Running");
  EXPECT_EQ(setup->tableViewNumberOfRowsInSection(*setup->tableView(), 0), 4);
  // Returns "?" for a row without a cell of the expected class, so a comparison fails with a
  // readable text instead of crashing on a null pointer.
  auto description = [&](int row, int section) {
    auto cell = std::dynamic_pointer_cast<VXSessionSetupMusicCell>(
        setup->tableView()->cellForRowAtIndexPath(IndexPath::forRow(row, section)));
    return cell ? cell->descriptionLabel->text() : std::string("?");
  };
  EXPECT_EQ(description(1, 0), "Race Day");
  // No story run is set in the fake, so the row shows its prompt.
  EXPECT_EQ(description(3, 0), "Select a Story Run");
  EXPECT_EQ(description(0, 1), "The Pacers - Cooldown");
  EXPECT_TRUE(matchesReference(picture(), "voice", "session_setup_music.png"));

  // A song and a playlist that left the library.
  library->setScriptedContent({}, {});
  setup->tableView()->reloadData();
  settle();
  EXPECT_EQ(description(0, 1), "Select Powersong for extra-boost");
  // A power song that cannot be found is also removed from the settings when its row is drawn. The
  // missing collection just below is treated differently: its row shows the prompt, but its id
  // stays stored.
  EXPECT_TRUE(store->get(settings::powerSongId).isNull());
  EXPECT_EQ(description(1, 0), "Select music for your activity");
  EXPECT_FALSE(store->get(settings::selectedCollectionId).isNull());

  // "Now Playing" clears the stored collection, so it takes effect.
  choices->title = "The Chase";
  std::vector<std::string> cleared;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySessionStartParameterStoryRunSelected, nullptr,
      [&](const platform::Notification&) { cleared.push_back("story run cleared"); });
  setup->tableViewDidSelectRowAtIndexPath(*setup->tableView(), IndexPath::forRow(2, 0));
  // One tap changes several things: the flag is set, the stored collection is cleared, the story
  // run is dropped through a notification, and the screen asks to be closed.
  EXPECT_TRUE(store->get(settings::nowPlayingSelected));
  EXPECT_TRUE(store->get(settings::selectedCollectionId).isNull());
  EXPECT_EQ(cleared.size(), 1u);
  EXPECT_EQ(presenter->closed, 1);
}

TEST_F(MusicScreensTest, SetupScreenRunningSessionAndPickerReports) {
  // With a single song in playlist 700, the song expected below is the same whatever order
  // shuffling gives.
  library->setScriptedContent({[] {
                                platform::MediaItemInfo info;
                                info.persistentID = 1;
                                info.title = "Tempo Run";
                                info.playbackDuration = 215000;
                                return info;
                              }()},
                              {{700, "Race Day", {1}}});
  auto setup = std::make_shared<VXSessionSetupMusicViewController>();
  auto nav = std::make_shared<platform::ui::NavigationController>(setup);
  show(nav);
  settle();
  EXPECT_EQ(setup->tableViewNumberOfRowsInSection(*setup->tableView(), 0), 4);
  setup->tableViewDidSelectRowAtIndexPath(*setup->tableView(), IndexPath::forRow(1, 0));
  settle();
  ASSERT_TRUE(setup->musicPicker());
  auto playlist = music->playlistCollectionForPersistentIdValue(Value(700u));
  // Calls the delegate method as the picker would after a tap, with option 0 for playlists and
  // shuffle on.
  setup->musicPickerDidFinishWithMusicCollection(*setup->musicPicker(), playlist, Value(700u),
                                                 VXMusicPickerOptionPlaylist, true);
  settle();
  auto store = VXSettings::settings();
  EXPECT_EQ(store->get(settings::selectedCollectionId).unsignedLongLongValue(), 700u);
  EXPECT_EQ(store->get(settings::collectionType).integerValue(), 0);
  EXPECT_TRUE(store->get(settings::musicPlayerShuffleModeOn));
  // The shuffle choice is stored as a bool and also applied to the player at once, where on means
  // mode 2.
  EXPECT_EQ(music->shuffleMode(), 2);
  EXPECT_EQ(music->nowPlayingItem()->title(), "Tempo Run");
  // The setup screen lets go of the picker after its report and returns to the top of the
  // navigation stack, so a later tap starts with a new one.
  EXPECT_FALSE(setup->musicPicker());
  EXPECT_EQ(nav->topViewController(), setup);
}

TEST_F(MusicScreensTest, MusicPageEmptyStateAndSong) {
  auto page = std::make_shared<VXMusicPlayerViewController>();
  show(page);
  settle(5);
  // Nothing is queued and no collection is stored, so the page has no song to show. The texts fall
  // back to a prompt and zero times, and play is disabled.
  EXPECT_TRUE(page->isEmptyState());
  EXPECT_EQ(page->trackTitleLabel->text(), "Select music");
  EXPECT_EQ(page->artistNameLabel->text(), "");
  EXPECT_EQ(page->currentTimeLabel->text(), "00:00");
  EXPECT_EQ(page->endTimeLabel->text(), "-00:00");
  EXPECT_FALSE(page->playPauseButton->isEnabled());
  ASSERT_TRUE(page->invisibleLibraryButton);
  EXPECT_TRUE(matchesReference(picture(), "voice", "music_page_empty.png"));
  // A tap above the controls opens the music choice.
  page->invisibleLibraryButton->sendActionsForControlEvents(
      platform::ui::kControlEventTouchUpInside);
  // The page does not present the choice itself; it hands it to the presenter installed in SetUp.
  ASSERT_EQ(presenter->shown.size(), 1u);
  page->musicPickerDidCancel();
  EXPECT_EQ(presenter->closed, 1);

  music->setQueueWithItemCollection(music->albumCollectionForPersistentIdValue(Value(500u)));
  // Album 500 starts with "Tempo Run", 215 s long. At 75 s this gives 01:15 played and 140 s, or
  // 02:20, to go.
  music->iPodMusicPlayer()->systemPlayer()->setCurrentPlaybackTime(75000);
  // Moving the position on the system player does not redraw the page, so the refresh is asked for
  // directly.
  page->updateMusicDetails();
  settle(5);
  EXPECT_FALSE(page->isEmptyState());
  // The button is removed, not just hidden, once there is a song; code that uses it must check for
  // null.
  EXPECT_FALSE(page->invisibleLibraryButton);
  EXPECT_EQ(page->trackTitleLabel->text(), "Tempo Run");
  EXPECT_EQ(page->artistNameLabel->text(), "The Pacers");
  EXPECT_EQ(page->currentTimeLabel->text(), "01:15");
  EXPECT_EQ(page->endTimeLabel->text(), "-02:20");
  EXPECT_TRUE(matchesReference(picture(), "voice", "music_page_song.png"));
}

// On the Activity page the tab strip lies over the page's top and the page is short: every
// control stays below the strip and on the page, where a tap reaches it.
TEST_F(MusicScreensTest, MusicPageUnderATabStripKeepsItsControlsInSight) {
  auto page = std::make_shared<VXMusicPlayerViewController>();
  page->setContentTopInset(44);
  show(page);
  // The frame is set after show(), which sizes the view to the window and would undo an earlier
  // one. The forced layout then applies the new size before the frames are read.
  page->view()->setFrame(platform::graphics::Rect(0, 0, 375, 301));
  page->view()->layoutIfNeeded();
  settle(5);
  ASSERT_TRUE(page->invisibleLibraryButton);
  // The usable area runs from y = 44, the inset set above, to y = 301, which leaves 257 points in
  // height.
  const platform::graphics::Rect pageArea(0, 44, 375, 301 - 44);
  for (const auto& view : std::initializer_list<std::shared_ptr<platform::ui::View>>{
           page->musicLibraryButton, page->artWorkImg, page->trackTitleLabel, page->progressSlider,
           page->prevSongButton, page->playPauseButton, page->nextSongButton,
           page->invisibleLibraryButton})
    EXPECT_TRUE(pageArea.contains(view->frame()))
        << view->frame().origin.x << "," << view->frame().origin.y << " "
        << view->frame().size.width << "x" << view->frame().size.height;
  // A cover squeezed to no height could still lie inside the area, so its size needs a check of
  // its own.
  EXPECT_GT(page->artWorkImg->frame().size.height, 0);
}

TEST_F(MusicScreensTest, PreviousRestartsOrSkipsAndHoldingSeeks) {
  auto page = std::make_shared<VXMusicPlayerViewController>();
  show(page);
  music->setQueueWithItemCollection(music->albumCollectionForPersistentIdValue(Value(500u)));
  auto controller = music->iPodMusicPlayer()->systemPlayer();
  controller->skipToNextItem();  // Hill Repeats
  // At 2.5 s the previous button goes back to the start of the same song; at 1.5 s, below, it
  // changes to the song before. The limit lies between the two.
  controller->setCurrentPlaybackTime(2500);
  page->prevSong();
  EXPECT_EQ(music->nowPlayingItem()->title(), "Hill Repeats");
  EXPECT_EQ(controller->currentPlaybackTime(), 0);
  controller->setCurrentPlaybackTime(1500);
  page->prevSong();
  EXPECT_EQ(music->nowPlayingItem()->title(), "Tempo Run");

  // Holding next for 3.5 s seeks three times; the release does not skip.
  controller->setCurrentPlaybackTime(10000);
  // Touching down starts the seek timer, and nextSong() is what runs on release. The two calls
  // together make one press.
  page->seekButtonTouchedDown(*page->nextSongButton);
  clock.advance(3.5);
  platform::RunLoop::main().runUntilIdle();
  page->nextSong();
  EXPECT_EQ(music->nowPlayingItem()->title(), "Tempo Run");
  // Three steps of 15 s: 10000 + 45000. The half second left over makes no fourth step.
  EXPECT_EQ(controller->currentPlaybackTime(), 55000);
  EXPECT_FALSE(page->playbackControls().hasSeekTimer());
  // A tap skips.
  page->seekButtonTouchedDown(*page->nextSongButton);
  page->nextSong();
  // The earlier hold must not linger: a press without time passing skips as usual.
  EXPECT_EQ(music->nowPlayingItem()->title(), "Hill Repeats");
}

// The controls alone, without a page: a hold seeks once a second and its release neither
// skips nor restarts; a short press skips or restarts the song.
TEST_F(MusicScreensTest, PlaybackControlsSeekWhileHeldAndSkipOnAShortPress) {
  int moved = 0;
  auto controls = VXMusicPlaybackControls::make([&] { ++moved; });
  // The songs start at 100000 ms and a step is 15000 ms. Held for 3.5 s forward, three steps give
  // 145000; held for 2.5 s backward, two give 70000. After 0.5 s no step has happened, so the
  // release acts: next moves to "Hill Repeats", and previous restarts "Tempo Run", since 100 s is
  // well past its beginning.
  const struct {
    bool forward;
    double held;
    std::int64_t at;
    int moved;
    const char* after;
    std::int64_t afterAt;
  } cases[] = {
      {true, 3.5, 145000, 3, "Tempo Run", 145000},
      {false, 2.5, 70000, 2, "Tempo Run", 70000},
      {true, 0.5, 100000, 0, "Hill Repeats", 0},
      {false, 0.5, 100000, 0, "Tempo Run", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.forward ? "next " : "previous ") + std::to_string(c.held));
    // Queueing again for each case returns to "Tempo Run", as an earlier case may have moved to
    // another song.
    music->setQueueWithItemCollection(music->albumCollectionForPersistentIdValue(Value(500u)));
    auto player = music->iPodMusicPlayer()->systemPlayer();
    player->setCurrentPlaybackTime(100000);
    moved = 0;
    controls->holdToSeek(c.forward);
    clock.advance(c.held);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(player->currentPlaybackTime(), c.at);
    EXPECT_EQ(moved, c.moved);
    // isSeeking() turns true with the first step, not with the touch; that is how the release
    // tells a hold from a short press.
    EXPECT_EQ(controls->isSeeking(), c.moved > 0);
    c.forward ? controls->next() : controls->previous();
    EXPECT_EQ(music->nowPlayingItem()->title(), c.after);
    EXPECT_EQ(player->currentPlaybackTime(), c.afterAt);
    // The release has to stop the timer in both kinds of press, or the song would go on jumping
    // after the finger is lifted.
    EXPECT_FALSE(controls->hasSeekTimer());
    EXPECT_FALSE(controls->isSeeking());
  }
}

TEST_F(MusicScreensTest, PlaybackControlsFollowTheProgressOnlyWhilePlaying) {
  int moved = 0;
  auto controls = VXMusicPlaybackControls::make([&] { ++moved; });
  music->setQueueWithItemCollection(music->albumCollectionForPersistentIdValue(Value(500u)));
  // Asked while the music stands still, the controls start no timer, since there is no progress to
  // show.
  controls->followProgress();
  EXPECT_FALSE(controls->isFollowingProgress());
  controls->playPause();
  // Starting playback may take a turn of the run loop, and followProgress() looks at the state at
  // the moment of the call.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return music->isPlaying(); }));
  controls->followProgress();
  ASSERT_TRUE(controls->isFollowingProgress());
  // Starting to play can call the callback as well, so the count begins again here. The 3.5 s then
  // give three ticks, one a second.
  moved = 0;
  clock.advance(3.5);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(moved, 3);
  controls->stopFollowingProgress();
  clock.advance(3);
  platform::RunLoop::main().runUntilIdle();
  EXPECT_EQ(moved, 3);
}

TEST_F(MusicScreensTest, RequeueCheckAfterInterruptionsAndStoryRuns) {
  auto store = VXSettings::settings();
  store->set(settings::selectedCollectionId, Value(600u));
  // Type 1 marks the id as an album, the counterpart of 0 for playlists.
  store->set(settings::collectionType, Value(1u));
  auto page = std::make_shared<VXMusicPlayerViewController>();
  show(page);
  settle(5);
  ASSERT_TRUE(music->nowPlayingItem());
  // Showing the page was enough to queue the stored album; nothing was chosen by hand.
  EXPECT_EQ(music->nowPlayingItem()->albumTitle(), "Evening Laps");

  // Puts another album into the player and lets the page compare it with the stored selection.
  // True means that the page queued the stored album, 600, again.
  auto requeued = [&] {
    music->setQueueWithItemCollection(music->albumCollectionForPersistentIdValue(Value(500u)));
    page->checkMusicSelection();
    settle(5);
    return music->nowPlayingItem()->albumTitle() == "Evening Laps";
  };
  platform::AudioSession::sharedInstance()->deviceBeganInterruption();
  platform::AudioSession::sharedInstance()->deviceEndedInterruption(false);
  EXPECT_FALSE(requeued());  // the check right after an interruption is skipped
  // The skip lasts for one check, so the same call now succeeds with nothing changed in between.
  EXPECT_TRUE(requeued());
  choices->title = "The Chase";
  // A chosen story run brings its own audio, so the page leaves the queue alone even though it
  // differs from the stored album.
  EXPECT_FALSE(requeued());
}

TEST_F(MusicScreensTest, TheEndOfTheSessionCancelsThePowerSong) {
  auto page = std::make_shared<VXMusicPlayerViewController>();
  show(page);
  platform::MediaItemInfo power;
  power.persistentID = 9;
  power.title = "Power";
  power.playbackDuration = 2000;
  // Declared in the test body so that the directory and the file in it exist for as long as the
  // power song may be read.
  kv::test::TempDir dir("kv-music-page");
  ASSERT_TRUE(platform::writeAudioFile(dir / "p.wav", voiceTone(2.0)).ok());
  power.assetURL = platform::URL::fileURL((dir / "p.wav").string());
  music->setPowerSong(std::make_shared<platform::MediaItem>(power));
  // The song is loaded asynchronously, and playPowersong() is refused until a duration is known.
  platform::RunLoop::main().runUntil([&] { return music->powerSongPlayer()->durationMillis() > 0; },
                                     10);
  ASSERT_TRUE(music->playPowersong());
  platform::NotificationCenter::defaultCenter().post(kNotifySessionDidStop);
  // Checked without turning the run loop: the power song ends while the notification is being
  // delivered.
  EXPECT_FALSE(music->isUsingPowerSongPlayer());
}

// The music rows, the music setup rows and the player's progress slider, shown in
// a window, let the run loop go idle and stay idle.
TEST_F(MusicScreensTest, MusicRowsAndTheProgressSliderGoIdle) {
  auto expectIdle = [&] { expectSettles(clock, *window, 4); };
  auto picker =
      std::make_shared<VXMusicPickerViewController>(VXMusicPickerOptionAlbum, Value(600u), true);
  show(std::make_shared<platform::ui::NavigationController>(picker));
  // The counts arrive from a worker and change the rows, so they must be in before the screen can
  // be expected to rest.
  waitForCounts(picker);
  expectIdle();
  show(std::make_shared<platform::ui::NavigationController>(
      std::make_shared<VXSessionSetupMusicViewController>()));
  settle();
  expectIdle();
  auto holder = std::make_shared<platform::ui::ViewController>();
  show(holder);
  auto slider = std::make_shared<VXMusicProgressSlider>(platform::graphics::Rect(20, 300, 335, 30));
  slider->setValue(0.3);
  // The slider has to be in the window's view tree, because a view outside it would not be laid
  // out or drawn and the check would prove nothing.
  holder->view()->addSubview(slider);
  expectIdle();
}

}  // namespace
}  // namespace kv::test
