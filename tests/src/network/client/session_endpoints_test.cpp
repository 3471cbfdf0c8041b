/*
 * Drives the run session requests against the scripted server and checks both what is sent and
 * what the callbacks report. Requests are either built directly and handed to send(), or made by
 * engine calls whose callbacks fill a shared Outcome. The sync tests count callbacks in a
 * SyncRecord instead, since one sync call can lead to several requests: v2 goes by page number, v3
 * by a cursor from the server. Tests that send set the user and the scripted answers first, then
 * call and wait, and read the recorded requests last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/run_loop.h"
#include "src/network/client/requests/vx_server_request_sessions.h"
#include "src/network/objects/upload_payload.h"
#include "tests/src/network/client/endpoint_test_support.h"

namespace kv::test {
namespace {

// The numbers fit together: end minus start is 3600000 ms, which is the duration of 3500000 plus
// the pause of 100000. The distance has a fraction on purpose, so that the expected "10235" shows
// rounding and not truncation. Many expected bodies below repeat these values, so a change here
// has to be made there too.
VXNetworkSession sampleSession() {
  VXNetworkSession s;
  s.globalSessionId = 4711;
  s.sportType = 3;
  s.startUnixTimestamp = 1400000000123;
  s.endUnixTimestamp = 1400003600123;
  s.duration = 3500000;
  s.pause = 100000;
  s.distance = 10234.6f;
  s.upwardInMeter = 120;
  s.downwardInMeter = 80;
  s.calories = 650;
  return s;
}

class SessionEndpointsTest : public ClientTest {
 protected:
  // Hands a new Outcome to the call and waits until it is answered. The wait is checked with
  // EXPECT because the ASSERT macros return without a value and so cannot be used in a function
  // that returns one. The caller gets the Outcome even after a timeout.
  std::shared_ptr<Outcome> run(const std::function<void(const std::shared_ptr<Outcome>&)>& call) {
    auto outcome = std::make_shared<Outcome>();
    call(outcome);
    EXPECT_TRUE(waitFor({outcome}));
    return outcome;
  }
};

// One row of the body table. The request comes from a factory and not as a finished object, so it
// is built when its row runs, after the user has been set.
struct SessionBodyCase {
  const char* name;
  const char* path;
  std::function<VXServerOperationPtr()> make;
  std::string body;  // JSON, "" for no body
};

TEST_F(SessionEndpointsTest, PathsAndBodies) {
  engine->setUser(emailUser(true));
  auto manual = sampleSession();
  manual.manuallyEntered = true;
  manual.globalSessionId = 0;
  // An unset calorie count leaves the key out of the manual upload, whereas the id 0 set above is
  // still sent, as "0".
  manual.calories.reset();
  // Copied before the extra info is added, so "manual" stays the bare case and the two expected
  // bodies differ in additionalInfoData alone.
  auto noted = manual;
  noted.additionalInfo = VXNetworkAdditionalSessionInfo();
  noted.additionalInfo->note = "easy run";
  auto full = sampleSession();
  full.manuallyEntered = true;
  full.additionalInfo = VXNetworkAdditionalSessionInfo();
  full.additionalInfo->weather = 2;
  full.additionalInfo->feeling = 1;
  full.additionalInfo->surface = 4;
  full.additionalInfo->temperature = -3;
  full.heartRateTraceData = VXNetworkHeartRateTraceData();
  // The summaries are cut to whole numbers: 141.7 gives 141, 175.2 gives 175 and the cadence of
  // 90.9 gives 90. The distance is treated differently, as 10234.6 becomes 10235. The cadence
  // average stays unset, so the body has no key for it.
  full.heartRateTraceData->avg = 141.7f;
  full.heartRateTraceData->max = 175.2f;
  full.cadenceTraceData = VXNetworkCadenceTraceData();
  full.cadenceTraceData->max = 90.9f;
  full.extendedData = platform::Dictionary{{"humidity", 40}};
  auto routed = sampleSession();
  routed.globalRouteId = "route-9";

  // The factories that capture do so by reference, so the sessions above must outlive this table.
  // The row "upload" takes its expected body from VXSessionUploadHelper: it proves that the
  // request sends the helper's dictionary, not that the dictionary itself has the right content.
  const std::vector<SessionBodyCase> cases = {
      {"details with GPS and heart rate", "/runsessions/v2/4711/details",
       [] {
         // The first two flags ask for GPS and heart rate. Heart rate adds two keys, the trace and
         // includeHeartRateZones, and flags that are false add no key at all.
         return std::make_shared<VXServerRequestSessionDetails>(4711, true, true, false, false,
                                                                false);
       },
       R"({"includeGpsTrace":{"include":"true","version":"1"},
           "includeHeartRateTrace":{"include":"true","version":"1"},
           "includeHeartRateZones":"true"})"},
      {"details with the other traces", "/runsessions/v2/4711/details",
       [] {
         return std::make_shared<VXServerRequestSessionDetails>(4711, false, false, true, true,
                                                                true);
       },
       R"({"includeCadenceTrace":{"include":"true","version":"1"},
           "includeSpeedTrace":{"include":"true","version":"1"},
           "includeStepTrace":{"include":"true","version":"1"}})"},
      {"details without traces", "/runsessions/v2/4711/details",
       [] {
         return std::make_shared<VXServerRequestSessionDetails>(4711, false, false, false, false,
                                                                false);
       },
       "{}"},
      {"delete", "/runsessions/v2/delete",
       [] {
         // The second id lies above 2^54, where a double can no longer hold every whole number.
         // Sent as a string it keeps its last digits. An empty list, in the next row, gives an
         // empty body and not an empty array.
         return std::make_shared<VXServerRequestDeleteSession>(
             std::vector<std::uint64_t>{5, 18446744073709551u});
       },
       R"({"sessionsToBeDeleted":["5","18446744073709551"]})"},
      {"delete nothing", "/runsessions/v2/delete",
       [] { return std::make_shared<VXServerRequestDeleteSession>(std::vector<std::uint64_t>{}); },
       ""},
      {"manual session, bare", "/runsessions/uploadManual",
       [&] { return std::make_shared<VXServerRequestUploadManualSession>(manual, std::nullopt); },
       R"({"oldSessionId":"0","sportTypeId":"3","startTime":"1400000000123","duration":"3500000",
           "pause":"100000","distance":"10235"})"},
      {"manual session with a note", "/runsessions/uploadManual",
       [&] { return std::make_shared<VXServerRequestUploadManualSession>(noted, std::nullopt); },
       R"({"oldSessionId":"0","sportTypeId":"3","startTime":"1400000000123","duration":"3500000",
           "pause":"100000","distance":"10235","additionalInfoData":{"notes":"easy run"}})"},
      {"manual session, full", "/runsessions/uploadManual",
       [&] {
         // The date ends in 500 ms and must arrive as "1300000000500", so it may not be cut to
         // whole seconds on the way.
         return std::make_shared<VXServerRequestUploadManualSession>(
             full, platform::Date::fromMillis(1300000000500));
       },
       R"({"oldSessionId":"4711","sportTypeId":"3","startTime":"1400000000123","duration":"3500000",
           "pause":"100000","distance":"10235","calories":650,
           "additionalInfoData":{"weatherId":2,"feelingId":1,"surfaceId":4,"temperature":-3,
             "pulseAvg":141,"pulseMax":175,"cadenceMax":90},
           "extendedData":{"humidity":40},"gamification":{"lastUpdatedAt":"1300000000500"}})"},
      {"upload", "/runsessions/v2/upload",
       [&] { return std::make_shared<VXServerRequestUploadSession>(full); },
       platform::JSONSerialization::dataWithJSONObject(
           VXSessionUploadHelper::dictionaryForSession(full))
           .value()},
      {"start live session", "/runsessions/startSession",
       [&] { return std::make_shared<VXServerRequestStartSession>(routed, false, true, "fb-tok"); },
       R"({"startTime":"1400000000123","sportTypeId":"3","allowCheering":"true",
           "requestRetry":"false","routeId":"route-9","fbAccessToken":"fb-tok"})"},
      {"start live session, retry", "/runsessions/startSession",
       [&] {
         // The session has no route and no token is passed, so routeId and fbAccessToken are
         // missing from the body instead of being sent empty. The two flags are swapped against
         // the row above, which shows that each reaches its own key.
         return std::make_shared<VXServerRequestStartSession>(manual, true, false, std::nullopt);
       },
       R"({"startTime":"1400000000123","sportTypeId":"3","allowCheering":"false",
           "requestRetry":"true"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the requests of the row before, so that lastRequest() below cannot return an old one
    // if this row sends nothing.
    server.clearRequests();
    server.post(at(c.path), Reply::json("{}"));
    auto outcome = send(c.make());
    ASSERT_TRUE(waitFor({outcome}));
    EXPECT_EQ(1, outcome->successes);
    const auto request = server.lastRequest();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ(at(c.path), request.path);
    // Both sides go through canonicalJson because the expected texts are wrapped and indented for
    // reading, unlike what the request sends.
    EXPECT_EQ(canonicalJson(c.body), canonicalJson(request.body));
  }
}

// Summaries without samples (NaN) or beyond 32 bits have no integer of their own.
TEST_F(SessionEndpointsTest, ManualSessionSummariesSaturate) {
  const float inf = std::numeric_limits<float>::infinity();
  auto session = sampleSession();
  session.manuallyEntered = true;
  session.heartRateTraceData.emplace();
  session.heartRateTraceData->avg = std::nanf("");
  // Converting NaN, an infinity or an out-of-range float straight to an integer is undefined in
  // C++. The request therefore has to settle these cases itself: NaN gives 0, and the infinities
  // give the largest and smallest 32-bit values. The ordinary 95.7 is included to show that normal
  // values are still just cut to 95.
  session.heartRateTraceData->max = inf;
  session.cadenceTraceData.emplace();
  session.cadenceTraceData->avg = -inf;
  session.cadenceTraceData->max = 95.7f;
  // Nothing is sent in this test. The body is there as soon as the request is constructed, so it
  // can be read directly.
  VXServerRequestUploadManualSession request(session, std::nullopt);
  const platform::Value& info = request.requestHttpBody["additionalInfoData"];
  EXPECT_EQ(0, info["pulseAvg"].integerValue());
  EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), info["pulseMax"].integerValue());
  EXPECT_EQ(std::numeric_limits<std::int32_t>::min(), info["cadenceAvg"].integerValue());
  EXPECT_EQ(95, info["cadenceMax"].integerValue());
}

TEST_F(SessionEndpointsTest, EngineChoosesTheRequest) {
  engine->setUser(emailUser(true));
  // The wildcard answers the upload, manual upload and details paths alike, so the recorded path
  // shows which request the engine picked.
  server.post(at("/runsessions/*"), Reply::json(R"({"runSessionId":99})"));
  auto plain = sampleSession();
  auto manual = sampleSession();
  manual.manuallyEntered = true;
  const auto gamification = platform::Date::fromMillis(1300000000000);
  auto a = run([&](auto o) {
    engine->uploadSession(plain, gamification, successInto<VXNUploadSessionSuccessResponse>(o),
                          errorInto(o));
  });
  EXPECT_EQ(at("/runsessions/v2/upload"), server.lastRequest().path);
  // The date is passed in both uploads, but the plain upload leaves it out. It shows up only in
  // the manual one below.
  EXPECT_FALSE(server.lastRequest().json().asDictionary().count("gamification"));
  EXPECT_EQ(99, std::dynamic_pointer_cast<VXNUploadSessionSuccessResponse>(a->success)
                    ->globalSessionId.value_or(0));
  run([&](auto o) {
    engine->uploadSession(manual, gamification, successInto<VXNUploadSessionSuccessResponse>(o),
                          errorInto(o));
  });
  EXPECT_EQ(at("/runsessions/uploadManual"), server.lastRequest().path);
  EXPECT_EQ("1300000000000",
            server.lastRequest().json()["gamification"]["lastUpdatedAt"].stringValue());
  // Option bits split into the five trace flags; elevation is not one of them.
  run([&](auto o) {
    engine->loadSessionWithGlobalId(12, 0x7e, successInto<VXNLoadSessionSuccessResponse>(o),
                                    errorInto(o));
  });
  const auto details = server.lastRequest();
  EXPECT_EQ(at("/runsessions/v2/12/details"), details.path);
  const platform::Value body = details.json();
  const auto& keys = body.asDictionary();
  // Six keys for five traces: heart rate brings includeHeartRateZones along with its own trace.
  // The mask 0x7e has bits 1 to 6 set, so one of its six set bits adds no trace key.
  EXPECT_EQ(6u, keys.size());
  EXPECT_FALSE(keys.count("includeElevationTrace"));
}

TEST_F(SessionEndpointsTest, LiveBodiesShareOneShape) {
  engine->setUser(emailUser(true));
  server.post(at("/runsessions/v2/*"), Reply::json("{}"));
  auto session = sampleSession();
  // Unlike the manual upload, which drops the key, the live bodies send a missing calorie count as
  // "0".
  session.calories.reset();
  session.globalSessionId = 0;  // not checked: "0" goes into the path
  // Truncated, as the body's time is: millis() rounds, so a start at x.9996 s
  // would otherwise count as the next second.
  const std::int64_t before = static_cast<std::int64_t>(
      std::floor(platform::Date::now().timeIntervalSince1970() * 1000.0));
  // Built while the queue waits: the time is the creation time.
  engine->suspendNetworkRequests();
  auto update = std::make_shared<Outcome>();
  engine->updateLiveTrackingSession(
      session, successInto<VXNLiveTrackingUpdateSuccessResponse>(update), errorInto(update));
  auto end = std::make_shared<Outcome>();
  engine->endLiveTrackingSession(session, successInto<VXNEndLiveTrackingSuccessResponse>(end),
                                 errorInto(end));
  // Read before the queue is resumed. A time stamped at sending could be later than this, while
  // one stamped at creation cannot, which is what the upper bound below relies on.
  const std::int64_t after = platform::Date::now().millis();
  engine->resumeNetworkRequests();
  ASSERT_TRUE(waitFor({update, end}));
  EXPECT_TRUE(std::dynamic_pointer_cast<VXNLiveTrackingUpdateSuccessResponse>(update->success));
  EXPECT_TRUE(std::dynamic_pointer_cast<VXNEndLiveTrackingSuccessResponse>(end->success));
  const auto requests = server.requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ(at("/runsessions/v2/0/live/location"), requests[0].path);
  EXPECT_EQ(at("/runsessions/v2/0/end"), requests[1].path);
  for (const auto& request : requests) {
    platform::Value body = request.json();
    const std::int64_t time = std::stoll(body["time"].stringValue());
    EXPECT_EQ(0, time % 1000);
    // The body's time is cut to the full second, so the lower bound must be cut too. With before
    // at 1400000000700, a request created in the same second carries 1400000000000, which is less
    // than before but equal to the bound.
    EXPECT_GE(time, before - before % 1000);
    EXPECT_LE(time, after);
    // The time differs from run to run, so it is replaced by a fixed text in a copy. The remaining
    // fields can then be compared exactly, with one expected text for both requests.
    platform::Value rest = body;
    rest.set("time", "t");
    EXPECT_EQ(canonicalJson(R"({"time":"t","duration":"3500000","distance":"10235",
        "elevationGain":"120","elevationLoss":"80","calories":"0","pause":"100000"})"),
              canonicalJson(platform::JSONSerialization::dataWithJSONObject(rest).value()));
  }
}

TEST_F(SessionEndpointsTest, StartSessionMarksRepeatedAttemptsAsRetries) {
  engine->setUser(emailUser(true));
  // The first connection is dropped and the second attempt succeeds. The caller sees one success
  // and no sign of the repeat, but the body must change between the attempts: requestRetry goes
  // from "false" to "true". A body built once and sent again unchanged would fail here.
  server.onSequence("POST", at("/runsessions/startSession"),
                    {Reply::json("{}").dropConnection(), Reply::json(R"({"runSessionId":5})")});
  auto outcome = run([&](auto o) {
    engine->startLiveTrackingSession(sampleSession(), false, true, std::nullopt,
                                     successInto<VXNStartLiveTrackingSuccessResponse>(o),
                                     errorInto(o));
  });
  ASSERT_EQ(1, outcome->successes);
  EXPECT_EQ(5, std::dynamic_pointer_cast<VXNStartLiveTrackingSuccessResponse>(outcome->success)
                   ->globalSessionId.value_or(0));
  const auto requests = server.requestsTo(at("/runsessions/startSession"));
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("false", requests[0].json()["requestRetry"].stringValue());
  EXPECT_EQ("true", requests[1].json()["requestRetry"].stringValue());
}

TEST_F(SessionEndpointsTest, ErrorStatuses) {
  struct Case {
    const char* path;
    int status;
    std::function<VXServerOperationPtr()> make;
  };
  const Case cases[] = {
      {"/runsessions/v2/1/details", 404,
       [] {
         return std::make_shared<VXServerRequestSessionDetails>(1, true, false, false, false,
                                                                false);
       }},
      {"/runsessions/v2/upload", 500,
       [] { return std::make_shared<VXServerRequestUploadSession>(sampleSession()); }},
      {"/runsessions/v3/sync", 401,
       [] { return std::make_shared<VXServerRequestSyncV3Sessions>(0, 0, nullptr, 20); }},
      {"/runsessions/startSession", 402,
       [] {
         return std::make_shared<VXServerRequestStartSession>(sampleSession(), false, false,
                                                              std::nullopt);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Set again for each row, so that no row depends on what the status before it did to the
    // engine's user.
    engine->setUser(emailUser(true));
    server.post(at(c.path), Reply::withStatus(c.status));
    auto outcome = send(c.make());
    ASSERT_TRUE(waitFor({outcome}));
    // This must be an ASSERT, because the lines below dereference the error. The status has to
    // appear twice, as the HTTP status and as the code of the inner error, although the scripted
    // reply is given nothing but a status.
    ASSERT_EQ(1, outcome->errors);
    EXPECT_EQ(c.status, outcome->error->httpStatusCode);
    ASSERT_TRUE(outcome->error->error.has_value());
    EXPECT_EQ(c.status, outcome->error->error->code);
  }
}

// --- sync --------------------------------------------------------------------------------

platform::Value sessionsJson(int count) {
  // Builds an array of sessions that have just an id, counted from 1: a count of 2 gives
  // [{"id":"1"},{"id":"2"}], and 0 gives an empty array. The number of entries is what matters to
  // the v2 paging.
  std::string json = "[";
  for (int i = 0; i < count; ++i)
    json += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(i + 1) + "\"}";
  json += "]";
  return platform::JSONSerialization::JSONObjectWithData(json).value();
}

// Counts the callbacks of one sync. It is mostly held by shared_ptr and copied into the callbacks,
// so it stays valid if one of them runs after the test has stopped waiting.
struct SyncRecord {
  int pages = 0;
  int finished = 0;
  int errors = 0;
  std::shared_ptr<VXNErrorResponse> error;
  // Pages do not count as done, since more may follow. A cancelled sync reports neither a finish
  // nor an error, so this stays false for it and waiting on it would time out.
  bool done() const { return finished + errors > 0; }
};

class SessionSyncTest : public SessionEndpointsTest {
 protected:
  // Answers v2 pages with the given session counts, by the page number asked for.
  void serveV2Pages(std::vector<int> counts, int failingPage = 0) {
    // The lists are captured by value because the handler runs long after this function has
    // returned. With counts {20, 20, 3}, page 3 gets 3 sessions and page 4 would get none. Pages
    // are asked for from 1 on, so the default failingPage of 0 matches no request.
    server.on("POST", at("/runsessions/v2/sync"), [counts, failingPage](const RecordedRequest& r) {
      const int page = std::stoi(r.json()["page"].stringValue());
      if (page == failingPage)
        return Reply::withStatus(500);
      const int count = page >= 1 && page <= static_cast<int>(counts.size()) ? counts[page - 1] : 0;
      return Reply::jsonValue(
          platform::Dictionary{{"page", page}, {"sessions", sessionsJson(count)}});
    });
  }

  // Starts a v2 sync with fixed arguments: timestamp 1234, GPS traces and 20 sessions per page.
  // Tests that want a full page must therefore serve exactly 20. The onPage hook gets the page by
  // non-const reference so that it can set cancelSync on it.
  std::shared_ptr<SyncRecord> syncV2(
      const VXNSessionSyncUploads* uploads,
      std::function<void(VXNSyncSessionSuccessResponse&)> onPage = {}) {
    auto record = std::make_shared<SyncRecord>();
    engine->syncSessionsWithLastSyncTimestamp(
        1234, kVXSessionTraceGPS, uploads, 20,
        [record, onPage](const std::shared_ptr<VXNSyncSessionSuccessResponse>& page) {
          // Counted before the hook runs, so the count already includes the page that the hook is
          // looking at.
          ++record->pages;
          if (onPage)
            onPage(*page);
        },
        [record] { ++record->finished; },
        [record](const std::shared_ptr<VXNErrorResponse>& error) {
          ++record->errors;
          record->error = error;
        },
        nullptr);
    return record;
  }

  // Returns false on a timeout. After the end has been reported it still passes the barrier, so
  // that a surplus page or a second finish would show up in the counts.
  bool waitForSync(const std::shared_ptr<SyncRecord>& record) {
    if (!platform::RunLoop::main().runUntil([&] { return record->done(); }, 60.0))
      return false;
    barrier();  // nothing more arrives afterwards
    return true;
  }
};

TEST_F(SessionSyncTest, V2PagesWhilePagesComeBackFull) {
  engine->setUser(emailUser(true));
  struct Case {
    const char* name;
    std::vector<int> counts;
    int requests;
  };
  // A page with as many sessions as perPage may have a successor, and a shorter one is the last.
  // That is why {20, 0} needs a second request just to learn that nothing is left, while {5} is
  // done after one.
  const Case cases[] = {
      {"20, 20, 3", {20, 20, 3}, 3},
      {"20, then empty", {20, 0}, 2},
      {"short first page", {5}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    serveV2Pages(c.counts);
    VXNSessionSyncUploads uploads;
    uploads.localSessions.push_back(std::make_shared<VXNetworkSession>(sampleSession()));
    auto record = syncV2(&uploads);
    ASSERT_TRUE(waitForSync(record));
    EXPECT_EQ(c.requests, record->pages);
    EXPECT_EQ(1, record->finished);
    EXPECT_EQ(0, record->errors);
    const auto requests = server.requestsTo(at("/runsessions/v2/sync"));
    ASSERT_EQ(static_cast<size_t>(c.requests), requests.size());
    for (size_t i = 0; i < requests.size(); ++i) {
      const platform::Value body = requests[i].json();
      EXPECT_EQ(std::to_string(i + 1), body["page"].stringValue());
      EXPECT_EQ("20", body["perPage"].stringValue());
      EXPECT_EQ("1234", body["lastUpdatedAt"].stringValue());
      EXPECT_TRUE(body["includeGpsTrace"].isDictionary());
      // Only the first page carries the uploads.
      EXPECT_EQ(i == 0, body.asDictionary().count("uploadSessions") == 1);
    }
  }
}

TEST_F(SessionSyncTest, V2StopsWhenThePageCallbackCancels) {
  engine->setUser(emailUser(true));
  serveV2Pages({20, 20, 20});
  auto record = syncV2(nullptr, [](VXNSyncSessionSuccessResponse& page) {
    // Page 3 would be full as well, so the cancel is the one reason to stop at two requests. Such
    // a stop still counts as a regular end and calls the finished callback.
    if (page.page == 2)
      page.cancelSync = true;
  });
  ASSERT_TRUE(waitForSync(record));
  EXPECT_EQ(2, record->pages);
  EXPECT_EQ(1, record->finished);
  EXPECT_EQ(2u, server.requestsTo(at("/runsessions/v2/sync")).size());
}

TEST_F(SessionSyncTest, V2CancelOfTheWaitingPageEndsSilently) {
  engine->setUser(emailUser(true));
  serveV2Pages({20, 20, 20});
  auto record =
      syncV2(nullptr, [this](VXNSyncSessionSuccessResponse&) { engine->suspendNetworkRequests(); });
  // Wait until the second page is queued behind the suspended queue.
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return record->pages == 1 && engine->operationCount() == 1; }, 60.0));
  // Page 2 is waiting in the suspended queue at this point, so it can be cancelled before it is
  // sent. Resuming first would let it go out and spoil the count of one request.
  engine->cancelAllRequestsOfKind<VXServerRequestSyncV2Sessions>();
  engine->resumeNetworkRequests();
  // No callback is expected after the cancel, so there is no result to wait for. The barrier gives
  // a wrong one the time to arrive.
  barrier();
  EXPECT_EQ(1, record->pages);
  EXPECT_EQ(0, record->finished);
  EXPECT_EQ(0, record->errors);
  EXPECT_EQ(1u, server.requestsTo(at("/runsessions/v2/sync")).size());
}

TEST_F(SessionSyncTest, V2FailingPageGivesOneErrorAndNoFinish) {
  engine->setUser(emailUser(true));
  // The second page answers with status 500. Page 1 has been delivered by then and stays counted,
  // and the sync ends with the error in place of a finish.
  serveV2Pages({20, 20, 20}, 2);
  auto record = syncV2(nullptr);
  ASSERT_TRUE(waitForSync(record));
  EXPECT_EQ(1, record->pages);
  EXPECT_EQ(0, record->finished);
  ASSERT_EQ(1, record->errors);
  EXPECT_EQ(500, record->error->httpStatusCode);
}

TEST_F(SessionSyncTest, V2AnswerWithoutPageNumberStillMovesOn) {
  engine->setUser(emailUser(true));
  server.on("POST", at("/runsessions/v2/sync"), [](const RecordedRequest& r) {
    const int page = std::stoi(r.json()["page"].stringValue());
    // The answer names no page, so the client has to count on from its own request. Pages 1 and 2
    // are full and page 3 is empty, which makes three pages in all.
    return Reply::jsonValue(platform::Dictionary{{"sessions", sessionsJson(page < 3 ? 20 : 0)}});
  });
  auto record = syncV2(nullptr);
  ASSERT_TRUE(waitForSync(record));
  EXPECT_EQ(3, record->pages);
  EXPECT_EQ(1, record->finished);
}

TEST_F(SessionSyncTest, V3FollowsTheServerCursor) {
  engine->setUser(emailUser(true));
  // The answer depends on the cursor sent, so a wrong cursor breaks the chain 1000, 1400000000000,
  // 1500000000000. The second answer has no sessions at all and the sync still goes on: v3 follows
  // the flag and the cursor, not the number of sessions as v2 does.
  server.on("POST", at("/runsessions/v3/sync"), [](const RecordedRequest& r) {
    const std::string from = r.json()["syncedUntil"].stringValue();
    if (from == "1000")
      return Reply::json(
          R"({"moreItemsAvailable":true,"syncedUntil":1400000000000,"sessions":[{}]})");
    if (from == "1400000000000")
      return Reply::json(R"({"moreItemsAvailable":true,"syncedUntil":1500000000000})");
    return Reply::json(R"({"syncedUntil":1600000000000})");  // no flag: the end
  });
  VXNSessionSyncUploads uploads;
  uploads.deletedSessions.push_back({std::int64_t{77}, 1390000000000});
  auto record = std::make_shared<SyncRecord>();
  std::vector<std::int64_t> cursors;
  engine->syncSessionsWithLastUpdatedTimestamp(
      1000, kVXSessionTraceHeartRate, &uploads, 50,
      [&](const std::shared_ptr<VXNSyncV3SessionSuccessResponse>& page) {
        ++record->pages;
        cursors.push_back(page->syncedUntil.value_or(0));
      },
      nullptr,  // no finished callback: simply not called
      [record](const auto&) { ++record->errors; }, nullptr);
  // With no finished callback the third page is the last thing to wait for. The barrier after it
  // would let a fourth request or an error come in before the checks.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return record->pages == 3; }, 60.0));
  barrier();
  EXPECT_EQ(0, record->errors);
  EXPECT_EQ((std::vector<std::int64_t>{1400000000000, 1500000000000, 1600000000000}), cursors);
  const auto requests = server.requestsTo(at("/runsessions/v3/sync"));
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ(canonicalJson(R"({"syncedUntil":"1000","perPage":"50",
      "includeHeartRateTrace":{"include":"true","version":"1"},
      "uploadSessions":[{"oldSessionId":77,"deletedAt":1390000000000}]})"),
            canonicalJson(requests[0].body));
  // The second request keeps the page size and trace option but takes the new cursor and drops the
  // uploads, which would otherwise be sent twice.
  EXPECT_EQ(canonicalJson(R"({"syncedUntil":"1400000000000","perPage":"50",
      "includeHeartRateTrace":{"include":"true","version":"1"}})"),
            canonicalJson(requests[1].body));
}

TEST_F(SessionSyncTest, V3PageWithMoreItemsButNoCursorEndsTheSync) {
  engine->setUser(emailUser(true));
  // Without a cursor a next page would start over from the beginning.
  server.post(at("/runsessions/v3/sync"), Reply::json(R"({"moreItemsAvailable":true})"));
  auto record = std::make_shared<SyncRecord>();
  engine->syncSessionsWithLastUpdatedTimestamp(
      1000, 0, nullptr, 50,
      [record](const std::shared_ptr<VXNSyncV3SessionSuccessResponse>& page) {
        ++record->pages;
        EXPECT_TRUE(page->moreItemsAvailable.value_or(false));
        EXPECT_FALSE(page->syncedUntil);
      },
      [record] { ++record->finished; },
      [record](const std::shared_ptr<VXNErrorResponse>&) { ++record->errors; }, nullptr);
  // The page is delivered and the sync then finishes normally. The missing cursor is not reported
  // as an error, even though the server claims to have more.
  ASSERT_TRUE(waitForSync(record));
  EXPECT_EQ(1, record->pages);
  EXPECT_EQ(1, record->finished);
  EXPECT_EQ(0, record->errors);
  EXPECT_EQ(1u, server.requestsTo(at("/runsessions/v3/sync")).size());
}

TEST_F(SessionSyncTest, V3PageIsLetGoOnceHandledWithoutTheUploadsItSent) {
  engine->setUser(emailUser(true));
  server.post(at("/runsessions/v3/sync"),
              Reply::json(R"({"syncedUntil":1600000000000,"sessions":[{},{}]})"));
  VXNSessionSyncUploads uploads;
  uploads.deletedSessions.push_back({std::int64_t{77}, 1390000000000});
  auto record = std::make_shared<SyncRecord>();
  // A weak pointer can tell whether the page still exists without keeping it alive. A shared_ptr
  // here would make the check at the finish fail by itself.
  std::weak_ptr<VXNSyncV3SessionSuccessResponse> handled;
  bool pageGoneAtFinish = false;
  engine->syncSessionsWithLastUpdatedTimestamp(
      1000, 0, &uploads, 50,
      [&](const std::shared_ptr<VXNSyncV3SessionSuccessResponse>& page) {
        ++record->pages;
        handled = page;
        EXPECT_EQ(2u, page->sessions.size());
        EXPECT_EQ(1600000000000, page->syncedUntil.value_or(0));
        // The page still names its request, which kept its own values but not the uploads.
        auto request = std::dynamic_pointer_cast<VXServerOperation>(page->request);
        // Inside the callback a failed ASSERT leaves just the lambda, not the test. It still
        // protects the two lines below from a null request.
        ASSERT_NE(request, nullptr);
        EXPECT_EQ("1000", request->requestHttpBody["syncedUntil"].stringValue());
        EXPECT_FALSE(request->requestHttpBody.asDictionary().count("uploadSessions"));
      },
      [&] {
        // Checked inside the finished handler and not after the wait, because a page released
        // shortly after the handler would also look expired by then.
        pageGoneAtFinish = handled.expired();
        ++record->finished;
      },
      [record](const std::shared_ptr<VXNErrorResponse>&) { ++record->errors; }, nullptr);
  ASSERT_TRUE(waitForSync(record));
  EXPECT_EQ(1, record->pages);
  EXPECT_EQ(0, record->errors);
  // The finished handler may start a new pass: the applied page is no longer held by then.
  EXPECT_TRUE(pageGoneAtFinish);
  const auto requests = server.requestsTo(at("/runsessions/v3/sync"));
  ASSERT_EQ(1u, requests.size());
  // The counterpart to the check in the page callback: the uploads did go out on the wire and were
  // taken off the request afterwards.
  EXPECT_TRUE(requests[0].json().asDictionary().count("uploadSessions"));
}

TEST_F(SessionSyncTest, UploadsDecideTheLoginFirst) {
  struct Case {
    const char* name;
    VXNSessionSyncUploads uploads;
    const char* uploadSessions;  // expected JSON, nullptr for no key
    bool loginFirst;
  };
  VXNSessionSyncUploads onlyUnknownDeletes;
  // A deleted session without a server id cannot be named to the server, so it is left out of the
  // array. The uploads are still not empty, which is why the key is sent with "[]" and the login
  // comes first.
  onlyUnknownDeletes.deletedSessions.push_back({std::nullopt, 1390000000000});
  const Case cases[] = {
      {"deletes without server id", onlyUnknownDeletes, "[]", true},
      {"nothing to upload", VXNSessionSyncUploads(), nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    // Passes false, unlike the other tests here, so that a login can still be due. Set again for
    // each row, because the login in the first row could otherwise carry over into the second.
    engine->setUser(emailUser(false));
    server.post(at("/auth/login"), Reply::json("{}"));
    server.post(at("/runsessions/v3/sync"), Reply::json("{}"));
    // The second row passes a valid pointer to empty uploads, not a null one. It must still give
    // no key and no login, so the content decides and not the pointer.
    auto outcome = send(std::make_shared<VXServerRequestSyncV3Sessions>(0, 0, &c.uploads, 10));
    ASSERT_TRUE(waitFor({outcome}));
    const auto requests = server.requests();
    ASSERT_EQ(c.loginFirst ? 2u : 1u, requests.size());
    EXPECT_EQ(c.loginFirst, requests[0].path == at("/auth/login"));
    // The sync request is the last one in both rows, whether or not a login was sent ahead of it.
    const platform::Value body = requests.back().json();
    if (c.uploadSessions) {
      EXPECT_EQ(
          canonicalJson(c.uploadSessions),
          canonicalJson(
              platform::JSONSerialization::dataWithJSONObject(body["uploadSessions"]).value()));
    } else {
      EXPECT_FALSE(body.asDictionary().count("uploadSessions"));
    }
  }
}

}  // namespace
}  // namespace kv::test
