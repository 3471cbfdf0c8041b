/*
 * Times the storage formats: a settings lookup by key, JSON parsing and writing, and a binary
 * property list round trip. The last three take their input from sampleSession, a nested
 * dictionary with a GPS-like trace whose length sets the size of the job. Input is prepared before
 * the state loop, so building it is not measured.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/foundation/json.h"
#include "platform/foundation/property_list.h"
#include "platform/foundation/user_defaults.h"

namespace {

using namespace platform;

// Settings reads sit on the GPS and UI paths: a lookup among a few hundred keys.
void BM_UserDefaultsLookup(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "kv-bench-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so it needs the string's writable buffer;
  // afterwards dir holds the real folder name.
  if (!mkdtemp(dir.data()))
    return;
  {
    // The inner scope destroys the defaults object before its folder is removed below.
    UserDefaults defaults(dir + "/bench.plist");
    for (int i = 0; i < 300; ++i)
      defaults.setInteger(i, "setting" + std::to_string(i));
    // The value was stored as an integer and is read as a double, so the lookup includes that
    // conversion.
    for (auto _ : state)
      benchmark::DoNotOptimize(defaults.doubleForKey("setting150"));
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_UserDefaultsLookup);

Value sampleSession(int points) {
  Array trace;
  // Points are 1e-5 degrees and 1000 ms apart: i = 999 gives latitude 48.30999, 999 seconds after
  // the first point.
  for (int i = 0; i < points; ++i) {
    trace.push_back(Value::dictionary({{"lat", 48.3 + i * 1e-5},
                                       {"lon", 14.29 + i * 1e-5},
                                       {"alt", 260.5},
                                       {"time", 1433161800000LL + i * 1000},
                                       {"type", "gps"}}));
  }
  return Value::dictionary({{"id", 12345}, {"name", "Morning run"}, {"trace", trace}});
}

void BM_JsonParseSession(benchmark::State& state) {
  std::string text = *JSONSerialization::dataWithJSONObject(sampleSession(1000));
  for (auto _ : state)
    benchmark::DoNotOptimize(JSONSerialization::JSONObjectWithData(text));
  // Iterations times text size lets the report show parsing speed in bytes per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParseSession);

void BM_JsonWriteSession(benchmark::State& state) {
  Value session = sampleSession(1000);
  for (auto _ : state)
    benchmark::DoNotOptimize(JSONSerialization::dataWithJSONObject(session));
}
BENCHMARK(BM_JsonWriteSession);

void BM_BinaryPlistRoundTrip(benchmark::State& state) {
  Value session = sampleSession(200);
  for (auto _ : state) {
    auto data =
        PropertyListSerialization::dataWithPropertyList(session, PropertyListFormat::Binary);
    benchmark::DoNotOptimize(PropertyListSerialization::propertyListWithData(*data));
  }
}
BENCHMARK(BM_BinaryPlistRoundTrip);

}  // namespace
