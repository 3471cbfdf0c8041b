// Trace encode, decode and load of a three-hour run (5,400 fixes, one every 2 s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/app_home.h"
#include "src/database/traces/vx_database_trace.h"
#include "src/database/traces/vx_f_trace_converter.h"
#include "src/database/traces/vx_google_maps_polyline_encoder.h"
#include "src/database/traces/vx_trace_file_system.h"
#include "src/database/traces/vx_trace_objects.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kFixes = 5400;

std::vector<std::shared_ptr<VXTraceLocation>> run() {
  std::vector<std::shared_ptr<VXTraceLocation>> points;
  for (int i = 0; i < kFixes; ++i) {
    auto p = VXTraceLocation::createObject();
    p->setUnixTimestamp(1400000000000 + i * 2000LL);
    p->setLatitude(48.1f + i * 0.00002f + 0.0001f * std::sin(i * 0.01f));
    p->setLongitude(11.5f + i * 0.00001f);
    p->setElevation(520.0f + 30.0f * std::sin(i * 0.003f));
    p->setGpsHorizontalAccuracy(5.0f);
    p->setGpsVerticalAccuracy(8.0f);
    p->setSpeed(2.8f);
    p->setSessionDuration(i * 2000);
    p->setSessionDistance(i * 5.6f);
    points.push_back(p);
  }
  return points;
}

template <typename T>
std::vector<std::shared_ptr<T>> series(int n) {
  std::vector<std::shared_ptr<T>> out;
  for (int i = 0; i < n; ++i) {
    auto p = T::createObject();
    p->setUnixTimestamp(1400000000000 + i * 2000LL);
    p->setSessionDuration(i * 2000);
    out.push_back(p);
  }
  return out;
}

void BM_EncodeLocationTrace(benchmark::State& state) {
  auto points = run();
  size_t bytes = 0;
  for (auto _ : state) {
    platform::Data data = VXFTraceConverter::dataForGPSTrace(points);
    bytes = data.size();
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeLocationTrace);

void BM_DecodeLocationTrace(benchmark::State& state) {
  platform::Data data = VXFTraceConverter::dataForGPSTrace(run());
  for (auto _ : state) {
    auto points = VXFTraceConverter::decodeGPSTraceData<VXTraceLocation>(data);
    benchmark::DoNotOptimize(points);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeLocationTrace);

void BM_EncodePolyline(benchmark::State& state) {
  auto points = run();
  for (auto _ : state) {
    auto text = VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(points);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kFixes));
}
BENCHMARK(BM_EncodePolyline);

// Route input at its limits: a polyline of the most points a route may have, one of 4 MB
// (refused before it is read), and a route trace of the most points.
void BM_DecodePolylineOfTheLargestRoute(benchmark::State& state) {
  std::vector<std::shared_ptr<VXTraceLocation>> points;
  for (std::size_t i = 0; i < kVXPolylineMaximumPoints; ++i) {
    auto p = VXTraceLocation::createObject();
    p->setLatitude(48.1f + static_cast<float>(i) * 0.00009f);
    p->setLongitude(11.5f + static_cast<float>(i) * 0.00007f);
    points.push_back(p);
  }
  const std::string text = *VXGoogleMapsPolylineEncoder::encodePolylineForGoogleMaps(points);
  for (auto _ : state) {
    auto decoded = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(text);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodePolylineOfTheLargestRoute)->Unit(benchmark::kMillisecond);

void BM_RefuseAPolylineOf4MB(benchmark::State& state) {
  const std::string text(4 * 1024 * 1024, '_');
  for (auto _ : state) {
    auto decoded = VXGoogleMapsPolylineEncoder::decodePolylineOfGoogleMaps(text);
    benchmark::DoNotOptimize(decoded);
  }
}
BENCHMARK(BM_RefuseAPolylineOf4MB)->Unit(benchmark::kMicrosecond);

void BM_DecodeRouteTraceOfTheLargestRoute(benchmark::State& state) {
  constexpr int kPoints = 100000;
  platform::Data data;
  auto put32 = [&data](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      data.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put32(kPoints);
  for (int i = 0; i < kPoints; ++i)
    for (int field = 0; field < 5; ++field)
      put32(field < 2 ? 0x42500000u : static_cast<std::uint32_t>(i));  // 52.0 degrees
  for (auto _ : state) {
    auto decoded = VXFTraceConverter::decodeRouteGPSTraceData<VXTraceRouteLocation>(data);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_DecodeRouteTraceOfTheLargestRoute)->Unit(benchmark::kMillisecond);

// A finished session's four traces from their files into fresh holders, as a
// session screen opens them.
void BM_LoadSessionTraces(benchmark::State& state) {
  kv::test::TempDir home("kv-traces-bench");
  platform::setAppHome(home.path().string());
  const std::string id = "x-coredata://bench/VXCoreDataSession/p1";
  auto write = [&](const platform::Data& data, const char* suffix) {
    return *VXTraceFileSystem::writeTraceData(
        data, VXTraceFileSystem::traceFilenameForSessionWithObjectId(id, suffix));
  };
  const std::string location = write(VXFTraceConverter::dataForGPSTrace(run()), "location_trace");
  const std::string elevation =
      write(VXFTraceConverter::dataForElevationTrace(series<VXTraceElevation>(kFixes)),
            "elevation_trace");
  const std::string speed =
      write(VXFTraceConverter::dataForSpeedTrace(series<VXTraceSpeed>(kFixes)), "speed_trace");
  const std::string heartRate =
      write(VXFTraceConverter::dataForHeartRateTrace(series<VXTraceHeartRate>(kFixes / 2)),
            "heartrate_trace");
  const size_t bytes = 4 * 4 + kFixes * (38 + 25 + 22) + kFixes / 2 * 18;
  for (auto _ : state) {
    auto l = VXDatabaseTrace::withFilePath<VXDatabaseLocationTrace>(location, kFixes);
    auto e = VXDatabaseTrace::withFilePath<VXDatabaseElevationTrace>(elevation, kFixes);
    auto s = VXDatabaseTrace::withFilePath<VXDatabaseSpeedTrace>(speed, kFixes);
    auto h = VXDatabaseTrace::withFilePath<VXDatabaseHeartRateTrace>(heartRate, kFixes / 2);
    benchmark::DoNotOptimize(l->locations());
    benchmark::DoNotOptimize(e->elevations());
    benchmark::DoNotOptimize(s->speeds());
    benchmark::DoNotOptimize(h->heartRates());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  platform::setAppHome({});
}
BENCHMARK(BM_LoadSessionTraces);

}  // namespace
