/*
 * Drives the shared tile loader against a local server double and checks what comes back, what is
 * kept and what is asked for. A request goes from a URL template and a tile path to the caches, a
 * file or the server, and counting the recorded requests tells a remembered answer from a fetched
 * one. The loader is shared by the whole process, so the fixture resets it before and after its
 * tests. A virtual clock stands in for waiting when something has to expire. The last test works
 * on a disk cache of its own, without the loader.
 */
#include "platform/maps/tile_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/maps/map_settings.h"
#include "platform/maps/tile_disk_cache.h"
#include "platform/secrets/secret_store.h"
#include "platform/secrets/service_keys.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tile_generator.h"

namespace platform::maps {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;

std::string asString(const Data& d) {
  return std::string(d.begin(), d.end());
}

// Each test has its own app home (so its own Caches) and forgets 404s.
class TileLoaderTest : public ::testing::Test {
 protected:
  // The home is switched first, so the defaults and the loader start over under this test's
  // folder. The server knows one tile, level 3, x 1, y 2, and answers 404 to other paths unless a
  // test adds a route.
  TileLoaderTest() {
    setAppHome(home.path().string());
    UserDefaults::resetStandardUserDefaults();
    TileLoader::shared().reset();
    png = asString(kv::test::generateTilePng(3, 1, 2));
    server.setFallback([this](const kv::test::RecordedRequest& r) {
      return r.path == "/3/1/2.png" ? Reply::bytes(png, "image/png") : Reply::withStatus(404);
    });
  }
  // Runs before the members are destroyed, so the shared objects are reset while the temporary
  // home still exists.
  ~TileLoaderTest() override {
    TileLoader::shared().reset();
    UserDefaults::resetStandardUserDefaults();
    setAppHome("");
  }

  // The path must hold {z}, {x} and {y}, as the parse result is dereferenced directly.
  TileURLTemplate tmpl(const std::string& path = "/{z}/{x}/{y}.png") {
    return *TileURLTemplate::parse(server.baseUrl() + path);
  }

  kv::test::TempDir home;
  ServerDouble server;
  std::string png;
  ScopedVirtualClock clock;
};

TEST_F(TileLoaderTest, DownloadsOnceThenReadsTheCache) {
  // The path's fields are x, y, level and scale, so {1, 2, 3, 2} asks for /3/1/2.png, the tile the
  // server has.
  auto first = TileLoader::shared().load(tmpl(), {1, 2, 3, 2});
  ASSERT_TRUE(first) << first.error().localizedDescription();
  EXPECT_EQ(asString(*first), png);
  auto again = TileLoader::shared().load(tmpl(), {1, 2, 3, 2});
  ASSERT_TRUE(again);
  EXPECT_EQ(asString(*again), png);
  ASSERT_EQ(server.requestCount(), 1u);
  EXPECT_EQ(server.lastRequest().header("User-Agent"), map_settings::kUserAgent);
  // The cache survives a new loader session (a new process).
  TileLoader::shared().reset();
  EXPECT_TRUE(TileLoader::shared().load(tmpl(), {1, 2, 3, 2}));
  EXPECT_EQ(server.requestCount(), 1u);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(cachesDirectory()) / "MapTiles"));
}

TEST_F(TileLoaderTest, RemembersMissingTilesForAnHour) {
  EXPECT_FALSE(TileLoader::shared().load(tmpl(), {0, 0, 3, 1}));
  EXPECT_FALSE(TileLoader::shared().load(tmpl(), {0, 0, 3, 1}));
  EXPECT_EQ(server.requestCount(), 1u);
  // One second past the hour, so the remembered 404 has run out and the next load asks the server
  // again.
  clock.advance(3601);
  EXPECT_FALSE(TileLoader::shared().load(tmpl(), {0, 0, 3, 1}));
  EXPECT_EQ(server.requestCount(), 2u);
}

// A map panned over a server without tiles there must not grow its memory of them without end:
// past the bound the oldest 404 is forgotten (and asked for again).
TEST_F(TileLoaderTest, RemembersABoundedNumberOfMissingTiles) {
  // Column i % 8192 and row i / 8192 give each i its own tile. The check on the newest one passes
  // row 0 outright, so it names the loop's last tile as long as the bound plus 2 stays below 8192.
  const int zoom = 13;  // 8192 tiles a side
  const size_t extra = 3;
  for (size_t i = 0; i < TileLoader::kMaxRememberedMissing + extra; ++i)
    EXPECT_FALSE(TileLoader::shared().load(
        tmpl(), {static_cast<long>(i % 8192), static_cast<long>(i / 8192), zoom, 1}));
  EXPECT_EQ(TileLoader::shared().rememberedMissingCount(), TileLoader::kMaxRememberedMissing);
  const size_t asked = server.requestCount();
  // The newest are still known; the oldest was dropped.
  EXPECT_FALSE(TileLoader::shared().load(
      tmpl(), {static_cast<long>(TileLoader::kMaxRememberedMissing + extra - 1), 0, zoom, 1}));
  EXPECT_EQ(server.requestCount(), asked);
  // Three tiles too many push out the first three, 0/0 among them, so this load costs exactly one
  // request.
  EXPECT_FALSE(TileLoader::shared().load(tmpl(), {0, 0, zoom, 1}));
  EXPECT_EQ(server.requestCount(), asked + 1);
}

// The tile server's key is a secret: one an older version left in the preferences moves into
// the secret store; the URLs carry the stored one.
TEST_F(TileLoaderTest, TheAPIKeyComesFromTheSecretStore) {
  auto store = secrets::makeMemorySecretStore();
  secrets::SecretStore::setShared(store);
  TileLoader::shared().reset();
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setObject(Value("key-in-the-preferences"), map_settings::kAPIKey);
  // The load fails because the server has no tile 0/0, but the request is still recorded, and its
  // query shows which key was sent.
  EXPECT_FALSE(TileLoader::shared().load(tmpl("/{z}/{x}/{y}.png?apikey={apikey}"), {0, 0, 3, 1}));
  EXPECT_EQ(server.lastRequest().queryValue("apikey"), "key-in-the-preferences");
  EXPECT_TRUE(defaults->objectForKey(map_settings::kAPIKey).isNull());
  EXPECT_EQ(store->secretString(secrets::kServiceKeysService, map_settings::kAPIKey).value(),
            "key-in-the-preferences");
  ASSERT_TRUE(map_settings::setAPIKey("key-set-now"));
  // Another tile than before: the 404 for 0/0 is remembered by now, and a remembered miss sends no
  // request to read the key from.
  EXPECT_FALSE(TileLoader::shared().load(tmpl("/{z}/{x}/{y}.png?apikey={apikey}"), {1, 0, 3, 1}));
  EXPECT_EQ(server.lastRequest().queryValue("apikey"), "key-set-now");
  // The shared store belongs to the process and the fixture does not restore it, so the test has
  // to take its own out again.
  secrets::SecretStore::setShared(nullptr);
  TileLoader::shared().reset();
}

TEST_F(TileLoaderTest, RefusesWhatIsNotATile) {
  // The 40 bytes of the header case keep the PNG signature and the IHDR chunk (8 + 25 bytes)
  // intact, so looking at the start alone would not refuse it. The big reply is 14 bytes over the
  // limit: 4 of prefix and 10 of filler.
  struct Case {
    const char* name;
    Reply reply;
  } cases[] = {
      {"not an image", Reply::bytes("<html>hello</html>", "image/png")},
      {"png header only", Reply::bytes(png.substr(0, 40), "image/png")},
      {"too big", Reply::bytes("\x89PNG" + std::string(TileLoader::kMaxTileBytes + 10, 'x'))},
      {"server error", Reply::withStatus(500)},
      {"dropped", Reply::bytes(png, "image/png").dropConnection(Reply::Drop::MidBody)},
  };
  // A row of its own for each case keeps an earlier failure from answering for a later one. Five
  // cases use rows 0 to 4, within the 8 of level 3.
  int y = 0;
  for (auto& c : cases) {
    server.get("/bad/3/0/" + std::to_string(y) + ".png", c.reply);
    auto result = TileLoader::shared().load(tmpl("/bad/{z}/{x}/{y}.png"), {0, y, 3, 1});
    EXPECT_FALSE(result) << c.name;
    ++y;
  }
  // Nothing bad was kept.
  EXPECT_EQ(TileLoader::shared().diskCache().totalBytes(), 0);
  // Outside the level's tiles nothing is asked at all.
  size_t before = server.requestCount();
  // Level 3 has 2^3 = 8 tiles a side, so columns run from 0 to 7 and both 8 and -1 are just
  // outside.
  EXPECT_FALSE(TileLoader::shared().load(tmpl(), {8, 0, 3, 1}));
  EXPECT_FALSE(TileLoader::shared().load(tmpl(), {-1, 0, 3, 1}));
  EXPECT_EQ(server.requestCount(), before);
}

TEST_F(TileLoaderTest, ReadsFileTemplates) {
  kv::test::TempDir tiles;
  std::string t = kv::test::writeTilesAround(tiles.path(), {{47.3769, 8.5417}, {0.01, 0.01}}, 12, 12);
  auto parsed = TileURLTemplate::parse(t);
  ASSERT_TRUE(parsed);
  auto tile = TileLoader::shared().load(*parsed, {2145, 1434, 12, 1});
  ASSERT_TRUE(tile);
  EXPECT_GT(tile->size(), 100u);
  EXPECT_FALSE(TileLoader::shared().load(*parsed, {0, 0, 12, 1}));
  // A file that is not an image is refused.
  std::ofstream(tiles.path() / "12/2145/1434.png") << "not a png";
  // The same tile loaded a moment ago, so the refusal also shows that a file template reads the
  // file again instead of serving a kept copy.
  EXPECT_FALSE(TileLoader::shared().load(*parsed, {2145, 1434, 12, 1}));
}

TEST_F(TileLoaderTest, KeepsDecodedTilesBoundedAndForgetsThemOnReset) {
  auto& loader = TileLoader::shared();
  // 1024 x 1024 pixels: 4 MiB each.
  auto big = graphics::Image::withBitmap(graphics::Bitmap(1024, 1024));
  EXPECT_EQ(loader.decodedTile("https://t/0"), nullptr);
  loader.storeDecodedTile("https://t/0", big);
  EXPECT_EQ(loader.decodedTile("https://t/0"), big);
  // With tile 0 already stored, adding this many more goes one over the budget. The lookup at i ==
  // 1 makes tile 0 newer than tile 1, so tile 1 is the one to go.
  size_t fit = TileLoader::kDecodedCacheBytes / (4 << 20);
  for (size_t i = 1; i <= fit; ++i) {
    loader.storeDecodedTile("https://t/" + std::to_string(i), big);
    if (i == 1) {
      EXPECT_NE(loader.decodedTile("https://t/0"), nullptr);  // used: kept longer
    }
  }
  EXPECT_NE(loader.decodedTile("https://t/0"), nullptr);
  EXPECT_EQ(loader.decodedTile("https://t/1"), nullptr);  // least recently used
  EXPECT_NE(loader.decodedTile("https://t/" + std::to_string(fit)), nullptr);
  loader.reset();
  EXPECT_EQ(loader.decodedTile("https://t/0"), nullptr);
}

TEST(TileDiskCacheTest, EvictsTheLeastRecentlyUsedAndExpires) {
  kv::test::TempDir dir;
  ScopedVirtualClock clock;
  // Three bodies of 1000 bytes fit in 3500 and a fourth does not. Tiles last seven days.
  TileDiskCache cache(dir.path(), 3500, 7 * 86400);
  Data body(1000, 0x42);
  cache.store("t", 1, 0, 0, body);
  cache.store("t", 1, 0, 1, body);
  cache.store("t", 1, 1, 0, body);
  EXPECT_TRUE(cache.tile("t", 1, 0, 0));  // used: now the newest
  cache.store("t", 1, 1, 1, body);         // over 3500 bytes: the oldest go
  EXPECT_TRUE(cache.tile("t", 1, 0, 0));
  EXPECT_TRUE(cache.tile("t", 1, 1, 1));
  EXPECT_FALSE(cache.tile("t", 1, 0, 1));
  EXPECT_LE(cache.totalBytes(), 3500);
  // Another template is another folder.
  EXPECT_FALSE(cache.tile("u", 1, 1, 1));
  clock.advance(7 * 86400 + 1);
  EXPECT_FALSE(cache.tile("t", 1, 1, 1));
  // A damaged file is a miss, not a crash.
  cache.store("t", 2, 0, 0, body);
  // Finds the file by its place, level folder, column folder, then row, so the name of the
  // template's folder need not be known. The level test leaves the tiles of level 1 alone. The
  // tile was stored after the clock moved, so its age cannot explain the miss.
  for (auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.path().filename() == "0.tile" && e.path().parent_path().parent_path().filename() == "2")
      std::filesystem::resize_file(e.path(), 3);
  EXPECT_FALSE(cache.tile("t", 2, 0, 0));
}

}  // namespace
}  // namespace platform::maps
