// A 50 MB signed download from the loopback server double to disk, in MB/s.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/cloudstorage/s3_object_request.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kSize = 50u << 20;

struct Waiter : platform::S3RequestDelegate {
  bool done = false;
  bool ok = false;
  void requestFinished(platform::S3ObjectRequest& r) override {
    done = true;
    ok = r.responseStatusCode() == 200;
  }
  void requestFailed(platform::S3ObjectRequest&) override { done = true; }
};

void BM_SignedDownload50MB(benchmark::State& state) {
  kv::test::ServerDouble server;
  server.get("/bucket/audio", kv::test::Reply::bytes(std::string(kSize, 'x')));
  kv::test::TempDir dir;
  platform::S3Configuration config;
  config.baseAddress = server.baseUrl();
  config.credentials = {"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
  for (auto _ : state) {
    auto waiter = std::make_shared<Waiter>();
    auto request = platform::S3ObjectRequest::requestWithBucket("bucket", "audio", config);
    request->setDelegate(waiter);
    request->setDownloadDestinationPath((dir / "audio.mp3").string());
    request->setTemporaryFileDownloadPath((dir / "audio.part").string());
    std::thread worker([request] { request->startSynchronous(); });
    platform::RunLoop::main().runUntil([&] { return waiter->done; }, 120);
    worker.join();
    if (!waiter->ok)
      state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_SignedDownload50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
