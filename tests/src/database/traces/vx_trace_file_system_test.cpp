/*
 * Checks trace files on disk and the holders that read them back. Writing takes bytes and a bare
 * file name and gives a path that starts with a tilde; reading, removing and the trace holders all
 * take that path. A holder decodes its points on first use and keeps them until invalidate(). The
 * tests have no fixture, so they share one Application Support folder and each uses file names of
 * its own. The rename hook and the trace cache are global, so the tests that touch them reset or
 * empty them.
 */
#include "src/database/traces/vx_trace_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/framework/encoding/md5.h"

namespace {

// Points with timestamps 0 to n - 1 and rates that rise by one from base, so the count and one end
// value identify a trace: heartRates(3, 100) gives 100, 101 and 102.
std::vector<std::shared_ptr<VXTraceHeartRate>> heartRates(int n, int base) {
  std::vector<std::shared_ptr<VXTraceHeartRate>> out;
  for (int i = 0; i < n; ++i) {
    auto h = VXTraceHeartRate::createObject();
    h->setUnixTimestamp(i);
    h->setHeartRate(base + i);
    out.push_back(h);
  }
  return out;
}

}  // namespace

TEST(VXTraceFileSystemTest, FileNames) {
  const std::string id = "x-coredata://1234/VXCoreDataSession/p7";
  std::string name = VXTraceFileSystem::traceFilenameForSessionWithObjectId(id, "speed_trace");
  // The 32 hex digits of the MD5 plus the 16 characters of "_speed_trace.bin" make 48.
  EXPECT_EQ(name.size(), 48u);
  EXPECT_EQ(name, MD5Hash(id) + "_speed_trace.bin");
  EXPECT_EQ(name, VXTraceFileSystem::traceFilenameForSessionWithObjectId(id, "speed_trace"));
  EXPECT_NE(name, VXTraceFileSystem::traceFilenameForSessionWithObjectId(id, "location_trace"));
}

TEST(VXTraceFileSystemTest, WritesIntoApplicationSupportAndReadsBackThroughTheTildePath) {
  platform::Data data{0, 0, 0, 0};
  auto path = VXTraceFileSystem::writeTraceData(data, "abc_location_trace.bin");
  ASSERT_TRUE(path.ok()) << path.error().localizedDescription();
  // The returned path has the home folder abbreviated; expandTilde() turns it into the real
  // location.
  EXPECT_EQ(path->front(), '~');
  EXPECT_EQ(platform::expandTilde(*path),
            platform::applicationSupportDirectory() + "/abc_location_trace.bin");
  auto read = VXTraceFileSystem::readTraceDataFromFileAtPath(*path);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(*read, data);

  // Replacing keeps one file of the name.
  ASSERT_TRUE(VXTraceFileSystem::writeTraceData(platform::Data{1, 2}, "abc_location_trace.bin"));
  EXPECT_EQ(*VXTraceFileSystem::readTraceDataFromFileAtPath(*path), (platform::Data{1, 2}));

  ASSERT_TRUE(VXTraceFileSystem::removeTraceFileAtPath(*path));
  EXPECT_FALSE(VXTraceFileSystem::readTraceDataFromFileAtPath(*path).ok());
}

TEST(VXTraceFileSystemTest, RefusesNamesThatLeaveTheFolder) {
  // A name has to be a bare file name: "sub/x.bin" would stay below the folder and is refused all
  // the same.
  for (const char* name : {"", "..", "../escape.bin", "sub/x.bin"}) {
    auto path = VXTraceFileSystem::writeTraceData(platform::Data{1}, name);
    EXPECT_FALSE(path.ok()) << name;
  }
  // The place where "../escape.bin" would have landed. An error alone is not enough; nothing may
  // have been written there.
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::path(platform::applicationSupportDirectory()).parent_path() / "escape.bin"));
}

TEST(VXTraceFileSystemTest, FailedWriteReportsAndKeepsTheOldFile) {
  auto first = VXTraceFileSystem::writeTraceData(platform::Data{9}, "keep_speed_trace.bin");
  ASSERT_TRUE(first.ok());
  // Returning false makes the rename step of the atomic write fail, so the new bytes never take
  // the place of the old file.
  platform::setAtomicWriteRenameHookForTesting([](const std::string&) { return false; });
  auto second = VXTraceFileSystem::writeTraceData(platform::Data{1, 2, 3}, "keep_speed_trace.bin");
  // Cleared before the checks, because the hook is global and would make the writes of later tests
  // fail too.
  platform::setAtomicWriteRenameHookForTesting(nullptr);
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(*VXTraceFileSystem::readTraceDataFromFileAtPath(*first), (platform::Data{9}));
}

// Under a deferred flush the files are written whole and at once; only their flush waits for
// close(), which reports a file it could not flush.
TEST(VXTraceFileSystemTest, DeferredFlushWritesAtOnceAndFlushesOnClose) {
  const std::string folder = platform::applicationSupportDirectory();
  std::vector<std::string> paths;
  {
    VXTraceFileSystem::DeferredFlush flush;
    // Each file holds 1000 copies of its own index, so a mix-up between files would show in the
    // content.
    for (int i = 0; i < 3; ++i) {
      auto path = VXTraceFileSystem::writeTraceData(platform::Data(1000, std::uint8_t(i)),
                                                    "deferred" + std::to_string(i) + "_trace.bin");
      ASSERT_TRUE(path.ok());
      paths.push_back(*path);
      EXPECT_EQ(*VXTraceFileSystem::readTraceDataFromFileAtPath(*path),
                platform::Data(1000, std::uint8_t(i)));
    }
    // Replaced again and removed before the flush: neither is an error.
    ASSERT_TRUE(VXTraceFileSystem::writeTraceData(platform::Data{7}, "deferred0_trace.bin"));
    ASSERT_TRUE(VXTraceFileSystem::removeTraceFileAtPath(paths[1]));
    EXPECT_TRUE(flush.close().ok());
    EXPECT_TRUE(flush.close().ok());  // once only
  }
  EXPECT_EQ(*VXTraceFileSystem::readTraceDataFromFileAtPath(paths[0]), platform::Data{7});
  std::vector<std::string> leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp") != std::string::npos)
      leftovers.push_back(entry.path().filename().string());
  EXPECT_TRUE(leftovers.empty());
  // Clears the folder for the next run. paths[1] is already gone, so the results are ignored.
  for (const auto& path : paths)
    (void)VXTraceFileSystem::removeTraceFileAtPath(path);

  // A folder gone before the flush: its files never reach the disk, and close() says so.
  const auto moved = std::filesystem::path(folder).parent_path() / "support-elsewhere";
  {
    VXTraceFileSystem::DeferredFlush flush;
    ASSERT_TRUE(VXTraceFileSystem::writeTraceData(platform::Data{1}, "lost_trace.bin"));
    // Moving the folder takes lost_trace.bin along, so the path that waits for its flush no longer
    // leads to a file.
    std::filesystem::rename(folder, moved);
    auto closed = flush.close();
    // Moved back before the assertions: a failed ASSERT returns at once and would leave later
    // tests without their folder.
    std::filesystem::rename(moved, folder);
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error().domain, platform::kCocoaErrorDomain);
  }
  // The file came back with the folder.
  std::filesystem::remove(std::filesystem::path(folder) / "lost_trace.bin");
}

TEST(VXDatabaseTraceTest, ReadsLazilyDecodesOnceAndSeesAReplacedFileAfterInvalidate) {
  // An empty path gives no holder at all, while the path of a missing file gives a holder without
  // points, as below.
  EXPECT_EQ(VXDatabaseTrace::withFilePath<VXDatabaseHeartRateTrace>("", 0), nullptr);

  const std::string name = "holder_heartrate_trace.bin";
  const std::string path =
      platform::abbreviateWithTilde(platform::applicationSupportDirectory()) + "/" + name;
  std::filesystem::remove(platform::expandTilde(path));  // left by an earlier run in this home
  auto trace = VXDatabaseTrace::withFilePath<VXDatabaseHeartRateTrace>(path, 3);
  ASSERT_NE(trace, nullptr);
  // Missing file: nothing, and the next read tries again.
  EXPECT_EQ(trace->heartRates(), nullptr);
  ASSERT_TRUE(VXTraceFileSystem::writeTraceData(
      VXFTraceConverter::dataForHeartRateTrace(heartRates(3, 100)), name));
  auto points = trace->heartRates();
  ASSERT_NE(points, nullptr);
  ASSERT_EQ(points->size(), 3u);
  EXPECT_EQ(points->back()->heartRate(), 102);
  // Compares the pointers: the second call hands out the same list instead of decoding the file
  // again.
  EXPECT_EQ(trace->heartRates(), points);  // kept

  ASSERT_TRUE(VXTraceFileSystem::writeTraceData(
      VXFTraceConverter::dataForHeartRateTrace(heartRates(2, 150)), name));
  EXPECT_EQ(trace->heartRates(), points);  // still the kept points
  // Drops the kept points, so the next call reads the two-point file with the rates 150 and 151.
  trace->invalidate();
  auto fresh = trace->heartRates();
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(fresh->size(), 2u);
  EXPECT_EQ(fresh->front()->heartRate(), 150);
}

TEST(VXDatabaseTraceTest, BytesComeFromTheFileUnlessGivenInMemory) {
  const std::string name = "holder_bytes_speed_trace.bin";
  auto path = VXTraceFileSystem::writeTraceData(platform::Data{1, 2, 3}, name);
  ASSERT_TRUE(path.ok());
  // The point count of 0 does not limit traceData(), which still gives the three bytes of the
  // file.
  auto trace = VXDatabaseTrace::withFilePath<VXDatabaseSpeedTrace>(*path, 0);
  EXPECT_EQ(trace->traceData(), platform::Data({1, 2, 3}));
  // Handed over rather than held as well: the file as it is now.
  ASSERT_TRUE(VXTraceFileSystem::writeTraceData(platform::Data{4, 5}, name));
  EXPECT_EQ(trace->traceData(), platform::Data({4, 5}));
  // Bytes given in memory come first until the holder is invalidated.
  trace->setTraceData(platform::Data{9});
  ASSERT_TRUE(VXTraceFileSystem::writeTraceData(platform::Data{6}, name));
  EXPECT_EQ(trace->traceData(), platform::Data({9}));
  // A file stands behind this holder, so the 9 given in memory is dropped and the 6 on disk shows.
  trace->invalidate();
  EXPECT_EQ(trace->traceData(), platform::Data({6}));
  ASSERT_TRUE(VXTraceFileSystem::removeTraceFileAtPath(*path));
  // Neither bytes in memory nor a file: an empty optional, not an empty Data.
  EXPECT_FALSE(trace->traceData().has_value());
}

TEST(VXDatabaseTraceTest, DamagedFileGivesNoPoints) {
  const std::string name = "damaged_location_trace.bin";
  auto path = VXTraceFileSystem::writeTraceData(platform::Data{0, 0, 0, 2, 1, 2, 3}, name);
  ASSERT_TRUE(path.ok());
  // The path is good and two points are announced, but the content does not decode. No accessor
  // gives a partial result: the list is null, the optional is empty and nothing is cached.
  auto trace = VXDatabaseTrace::withFilePath<VXDatabaseLocationTrace>(*path, 2);
  EXPECT_EQ(trace->locations(), nullptr);
  EXPECT_FALSE(trace->databaseLocations<VXTraceLocation>().has_value());
  EXPECT_EQ(trace->cachedObjects(), nullptr);
}

TEST(VXDatabaseTraceTest, InMemoryTraceAndSharedCache) {
  std::vector<std::shared_ptr<VXTraceSpeed>> none;
  auto trace = VXDatabaseTrace::withData<VXDatabaseSpeedTrace>(
      VXFTraceConverter::dataForSpeedTrace(none), 0);
  // Zero points decode to an empty list; null is left for a trace that cannot be read.
  ASSERT_NE(trace->speeds(), nullptr);
  EXPECT_TRUE(trace->speeds()->empty());
  trace->invalidate();  // bytes without a file stay
  EXPECT_TRUE(trace->traceData().has_value());

  EXPECT_EQ(sharedTraceCache().name(), "com.kestravon.cache.trace");
  VXTraceCache& cache = sharedTraceCache();
  EXPECT_EQ(&cache, &sharedTraceCache());
  cache.setObject("session-1speed", trace);
  EXPECT_EQ(cache.objectForKey("session-1speed").value(), trace);
  // Emptied because the one cache instance outlives the test.
  cache.removeAllObjects();
  EXPECT_FALSE(cache.objectForKey("session-1speed").has_value());
}
