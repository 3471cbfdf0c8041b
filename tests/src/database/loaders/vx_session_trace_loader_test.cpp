/*
 * Tests how a session's traces are loaded: from the memory cache first, then from the trace file,
 * then from the server. A test prepares the session with cached objects, files or flags that say
 * the server has a trace, sets the reply of a local server double, gets a loader from the pool and
 * runs the main loop until it completes. It then checks the loader's result, the stored counts and
 * files, the cache or the requests sent. The trace cache, the settings and the shared pool outlive
 * a test, so they are reset around it.
 */
#include "src/database/loaders/vx_session_trace_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/loaders/vx_session_trace_request.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/database/traces/vx_trace_file_system.h"
#include "src/framework/appsettings/vx_kestravon_settings.h"
#include "src/framework/encoding/base64.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_network_engine.h"
#include "tests/src/database/database_fixture.h"
#include "tests/src/network/client/test_engine.h"
#include "tests/support/server_double.h"

namespace kv::test {
namespace {

using namespace platform;

constexpr const char* kDetails = "/webapps/services/runsessions/v2/4711/details";

// Trace bytes of n records of the given size: a big-endian count, then the records.
Data traceBytes(int n, size_t recordSize, std::uint8_t fill) {
  // The count goes into the last of the four bytes, so n must stay below 256. traceBytes(2, 18, 7)
  // gives 0, 0, 0, 2 and 36 bytes of 7, 40 in all.
  Data d = {0, 0, 0, static_cast<std::uint8_t>(n)};
  d.insert(d.end(), n * recordSize, fill);
  return d;
}

class VXSessionTraceLoaderTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    VXSessionTraceLoader::resetTraceCache();
    VXSettings::clearAll();
    // The engine is built from this setting, so the double's address has to be stored after the
    // clearing and before makeTestEngine().
    VXSettings::settings()->set(settings::enterpriseServer, server.url("/webapps/services"));
    engine = makeTestEngine(VXSettings::settings()->get(settings::enterpriseServer));
    engine->setUser(testEmailUser());
    pool = std::make_shared<VXNetworkEngineResourceLoaderPool>(engine);

    session = VXDatabaseSession::createObject();
    session->setGlobalId(4711);
    ASSERT_TRUE(session->save());
  }
  // Requests are cancelled first, before the base class takes down the stores that an answer would
  // be written to.
  void TearDown() override {
    engine->cancelAllRequests();
    VXSessionTraceLoader::resetTraceCache();
    VXSettings::clearAll();
    DatabaseTest::TearDown();
  }

  // Starts the loader and runs the main loop until its completion ran.
  bool load(const std::shared_ptr<VXResourceLoader>& loader) {
    // The completion is added before the start, so a loader that finishes at once is still
    // noticed. The result is false if 60 seconds pass without it.
    bool done = false;
    loader->addCompletionBlock([&](VXResourceLoader&) { done = true; },
                               VXNewResourceRequesterToken());
    loader->start();
    return RunLoop::main().runUntil([&] { return done; }, 60);
  }

  void answerWith(const Value& runSession) {
    server.on("POST", kDetails, Reply::jsonValue(Value::dictionary({{"runSessions", runSession}})));
  }
  static Value trace(const Data& bytes, int count) {
    return Value::dictionary(
        {{"trace", Value(base64EncodingWithLineLength(bytes, 0))}, {"count", Value(count)}});
  }
  // A new context's view of the stored location info.
  std::shared_ptr<VXDatabaseLocationInfo> storedLocationInfo() {
    auto info = found(
        VXDatabaseLocationInfo::findAllByProperty("sessionObjectId", Value(session->objectId())));
    return info.empty() ? nullptr : info.front();
  }

  // Declared first and so destroyed last, after the fixture has let go of the engine and the pool
  // that talk to it.
  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<VXNetworkEngineResourceLoaderPool> pool;
  std::shared_ptr<VXDatabaseSession> session;
};

TEST_F(VXSessionTraceLoaderTest, ACachedTraceWinsWithoutFileOrRequest) {
  auto cached = std::make_shared<VXDatabaseLocationTrace>(traceBytes(1, 38, 1), 1);
  sharedTraceCache().setObject(session->objectId() + "location", cached);
  // With the flag set a download would be possible, so the empty request list shows that the cache
  // came first.
  session->locationInfo()->setLocationTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());

  auto loader = pool->locationTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  EXPECT_EQ(loader->loadedTrace(), cached);
  EXPECT_TRUE(loader->loadedFromMemory());
  EXPECT_FALSE(loader->loadedFromDisk());
  EXPECT_FALSE(loader->error());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(VXSessionTraceLoaderTest, TheFileWinsOverTheServerAndIsCached) {
  auto info = session->heartRateInfo();
  // 18 bytes is the size of a heart rate record here, so two of them and the count make a file of
  // 40 bytes that decodes.
  ASSERT_TRUE(info->addHeartRateTraceData(traceBytes(2, 18, 7), 2));
  info->setHeartRateTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());

  auto loader = pool->heartRateTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  ASSERT_TRUE(loader->loadedTrace());
  EXPECT_TRUE(loader->loadedFromDisk());
  EXPECT_EQ(loader->loadedTrace()->traceCount(), 2);
  EXPECT_EQ(loader->loadedTrace()->traceData(), traceBytes(2, 18, 7));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(sharedTraceCache().objectForKey(session->objectId() + "heartRate"),
            loader->loadedTrace());
  // It left the pool: the next request makes a new loader, which finds the cache.
  EXPECT_EQ(pool->loaderCount(), 0u);
  auto next = pool->heartRateTraceLoaderForSession(session);
  ASSERT_TRUE(load(next));
  EXPECT_TRUE(next->loadedFromMemory());
}

// A file that does not decode counts as none: served, it would break every later load too.
TEST_F(VXSessionTraceLoaderTest, WithoutASoundFileTheDownloadIsWrittenSavedAndCached) {
  const Data damaged = {0, 0, 0x03, 0xE8, 1, 2, 3, 4, 5, 6};  // 1,000 records in 10 bytes
  // The cast gives both list entries the type const Data*, which the braced list needs; null
  // stands for the case without a file.
  for (const auto* file : {static_cast<const Data*>(nullptr), &damaged}) {
    SCOPED_TRACE(file ? "a file that does not decode" : "no file");
    VXSessionTraceLoader::resetTraceCache();
    server.clearRequests();
    // A new session for each pass has its own object id, and so its own file name and cache key.
    session = VXDatabaseSession::createObject();
    session->setGlobalId(4711);
    if (file) {
      // The count passed matches the header, leaving the size as the one thing wrong: 1,000
      // records of 38 bytes would need 38,004.
      ASSERT_TRUE(session->locationInfo()->addLocationTraceData(*file, 1000));
    }
    session->locationInfo()->setLocationTraceAvailableOnServer(true);
    ASSERT_TRUE(session->save());
    const Data bytes = traceBytes(3, 38, 9);
    answerWith(Value::dictionary({{"id", Value(4711)}, {"gpsData", trace(bytes, 3)}}));

    auto loader = pool->locationTraceLoaderForSession(session);
    ASSERT_TRUE(load(loader));
    EXPECT_FALSE(loader->error());
    ASSERT_TRUE(loader->loadedTrace());
    EXPECT_FALSE(loader->loadedFromDisk());
    EXPECT_FALSE(loader->loadedFromMemory());
    EXPECT_EQ(loader->loadedTrace()->traceData(), bytes);

    ASSERT_EQ(server.requestsTo(kDetails).size(), 1u);
    const Value body = server.requestsTo(kDetails)[0].json();
    EXPECT_TRUE(body.contains("includeGpsTrace"));
    EXPECT_FALSE(body.contains("includeHeartRateTrace"));

    auto stored = storedLocationInfo();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->locationTraceCount(), 3u);
    ASSERT_TRUE(stored->locationTrace());
    EXPECT_EQ(stored->locationTrace()->traceData(), bytes);
    EXPECT_EQ(sharedTraceCache().objectForKey(session->objectId() + "location"),
              loader->loadedTrace());

    // The file written serves the next load.
    VXSessionTraceLoader::resetTraceCache();
    auto next = pool->locationTraceLoaderForSession(session);
    ASSERT_TRUE(load(next));
    EXPECT_TRUE(next->loadedFromDisk());
    EXPECT_EQ(server.requestsTo(kDetails).size(), 1u);
  }
}

TEST_F(VXSessionTraceLoaderTest, AnAnswerWithoutTheKindsTraceWritesNothing) {
  // The flag makes the loader ask the server; an answer without a speed trace then counts as no
  // trace and not as a failure.
  session->speedInfo()->setSpeedTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  // The answer carries a location trace but none of speed.
  answerWith(Value::dictionary({{"gpsData", trace(traceBytes(1, 38, 1), 1)}}));

  auto loader = pool->speedTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  EXPECT_FALSE(loader->error());
  EXPECT_EQ(loader->loadedTrace(), nullptr);
  EXPECT_EQ(session->speedInfo()->speedTrace(), nullptr);
  // nullopt means that the cache has no entry, not even a null one, so a later load looks again.
  EXPECT_EQ(sharedTraceCache().objectForKey(session->objectId() + "speed"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::path(applicationSupportDirectory()) /
      VXTraceFileSystem::traceFilenameForSessionWithObjectId(session->objectId(), "speed_trace")));
}

TEST_F(VXSessionTraceLoaderTest, AServerErrorGivesTheErrorAndNoTrace) {
  session->locationInfo()->setElevationTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  server.on("POST", kDetails, Reply::withStatus(500));

  auto loader = pool->elevationTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  ASSERT_TRUE(loader->error());
  EXPECT_EQ(loader->loadedTrace(), nullptr);
  EXPECT_EQ(sharedTraceCache().objectForKey(session->objectId() + "elevation"), std::nullopt);
  EXPECT_EQ(storedLocationInfo()->elevationTraceCount(), 0u);
}

TEST_F(VXSessionTraceLoaderTest, NothingAnywhereFinishesWithoutErrorOrRequest) {
  // An empty file counts as no file.
  auto info = session->speedInfo();
  // The server flag stays unset, so with an empty file no source is left and the loader ends with
  // neither a trace nor an error.
  ASSERT_TRUE(info->addSpeedTraceData(Data{}, 0));
  ASSERT_TRUE(session->save());
  auto loader = pool->speedTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  EXPECT_FALSE(loader->error());
  EXPECT_EQ(loader->loadedTrace(), nullptr);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(VXSessionTraceLoaderTest, OneRunningLoaderPerSessionAndKind) {
  session->heartRateInfo()->setHeartRateTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  answerWith(Value::dictionary({{"heartRateData", trace(traceBytes(1, 18, 3), 1)}}));
  auto first = pool->heartRateTraceLoaderForSession(session);
  auto second = pool->heartRateTraceLoaderForSession(session);
  EXPECT_EQ(first, second);
  EXPECT_NE(pool->speedTraceLoaderForSession(session),
            std::shared_ptr<VXSessionTraceLoader>(first));
  EXPECT_NE(pool->allTraceLoaderForSession(session), nullptr);
  // The identifier joins the session's object id and the trace class name, which tells loaders of
  // one session apart by kind.
  EXPECT_EQ(first->identifier(), session->objectId() + "VXDatabaseHeartRateTrace");

  // first and second are one loader, so it is started twice: both completions must run, but one
  // request must be enough.
  int calls = 0;
  first->addCompletionBlock([&](VXResourceLoader&) { ++calls; }, VXNewResourceRequesterToken());
  second->addCompletionBlock([&](VXResourceLoader&) { ++calls; }, VXNewResourceRequesterToken());
  first->start();
  second->start();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls == 2; }, 60));
  EXPECT_EQ(server.requestsTo(kDetails).size(), 1u);
}

TEST_F(VXSessionTraceLoaderTest, AllTracesDownloadEveryMissingKindInOneRequest) {
  session->locationInfo()->setLocationTraceAvailableOnServer(true);
  session->locationInfo()->setElevationTraceAvailableOnServer(true);
  session->speedInfo()->setSpeedTraceAvailableOnServer(true);
  session->heartRateInfo()->setHeartRateTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  // Each kind has its own record size, 38, 25, 22 and 18 bytes here, and its own count from 2 to
  // 5, so a mix-up between kinds would show.
  answerWith(Value::dictionary({{"gpsData", trace(traceBytes(2, 38, 1), 2)},
                                {"elevationData", trace(traceBytes(3, 25, 2), 3)},
                                {"speedData", trace(traceBytes(4, 22, 3), 4)},
                                {"heartRateData", trace(traceBytes(5, 18, 4), 5)}}));

  auto loader = pool->allTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  EXPECT_FALSE(loader->error());
  ASSERT_EQ(server.requestsTo(kDetails).size(), 1u);
  const Value body = server.requestsTo(kDetails)[0].json();
  EXPECT_TRUE(body.contains("includeGpsTrace"));
  EXPECT_TRUE(body.contains("includeHeartRateTrace"));
  EXPECT_TRUE(body.contains("includeSpeedTrace"));
  EXPECT_FALSE(body.contains("includeCadenceTrace"));

  // The list comes in the order elevation, location, speed, heart rate, which is not the order of
  // the answer above; the indexes below rely on it.
  auto traces = loader->loadedTraces();
  ASSERT_EQ(traces.size(), 4u);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXDatabaseElevationTrace>(traces[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<VXDatabaseLocationTrace>(traces[1]));
  EXPECT_TRUE(std::dynamic_pointer_cast<VXDatabaseSpeedTrace>(traces[2]));
  EXPECT_TRUE(std::dynamic_pointer_cast<VXDatabaseHeartRateTrace>(traces[3]));
  EXPECT_EQ(traces[2]->traceCount(), 4);
  EXPECT_EQ(traces[3]->traceData(), traceBytes(5, 18, 4));

  // All on disk now: no request, done at once.
  auto again = pool->allTraceLoaderForSession(session);
  ASSERT_NE(again, loader);
  ASSERT_TRUE(load(again));
  EXPECT_FALSE(again->error());
  // This list holds what the loader downloaded, so it is empty when the files are already there.
  EXPECT_TRUE(again->loadedTraces().empty());
  EXPECT_EQ(server.requestsTo(kDetails).size(), 1u);
}

// Bytes whose record count and size disagree, as a server or a proxy might cut them.
struct MalformedTrace {
  const char* name;
  Data bytes;
  std::optional<int> count;  // the answer's "count"
};

std::vector<MalformedTrace> malformedLocationTraces() {
  Data claimsThousand = {0, 0, 0x03, 0xE8};  // 1,000 records of 38 bytes
  claimsThousand.insert(claimsThousand.end(), 6, 0x11);
  // 4 + 2 * 38 + 7 = 87 bytes: header and answer agree on two records, and the 7 bytes left over
  // are what makes it wrong.
  Data extraBytes = traceBytes(2, 38, 5);
  extraBytes.insert(extraBytes.end(), 7, 0);
  // 0xFFFFFFFF reads as -1 in a signed 32-bit count, and two bytes are too few for a four-byte
  // count. In the third case 80 bytes hold two records while the answer says 3.
  return {
      {"10 bytes for 1,000 records", claimsThousand, 1000},
      {"10 bytes for 1,000 records, no count", claimsThousand, std::nullopt},
      {"the count disagrees with the bytes", traceBytes(2, 38, 5), 3},
      {"bytes past the last record", extraBytes, 2},
      {"a negative count", Data{0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
      {"no whole count", Data{0, 0}, std::nullopt},
  };
}

TEST_F(VXSessionTraceLoaderTest, AMalformedDownloadIsAnErrorAndWritesNothing) {
  session->locationInfo()->setLocationTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  const auto file =
      std::filesystem::path(applicationSupportDirectory()) /
      VXTraceFileSystem::traceFilenameForSessionWithObjectId(session->objectId(), "location_trace");
  // All cases share one session, which works since a failed load must leave no file, count or
  // cache entry; otherwise the next case would find a trace without asking the server.
  for (const auto& c : malformedLocationTraces()) {
    SCOPED_TRACE(c.name);
    Value gps = Value::dictionary({{"trace", Value(base64EncodingWithLineLength(c.bytes, 0))}});
    if (c.count)
      gps.set("count", Value(*c.count));
    answerWith(Value::dictionary({{"id", Value(4711)}, {"gpsData", gps}}));
    auto loader = pool->locationTraceLoaderForSession(session);
    ASSERT_TRUE(load(loader));
    ASSERT_TRUE(loader->error());
    // The domain tells a malformed trace apart from a failed request.
    EXPECT_EQ(loader->error()->domain, kVXTraceErrorDomain);
    EXPECT_EQ(loader->loadedTrace(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(storedLocationInfo()->locationTraceCount(), 0u);
    EXPECT_EQ(sharedTraceCache().objectForKey(session->objectId() + "location"), std::nullopt);
  }
  // Every later load asks again, and a sound answer is taken.
  server.clearRequests();
  const Data bytes = traceBytes(2, 38, 5);
  answerWith(Value::dictionary({{"id", Value(4711)}, {"gpsData", trace(bytes, 2)}}));
  // The flag on the session is still set after the failures, so this load reaches the server
  // again.
  auto loader = pool->locationTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  EXPECT_FALSE(loader->error());
  EXPECT_EQ(server.requestsTo(kDetails).size(), 1u);
  EXPECT_EQ(storedLocationInfo()->locationTrace()->traceData(), bytes);
}

TEST_F(VXSessionTraceLoaderTest, AllTracesStoreTheSoundKindsAndReportAMalformedOne) {
  session->locationInfo()->setLocationTraceAvailableOnServer(true);
  session->heartRateInfo()->setHeartRateTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  // The header promises 3 * 18 = 54 bytes of records; after the cut 44 of them are left.
  Data cut = traceBytes(3, 18, 4);
  cut.resize(cut.size() - 10);
  answerWith(Value::dictionary(
      {{"gpsData", trace(traceBytes(2, 38, 1), 2)}, {"heartRateData", trace(cut, 3)}}));
  auto loader = pool->allTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  // An error does not mean that nothing was loaded: the location trace is kept and returned next
  // to it.
  ASSERT_TRUE(loader->error());
  auto traces = loader->loadedTraces();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<VXDatabaseLocationTrace>(traces[0]));
  auto info = found(
      VXDatabaseHeartRateInfo::findAllByProperty("sessionObjectId", Value(session->objectId())));
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0]->heartRateTrace(), nullptr);
}

TEST_F(VXSessionTraceLoaderTest, ADamagedFileTheServerDoesNotHaveIsKeptAndReported) {
  auto info = session->speedInfo();
  // 4 + 4 * 22 = 92 bytes less one: the last record is incomplete.
  Data damaged = traceBytes(4, 22, 2);
  damaged.resize(damaged.size() - 1);
  ASSERT_TRUE(info->addSpeedTraceData(damaged, 4));
  ASSERT_TRUE(session->save());
  // std::filesystem does not expand a leading tilde, so the stored path is expanded before it is
  // used.
  const auto path = expandTilde(info->speedTrace()->filePath());

  auto loader = pool->speedTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  ASSERT_TRUE(loader->error());
  EXPECT_EQ(loader->loadedTrace(), nullptr);
  EXPECT_TRUE(server.requests().empty());
  // The server was not flagged as having this trace, so there is nothing to replace the file with;
  // deleting it would lose the data that is left.
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path), damaged.size());
}

// No fixture resets the shared pool here, so the test clears it before and after itself.
TEST(VXNetworkEngineResourceLoaderPoolShared, FirstInitializationStays) {
  VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
  EXPECT_EQ(VXNetworkEngineResourceLoaderPool::sharedInstance(), nullptr);
  auto first = std::make_shared<VXNetworkEngine>();
  VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(first);
  auto pool = VXNetworkEngineResourceLoaderPool::sharedInstance();
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->networkEngine(), first);
  VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(
      std::make_shared<VXNetworkEngine>());
  EXPECT_EQ(VXNetworkEngineResourceLoaderPool::sharedInstance(), pool);
  VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
}

// Two screens asking for one session's traces through the shared pool are each told once when
// its loader is done; without a session or a pool nothing starts and nobody is told.
TEST_F(VXSessionTraceLoaderTest, EachRequestIsToldOnceWhenTheTracesAreIn) {
  // VXSessionTraceRequest works through the shared pool and not the fixture's own, so it is set up
  // here with the same engine.
  VXNetworkEngineResourceLoaderPool::initializeWithNetworkEngine(engine);
  std::vector<bool> first, second;
  VXSessionTraceRequest graph, heartRate;
  ASSERT_TRUE(graph.start(session, [&](bool failed) { first.push_back(failed); }));
  ASSERT_TRUE(heartRate.start(session, [&](bool failed) { second.push_back(failed); }));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !first.empty() && !second.empty(); }, 30));
  // Comparing whole lists checks both the outcome and the number of calls. The session has no
  // trace flagged or on file, so the loader ends without an error and failed is false.
  EXPECT_EQ(first, std::vector<bool>{false});
  EXPECT_EQ(second, std::vector<bool>{false});

  bool told = false;
  VXSessionTraceRequest none;
  EXPECT_FALSE(none.start(nullptr, [&](bool) { told = true; }));
  // Taking the shared pool away is the second reason for start() to refuse, and it also cleans up
  // for later tests.
  VXNetworkEngineResourceLoaderPool::resetSharedInstanceForTesting();
  EXPECT_FALSE(none.start(session, [&](bool) { told = true; }));
  // Callbacks already posted get their turn first; without this the check could pass too early.
  RunLoop::main().runUntilIdle();
  EXPECT_FALSE(told);
}

}  // namespace
}  // namespace kv::test
