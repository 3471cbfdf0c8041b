// Decoding a minute of a coded strap (60 one-second buffers at 44.1 kHz) as the receiver's
// audio thread does; the time per buffer is the figure to watch (target below 0.5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "src/sensors/receiver/vx_dongle_connection.h"
#include "tests/support/hrm_pulse_generator.h"

namespace {

class NullDelegate : public VXDongleConnectionDelegate {
 public:
  void heartBeat(int beats) override { last = beats; }
  void pairingFinished(const std::vector<int>&) override {}
  void dongleStatusChangedToConnected(bool) override {}
  int last = 0;
};

void BM_DecodeCodedStrapMinute(benchmark::State& state) {
  const auto line =
      kv::test::HrmPulseTrain().coded(6, 2.5, 60.0 / 72, 70).render(60, 20000, 300);
  auto delegate = std::make_shared<NullDelegate>();
  std::int64_t buffers = 0;
  for (auto _ : state) {
    auto connection = std::make_shared<VXDongleConnection>();
    connection->setDelegate(delegate);
    connection->connectToId(6);
    kv::test::feedHrmBuffers(line, 44100,
                             [&](const std::int16_t* s, std::uint32_t n, std::uint64_t t) {
                               connection->processData(s, n, t);
                             });
    benchmark::DoNotOptimize(connection->heartRate());
    buffers += 60;
  }
  // Seconds of processing per buffer (shown with an SI prefix, "u" for microseconds).
  state.counters["per_buffer"] =
      benchmark::Counter(static_cast<double>(buffers),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(buffers);
}
BENCHMARK(BM_DecodeCodedStrapMinute)->Unit(benchmark::kMillisecond);

}  // namespace
