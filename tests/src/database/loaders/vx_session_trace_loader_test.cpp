#include "src/database/loaders/vx_session_trace_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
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
    VXSettings::settings()->set(settings::enterpriseServer, server.url("/webapps/services"));
    engine = makeTestEngine(VXSettings::settings()->get(settings::enterpriseServer));
    engine->setUser(testEmailUser());
    pool = std::make_shared<VXNetworkEngineResourceLoaderPool>(engine);

    session = VXDatabaseSession::createObject();
    session->setGlobalId(4711);
    ASSERT_TRUE(session->save());
  }
  void TearDown() override {
    engine->cancelAllRequests();
    VXSessionTraceLoader::resetTraceCache();
    VXSettings::clearAll();
    DatabaseTest::TearDown();
  }

  // Starts the loader and runs the main loop until its completion ran.
  bool load(const std::shared_ptr<VXResourceLoader>& loader) {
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

  ServerDouble server;
  std::shared_ptr<VXNetworkEngine> engine;
  std::shared_ptr<VXNetworkEngineResourceLoaderPool> pool;
  std::shared_ptr<VXDatabaseSession> session;
};

TEST_F(VXSessionTraceLoaderTest, ACachedTraceWinsWithoutFileOrRequest) {
  auto cached = std::make_shared<VXDatabaseLocationTrace>(traceBytes(1, 38, 1), 1);
  sharedTraceCache().setObject(session->objectId() + "location", cached);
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

TEST_F(VXSessionTraceLoaderTest, WithoutAFileTheDownloadIsWrittenSavedAndCached) {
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
}

TEST_F(VXSessionTraceLoaderTest, AnAnswerWithoutTheKindsTraceWritesNothing) {
  session->speedInfo()->setSpeedTraceAvailableOnServer(true);
  ASSERT_TRUE(session->save());
  // The answer carries a location trace but none of speed.
  answerWith(Value::dictionary({{"gpsData", trace(traceBytes(1, 38, 1), 1)}}));

  auto loader = pool->speedTraceLoaderForSession(session);
  ASSERT_TRUE(load(loader));
  EXPECT_FALSE(loader->error());
  EXPECT_EQ(loader->loadedTrace(), nullptr);
  EXPECT_EQ(session->speedInfo()->speedTrace(), nullptr);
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
  EXPECT_EQ(first->identifier(), session->objectId() + "VXDatabaseHeartRateTrace");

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
  EXPECT_TRUE(again->loadedTraces().empty());
  EXPECT_EQ(server.requestsTo(kDetails).size(), 1u);
}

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

}  // namespace
}  // namespace kv::test
