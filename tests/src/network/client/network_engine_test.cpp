/*
 * Tests the engine's request queue against a local server: order, one request at a time,
 * cancelling and priority, then the settings call and the shared default engine. The queue tests
 * suspend the engine, add requests and resume it, so what is waiting at the moment of a cancel or
 * a priority choice does not depend on timing. Results are read from the outcomes and from the
 * server's list of requests. Where a callback must not come, barrier runs before the check.
 */
#include "src/network/client/vx_network_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "tests/src/network/client/client_fixture.h"

namespace kv::test {
namespace {

// Adds nothing to TestRequest but a type of its own, by which the cancel-by-kind test picks it
// out.
class OtherKindRequest : public TestRequest {
 public:
  using TestRequest::TestRequest;
};

TEST_F(ClientTest, RequestsRunOneAtATimeInCallOrder) {
  std::atomic<int> inFlight{0};
  std::atomic<int> maxInFlight{0};
  // Counts how many handlers run at once and keeps the highest count seen.
  server.on("GET", "/webapps/services/n/*", [&](const RecordedRequest&) {
    const int now = ++inFlight;
    int seen = maxInFlight.load();
    // Raises the maximum without a lock. A failed exchange reloads seen, so the loop ends once
    // this thread has stored its count or another has stored one at least as high.
    while (now > seen && !maxInFlight.compare_exchange_weak(seen, now)) {
    }
    Reply reply = Reply::json("{}");
    --inFlight;
    return reply;
  });
  // The first answer is slow; the others must still wait for it.
  server.get("/webapps/services/n/0", Reply::json("{}").delay(0.2));
  std::vector<std::shared_ptr<Outcome>> outcomes;
  std::vector<int> callbackOrder;
  for (int i = 0; i < 5; ++i) {
    auto request = std::make_shared<TestRequest>("/n/" + std::to_string(i));
    auto outcome = std::make_shared<Outcome>();
    // Takes i by value, because the callback runs after the loop has moved on, and holds the
    // outcome by shared pointer.
    request->setSuccessBlock([&callbackOrder, outcome, i](const auto&) {
      callbackOrder.push_back(i);
      ++outcome->successes;
    });
    engine->addOperation(request);
    outcomes.push_back(outcome);
  }
  ASSERT_TRUE(waitFor(outcomes));
  const auto requests = server.requests();
  // Fatal, since the loop below indexes five entries.
  ASSERT_EQ(5u, requests.size());
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ("/webapps/services/n/" + std::to_string(i), requests[i].path);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), callbackOrder);
  EXPECT_LE(maxInFlight.load(), 1);
}

TEST_F(ClientTest, CancelAllRequestsSilencesWaitingRequests) {
  server.get("/webapps/services/w", Reply::json("{}"));
  // Keeps the three requests waiting, so the cancel meets them before any has been sent.
  engine->suspendNetworkRequests();
  std::vector<std::shared_ptr<Outcome>> cancelled;
  for (int i = 0; i < 3; ++i)
    cancelled.push_back(send(std::make_shared<TestRequest>("/w")));
  engine->cancelAllRequests();
  engine->resumeNetworkRequests();
  // A request queued after the cancel runs on the new queue.
  auto after = send(std::make_shared<TestRequest>("/w"));
  ASSERT_TRUE(waitFor({after}));
  // Comes before the zero checks, because a callback still on its way would otherwise go
  // unnoticed.
  barrier();
  for (const auto& o : cancelled)
    EXPECT_EQ(0, o->total());
  // Only the request queued after the cancel reached the server; the three cancelled ones were
  // dropped without a success or an error.
  EXPECT_EQ(1u, server.requestsTo("/webapps/services/w").size());
}

TEST_F(ClientTest, CancelOfOneKindLeavesTheOthers) {
  server.get("/webapps/services/k", Reply::json("{}"));
  engine->suspendNetworkRequests();
  // One request of the other kind sits between two that stay, so the cancel has to remove it from
  // the middle of the queue.
  auto kept = send(std::make_shared<TestRequest>("/k"));
  auto dropped = send(std::make_shared<OtherKindRequest>("/k"));
  auto keptToo = send(std::make_shared<TestRequest>("/k"));
  engine->cancelAllRequestsOfKind<OtherKindRequest>();
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor({kept, keptToo}));
  barrier();
  EXPECT_EQ(1, kept->successes);
  EXPECT_EQ(1, keptToo->successes);
  EXPECT_EQ(0, dropped->total());
  EXPECT_EQ(2u, server.requestsTo("/webapps/services/k").size());
}

TEST_F(ClientTest, VeryLowPriorityWaitsForNormalRequests) {
  server.get("/webapps/services/p/*", Reply::json("{}"));
  engine->suspendNetworkRequests();
  // Queued first, so it would also be sent first if the priority were ignored.
  auto low = std::make_shared<TestRequest>("/p/low");
  low->setQueuePriority(platform::Operation::Priority::VeryLow);
  auto lowOutcome = send(low);
  auto normal = send(std::make_shared<TestRequest>("/p/normal"));
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor({lowOutcome, normal}));
  const auto requests = server.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("/webapps/services/p/normal", requests[0].path);
  EXPECT_EQ("/webapps/services/p/low", requests[1].path);
}

TEST_F(ClientTest, ServerSettingsCallParsesTheAnswer) {
  server.get("/webapps/services/settings/apps", Reply::json(R"({"adRequestInterval":30})"));
  std::shared_ptr<VXNSettingsSuccessResponse> result;
  // Passes no error block; a failed call would leave result null and the wait below would run out.
  engine->requestServerSettings([&](const auto& r) { result = r; }, nullptr);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return result != nullptr; }, 60.0));
  EXPECT_EQ(30, result->settings.adRequestInterval.value_or(0));
}

TEST(NetworkEngineSingleton, DefaultEngineIsCreatedOnceAndReplaceable) {
  // The shared engine is global to the process, so the test starts by removing one that may be
  // left. sharedModule does not create an engine, while defaultEngine does.
  VXNetworkEngine::setSharedEngine(nullptr);
  EXPECT_EQ(nullptr, VXNetworkEngine::sharedModule());
  auto first = VXNetworkEngine::defaultEngine();
  EXPECT_EQ(first, VXNetworkEngine::defaultEngine());
  EXPECT_FALSE(first->serverDomain());
  EXPECT_TRUE(first->isDeflateCompressionEnabled());
  EXPECT_FALSE(first->isLoggingEnabled());
  EXPECT_EQ(0u, first->appFeatureSet());
  EXPECT_EQ(platform::DispatchQueue::main(), first->callback_queue());
  VXNetworkEngine::setSharedEngine(nullptr);
  auto second = VXNetworkEngine::defaultEngine();
  // first still holds the old engine, so the new one cannot have been given the same address and
  // the comparison is reliable.
  EXPECT_NE(first, second);
  // Leaves no shared engine behind for tests that run later.
  VXNetworkEngine::setSharedEngine(nullptr);
}

}  // namespace
}  // namespace kv::test
