/*
 * Drives the tile manager's downloads against a local server double, from a position to the stored
 * height. A test may name tiles for the server to spoil, then asks for a position and looks at the
 * queue, the request count or the cache. The server's handler reads those names when a request
 * comes in, so they can be set after SetUp. A test that wants to see waiting tiles has to suspend
 * the download queue first, because running the downloads leaves it running. The last test checks
 * which base addresses the service accepts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/operation_queue.h"
#include "src/framework/settings/vx_settings.h"
#include "src/metrics/elevation/vx_elevation_tile_download_operation.h"
#include "src/metrics/elevation/vx_elevation_tile_service.h"
#include "tests/src/metrics/elevation_tile_fixture.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

// The tile service: generated tiles with the marker under "/srtm3/x/y"; some tiles missing,
// some broken.
class ElevationTileDownloadTest : public ElevationTileFixture {
 protected:
  void SetUp() override {
    ElevationTileFixture::SetUp();
    VXSettings::settings()->set(settings::elevationTileServiceBaseURL,
                                std::optional<std::string>(server.baseUrl()));
    server.on("GET", "/srtm3/*", [this](const RecordedRequest& request) {
      int x = 0, y = 0;
      std::sscanf(request.path.c_str(), "/srtm3/%d/%d", &x, &y);
      const std::string key = std::to_string(x) + "/" + std::to_string(y);
      if (key == missing)
        return Reply::withStatus(404);
      if (key == failing)
        return Reply::withStatus(500);
      // Heights are 100 + gx + gy over global sample positions, so a tile stored under the wrong x
      // or y gives wrong heights.
      std::string body = makeElevationTile(x, y, elevationSlope(100, 1, 1));
      if (key == shortBody)
        body.pop_back();
      Reply reply = Reply::bytes(body);
      if (key != unmarked)
        reply.header(kVXElevationTileMarkerHeader, kVXElevationTileMarkerValue);
      return reply;
    });
  }
  void TearDown() override {
    VXSettings::settings()->set(settings::elevationTileServiceBaseURL,
                                std::optional<std::string>());
  }

  // Tiles queued, in the order the queue will run them (priority, then arrival).
  std::vector<std::string> queued() {
    // The negated priority makes an ascending sort put the highest first: priorities 0, 8, 0
    // become 0, -8, 0 and the second tile leads. The sort must be stable, or tiles of equal
    // priority would lose their arrival order.
    std::vector<std::pair<int, std::string>> ops;
    for (const auto& op : manager->downloadQueue()->operations()) {
      auto download = std::dynamic_pointer_cast<VXElevationTileDownloadOperation>(op);
      if (download && !download->isCancelled())
        ops.emplace_back(-static_cast<int>(op->queuePriority()), download->tile().downloadPath());
    }
    std::stable_sort(ops.begin(), ops.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> paths;
    for (auto& [priority, path] : ops)
      paths.push_back(path);
    return paths;
  }
  // Takes global sample positions; a tile spans 40 of them, so gx 45 is index 5 in tile 1.
  void ensureAt(double gx, double gy) {
    manager->ensureTilesAreAvailableForLatitude(elevationLatitude(gy), elevationLongitude(gx));
  }
  void runDownloads() {
    manager->downloadQueue()->setSuspended(false);
    manager->downloadQueue()->waitUntilAllOperationsAreFinished();
  }

  platform::ScopedVirtualClock clock;
  ServerDouble server;
  std::string missing, shortBody, unmarked, failing;
};

TEST_F(ElevationTileDownloadTest, QueuesTheNeighbourhoodCentreFirstWithoutDuplicates) {
  manager->downloadQueue()->setSuspended(true);
  ensureAt(45, 45);  // tile (1, 1)
  EXPECT_EQ(queued(), (std::vector<std::string>{"/srtm3/1/1", "/srtm3/2/1", "/srtm3/1/2",
                                                "/srtm3/0/1", "/srtm3/1/0", "/srtm3/2/2",
                                                "/srtm3/2/0", "/srtm3/0/0", "/srtm3/0/2"}));
  // Position (50, 60) is still in tile (1, 1), and the two nonsense positions add nothing, so nine
  // tiles stay queued.
  ensureAt(50, 60);
  manager->ensureTilesAreAvailableForLatitude(std::nan(""), 0);
  manager->ensureTilesAreAvailableForLatitude(0, 1e300);
  EXPECT_EQ(queued().size(), 9u);
  ensureAt(85, 45);  // tile (2, 1): only the column x = 3 is new
  EXPECT_EQ(queued().size(), 12u);
  runDownloads();
  EXPECT_EQ(server.requestCount(), 12u);
  EXPECT_NEAR(heightAt(45.5, 45.5), 100 + 45.5 + 45.5, 0.01);
  ensureAt(45, 45);
  EXPECT_TRUE(queued().empty());
}

// A neighbourhood found whole is not looked up again for every position in it, but a delete
// of broken rows makes the next position fetch what went away.
TEST_F(ElevationTileDownloadTest, AWholeNeighbourhoodIsFetchedAgainAfterItsBrokenRowsWent) {
  manager->downloadQueue()->setSuspended(true);
  for (int x = 0; x <= 2; ++x) {
    for (int y = 0; y <= 2; ++y)
      storeBytes(x, y, x == 2 && y == 0 ? std::string(100, '\x01')
                                        : makeElevationTile(x, y, elevationSlope(100, 1, 1)));
  }
  // The broken row of tile (2, 0) counts as present here, since availability asks for a row and
  // not for a whole body.
  ensureAt(45, 45);
  ensureAt(46, 47);
  EXPECT_TRUE(queued().empty());
  manager->deleteAllInvalidElevationTiles();
  ensureAt(47, 46);
  EXPECT_EQ(queued(), (std::vector<std::string>{"/srtm3/2/0"}));
  runDownloads();
  ensureAt(45, 45);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(server.requestCount(), 1u);
}

// The 404 leaves a placeholder: the tile counts as available, which stops further requests, yet
// gives no height. It does not pause downloads, so disabledUntilDate stays 0.
TEST_F(ElevationTileDownloadTest, AMissingTileIsRememberedAndNeverAskedAgain) {
  missing = "1/1";
  ensureAt(45, 45);
  runDownloads();
  EXPECT_EQ(server.requestsTo("/srtm3/1/1").size(), 1u);
  EXPECT_TRUE(manager->isTileAvailable(1, 1, VXElevationTileSet::srtm3()));
  EXPECT_EQ(heightAt(45, 45), -32768.0f);
  ensureAt(45, 45);
  runDownloads();
  EXPECT_EQ(server.requestsTo("/srtm3/1/1").size(), 1u);
  EXPECT_EQ(manager->disabledUntilDate(), 0);
}

TEST_F(ElevationTileDownloadTest, ABrokenAnswerPausesDownloadsFor180Seconds) {
  struct Case {
    const char* name;
    std::string* broken;
  };
  // The centres become x = 11, 21 and 31, so the neighbourhoods 10 to 12, 20 to 22 and 30 to 32
  // share no tile.
  int x = 1;
  for (const Case& c : std::vector<Case>{
           {"3199 bytes", &shortBody}, {"no marker", &unmarked}, {"status 500", &failing}}) {
    SCOPED_TRACE(c.name);
    x += 10;  // a fresh neighbourhood each time
    *c.broken = std::to_string(x) + "/1";
    server.clearRequests();
    // Holds the queue until all nine tiles wait in it, so that the single request below proves the
    // other eight were dropped.
    manager->downloadQueue()->setSuspended(true);
    ensureAt(x * 40 + 5, 45);
    runDownloads();
    EXPECT_DOUBLE_EQ(manager->disabledUntilDate(), platform::Clock::current().now() + 180);
    EXPECT_EQ(server.requestCount(), 1u);  // the centre failed, the rest was dropped
    EXPECT_FALSE(manager->isTileAvailable(x, 1, VXElevationTileSet::srtm3()));
    ensureAt(x * 40 + 5, 45);
    EXPECT_TRUE(queued().empty());
    // 179 s is still inside the pause; 2 s more make 181, and the next position both clears the
    // date and queues the nine tiles again.
    clock.advance(179);
    ensureAt(x * 40 + 5, 45);
    EXPECT_TRUE(queued().empty());
    clock.advance(2);
    manager->downloadQueue()->setSuspended(true);
    ensureAt(x * 40 + 5, 45);
    EXPECT_EQ(queued().size(), 9u);
    EXPECT_EQ(manager->disabledUntilDate(), 0);
    // Cancelled so that these nine do not reach the server; running the queue then empties it for
    // the next case.
    manager->downloadQueue()->cancelAllOperations();
    runDownloads();
    *c.broken = "";
  }
}

// In these cases plain http passes for a literal loopback address. The host is compared whole, so
// 127.0.0.1.example.org fails although it begins like one, and the name localhost fails too.
// Another scheme fails even for 127.0.0.1.
TEST(ElevationTileService, PlainHttpOnlyToThisMachine) {
  struct Case {
    std::string setting;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{{"", true},
                                         {"https://tiles.example.org", true},
                                         {"http://tiles.example.org", false},
                                         {"http://127.0.0.1:8080", true},
                                         {"http://127.0.0.1.example.org", false},
                                         {"http://localhost:8080", false},
                                         {"http://[::1]:8080", true},
                                         {"ftp://127.0.0.1", false},
                                         {"not a url", false}}) {
    VXSettings::settings()->set(settings::elevationTileServiceBaseURL,
                                std::optional<std::string>(c.setting));
    EXPECT_EQ(VXElevationTileServiceBaseURL().has_value(), c.allowed) << c.setting;
  }
  // With the setting cleared the service still has an address, an https one. This also takes the
  // last case's value out of the shared settings.
  VXSettings::settings()->set(settings::elevationTileServiceBaseURL, std::optional<std::string>());
  EXPECT_EQ(VXElevationTileServiceBaseURL()->scheme(), "https");
}

}  // namespace
}  // namespace kv::test
