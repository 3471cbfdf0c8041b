// A session screen's trace request through the loader pool: a three-hour run's location trace
// (5,400 fixes) read from its file, and the same request answered from the trace cache. Each
// iteration is one request, from handing out the loader to its completion on the main loop.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/foundation/app_home.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/loaders/vx_network_engine_resource_loader_pool.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/network/client/vx_network_engine.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;

constexpr int kRunFixes = 5400;

struct Stack {
  kv::test::TempDir home{"kv-bench-home"};
  std::shared_ptr<VXDatabaseSession> session;
  std::shared_ptr<VXNetworkEngineResourceLoaderPool> pool;

  Stack() {
    setAppHome(home.path().string());
    secrets::SecretStore::setShared(secrets::makeMemorySecretStore());
    VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    session = VXDatabaseSession::createObject();
    session->setGlobalId(1);
    Data trace = {0, 0, static_cast<std::uint8_t>(kRunFixes >> 8),
                  static_cast<std::uint8_t>(kRunFixes)};
    trace.resize(4 + kRunFixes * 38, 0x41);
    session->locationInfo()->addLocationTraceData(trace, kRunFixes);
    session->save();
    pool = std::make_shared<VXNetworkEngineResourceLoaderPool>(std::make_shared<VXNetworkEngine>());
  }
  ~Stack() {
    VXDatabase::reset();
    secrets::SecretStore::setShared(nullptr);
    setAppHome({});
  }

  std::shared_ptr<VXDatabaseTrace> load() {
    auto loader = pool->locationTraceLoaderForSession(session);
    bool done = false;
    loader->addCompletionBlock([&](VXResourceLoader&) { done = true; },
                               VXNewResourceRequesterToken());
    loader->start();
    RunLoop::main().runUntil([&] { return done; }, 60);
    return loader->loadedTrace();
  }
};

void BM_LocationTraceFromFile(benchmark::State& state) {
  Stack stack;
  for (auto _ : state) {
    VXSessionTraceLoader::resetTraceCache();
    benchmark::DoNotOptimize(stack.load());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (4 + kRunFixes * 38));
}
BENCHMARK(BM_LocationTraceFromFile)->Unit(benchmark::kMicrosecond);

void BM_LocationTraceFromCache(benchmark::State& state) {
  Stack stack;
  stack.load();
  for (auto _ : state)
    benchmark::DoNotOptimize(stack.load());
}
BENCHMARK(BM_LocationTraceFromCache)->Unit(benchmark::kMicrosecond);

}  // namespace
