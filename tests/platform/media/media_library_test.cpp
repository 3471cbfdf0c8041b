/*
 * Checks the music library against real files in a temporary folder: what gets indexed, how ids
 * are formed, when the cache is used, and how bad files and background indexing are reported.
 * Tests write songs with the media fixtures, build a library over the folder, and compare its
 * items, errors and statistics. Libraries made within one test share nothing but the music folder
 * and the cache file, so building a second one stands for a later run of the program. Most of the
 * expected values follow from the durations, tags and paths given to writeTaggedSong.
 */
#include "platform/media/media_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/media/media_query.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using kv::test::TaggedSong;
using kv::test::writeTaggedSong;

// Each test gets its own temporary directory, with the music folder and the cache side by side in
// it. The cache lies outside the music folder, so it is never among the scanned files.
class MediaLibraryTest : public testing::Test {
 protected:
  fs::path music() const { return dir_.path() / "Music"; }
  fs::path cache() const { return dir_.path() / "cache" / "MusicLibrary.json"; }

  // Only the music folder is made here. The cache's parent directory is left out, so the tests
  // that find a cache file afterwards also show that indexing creates that directory.
  void SetUp() override { fs::create_directories(music()); }

  // Makes a new library object on every call, so state can carry over from an earlier call only
  // through the disk. EXPECT is used because a gtest ASSERT cannot stand in a function that
  // returns a value.
  std::shared_ptr<MediaLibrary> indexed() {
    auto library = MediaLibrary::libraryWithMusicFolder(music(), cache());
    EXPECT_TRUE(library->indexNow().ok());
    return library;
  }

  // Gives the first match, or null when no item has the title. Callers that dereference the result
  // directly rely on the song having been indexed.
  static std::shared_ptr<MediaItem> byTitle(const MediaLibrary& library, const std::string& title) {
    for (const auto& item : library.items())
      if (item->title() == title)
        return item;
    return nullptr;
  }

  static std::vector<std::string> titles(const std::vector<std::shared_ptr<MediaItem>>& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
      out.push_back(item->title());
    return out;
  }

  // Joins the error descriptions into one text, used both as failure output and for searching by
  // file name.
  static std::string errorsText(const MediaLibrary& library) {
    std::string out;
    for (const auto& e : library.lastIndexErrors())
      out += e.localizedDescription() + "\n";
    return out;
  }

  kv::test::TempDir dir_{"kv-media"};
};

TEST_F(MediaLibraryTest, IndexesTaggedWavFlacAndOggFilesOfTheFolder) {
  // Wide on purpose: 40 by 20 fitted into the 10 by 10 asked for below gives a width of 10, and
  // the single colour makes the scaled pixel predictable.
  const Data cover = kv::test::solidPng(40, 20, 0xffcc2200);
  writeTaggedSong(music() / "one.wav",
                  {.title = "One", .artist = "Ann", .album = "First", .track = 2, .seconds = 0.5});
  fs::create_directories(music() / "Album");
  writeTaggedSong(music() / "Album" / "two.flac", {.title = "Two",
                                                   .artist = "Bob",
                                                   .album = "First",
                                                   .albumArtist = "Ann",
                                                   .track = 1,
                                                   .picture = cover,
                                                   .seconds = 1.0,
                                                   .sampleRate = 44100,
                                                   .channels = 2});
  writeTaggedSong(music() / "three.ogg", {.title = "Three",
                                          .artist = "Cy",
                                          .album = "Other",
                                          .picture = cover,
                                          .seconds = 0.75,
                                          .sampleRate = 22050});
  writeTaggedSong(music() / "untagged.wav", {.seconds = 0.25});
  kv::test::writeBytes(music() / "cover.jpg", "not music");  // not a music file: ignored
  kv::test::writeBytes(music() / ".hidden.wav", "");         // hidden: ignored

  auto library = indexed();
  // Four items: the three tagged songs and the untagged one. The file in the subfolder counts,
  // while the JPEG and the hidden file add neither an item nor an error.
  EXPECT_EQ(library->items().size(), 4u) << errorsText(*library);
  EXPECT_TRUE(library->lastIndexErrors().empty()) << errorsText(*library);

  auto one = byTitle(*library, "One");
  auto two = byTitle(*library, "Two");
  auto three = byTitle(*library, "Three");
  auto untagged = byTitle(*library, "untagged");  // the file's name stands in
  ASSERT_TRUE(one && two && three && untagged);
  EXPECT_EQ(one->artist(), "Ann");
  EXPECT_EQ(one->albumTitle(), "First");
  EXPECT_EQ(one->albumTrackNumber(), 2);
  // Durations are in milliseconds, so 0.5 s is 500. The three songs differ in sample rate, which
  // must not affect the result.
  EXPECT_EQ(one->playbackDuration(), 500);
  EXPECT_EQ(two->playbackDuration(), 1000);
  EXPECT_EQ(three->playbackDuration(), 750);
  // The artist of this song is Bob, so only the album artist joins it to \"One\". That song has no
  // album artist, and its artist Ann counts instead, which gives both the same album id.
  EXPECT_EQ(two->albumArtist(), "Ann");
  // Songs of one album artist's album share its id; another album has another.
  EXPECT_EQ(one->albumPersistentID(), two->albumPersistentID());
  EXPECT_NE(one->albumPersistentID(), three->albumPersistentID());
  EXPECT_EQ(one->mediaType(), kMPMediaTypeMusic);
  EXPECT_FALSE(one->isCloudItem());
  ASSERT_TRUE(two->assetURL());
  // The expected path is made canonical because the temporary directory may itself be reached
  // through a symbolic link.
  EXPECT_EQ(two->assetURL()->path(),
            (fs::weakly_canonical(music()) / "Album" / "two.flac").string());
  EXPECT_EQ(one->valueForProperty(kMPMediaItemPropertyPersistentID).unsignedLongLongValue(),
            one->persistentID());

  EXPECT_EQ(one->artwork(), nullptr);
  for (const auto& withCover : {two, three}) {
    ASSERT_NE(withCover->artwork(), nullptr) << withCover->title();
    EXPECT_EQ(withCover->artwork()->bounds().size.width, 40);
    auto image = withCover->artwork()->imageWithSize({10, 10});
    ASSERT_NE(image, nullptr) << withCover->title();
    EXPECT_EQ(image->size().width, 10);
    // Taken from the middle, away from the edges where scaling might blend, and measured in pixels
    // because the bitmap may be larger than the size in points.
    const auto pixel = image->bitmap().pixel(image->pixelWidth() / 2, image->pixelHeight() / 2);
    EXPECT_EQ(graphics::redOf(pixel), 0xcc);
  }
}

TEST_F(MediaLibraryTest, IdsComeFromThePathAndStayAcrossRescansAndCaches) {
  writeTaggedSong(music() / "a.wav", {.title = "A"});
  fs::create_directories(music() / "sub");
  writeTaggedSong(music() / "sub" / "b.wav", {.title = "B"});
  auto first = indexed();
  const auto a = byTitle(*first, "A")->persistentID();
  const auto b = byTitle(*first, "B")->persistentID();
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  // The id depends on the path relative to the music folder, with the kind \"item\" beside it, so
  // the folder's own random location does not matter.
  EXPECT_EQ(b, mediaPersistentID("item", "sub/b.wav"));

  // Another run from the cache, and one without any cache, give the same ids.
  auto again = indexed();
  // Both files must come from the cache here, otherwise equal ids would only prove that they were
  // computed twice. The run after the cache is removed proves that other half.
  EXPECT_EQ(again->lastIndexStats().fromCache, 2u);
  EXPECT_EQ(byTitle(*again, "A")->persistentID(), a);
  fs::remove(cache());
  auto fresh = indexed();
  EXPECT_EQ(fresh->lastIndexStats().fromCache, 0u);
  EXPECT_EQ(byTitle(*fresh, "B")->persistentID(), b);
  EXPECT_EQ(fresh->itemWithPersistentID(b)->title(), "B");

  // A moved file is another item.
  fs::rename(music() / "sub" / "b.wav", music() / "b.wav");
  // Content and title are unchanged; only the relative path goes from sub/b.wav to b.wav. The old
  // id must then find nothing, so a stored id cannot lead to the moved file.
  auto moved = indexed();
  EXPECT_NE(byTitle(*moved, "B")->persistentID(), b);
  EXPECT_EQ(moved->itemWithPersistentID(b), nullptr);
}

// Tells reading from reuse by the index statistics: the read and fromCache counts add up to the
// three files in each run where both are checked.
TEST_F(MediaLibraryTest, CacheIsReusedUntilSizeOrModificationTimeChanges) {
  for (int i = 0; i < 3; ++i)
    writeTaggedSong(music() / ("s" + std::to_string(i) + ".wav"),
                    {.title = "Song " + std::to_string(i)});
  auto first = indexed();
  EXPECT_EQ(first->lastIndexStats().read, 3u);
  EXPECT_EQ(first->lastIndexStats().fromCache, 0u);
  ASSERT_TRUE(fs::exists(cache()));

  auto second = indexed();
  EXPECT_EQ(second->lastIndexStats().read, 0u);
  EXPECT_EQ(second->lastIndexStats().fromCache, 3u);

  // Retagged: same size is possible, so the modification time must count.
  const auto before = fs::last_write_time(music() / "s1.wav");
  writeTaggedSong(music() / "s1.wav", {.title = "Retagged"});
  // Sets the time explicitly, five seconds on, because a rewrite right after the first one could
  // fall within the file system's time resolution and look unchanged.
  fs::last_write_time(music() / "s1.wav", before + std::chrono::seconds(5));
  auto third = indexed();
  EXPECT_EQ(third->lastIndexStats().read, 1u);
  EXPECT_EQ(third->lastIndexStats().fromCache, 2u);
  EXPECT_NE(byTitle(*third, "Retagged"), nullptr);
  EXPECT_EQ(byTitle(*third, "Song 1"), nullptr);

  // A damaged cache is only a cache: everything is read again.
  kv::test::writeBytes(cache(), "{\"version\":1,\"files\":[tru");
  // The JSON breaks off in the middle of a word. indexed() still expects success, so an unreadable
  // cache must not surface as an indexing error.
  auto fourth = indexed();
  EXPECT_EQ(fourth->lastIndexStats().read, 3u);
  EXPECT_EQ(fourth->items().size(), 3u);
}

// Mixes one good song with files that fail in different ways. Each bad file must be named in the
// errors without stopping the scan. The strings holding zero bytes are built with explicit
// lengths, since a plain C string would end at the first zero.
TEST_F(MediaLibraryTest, BadFilesAreLeftOutWithAnErrorNamingThemAndTheRestIsIndexed) {
  writeTaggedSong(music() / "good.wav", {.title = "Good", .seconds = 0.5});
  std::ifstream in(music() / "good.wav", std::ios::binary);
  // The bytes of a valid song, reused below: cut down to make a file without samples, and whole
  // under a wrong extension.
  const std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Sun audio: libsndfile plays it, TagLib does not know it by content.
  std::string au = std::string(".snd") + std::string("\0\0\0\x18\0\0\x0f\xa0\0\0\0\x03", 12) +
                   std::string("\0\0\x1f\x40\0\0\0\x01", 8) + std::string(4000, '\x01');
  struct Case {
    const char* name;
    std::string bytes;
    bool playable;
    bool error;
  };
  // An error and an item do not exclude each other: the first four files give only an error, the
  // mislabelled one only an item, and the last one both.
  const Case cases[] = {
      {"empty.flac", "", false, true},
      {"text.mp3", "This is a shopping list, not a song.\n", false, true},
      {"noise.ogg", std::string(4096, '\x5a'), false, true},
      {"header-only.wav", wav.substr(0, 44), false, true},
      // libsndfile goes by content: a WAV named .flac plays (its name stands in for
      // the title TagLib does not find where a FLAC file keeps it).
      {"mislabelled.flac", wav, true, false},
      // Plays, but its tags cannot be read: indexed under its file name.
      {"sun-audio.flac", au, true, true},
  };
  for (const auto& c : cases)
    kv::test::writeBytes(music() / c.name, c.bytes);

  auto library = indexed();
  const std::string errors = errorsText(*library);
  for (const auto& c : cases)
    EXPECT_EQ(errors.find(c.name) != std::string::npos, c.error) << c.name << " in:\n" << errors;
  // Files whose title cannot be read appear under their file name without the extension.
  EXPECT_EQ(titles(library->items()),
            (std::vector<std::string>{"Good", "mislabelled", "sun-audio"}));
  for (const auto& e : library->lastIndexErrors())
    EXPECT_EQ(e.domain, kMediaErrorDomain);

  // Errors come back from the cache too.
  auto again = indexed();
  EXPECT_EQ(again->lastIndexErrors().size(), library->lastIndexErrors().size());
}

// A bad cover must not cost the song its place in the library. The artwork object exists because
// the tag holds bytes; that they are no image shows only when an image is requested, and the
// answer is null.
TEST_F(MediaLibraryTest, ArtworkThatIsNoImageGivesNoImageAndNoCrash) {
  writeTaggedSong(music() / "bad-cover.flac",
                  {.title = "Bad cover", .picture = Data{0x89, 'P', 'N', 'G', 1, 2, 3}});
  writeTaggedSong(music() / "truncated-cover.wav", {.title = "Cut cover", .picture = [] {
                                                      Data png =
                                                          kv::test::solidPng(8, 8, 0xff00ff00);
                                                      // Half of a real PNG keeps a valid beginning, so the
                                                      // failure comes in the middle of the data and not at
                                                      // the signature as with a foreign format.
                                                      png.resize(png.size() / 2);
                                                      return png;
                                                    }()});
  auto library = indexed();
  for (const char* title : {"Bad cover", "Cut cover"}) {
    auto item = byTitle(*library, title);
    ASSERT_NE(item, nullptr) << title;
    ASSERT_NE(item->artwork(), nullptr) << title;
    EXPECT_EQ(item->artwork()->imageWithSize({30, 30}), nullptr) << title;
  }
}

TEST_F(MediaLibraryTest, AMissingFolderIsAnErrorAndLeavesTheLibraryEmpty) {
  // Creating the library over a missing folder succeeds; the failure appears only when indexing,
  // with the folder's name in its text.
  auto library = MediaLibrary::libraryWithMusicFolder(dir_.path() / "nowhere", cache());
  auto status = library->indexNow();
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().localizedDescription().find("nowhere"), std::string::npos);
  EXPECT_TRUE(library->items().empty());
}

TEST_F(MediaLibraryTest, BackgroundIndexingPublishesWholeAndNotifiesOnTheMainLoop) {
  for (int i = 0; i < 5; ++i)
    writeTaggedSong(music() / ("s" + std::to_string(i) + ".wav"), {.title = std::to_string(i)});
  auto library = MediaLibrary::libraryWithMusicFolder(music(), cache());
  int changes = 0;
  // Registered for this library object only, and before indexing begins, so that the single change
  // cannot be missed.
  auto token = NotificationCenter::defaultCenter().addObserver(
      kMPMediaLibraryDidChangeNotification, library.get(), [&](const Notification&) { ++changes; });
  library->beginIndexing();
  // Readers on this thread see nothing or everything, never part of the folder.
  const auto seen = library->items().size();
  EXPECT_TRUE(seen == 0 || seen == 5);
  // Waiting makes the items visible but does not run the main loop, which is why the counter is
  // still 0 below. One run of the loop then delivers one notification for all five songs.
  ASSERT_TRUE(library->waitUntilIndexed());
  EXPECT_EQ(library->items().size(), 5u);
  EXPECT_EQ(changes, 0);  // delivered on the main run loop
  RunLoop::main().runUntilIdle();
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace platform
