/*
 * Covers how the music folder is chosen and put to use: from the command line, from the desktop's
 * user directory settings, and by installing a library as the process-wide default. The tests
 * redirect HOME and XDG_CONFIG_HOME to temporary folders, so the settings of the machine running
 * them play no part.
 */
#include "platform/media/media_options.h"

#include <gtest/gtest.h>

#include "platform/media/media_library.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(MediaOptionsTest, ParsesTheMusicFolder) {
  auto none = parseMediaOptions({"--headless"});
  ASSERT_TRUE(none.ok());
  // Left unset when not given, so a caller can tell a missing option from a chosen folder.
  EXPECT_FALSE(none->musicFolder);
  // Options that belong to others, with their values, are passed over without an error.
  auto given = parseMediaOptions({"--audio", "null", "--music-folder", "/srv/music"});
  ASSERT_TRUE(given.ok());
  EXPECT_EQ(given->musicFolder, fs::path("/srv/music"));
  auto missing = parseMediaOptions({"--music-folder"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().localizedDescription().find("--music-folder"), std::string::npos);
}

TEST(MediaOptionsTest, TheDefaultIsTheDesktopsMusicFolder) {
  kv::test::TempDir dir("kv-xdg");
  kv::test::ScopedEnv home("HOME", dir.path().c_str());
  // With this variable unset, the settings are looked up in .config under HOME.
  kv::test::ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(xdgMusicFolder(), dir.path() / "Music");
  fs::create_directories(dir.path() / ".config");
  kv::test::writeBytes(dir.path() / ".config" / "user-dirs.dirs",
                       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                       "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(xdgMusicFolder(), dir.path() / "Musik");
  kv::test::writeBytes(dir.path() / ".config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/\"\n");
  EXPECT_EQ(xdgMusicFolder(), dir.path() / "Music");  // turned off: not the whole home
  kv::test::ScopedEnv other("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str());
  fs::create_directories(dir.path() / "cfg");
  kv::test::writeBytes(dir.path() / "cfg" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"/data/songs\"\n");
  // An absolute path is taken as it stands, and the file in the configured directory wins over the
  // one still lying in .config.
  EXPECT_EQ(xdgMusicFolder(), fs::path("/data/songs"));
}

TEST(MediaOptionsTest, InstallingIndexesTheFolderInTheBackground) {
  kv::test::TempDir dir("kv-music-opt");
  kv::test::writeTaggedSong(dir.path() / "song.wav", {.title = "Song"});
  MediaOptions options;
  options.musicFolder = dir.path();
  auto library = installMediaLibrary(options);
  EXPECT_EQ(MediaLibrary::defaultMediaLibrary(), library);
  ASSERT_TRUE(library->waitUntilIndexed());
  ASSERT_EQ(library->items().size(), 1u);
  EXPECT_EQ(library->items()[0]->title(), "Song");

  options.musicFolder = dir.path() / "missing";
  auto empty = installMediaLibrary(options);
  // No wait is needed: a missing folder leaves an empty library that is not indexing.
  EXPECT_TRUE(empty->items().empty());
  EXPECT_FALSE(empty->isIndexing());
  // The default outlives the test, so it is cleared to keep later tests from seeing this library.
  MediaLibrary::setDefaultMediaLibrary(nullptr);
}

}  // namespace
}  // namespace platform
