// A 55 MB story download through the signed download queue from the loopback server double
// to disk: MB/s, and how much the process's resident memory grows while it runs.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/run_loop.h"
#include "src/stories/download/download_manager.h"
#include "tests/support/process_memory.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kSize = 55u << 20;

struct Waiter : DownloadDelegate {
  bool done = false;
  bool ok = false;
  void downloadDidFinish(const std::shared_ptr<DownloadRequest>&) override {
    done = true;
    ok = true;
  }
  void downloadDidFail(const std::shared_ptr<DownloadRequest>&) override { done = true; }
  void downloadDidCancel(const std::shared_ptr<DownloadRequest>&) override { done = true; }
};

void BM_StoryDownload55MB(benchmark::State& state) {
  kv::test::ServerDouble server;
  // The server's copy of the audio exists before the measurement starts.
  server.get("/story-bucket/story_run_adventure_1_en.mp3",
             kv::test::Reply::bytes(std::string(kSize, 'a'), "audio/mpeg"));
  kv::test::TempDir dir;
  auto manager = std::make_shared<S3DownloadManager>("story-bucket", "AKIAIOSFODNN7EXAMPLE",
                                                     "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
  manager->baseAddress = server.baseUrl();
  long growthKB = 0;
  for (auto _ : state) {
    auto waiter = std::make_shared<Waiter>();
    auto request = std::make_shared<DownloadRequest>();
    request->remoteFileName = "story_run_adventure_1_en.mp3";
    request->localFileName = (dir.path() / "audio.mp3").string();
    request->temporaryDownloadFileName = request->localFileName + ".download";
    request->setDelegate(waiter);
    kv::test::resetPeakResident();
    const long before = kv::test::peakResidentKB();
    manager->download(request);
    platform::RunLoop::main().runUntil([&] { return waiter->done; }, 120);
    growthKB = std::max(growthKB, kv::test::peakResidentKB() - before);
    if (!waiter->ok || std::filesystem::file_size(request->localFileName) != kSize)
      state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
  state.counters["resident_growth_MB"] = static_cast<double>(growthKB) / 1024.0;
}
BENCHMARK(BM_StoryDownload55MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
