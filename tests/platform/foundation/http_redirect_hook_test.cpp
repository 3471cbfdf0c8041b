// The will-redirect hook of URL loading: every hop is offered before it is
// followed, the load waits for the answer, and a refused hop ends the load with
// the redirect as its answer.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/http_client.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_connection.h"
#include "tests/support/server_double.h"

namespace platform {
namespace {

using kv::test::Reply;
using kv::test::ServerDouble;

// What a load's callbacks hand to the test thread, guarded by mutex. done is set last and under
// the same lock as the outcome, so whoever sees it true also sees the final result or error.
struct HookedLoad {
  std::mutex mutex;
  std::vector<std::string> offered;  // "<status> <method> <next URL>"
  std::optional<URLLoadResult> result;
  std::optional<Error> error;
  bool done = false;
};

// Starts a load whose hook records each offer and answers with decide(offer index).
std::shared_ptr<HookedLoad> startHooked(URLRequest request,
                                        std::function<bool(size_t index)> decide) {
  auto load = std::make_shared<HookedLoad>();
  // Collects the response and bytes without a lock, because the test cannot reach it until
  // onComplete moves it into the load.
  auto body = std::make_shared<URLLoadResult>();
  http_detail::TransferEvents events;
  events.onResponse = [body](const HTTPURLResponse& r) { body->response = r; };
  events.onData = [body](const std::uint8_t* bytes, size_t n) {
    body->data.insert(body->data.end(), bytes, bytes + n);
  };
  // The callbacks hold the load by shared pointer, so it stays valid even if the test returns
  // before the transfer ends.
  events.onWillRedirect = [load, decide](const HTTPURLResponse& redirect, const URLRequest& next,
                                         std::function<void(bool)> answer) {
    size_t index;
    {
      // The lock ends with this block, before decide and answer run. Completing the load takes the
      // same non-recursive mutex, so answering while holding it could deadlock.
      std::lock_guard lock(load->mutex);
      index = load->offered.size();
      load->offered.push_back(std::to_string(redirect.statusCode) + " " + next.httpMethod + " " +
                              next.url.absoluteString());
    }
    answer(decide(index));
  };
  events.onComplete = [load, body](std::optional<Error> error) {
    std::lock_guard lock(load->mutex);
    load->error = std::move(error);
    // Only a load without an error gets a result, so after completion exactly one of the two is
    // set.
    if (!load->error)
      load->result = std::move(*body);
    load->done = true;
  };
  http_detail::startTransfer(request, std::move(events));
  return load;
}

// Polls up to 500 times with 10 ms pauses, about five seconds, so a load that never completes
// fails the test instead of hanging it. Tests read the load without locking afterwards, which
// relies on completion being its last event.
bool waitDone(const std::shared_ptr<HookedLoad>& load) {
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard lock(load->mutex);
      if (load->done)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class RedirectHookTest : public ::testing::Test {
 protected:
  // The chain is /start, 302 to a relative address, then /middle, 307 to an absolute one, then
  // /end. Both ways of writing a Location are covered.
  void SetUp() override {
    server_.get("/start", Reply::redirect("/middle"));
    server_.get("/middle", Reply::redirect(server_.url("/end"), 307));
    server_.get("/end", Reply::text("arrived"));
  }
  URLRequest at(const std::string& path) { return URLRequest(*URL::parse(server_.url(path))); }
  ServerDouble server_;
};

TEST_F(RedirectHookTest, EveryHopIsOfferedInOrderBeforeItIsFollowed) {
  auto load = startHooked(at("/start"), [](size_t) { return true; });
  ASSERT_TRUE(waitDone(load));
  ASSERT_TRUE(load->result) << load->error->localizedDescription();
  EXPECT_EQ(load->result->bodyString(), "arrived");
  EXPECT_EQ(load->result->response.url.absoluteString(), server_.url("/end"));
  // The relative Location has been resolved by the time it is offered, so the hook sees a full
  // address.
  EXPECT_EQ(load->offered, (std::vector<std::string>{"302 GET " + server_.url("/middle"),
                                                     "307 GET " + server_.url("/end")}));
}

TEST_F(RedirectHookTest, ARefusedHopEndsTheLoadWithTheRedirectAsItsAnswer) {
  // Offer 0, to /middle, is accepted and offer 1, to /end, is refused, so the answer is the 307
  // that /middle sent.
  auto load = startHooked(at("/start"), [](size_t index) { return index == 0; });
  ASSERT_TRUE(waitDone(load));
  ASSERT_TRUE(load->result);
  EXPECT_EQ(load->result->response.statusCode, 307);
  EXPECT_EQ(load->result->response.url.absoluteString(), server_.url("/middle"));
  EXPECT_EQ(load->result->response.valueForHTTPHeaderField("Location"), server_.url("/end"));
  EXPECT_TRUE(load->result->data.empty());
  EXPECT_TRUE(server_.requestsTo("/end").empty()) << "the refused hop never went out";
}

TEST_F(RedirectHookTest, AnAppSchemeIsOfferedAndCannotBeLoaded) {
  server_.get("/dialog", Reply::redirect("fbconnect://success?request=12"));
  auto stopped = startHooked(at("/dialog"), [](size_t) { return false; });
  ASSERT_TRUE(waitDone(stopped));
  // The hook sees the target even though its scheme cannot be loaded, so a caller can pick up the
  // address and stop there.
  EXPECT_EQ(stopped->offered, std::vector<std::string>{"302 GET fbconnect://success?request=12"});
  ASSERT_TRUE(stopped->result);
  EXPECT_EQ(stopped->result->response.statusCode, 302);

  auto followed = startHooked(at("/dialog"), [](size_t) { return true; });
  ASSERT_TRUE(waitDone(followed));
  ASSERT_TRUE(followed->error);
  // Accepting the hop makes the load try the address, and it ends with an error instead of the
  // redirect.
  EXPECT_EQ(followed->error->code, url_error::kUnsupportedURL);

  // Without the hook such a redirect is a bad answer, as before.
  auto plain = sendSynchronousRequest(at("/dialog"));
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().code, url_error::kBadServerResponse);
}

TEST_F(RedirectHookTest, TheLoadWaitsForALateAnswerFromAnotherThread) {
  std::atomic<bool> answered{false};
  std::thread answering;
  auto load = std::make_shared<HookedLoad>();
  http_detail::TransferEvents events;
  events.onWillRedirect = [&](const HTTPURLResponse&, const URLRequest&,
                              std::function<void(bool)> decide) {
    // The hook returns before any answer is given. The thread takes its own copy of decide, since
    // the parameter is gone once the hook has returned.
    answering = std::thread([decide, &answered] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      answered = true;
      decide(true);
      decide(false);  // a second answer changes nothing
    });
  };
  events.onComplete = [load](std::optional<Error> error) {
    std::lock_guard lock(load->mutex);
    load->error = std::move(error);
    load->done = true;
  };
  // Starting at /middle leaves a single hop, so the hook runs once. A second run would assign to a
  // thread that is still joinable, which terminates the program.
  URLRequest request = at("/middle");
  http_detail::startTransfer(request, std::move(events));
  ASSERT_TRUE(waitDone(load));
  // Joining first means the second answer has been given too before the outcome and the request
  // count are checked.
  answering.join();
  EXPECT_TRUE(answered);
  EXPECT_FALSE(load->error);
  EXPECT_EQ(server_.requestsTo("/end").size(), 1u);
}

// A 303 turns the POST into a GET without a body. The hook must already be offered that GET, and
// the server must receive the same.
TEST_F(RedirectHookTest, TheOfferedRequestIsTheOneThatWouldBeSent) {
  server_.post("/form", Reply::redirect("/end", 303));
  URLRequest post = at("/form");
  post.httpMethod = "POST";
  post.setHTTPBody("a=1");
  post.setValue("application/x-www-form-urlencoded", "Content-Type");
  auto load = startHooked(post, [](size_t) { return true; });
  ASSERT_TRUE(waitDone(load));
  EXPECT_EQ(load->offered, std::vector<std::string>{"303 GET " + server_.url("/end")});
  EXPECT_EQ(server_.requestsTo("/end").at(0).method, "GET");
  EXPECT_TRUE(server_.requestsTo("/end").at(0).body.empty());
}

TEST_F(RedirectHookTest, ConnectionsAskTheirQueue) {
  std::vector<std::string> offered;
  bool onMain = false, finished = false;
  URLConnection::Handlers handlers;
  handlers.onWillRedirect = [&](URLConnection&, const URLRequest& next, const HTTPURLResponse& r) {
    onMain = isMainThread();
    offered.push_back(next.url.path());
    // Here the return value is the answer: /middle is followed and /end is refused.
    return next.url.path() != "/end";
  };
  int status = 0;
  handlers.onResponse = [&](URLConnection&, const HTTPURLResponse& r) { status = r.statusCode; };
  handlers.onFinish = [&](URLConnection&) { finished = true; };
  auto connection = URLConnection::create(at("/start"), std::move(handlers));
  // The hook is expected on the main thread, so the main loop has to run here for the load to get
  // its answer. That is also why plain variables serve without a lock.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished; }, 5));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(offered, (std::vector<std::string>{"/middle", "/end"}));
  // The refusal arrives as a normal finish, with the 307 from /middle as the response.
  EXPECT_EQ(status, 307);
}

}  // namespace
}  // namespace platform
