/*
 * Checks tile geometry, sample decoding, height lookup and the SQLite cache behind them. The tests
 * on the tile set, the tile and the tile data need no database; the fixture tests store tiles
 * through the manager and read heights back, for one sample of a tile or interpolated at a
 * position. Row order matters throughout: row 0 is a tile's northern edge, while tile indices
 * count northwards. Where the manager's own answers are not enough, a second SQLite connection
 * counts rows, plants a trigger or reads the schema.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "src/metrics/elevation/vx_elevation_tile.h"
#include "src/metrics/elevation/vx_elevation_tile_data.h"
#include "src/metrics/elevation/vx_elevation_tile_manager.h"
#include "tests/src/metrics/elevation_tile_fixture.h"

namespace kv::test {
namespace {

constexpr float kNone = -32768.0f;

// Every sample tells where it was read: 100 × row + column.
std::string rowColumnTile() {
  // Row 27, column 12 holds 2712; the largest value, 3939, fits a 16-bit sample.
  return makeElevationTileByRow([](int row, int column) { return row * 100 + column; });
}

int countRows(const std::string& path, const std::string& where) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, ("select count(*) from tiles where " + where).c_str(), -1, &stmt, nullptr);
  // Stays -1 if the query cannot run, so a failed query is not taken for an empty table.
  int count = -1;
  if (sqlite3_step(stmt) == SQLITE_ROW)
    count = sqlite3_column_int(stmt, 0);
  // The statement has to go first: sqlite3_close refuses with SQLITE_BUSY while one is open.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return count;
}

void execute(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(ElevationTileSet, Srtm3Geometry) {
  auto set = VXElevationTileSet::srtm3();
  EXPECT_EQ(set->tileSizeInBytes(), 3200);
  EXPECT_EQ(set->tileSetId(), 0);
  EXPECT_EQ(set->description(), "VXElevationTileSet: srtm3 (3.00.1) tileSize:40,40");
}

// A degree has 1200 samples, or 30 tiles of 40. Longitude 0.01 is sample 12 of tile 0; -0.01 is
// sample -12, which floors to tile -1 with index -12 + 40 = 28. Latitude 47.5 is sample 57000,
// exactly the start of tile 1425.
TEST(ElevationTileSet, TileForPosition) {
  struct Case {
    double latitude, longitude;
    int x, y;
    float ix, iy;
    std::string path;
  };
  for (const Case& c : std::vector<Case>{
           {0.01, 0.01, 0, 0, 12, 12, "/srtm3/0/0"},
           {-0.01, -0.01, -1, -1, 28, 28, "/srtm3/-1/-1"},
           {47.5, -0.5, -15, 1425, 0, 0, "/srtm3/-15/1425"},
           {-33.9, 151.2, 4536, -1017, 0, 0, "/srtm3/4536/-1017"},
       }) {
    const auto tile = VXElevationTileSet::srtm3()->tileForLatitude(c.latitude, c.longitude);
    EXPECT_EQ(tile.x, c.x) << c.latitude << "," << c.longitude;
    EXPECT_EQ(tile.y, c.y) << c.latitude << "," << c.longitude;
    EXPECT_NEAR(tile.tileIndexX, c.ix, 0.01) << c.longitude;
    EXPECT_NEAR(tile.tileIndexY, c.iy, 0.01) << c.latitude;
    EXPECT_EQ(tile.downloadPath(), c.path);
  }
}

// Tile 0 is a real tile, so the index -1 is what tells that nothing was found.
TEST(ElevationTileSet, NonsensePositionsFindNoTile) {
  auto tile = VXElevationTileSet::srtm3()->tileForLatitude(std::nan(""), 1e300);
  EXPECT_EQ(tile.x, 0);
  EXPECT_EQ(tile.tileIndexX, -1);
}

// Valid indices end below 40; index 40 in tile 3 is the same sample as 0 in tile 4. Equality looks
// at the tile and not at the index, hence the 7, 7.
TEST(ElevationTile, IndexOnTheEdgeMovesToTheNextTile) {
  VXElevationTile tile(VXElevationTileSet::srtm3(), 3, -2, 40, 40);
  tile.fixTileAfterTileIndexChange();
  EXPECT_EQ(tile.x, 4);
  EXPECT_EQ(tile.y, -1);
  EXPECT_EQ(tile.tileIndexX, 0);
  EXPECT_EQ(tile.tileIndexY, 0);
  EXPECT_TRUE(tile.isEqualToTile(VXElevationTile(VXElevationTileSet::srtm3(), 4, -1, 7, 7)));
}

// -1234 is stored as the bytes FB 2E, high byte first. Row and column are each checked: in row
// order {0, 40} would otherwise read the first sample of row 1.
TEST(ElevationTileData, ReadsBigEndianSamplesAndNothingOutside) {
  const std::string bytes = makeElevationTileByRow(
      [](int row, int column) { return row == 1 && column == 2 ? -1234 : 7; });
  const VXElevationTileData data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 40);
  EXPECT_EQ(data.sample(1, 2), -1234);
  EXPECT_EQ(data.sample(39, 39), 7);
  for (auto [row, column] : {std::pair{40, 0}, {-1, 0}, {0, -1}, {0, 40}})
    EXPECT_EQ(data.sample(row, column), kNone) << row << "," << column;
  // The last sample needs bytes 3198 and 3199, and the second is cut off; the sample before it is
  // still whole.
  const VXElevationTileData shortBody(reinterpret_cast<const std::uint8_t*>(bytes.data()), 3199,
                                      40);
  EXPECT_EQ(shortBody.sample(39, 38), 7);
  EXPECT_EQ(shortBody.sample(39, 39), kNone);
}

using ElevationTileManagerTest = ElevationTileFixture;

// A northern row is 39 - iy and a southern one 40 - iy. The value read shows both row and column:
// row 27, column 12 gives 2712, and row 12, column 28 gives 1228.
TEST_F(ElevationTileManagerTest, ReadsTheDocumentedRows) {
  storeBytes(0, 0, rowColumnTile());
  storeBytes(-1, -1, rowColumnTile());
  // iy 12 of a northern tile is row 27; iy 28 of a southern tile is row 12.
  EXPECT_EQ(manager->elevationFromDBForTile(tile(0, 0, 12, 12)), 2712);
  EXPECT_EQ(manager->elevationFromDBForTile(tile(-1, -1, 28, 28)), 1228);
  EXPECT_NEAR(manager->elevationForLatitude(0.01, 0.01, VXElevationTileSet::srtm3()), 2712, 0.01);
  EXPECT_NEAR(manager->elevationForLatitude(-0.01, -0.01, VXElevationTileSet::srtm3()), 1228, 0.01);
}

TEST_F(ElevationTileManagerTest, InterpolatesBetweenSamples) {
  // Linear interpolation reproduces a plane exactly, so 100 + 2 gx + 3 gy holds between samples
  // too: (10.25, 20.5) gives 182. The corner case takes one sample from each of the four tiles.
  const auto plane = elevationSlope(100, 2, 3);
  storeTile(0, 0, plane);
  storeTile(1, 0, plane);
  storeTile(0, 1, plane);
  storeTile(1, 1, plane);
  struct Case {
    double gx, gy;
    float expected;
  };
  for (const Case& c : std::vector<Case>{
           {5, 7, 100 + 10 + 21},               // on a sample
           {10.25, 20.5, 100 + 20.5f + 61.5f},  // between four
           {39.5, 10, 100 + 79 + 30},           // across the eastern edge
           {10, 39.5, 100 + 20 + 118.5f},       // across the northern edge
           {39.5, 39.5, 100 + 79 + 118.5f},     // across the corner
       }) {
    EXPECT_NEAR(heightAt(c.gx, c.gy), c.expected, 0.02) << c.gx << "," << c.gy;
  }
}

TEST_F(ElevationTileManagerTest, FallsBackToTheValidSamples) {
  // Only the western tile: at ix 39.5 the eastern samples are missing, the western ones count.
  storeTile(0, 0, elevationSlope(100, 2, 3));
  // East-west only column 39 is left, giving 78, while north-south still interpolates between 10
  // and 11: 209.5 in all.
  EXPECT_NEAR(heightAt(39.5, 10.5), 100 + 78 + 31.5f, 0.02);
  // A hole in a tile counts as no sample.
  storeTile(5, 0, [](int gx, int gy) { return gx == 5 * 40 + 11 && gy == 11 ? -32768 : 50; });
  EXPECT_NEAR(heightAt(5 * 40 + 10.5, 10.5), 50, 0.01);
  EXPECT_NEAR(heightAt(5 * 40 + 11, 11), 50, 0.01);
  // Nothing cached at all.
  EXPECT_EQ(heightAt(-4000.5, 12.25), kNone);
}

TEST_F(ElevationTileManagerTest, SouthernEdgeRowComesFromTheTileBelow) {
  const auto plane = elevationSlope(500, 1, 4);
  // For tile -1, iy 0 is row 40, one past its last row; the same sample is row 0 of tile -2.
  storeTile(0, -1, plane);
  // Without the tile below, the southern edge row of tile -1 is not there.
  EXPECT_EQ(manager->elevationFromDBForTile(tile(0, -1, 3, 0)), kNone);
  EXPECT_NEAR(heightAt(3, -39.5), 500 + 3 - 39 * 4, 0.01);  // falls back on the upper row
  storeTile(0, -2, plane);
  EXPECT_EQ(manager->elevationFromDBForTile(tile(0, -1, 3, 0)), 500 + 3 - 40 * 4);
  // Halfway between 343 at gy -40 and 347 at gy -39.
  EXPECT_NEAR(heightAt(3, -39.5), 500 + 3 - 39.5f * 4, 0.01);
  EXPECT_NEAR(heightAt(3.5, -40), 500 + 3.5f - 40 * 4, 0.01);
}

// A row is enough to make a tile available, whatever it holds. Tiles 1 and 2 get a null body as
// placeholders, while 3 to 5 get bodies of the wrong length. The clean-up must tell them apart:
// without its placeholder a missing tile would be requested again.
TEST_F(ElevationTileManagerTest, PlaceholdersAndInvalidRows) {
  storeTile(0, 0, elevationSlope(10, 0, 0));
  ASSERT_TRUE(manager->savePlaceholderIntoDBAsTile(tile(1, 0)));
  EXPECT_TRUE(manager->saveFile(std::nullopt, tile(2, 0)));
  storeBytes(3, 0, std::string(3199, '\x01'));
  storeBytes(4, 0, std::string(3201, '\x01'));
  storeBytes(5, 0, std::string());
  const auto set = VXElevationTileSet::srtm3();
  for (int x = 0; x <= 5; ++x)
    EXPECT_TRUE(manager->isTileAvailable(x, 0, set)) << x;
  EXPECT_FALSE(manager->isTileAvailable(6, 0, set));
  EXPECT_EQ(manager->elevationFromDBForTile(tile(1, 0, 5, 5)), kNone);
  EXPECT_EQ(manager->elevationFromDBForTile(tile(5, 0, 5, 5)), kNone);
  EXPECT_EQ(manager->elevationFromDBForTile(tile(3, 0, 39, 0)), kNone);  // past a short body
  // The bytes 01 01 read as 256 + 1.
  EXPECT_EQ(manager->elevationFromDBForTile(tile(3, 0, 0, 0)), 257);

  manager->deleteAllInvalidElevationTiles();
  for (int x : {0, 1, 2})
    EXPECT_TRUE(manager->isTileAvailable(x, 0, set)) << x;
  for (int x : {3, 4, 5})
    EXPECT_FALSE(manager->isTileAvailable(x, 0, set)) << x;
  EXPECT_EQ(countRows(manager->path(), "tile is null"), 2);
  EXPECT_EQ(countRows(manager->path(), "length(tile) = 3200"), 1);
}

TEST_F(ElevationTileManagerTest, FailedSaveStoresNothing) {
  EXPECT_FALSE(manager->saveFile((temp / "missing").string(), tile(7, 7)));
  // Imitates a full disk: an insert for tileX 99 aborts, while other tiles still go in.
  execute(manager->path(),
          "CREATE TRIGGER full BEFORE INSERT ON tiles WHEN NEW.tileX = 99 "
          "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const auto file = temp / "tile";
  std::ofstream(file, std::ios::binary) << makeElevationTile(99, 0, elevationSlope(1, 0, 0));
  EXPECT_FALSE(manager->saveFile(file.string(), tile(99, 0)));
  EXPECT_FALSE(manager->savePlaceholderIntoDBAsTile(tile(99, 1)));
  // The condition 1 holds for every row, so this counts the whole table, including anything the
  // missing file might have left.
  EXPECT_EQ(countRows(manager->path(), "1"), 0);
  EXPECT_FALSE(manager->isTileAvailable(99, 0, VXElevationTileSet::srtm3()));
  // The cache goes on working for other tiles.
  storeTile(98, 0, elevationSlope(1, 0, 0));
  EXPECT_EQ(countRows(manager->path(), "1"), 1);
}

TEST_F(ElevationTileManagerTest, ACacheFileThatIsNotADatabaseIsMovedAsideAndRebuilt) {
  const std::string path = manager->path();
  // The manager has to let go of the file before the test replaces it.
  manager.reset();
  std::filesystem::remove(path);
  const std::string junk(5000, 'x');
  std::ofstream(path, std::ios::binary) << junk;
  manager = std::make_shared<VXElevationTileManager>();
  storeTile(0, 0, elevationSlope(42, 0, 0));
  EXPECT_NEAR(heightAt(3, 3), 42, 0.01);
  std::ifstream aside(path + ".broken", std::ios::binary);
  std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, junk);
}

// sqlite_master keeps the text of each CREATE statement, so even a change of spacing fails here.
// Sorted by name, the table comes before its index, whose name begins with the table's.
TEST_F(ElevationTileManagerTest, KeepsTheDocumentedSchema) {
  sqlite3* db = nullptr;
  sqlite3_open(manager->path().c_str(), &db);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "select sql from sqlite_master where name in ('tiles', "
                     "'tilesTileSetIdXandY') order by name",
                     -1, &stmt, nullptr);
  std::vector<std::string> sql;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    sql.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  EXPECT_EQ(sql, (std::vector<std::string>{
                     "CREATE TABLE tiles ( tileId INTEGER PRIMARY KEY AUTOINCREMENT, tileSetId "
                     "NUMERIC, tileX NUMERIC, tileY NUMERIC, tile BLOB)",
                     "CREATE INDEX tilesTileSetIdXandY ON tiles (tileSetId,tileX,tileY)"}));
}

}  // namespace
}  // namespace kv::test
