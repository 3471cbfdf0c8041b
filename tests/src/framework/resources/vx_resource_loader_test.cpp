/*
 * Loads resources through a pool and checks which source answered, how often the server was asked
 * and which requesters were called. The test loader offers a memory, a disk and a network
 * operation in that order, and a network success fills the two earlier sources for the next load.
 * Completion blocks arrive on the main thread, so a test has to turn the main run loop before it
 * can see a result. Cancelling is tested with the server held at a gate, which fixes the moment at
 * which it happens.
 */
#include "src/framework/resources/vx_resource_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url.h"
#include "src/framework/encoding/md5.h"
#include "src/framework/resources/vx_resource_loader_pool.h"
#include "tests/support/gate.h"
#include "tests/support/server_double.h"

namespace {

namespace fs = std::filesystem;
using kv::test::Reply;
using platform::RunLoop;

std::string textOf(const platform::Data& data) {
  return std::string(data.begin(), data.end());
}

// Memory cache, then the disk copy, then the network; keeps what it found.
class DataLoader : public VXResourceLoader {
 public:
  // The base takes url first and the member moves from it afterwards; bases are initialised before
  // members, so the base still sees the full string.
  DataLoader(std::string url, std::shared_ptr<VXResourceCache> cache)
      : VXResourceLoader(url), url_(std::move(url)), cache_(std::move(cache)) {}

  std::string result;
  // Names the operation whose block ran; it stays empty after a network error.
  std::string source;

 protected:
  void _start() override {
    auto memory = std::make_shared<VXCacheLoadingOperation>(cache_, url_);
    // The block holds its own operation to read the result from it, so the two keep each other
    // alive while the block is stored. The loader is captured as a raw pointer and must therefore
    // outlive the call, but it is not kept alive by its operations.
    memory->setCompletionBlockIfNotCanceled([this, memory] {
      result = memory->cachedObject().stringValue();
      source = "memory";
    });
    auto file = std::make_shared<VXFileURLLoadingOperation>(
        platform::URL::fileURL(VXResourceCachePathForURL(url_)));
    file->setCompletionBlockIfNotCanceled([this, file] {
      result = textOf(*file->loadedData());
      source = "file";
    });
    auto network = std::make_shared<VXURLLoadingOperation>(*platform::URL::parse(url_));
    network->setCompletionBlockIfNotCanceled([this, network] {
      // Handed on in both cases. The return below keeps a failed load from dereferencing data and
      // from filling either cache.
      setError(network->error());
      if (network->error())
        return;
      result = textOf(*network->loadedData());
      source = "network";
      // Memory and disk are both keyed by the URL, so the next loader for this URL finds the value
      // in one of its earlier operations.
      cache_->setObject(url_, platform::Value(result));
      platform::writeFileAtomically(VXResourceCachePathForURL(url_), *network->loadedData());
    });
    // The order of adding is the order of trying: cheapest source first, network last.
    _addLoadingOperation(memory);
    _addLoadingOperation(file);
    _addLoadingOperation(network);
    // Comes last because a loader without operations finishes at once; anything added after this
    // call would be too late.
    VXResourceLoader::_start();
  }

 private:
  std::string url_;
  std::shared_ptr<VXResourceCache> cache_;
};

class VXResourceLoaderTest : public testing::Test {
 protected:
  std::shared_ptr<VXResourceLoader> request(const std::string& path,
                                            VXResourceRequesterToken requester,
                                            std::vector<std::string>* calls,
                                            const std::string& name) {
    std::string url = server_.url(path);
    // The factory captures the local url by reference, so it can be used only while this call
    // runs. When a loader for the same URL is already in the pool, the caller gets that one.
    return pool_->requestResource(
        url, [&] { return std::make_shared<DataLoader>(url, cache_); }, requester,
        [calls, name](VXResourceLoader& loader) {
          EXPECT_TRUE(platform::isMainThread());
          // Valid because the factory above builds nothing but DataLoader.
          auto& data = static_cast<DataLoader&>(loader);
          // Gives entries such as "a:network:trace-bytes". The vector belongs to the test and has
          // to live until the loader is done, which is why the tests wait for the pool to empty.
          calls->push_back(name + ":" + data.source + ":" + data.result);
        });
  }
  bool waitUntilPoolIsEmpty() {
    // Turns the main loop, since the blocks are delivered there; merely sleeping would hold them
    // back. Gives up after 5 seconds, and the caller's assertion then fails.
    return RunLoop::main().runUntil([&] { return pool_->loaderCount() == 0; }, 5.0);
  }

  kv::test::ServerDouble server_;
  std::shared_ptr<VXResourceLoaderPool> pool_ = std::make_shared<VXResourceLoaderPool>();
  std::shared_ptr<VXResourceCache> cache_ = std::make_shared<VXResourceCache>();
};

TEST_F(VXResourceLoaderTest, RequestersShareOneNetworkLoadThenMemoryThenDisk) {
  // 11 bytes in chunks of 3 arrive as four pieces, which must be joined before anyone is called.
  server_.get("/trace", Reply::bytes("trace-bytes").inChunks(3));
  std::vector<std::string> calls;
  auto a = VXNewResourceRequesterToken(), b = VXNewResourceRequesterToken(),
       c = VXNewResourceRequesterToken();
  // The run loop does not turn between these three requests, so the first loader cannot have
  // delivered yet and the other two join it.
  auto first = request("/trace", a, &calls, "a");
  EXPECT_EQ(request("/trace", b, &calls, "b"), first);
  EXPECT_EQ(request("/trace", c, &calls, "c"), first);
  EXPECT_EQ(pool_->loaderCount(), 1u);
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  // Blocks run in the order in which the requesters joined.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:network:trace-bytes", "b:network:trace-bytes",
                                             "c:network:trace-bytes"}));
  EXPECT_EQ(server_.requestCount(), 1u);
  // The file name is the hash of the whole URL, server address included.
  EXPECT_TRUE(fs::exists(platform::cachesDirectory() + "/" + MD5Hash(server_.url("/trace"))));

  calls.clear();
  auto again = request("/trace", a, &calls, "a");
  EXPECT_NE(again, first);  // the identifier was free again
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  // Empties memory but leaves the disk copy, so the next load must be answered by the file
  // operation.
  cache_->removeAllObjects();
  request("/trace", a, &calls, "a");
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  EXPECT_EQ(calls, (std::vector<std::string>{"a:memory:trace-bytes", "a:file:trace-bytes"}));
  // Still the one request from the beginning: neither of the later loads went to the network.
  EXPECT_EQ(server_.requestCount(), 1u);
}

TEST_F(VXResourceLoaderTest, SecondBlockOfOneRequesterReplacesTheFirst) {
  server_.get("/r", Reply::bytes("r"));
  std::vector<std::string> calls;
  auto a = VXNewResourceRequesterToken();
  request("/r", a, &calls, "first");
  // Blocks are kept per requester token, so the same token overwrites its block instead of adding
  // a second one.
  request("/r", a, &calls, "second");
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  EXPECT_EQ(calls, std::vector<std::string>{"second:network:r"});
}

TEST_F(VXResourceLoaderTest, AFinishedLoaderIsFreedThoughItsLaterSourcesNeverRan) {
  // The memory cache answers, so the disk and network operations never run.
  cache_->setObject(server_.url("/cached"), platform::Value("cached"));
  std::vector<std::string> calls;
  // Only a weak pointer is kept, so once the pool has let go nothing in this test holds the
  // loader.
  std::weak_ptr<VXResourceLoader> loader =
      request("/cached", VXNewResourceRequesterToken(), &calls, "a");
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  EXPECT_EQ(calls, std::vector<std::string>{"a:memory:cached"});
  // The last reference may be dropped a little after the pool's count reaches zero, hence the
  // second wait.
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return loader.expired(); }, 5.0));
  EXPECT_EQ(server_.requestCount(), 0u);
}

// The server's answer is held at a Gate until released, so a read is in progress.
using kv::test::Gate;

TEST_F(VXResourceLoaderTest, CancelForOneRequesterAndThenForTheLast) {
  auto gate = std::make_shared<Gate>();
  // The handler shares ownership of the gate, so the gate exists for as long as the handler may
  // run.
  server_.on("GET", "/slow", [gate](const kv::test::RecordedRequest&) {
    gate->wait();
    return Reply::bytes("slow");
  });
  std::vector<std::string> calls;
  auto a = VXNewResourceRequesterToken(), b = VXNewResourceRequesterToken();
  auto loader = request("/slow", a, &calls, "a");
  request("/slow", b, &calls, "b");
  loader->cancelForObject(a);
  // With b still waiting the load has to go on; taking a off the list must not cancel it.
  EXPECT_FALSE(loader->isCanceled());
  // Opened only after the cancel, so the answer cannot overtake it.
  gate->release();
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  EXPECT_EQ(calls, std::vector<std::string>{"b:network:slow"});

  // The last requester leaves during the network read: nobody is called.
  calls.clear();
  cache_->removeAllObjects();
  // The first half left copies in memory and on disk. With either in place, the second load would
  // not reach the server and the gate would mean nothing.
  fs::remove(VXResourceCachePathForURL(server_.url("/slow")));
  auto gate2 = std::make_shared<Gate>();
  server_.on("GET", "/slow", [gate2](const kv::test::RecordedRequest&) {
    gate2->wait();
    return Reply::bytes("slow");
  });
  // Forgets the earlier request, so that the wait below counts only the new one.
  server_.clearRequests();
  loader = request("/slow", a, &calls, "a");
  // Makes sure the network read is under way, so the cancel hits a running operation rather than a
  // queued one.
  ASSERT_TRUE(server_.waitForRequests(1));
  loader->cancelForObject(a);
  EXPECT_TRUE(loader->isCanceled());
  EXPECT_EQ(pool_->loaderCount(), 1u);  // until the read has ended
  gate2->release();
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(loader->isExecuting());
}

TEST_F(VXResourceLoaderTest, NetworkErrorsReachTheLoader) {
  server_.get("/empty", Reply::bytes(""));
  server_.get("/gone", Reply::text("not here", 404));
  // A successful answer with an empty body counts as an error with code 0; a refused one carries
  // the HTTP status as its code.
  for (auto [path, code] : {std::pair{"/empty", 0}, std::pair{"/gone", 404}}) {
    std::optional<platform::Error> error;
    bool called = false;
    std::string url = server_.url(path);
    pool_->requestResource(
        url, [&] { return std::make_shared<DataLoader>(url, cache_); },
        VXNewResourceRequesterToken(),
        [&](VXResourceLoader& loader) {
          error = loader.error();
          called = true;
        });
    // The block writes to locals of this loop round, so the round must not end before it has run.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return called; }, 5.0));
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->domain, kVXResourceLoadingErrorDomain);
    EXPECT_EQ(error->code, code);
  }
}

TEST_F(VXResourceLoaderTest, LoaderWithoutOperationsFinishesAtOnceOnItsOwnQueues) {
  // Built directly and not through a pool, so it has to manage without queues from outside.
  auto loader = std::make_shared<VXResourceLoader>("nothing");
  int called = 0;
  loader->addCompletionBlock(
      [&](VXResourceLoader&) {
        EXPECT_TRUE(platform::isMainThread());
        ++called;
      },
      VXNewResourceRequesterToken());
  loader->start();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return called == 1; }, 5.0));
  EXPECT_FALSE(loader->isExecuting());
  // Blocks are released once called, so nothing they captured is held by a finished loader.
  EXPECT_EQ(loader->completionBlockCount(), 0u);
}

// Finishes from another thread, as asynchronous work does.
class AsyncOperation : public VXConcurrentResourceLoadingOperation {
 public:
  std::atomic<bool> ran{false};

 protected:
  void main() override {
    // main() returns while the thread is still working; the operation is over only when finish()
    // is called. The thread is detached, so keep holds the operation until the thread has ended.
    std::thread([this, keep = sharedAs<AsyncOperation>()] {
      ran = true;
      finish();
    }).detach();
  }
};

class AsyncLoader : public VXResourceLoader {
 public:
  using VXResourceLoader::VXResourceLoader;
  std::shared_ptr<AsyncOperation> operation = std::make_shared<AsyncOperation>();

 protected:
  void _start() override {
    // The operation is created with the loader, so the test can look at it after the load.
    _addLoadingOperation(operation);
    VXResourceLoader::_start();
  }
};

TEST_F(VXResourceLoaderTest, ConcurrentOperationsGoToTheConcurrentQueue) {
  bool called = false;
  // The cast holds because the fixture's pool is new and this factory is the only one used for
  // "async".
  auto loader = std::static_pointer_cast<AsyncLoader>(pool_->requestResource(
      "async", [] { return std::make_shared<AsyncLoader>("async"); }, VXNewResourceRequesterToken(),
      [&](VXResourceLoader&) { called = true; }));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return called; }, 5.0));
  EXPECT_TRUE(loader->operation->ran);
  EXPECT_TRUE(loader->operation->isFinished());
}

TEST_F(VXResourceLoaderTest, CancelAllLoaderStopsEveryLoader) {
  auto gate = std::make_shared<Gate>();
  server_.on("GET", "/held", [gate](const kv::test::RecordedRequest&) {
    gate->wait();
    return Reply::bytes("held");
  });
  std::vector<std::string> calls;
  request("/held", VXNewResourceRequesterToken(), &calls, "a");
  ASSERT_TRUE(server_.waitForRequests(1));
  // The read is held at the gate, so cancelling cannot end it; the pool empties after the release,
  // without calling the requester.
  pool_->cancelAllLoader();
  gate->release();
  ASSERT_TRUE(waitUntilPoolIsEmpty());
  EXPECT_TRUE(calls.empty());
}

TEST(VXTimeoutTest, StepsOfATenthAndTheIdentifier) {
  // Whole tenths only: 0.35 gives 3 steps and the rest is dropped, while 0.05 gives none at all.
  EXPECT_EQ(VXTimeoutOperation::stepsForTimeout(0.35), 3);
  EXPECT_EQ(VXTimeoutOperation::stepsForTimeout(0.05), 0);
  EXPECT_EQ(VXTimeoutLoader(2.5).identifier(), "2.500000");

  std::atomic<int> steps{0};
  // Replaces the real sleep, so the steps take no time and can be counted.
  VXTimeoutOperation::setSleepForTesting([&](double seconds) {
    EXPECT_NEAR(seconds, 0.1, 1e-6);
    ++steps;
  });
  auto loader = std::make_shared<VXTimeoutLoader>(0.35);
  bool called = false;
  loader->addCompletionBlock([&](VXResourceLoader&) { called = true; },
                             VXNewResourceRequesterToken());
  loader->start();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return called; }, 5.0));
  EXPECT_EQ(steps, 3);
  // The hook refers to a local of this test and must be taken out before that local goes away.
  VXTimeoutOperation::setSleepForTesting(nullptr);
}

TEST(VXCacheLoadingOperationTest, KeepsWhatTheCheckFoundWhenTheEntryIsDropped) {
  // Room for a single entry, so storing "b" pushes "a" out.
  auto cache = std::make_shared<VXResourceCache>(1);
  cache->setObject("a", platform::Value("first"));
  auto op = std::make_shared<VXCacheLoadingOperation>(cache, "a");
  // This check also keeps the value it found, which is what the operation hands out later.
  ASSERT_TRUE(op->isResourceAvailable());
  // A newer entry pushes the checked one out of a cache of one before the operation runs.
  cache->setObject("b", platform::Value("second"));
  ASSERT_FALSE(cache->objectForKey("a"));
  auto queue = std::make_shared<platform::OperationQueue>();
  queue->addOperation(op);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(op->cachedObject().stringValue(), "first");
  // A new operation for the same key finds nothing, so the value above came from the earlier check
  // and not from the cache.
  EXPECT_FALSE(std::make_shared<VXCacheLoadingOperation>(cache, "a")->isResourceAvailable());
}

}  // namespace
