/*
 * Checks playlists from raw text up to the media library. Parsing turns text into entries,
 * resolving turns the entries into files relative to the music folder and sets aside what it
 * refuses, and the library offers the playlists with the songs it has indexed. The folder tests
 * build a small music folder of real tagged files with a sibling folder beside it, so that a path
 * leading out has something to reach.
 */
#include "platform/media/m3u_playlist.h"

#include <gtest/gtest.h>

#include "platform/media/media_library.h"
#include "platform/media/media_query.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(M3UParseTest, ReadsPlainAndExtendedPlaylists) {
  struct Case {
    const char* text;
    std::vector<std::string> locations;
    std::vector<std::string> titles;
    std::vector<std::int64_t> seconds;
    std::string name;
  };
  // A duration of -1 means none is known. An #EXTINF line describes just the next location, which
  // is why two.ogg has no title. The second text also covers a byte order mark, CRLF endings,
  // blank lines and padding around a name. A number too large for the type is capped at
  // 1,000,000,000, and one that is no number leaves -1.
  const Case cases[] = {
      {"a.mp3\nb.flac\n", {"a.mp3", "b.flac"}, {"", ""}, {-1, -1}, ""},
      {"\xEF\xBB\xBF#EXTM3U\r\n#PLAYLIST:Run mix\r\n#EXTINF:215,Ann - One\r\nsongs/one.flac\r\n\r\n"
       "# a comment\r\n  two.ogg  \r\n",
       {"songs/one.flac", "two.ogg"},
       {"Ann - One", ""},
       {215, -1},
       "Run mix"},
      {"#EXTINF:-1,Stream\nhttp://example.invalid/live\n",
       {"http://example.invalid/live"},
       {"Stream"},
       {-1},
       ""},
      {"#EXTINF:abc\nx.wav", {"x.wav"}, {""}, {-1}, ""},
      {"#EXTINF:99999999999999999999,Long\nx.wav\n", {"x.wav"}, {"Long"}, {1'000'000'000}, ""},
      {"", {}, {}, {}, ""},
      {"#EXTM3U\n#EXTINF:3,Only a header\n", {}, {}, {}, ""},
  };
  for (const auto& c : cases) {
    // Entries are split into parallel lists so that a mismatch prints the whole list for the text
    // at fault.
    const M3UPlaylist parsed = parseM3U(c.text);
    std::vector<std::string> locations, titles;
    std::vector<std::int64_t> seconds;
    for (const auto& e : parsed.entries) {
      locations.push_back(e.location);
      titles.push_back(e.title);
      seconds.push_back(e.durationSeconds);
    }
    EXPECT_EQ(locations, c.locations) << c.text;
    EXPECT_EQ(titles, c.titles) << c.text;
    EXPECT_EQ(seconds, c.seconds) << c.text;
    EXPECT_EQ(parsed.name, c.name) << c.text;
  }
}

class M3UFolderTest : public testing::Test {
 protected:
  // Titles are the file stems, a, b and c, which lets a later test name the songs by title.
  void SetUp() override {
    fs::create_directories(music_ / "Album");
    fs::create_directories(dir_.path() / "Elsewhere");
    for (const char* name : {"a.wav", "b.wav", "Album/c.wav"})
      kv::test::writeTaggedSong(music_ / name, {.title = fs::path(name).stem().string()});
    kv::test::writeTaggedSong(dir_.path() / "Elsewhere" / "outside.wav", {.title = "outside"});
  }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the empty list lets the caller go on.
  std::vector<std::string> resolved(const std::string& playlist) {
    auto result = resolveM3UFile(music_ / playlist, music_);
    EXPECT_TRUE(result.ok()) << result.error().localizedDescription();
    return result ? result->files : std::vector<std::string>{};
  }

  // Must stay above music_, whose initializer reads it: members are initialized in the order they
  // are declared.
  kv::test::TempDir dir_{"kv-m3u"};
  fs::path music_ = dir_.path() / "Music";
};

TEST_F(M3UFolderTest, EntriesResolveInsideTheFolderOnly) {
  const std::string outside = (dir_.path() / "Elsewhere" / "outside.wav").string();
  kv::test::writeBytes(music_ / "mix.m3u8",
                       "#EXTM3U\n#PLAYLIST:Morning\n"
                       "a.wav\n"
                       "Album/../Album/c.wav\n"
                       "../Elsewhere/outside.wav\n" +
                           outside + "\n" + "file://" + outside + "\n" + "file://" +
                           (music_ / "b.wav").string() +
                           "\n"
                           "missing.wav\n"
                           "https://example.invalid/song.mp3\n"
                           "Album\n");
  auto result = resolveM3UFile(music_ / "mix.m3u8", music_);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->name, "Morning");
  // Paths come back relative to the music folder and normalized, so Album/../Album/c.wav is
  // Album/c.wav, and a file URL is accepted when it points inside.
  EXPECT_EQ(result->files, (std::vector<std::string>{"a.wav", "Album/c.wav", "b.wav"}));
  // Nine entries less three files: the outside song in its three spellings, the missing file, the
  // web address and the folder.
  EXPECT_EQ(result->skipped.size(), 6u);

  // A symbolic link inside the folder that leads out of it is refused too.
  fs::create_symlink(dir_.path() / "Elsewhere" / "outside.wav", music_ / "link.wav");
  kv::test::writeBytes(music_ / "links.m3u", "link.wav\nb.wav\n");
  EXPECT_EQ(resolved("links.m3u"), (std::vector<std::string>{"b.wav"}));
}

TEST_F(M3UFolderTest, NestedPlaylistsExpandInPlaceAndLoopsStop) {
  kv::test::writeBytes(music_ / "outer.m3u", "a.wav\ninner.m3u\nb.wav\n");
  kv::test::writeBytes(music_ / "inner.m3u", "Album/c.wav\n");
  EXPECT_EQ(resolved("outer.m3u"), (std::vector<std::string>{"a.wav", "Album/c.wav", "b.wav"}));

  // The second spelling, ./self.m3u, has to be recognized as the same playlist. Entries after a
  // refused loop are still read, so b.wav follows.
  kv::test::writeBytes(music_ / "self.m3u", "a.wav\nself.m3u\n./self.m3u\nb.wav\n");
  EXPECT_EQ(resolved("self.m3u"), (std::vector<std::string>{"a.wav", "b.wav"}));

  kv::test::writeBytes(music_ / "ping.m3u", "a.wav\npong.m3u\n");
  kv::test::writeBytes(music_ / "pong.m3u", "b.wav\nping.m3u\n");
  // ping gives a.wav and opens pong, pong gives b.wav, and its way back to ping is dropped because
  // ping is still being expanded.
  EXPECT_EQ(resolved("ping.m3u"), (std::vector<std::string>{"a.wav", "b.wav"}));

  // The same playlist twice in a row is no loop.
  kv::test::writeBytes(music_ / "twice.m3u", "inner.m3u\ninner.m3u\n");
  // So a loop is judged by the playlists still open, not by those seen before: inner.m3u is
  // finished when its second mention comes.
  EXPECT_EQ(resolved("twice.m3u"), (std::vector<std::string>{"Album/c.wav", "Album/c.wav"}));
}

TEST_F(M3UFolderTest, AnUnreadablePlaylistIsAnErrorNamingIt) {
  auto missing = resolveM3UFile(music_ / "gone.m3u", music_);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().localizedDescription().find("gone.m3u"), std::string::npos);
  // One byte over the limit, the smallest size that must be refused.
  kv::test::writeBytes(music_ / "huge.m3u", std::string(kMaxM3UBytes + 1, 'x'));
  auto huge = resolveM3UFile(music_ / "huge.m3u", music_);
  ASSERT_FALSE(huge.ok());
  EXPECT_NE(huge.error().localizedDescription().find("huge.m3u"), std::string::npos);
}

TEST_F(M3UFolderTest, TheLibraryListsPlaylistsWithStableIdsAndIndexedItemsOnly) {
  kv::test::writeBytes(music_ / "Run.m3u", "b.wav\nbroken.wav\na.wav\n");
  kv::test::writeBytes(music_ / "broken.wav", "RIFF but not really");
  // Its c.wav is looked up beside the playlist, in Album. The #PLAYLIST line names this list,
  // while Run.m3u has none and takes its file name.
  kv::test::writeBytes(music_ / "Album" / "Album.m3u8", "#PLAYLIST:Whole album\nc.wav\n");
  auto library = MediaLibrary::libraryWithMusicFolder(music_, dir_.path() / "cache.json");
  ASSERT_TRUE(library->indexNow().ok());
  const auto playlists = library->playlists();
  ASSERT_EQ(playlists.size(), 2u);
  std::map<std::string, std::shared_ptr<MediaPlaylist>> byName;
  for (const auto& p : playlists)
    byName[p->name()] = p;
  ASSERT_TRUE(byName.count("Run") && byName.count("Whole album"));
  // The id is derived from the path relative to the music folder, not from the playlist's
  // contents.
  EXPECT_EQ(byName["Run"]->persistentID(), mediaPersistentID("playlist", "Run.m3u"));
  std::vector<std::string> titles;
  for (const auto& item : byName["Run"]->items())
    titles.push_back(item->title());
  // broken.wav exists but is no readable song, so it has no indexed item and is left out. The
  // others keep the playlist's order, not the alphabet's.
  EXPECT_EQ(titles, (std::vector<std::string>{"b", "a"}));

  // A second library over the same folder and cache file must find the playlist by the id the
  // first one gave it.
  auto rescanned = MediaLibrary::libraryWithMusicFolder(music_, dir_.path() / "cache.json");
  ASSERT_TRUE(rescanned->indexNow().ok());
  auto query = MediaQuery::playlistsQuery();
  query->setLibrary(rescanned);
  query->addFilterPredicate(MediaPropertyPredicate::predicateWithValue(
      Value(static_cast<unsigned long long>(byName["Run"]->persistentID())),
      kMPMediaPlaylistPropertyPersistentID));
  const auto found = query->collections();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::static_pointer_cast<MediaPlaylist>(found[0])->name(), "Run");
}

}  // namespace
}  // namespace platform
