// The largest download the tracker sends: the step series, 10,085 bytes in
// 505 packets, reassembled by the message stream (with its 10
// acknowledgements) and parsed into a value set. Target: under 1 ms of CPU.
#include <benchmark/benchmark.h>

#include "src/tracker/bluetooth/ybt_stream_io.h"
#include "src/tracker/tarvo/vx_tarvo_protocol.h"

namespace {

class NullPacketIO : public YBTPacketIO {
 public:
  void writePacket(const platform::BluetoothBytes&, WriteCompletion completion) override {
    if (completion)
      completion(std::nullopt);
  }
};

void BM_StepDownloadReassembleAndParse(benchmark::State& state) {
  platform::BluetoothBytes payload = {0x10, 0x61, 0x68, 0x59};
  for (size_t i = 4; i < 10085; ++i)
    payload.push_back(static_cast<std::uint8_t>(i * 31));
  const auto packets = YBTStreamIO::packetsForPayload(payload);
  auto io = std::make_shared<NullPacketIO>();
  YBTStreamIO stream(io);
  VXTarvoDate date;
  date.secondsFromGMT = 3600;
  size_t values = 0;
  for (auto _ : state) {
    std::optional<platform::BluetoothBytes> message;
    stream.readDataWithDelay(0, [&](auto& data, auto&) { message = data; });
    for (auto& p : packets)
      io->didReceivePacket(p, std::nullopt);
    auto set = VXTarvoProtocol::parseStepData(*message, &date);
    values = set->values.size();
    benchmark::DoNotOptimize(values);
  }
  state.counters["packets"] = static_cast<double>(packets.size());
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_StepDownloadReassembleAndParse)->Unit(benchmark::kMicrosecond);

}  // namespace
