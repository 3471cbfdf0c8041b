// One session sync pass of 100 never-uploaded one-hour sessions with full traces: the uploads
// converted into the request body, and a page of 100 sessions with their traces applied. Reports
// the milliseconds of each step without network time and the peak resident memory against the
// request body; a whole pass against the loopback server double for comparison.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/secrets/secret_store.h"
#include "src/database/core/vx_database.h"
#include "src/database/core/vx_database_class.h"
#include "src/database/objects/vx_database_session_records.h"
#include "src/framework/core/vx_framework.h"
#include "src/framework/encoding/gps_trace_record.h"
#include "src/network/client/requests/vx_server_request_sessions.h"
#include "src/network/client/vx_network_engine.h"
#include "src/network/objects/upload_payload.h"
#include "src/session/sync/vx_session_sync_module.h"
#include "src/session/vx_distance_module.h"
#include "src/session/vx_gps_module.h"
#include "src/session/vx_session_module.h"
#include "src/session/vx_speed_module.h"
#include "src/user/vx_user_module.h"
#include "tests/support/fake_elevation_module.h"
#include "tests/support/process_memory.h"
#include "tests/support/recording_secret_store.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_bytes.h"

namespace {

constexpr int kSessions = 100;
constexpr int kPoints = 1800;  // one hour, a fix every 2 s
constexpr std::int64_t kStart = 1700000000000;

platform::Data gpsTrace(std::int64_t start) {
  std::vector<VXGPSTraceRecord> fixes(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    fixes[i].unixTimestamp = start + i * 2000LL;
    fixes[i].latitude = 48.2f + i * 1e-5f;
    fixes[i].longitude = 16.4f + i * 1e-5f;
    fixes[i].altitude = 170.0f + (i % 100);
    fixes[i].speedKmh = 10.8f;
    fixes[i].sessionDuration = i * 2000;
    fixes[i].sessionDistance = i * 6;
  }
  return encodeGPSTrace(fixes);
}

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The recording modules (their transformers write the traces), a logged-in user with 100
// finished sessions that carry location, elevation and speed traces, and a sync module.
class SyncSetup {
 public:
  SyncSetup() : home_("kv-bench-sync") {
    platform::setAppHome(home_.path().string());
    platform::secrets::SecretStore::setShared(std::make_shared<kv::test::RecordingSecretStore>());
    (void)VXDatabase::setupDatabaseStackWithDatabaseClasses(VXDatabaseClassesUsed());
    framework_ = VXFramework::create((home_.path() / "states.plist").string());
    users = std::make_shared<VXUserModule>();
    session = std::make_shared<VXSessionModule>();
    distance = std::make_shared<VXDistanceModule>();
    speed = std::make_shared<VXSpeedModule>();
    gps = std::make_shared<VXGPSModule>();
    for (const auto& m :
         std::initializer_list<VXFrameworkModulePtr>{users, session, distance, speed, gps})
      m->setFramework(framework_);
    session->userModule = users;
    distance->sessionModule = session;
    speed->distanceModule = distance;
    gps->distanceModule = distance;
    gps->speedModule = speed;
    gps->elevationModule = elevation_;
    user = VXDatabaseUser::createObject();
    user->setGlobalId(4242);
    (void)user->save();
    users->changeCurrentUserTo(user);
    framework_->initializeFrameworkWithDelegate(nullptr, {},
                                                {users, session, distance, speed, gps});
    for (int i = 0; i < kSessions; ++i) {
      auto s = VXDatabaseSession::createObject();
      const std::int64_t start = kStart + i * 7200000LL;
      s->setStartUnixTimestamp(start);
      s->setEndUnixTimestamp(start + 3600000);
      s->setDuration(3600000);
      s->setDistance(10800);
      user->sessionInfo()->addSession(*s);
      auto locations = s->locationInfo();
      (void)locations->addLocationTraceData(gpsTrace(start), kPoints);
      (void)locations->addElevationTraceData(kv::test::traceBytes(kPoints, 25), kPoints);
      (void)s->speedInfo()->addSpeedTraceData(kv::test::traceBytes(kPoints, 22), kPoints);
      (void)s->save();
    }
    sync = std::make_shared<VXSessionSyncModule>();
    sync->sessionModule = session;
    sync->userModule = users;
    sync->setSyncPageSize(kSessions);
  }
  ~SyncSetup() {
    sync.reset();
    framework_->shutdown();
    VXDatabase::reset();
    platform::secrets::SecretStore::setShared(nullptr);
    platform::setAppHome({});
  }

  platform::ScopedVirtualClock clock{1710000000.0};
  std::shared_ptr<VXUserModule> users;
  std::shared_ptr<VXSessionModule> session;
  std::shared_ptr<VXDistanceModule> distance;
  std::shared_ptr<VXSpeedModule> speed;
  std::shared_ptr<VXGPSModule> gps;
  std::shared_ptr<VXDatabaseUser> user;
  std::shared_ptr<VXSessionSyncModule> sync;

 private:
  kv::test::TempDir home_;
  std::shared_ptr<kv::test::FakeElevationModule> elevation_ =
      std::make_shared<kv::test::FakeElevationModule>();
  std::shared_ptr<VXFramework> framework_;
};

// The server's answer to the pass: every uploaded session back with its server id, traces
// included, as a server page.
std::string confirmingPage(const platform::Value& requestBody) {
  platform::Array sessions;
  std::int64_t id = 100000;
  for (auto upload : requestBody["uploadSessions"].asArray()) {
    upload.set("id", id++);
    sessions.push_back(std::move(upload));
  }
  platform::Value page = platform::Dictionary();
  page.set("sessions", platform::Value(std::move(sessions)));
  page.set("syncedUntil", kStart);
  return platform::JSONSerialization::dataWithJSONObject(page).value();
}

void BM_SyncPassOf100HourSessions(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SyncSetup setup;
    const std::string userId = setup.user->objectId();
    kv::test::resetPeakResident();
    const long before = kv::test::peakResidentKB();
    state.ResumeTiming();

    // The pass's uploads into the request body. The pass lets go of its uploads once the
    // request is made (its call into the server client returns); the client's operation
    // turns the request tree into the body text afterwards.
    auto start = std::chrono::steady_clock::now();
    auto uploads = setup.sync->sessionUploadsForUserWithIdentifier(userId);
    const double uploadsMs = millisSince(start);
    VXServerRequestSyncV3Sessions request(0, 0, uploads ? &*uploads : nullptr, kSessions);
    uploads.reset();
    std::string body =
        platform::JSONSerialization::dataWithJSONObject(request.requestHttpBody).value();
    const double convertMs = millisSince(start);

    state.PauseTiming();
    // What the app holds at most while sending: the uploads with the request tree, then
    // the tree and the body.
    const long uploadPeak = kv::test::peakResidentKB();
    const std::size_t bodyBytes = body.size();
    // The server's answer is made here, by the benchmark: its copies of the request
    // are the double's, not the app's, and must not count towards the app's peak.
    std::string pageJson = confirmingPage(request.requestHttpBody);
    request.requestHttpBody = platform::Value();
    std::string().swap(body);
    kv::test::resetPeakResident();
    state.ResumeTiming();

    // The answer, as received: decoded, then parsed into a page and applied. The received
    // text goes once decoded, before the page is parsed, as the network layer lets go of it.
    start = std::chrono::steady_clock::now();
    platform::Value decoded = platform::JSONSerialization::JSONObjectWithData(pageJson).value();
    std::string().swap(pageJson);
    VXNSyncV3SessionSuccessResponse page(200, std::move(decoded));
    const double parseMs = millisSince(start);
    setup.sync->handleSessionSyncResponse(page, userId);
    const double applyMs = millisSince(start);

    state.PauseTiming();
    const long answerPeak = kv::test::peakResidentKB();
    const long peak = std::max(uploadPeak, answerPeak);
    state.counters["upload_peak_rise_MB"] = static_cast<double>(uploadPeak - before) / 1024.0;
    state.counters["answer_peak_rise_MB"] = static_cast<double>(answerPeak - before) / 1024.0;
    state.counters["convert_ms"] = convertMs;
    state.counters["uploads_ms"] = uploadsMs;
    state.counters["apply_ms"] = applyMs;
    state.counters["parse_ms"] = parseMs;
    state.counters["total_ms"] = convertMs + applyMs;
    state.counters["body_MB"] = static_cast<double>(bodyBytes) / (1024.0 * 1024.0);
    state.counters["peak_rise_MB"] = static_cast<double>(peak - before) / 1024.0;
    state.counters["peak_rise_per_body"] =
        static_cast<double>(peak - before) * 1024.0 / static_cast<double>(bodyBytes);
    std::size_t confirmed = 0;
    for (const auto& s : setup.user->sessionInfo()->sessions())
      confirmed += s->globalId() > 0 ? 1 : 0;
    if (confirmed != kSessions)
      state.SkipWithError("not every session got its server id");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncPassOf100HourSessions)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same pass through the server client against the loopback double (network included).
void BM_SyncPassAgainstTheDouble(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    SyncSetup setup;
    kv::test::ServerDouble server;
    server.on("POST", "/webapps/services/runsessions/v3/sync",
              [](const kv::test::RecordedRequest& r) {
                return kv::test::Reply::json(confirmingPage(r.json()));
              });
    auto engine = std::make_shared<VXNetworkEngine>();
    engine->setServerDomain(server.url("/webapps/services"));
    engine->setAppKey(std::string("com.kestravon.ios.bench"));
    engine->setAppSecret(std::string("bench-signing-value"));
    VXNetworkUser networkUser;
    networkUser.kestravonAccessToken = "tok";
    engine->setUser(networkUser);
    setup.sync->networkEngine = engine;
    state.ResumeTiming();

    setup.sync->startSync();
    platform::RunLoop::main().runUntil([&] { return !setup.sync->isSyncing(); }, 600);

    state.PauseTiming();
    engine->cancelAllRequests();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncPassAgainstTheDouble)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
