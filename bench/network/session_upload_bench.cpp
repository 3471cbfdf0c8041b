// The session upload body of a long session and the parsing of a full sync page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/foundation/json.h"
#include "src/network/objects/session.h"
#include "src/network/objects/sync_results.h"
#include "src/network/objects/upload_payload.h"
#include "src/framework/encoding/gps_trace_record.h"
#include "tests/support/trace_bytes.h"

namespace {

constexpr int kPoints = 5400;  // three hours, one fix every two seconds

// Builds a session whose fields agree with each other. Its location trace is encoded from real
// records and carries a count, which lets BM_DecodeGPSTrace decode it, while the other three
// traces are filled by a test helper.
VXNetworkSession threeHourSession() {
  std::vector<VXGPSTraceRecord> fixes(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    fixes[i].unixTimestamp = 1700000000000 + i * 2000LL;
    fixes[i].latitude = 48.2f + i * 1e-5f;
    fixes[i].longitude = 16.4f + i * 1e-5f;
    // Climbs from 170 to 269 and then drops back, every 100 fixes.
    fixes[i].altitude = 170.0f + (i % 100);
    fixes[i].speedKmh = 10.8f;
    fixes[i].sessionDuration = i * 2000;
    // Six metres every two seconds is 3 m/s, the 10.8 km/h set above. The last fix stands at
    // 32,394 m, one step short of the session's 32,400.
    fixes[i].sessionDistance = i * 6;
  }
  VXNetworkSession s;
  s.startUnixTimestamp = 1700000000000;
  s.endUnixTimestamp = s.startUnixTimestamp + 3 * 3600 * 1000;
  s.duration = 3 * 3600 * 1000;
  s.distance = 32400;
  s.calories = 2100;
  s.identifier = "x-coredata://session/p1";
  // The trace members start out empty, so each needs emplace before its data can be assigned.
  s.locationTraceData.emplace();
  s.locationTraceData->traceData = encodeGPSTrace(fixes);
  s.locationTraceData->traceCount = kPoints;
  s.elevationTraceData.emplace();
  s.elevationTraceData->traceData = kv::test::traceBytes(kPoints, 25);
  s.speedTraceData.emplace();
  s.speedTraceData->traceData = kv::test::traceBytes(kPoints, 22);
  s.heartRateTraceData.emplace();
  s.heartRateTraceData->traceData = kv::test::traceBytes(kPoints, 18);
  return s;
}

void BM_UploadBodyThreeHourSession(benchmark::State& state) {
  VXNetworkSession session = threeHourSession();
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Both steps are timed: building the dictionary from the session and writing it out as JSON
    // text.
    platform::Value upload = VXSessionUploadHelper::dictionaryForSession(session);
    auto text = platform::JSONSerialization::dataWithJSONObject(upload);
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
  // The sum of the raw traces, to set beside body_bytes and see how much the upload format adds to
  // them.
  state.counters["trace_bytes"] = static_cast<double>(
      session.locationTraceData->traceData->size() + session.elevationTraceData->traceData->size() +
      session.speedTraceData->traceData->size() + session.heartRateTraceData->traceData->size());
}
BENCHMARK(BM_UploadBodyThreeHourSession)->Unit(benchmark::kMillisecond);

// Returns the JSON text of one sync page, with nested dictionaries in each session so that the
// parser meets more than flat fields.
std::string syncPage(int sessions) {
  platform::Array list;
  for (int i = 0; i < sessions; ++i) {
    // Sessions start a day apart, and each ends an hour after its start. The LL suffix matters:
    // 86,400,000 times 25 no longer fits in a 32-bit int, so a page of 100 sessions would overflow
    // without it.
    list.push_back(platform::Value::dictionary({
        {"id", 1000 + i},
        {"clientId", "x-coredata://session/p" + std::to_string(i)},
        {"startTime", 1700000000000LL + i * 86400000LL},
        {"endTime", 1700003600000LL + i * 86400000LL},
        {"duration", 3500000},
        {"distance", 10234.5},
        {"sportTypeId", 1},
        {"calories", 700},
        {"updatedAt", 1700003700000LL},
        {"elevationGain", 120},
        {"elevationLoss", 118},
        {"gpsTraceAvailable", true},
        {"heartRateAvailable", true},
        {"encodedTrace", std::string(400, 'a')},
        {"additionalInfoData",
         platform::Value::dictionary(
             {{"notes", "easy run"}, {"feelingId", 2}, {"temperature", 21.5}})},
        {"gpsData", platform::Value::dictionary({{"count", 1800}, {"avg", 10.8}})},
        {"heartRateData",
         platform::Value::dictionary({{"avg", 141}, {"max", 178}, {"count", 1800}})},
        {"extData", platform::Value::dictionary({{"humidity", 40}})},
        {"records",
         platform::Value::dictionary(
             {{"achievements", platform::Value::dictionary({{"fastestKm", "240000"}})},
              {"positions", platform::Value::dictionary({{"fastestKm", 1700000240000LL}})}})},
    }));
  }
  // perPage repeats the number of sessions, so the page counts as full, in line with
  // moreItemsAvailable.
  platform::Value page = platform::Value::dictionary({{"syncedUntil", 1700003700000LL},
                                                      {"moreItemsAvailable", true},
                                                      {"perPage", sessions},
                                                      {"sessions", std::move(list)}});
  return *platform::JSONSerialization::dataWithJSONObject(page);
}

void BM_ParseSyncPage100Sessions(benchmark::State& state) {
  // The text is built once, before the loop, so only reading it is timed.
  std::string body = syncPage(100);
  for (auto _ : state) {
    auto decoded = platform::JSONSerialization::JSONObjectWithData(body);
    // The decoded tree is not needed afterwards, so it is moved into the response. Decoding the
    // JSON and building the session objects both count towards the time.
    VXNSyncV3SessionSuccessResponse page(200, std::move(*decoded));
    benchmark::DoNotOptimize(page.sessions.data());
  }
  state.counters["body_bytes"] = static_cast<double>(body.size());
}
BENCHMARK(BM_ParseSyncPage100Sessions)->Unit(benchmark::kMicrosecond);

void BM_DecodeGPSTrace(benchmark::State& state) {
  // Copies the bytes out, because the temporary session that owns them is gone at the end of this
  // statement. A reference here would dangle.
  platform::Data trace = *threeHourSession().locationTraceData->traceData;
  for (auto _ : state) {
    auto locations = VXNetworkSession::decodeGPSTraceData(trace);
    benchmark::DoNotOptimize(locations->data());
  }
  // An item is one fix, so the rate reads as fixes decoded per second.
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DecodeGPSTrace)->Unit(benchmark::kMicrosecond);

}  // namespace
