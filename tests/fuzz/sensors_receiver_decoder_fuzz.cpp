// Arbitrary bytes as microphone samples of the heart-rate receiver: the first byte picks the
// strap (or pairing) and the buffer length, the rest are 16-bit samples (an odd last byte is
// dropped). Decoding never crashes and never reports a rate outside 30 to 240 (0 for none);
// a line that is never quiet for 10 ms (noise) has no pulses, so it reports no rate at all.
#include <cstring>
#include <memory>
#include <vector>

#include "src/sensors/receiver/vx_dongle_connection.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr int kThreshold = 10000;  // the decoder's default
constexpr std::size_t kQuietBeforePulse = 441;

// Whether the line, played over and over, ever stays below the threshold long enough for a
// pulse to stand out.
bool hasQuietGap(const std::vector<std::int16_t>& samples) {
  std::size_t run = 0;
  for (std::size_t i = 0; i < 2 * samples.size() + kQuietBeforePulse; ++i) {
    const int value = samples[i % samples.size()];
    run = (value >= kThreshold || value <= -kThreshold) ? 0 : run + 1;
    if (run >= kQuietBeforePulse)
      return true;
  }
  return false;
}

class CheckingDelegate : public VXDongleConnectionDelegate {
 public:
  void heartBeat(int beats) override {
    kv::fuzz::check(beats == 0 || (beats >= 30 && beats <= 240), "rate out of range");
    kv::fuzz::check(beats == 0 || mayBeat, "a rate from a line that is never quiet");
  }
  bool mayBeat = true;
  void pairingFinished(const std::vector<int>& ids) override {
    kv::fuzz::check(!ids.empty(), "empty pairing result");
    for (int id : ids)
      kv::fuzz::check(id >= -1 && id <= 16, "strap id out of range");
  }
  void dongleStatusChangedToConnected(bool) override {}
};

}  // namespace

int kvFuzz_sensors_receiver_decoder(const std::uint8_t* data, std::size_t size) {
  if (!data || size == 0)
    return 0;
  const std::uint8_t mode = data[0];
  std::vector<std::int16_t> samples((size - 1) / 2);
  if (!samples.empty())
    std::memcpy(samples.data(), data + 1, samples.size() * 2);
  auto connection = std::make_shared<VXDongleConnection>();
  auto delegate = std::make_shared<CheckingDelegate>();
  delegate->mayBeat = samples.empty() || hasQuietGap(samples);
  connection->setDelegate(delegate);
  connection->connectToId((mode & 0x1f) > 16 ? -1 : (mode & 0x1f) - 1);
  if (mode & 0x20)
    connection->pair();
  // Short buffers so that small inputs cross buffer edges and dead times.
  const std::uint32_t bufferSamples = 1u + ((mode >> 6) * 700u);
  std::uint64_t millis = 1000;
  connection->processData(nullptr, 0, millis);
  for (int round = 0; round < 40; ++round) {
    for (std::size_t at = 0; at < samples.size(); at += bufferSamples) {
      const auto count =
          static_cast<std::uint32_t>(std::min<std::size_t>(bufferSamples, samples.size() - at));
      millis += 1 + count / 44;
      connection->processData(samples.data() + at, count, millis);
    }
    if (samples.empty())
      connection->processData(nullptr, 0, millis += 1000);
  }
  const int rate = connection->heartRate();
  kv::fuzz::check(rate == 0 || (rate >= 30 && rate <= 240), "average out of range");
  kv::fuzz::check(rate == 0 || delegate->mayBeat, "an average from a line that is never quiet");
  return 0;
}
