#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Microphone lines as the heart-rate receiver delivers them: silence with a short burst of
// full-scale samples per strap pulse, at 44,100 samples per second. Pulses are placed by sample
// index, so intervals are exact.
namespace kv::test {

inline constexpr double kHrmRate = 44100.0;

inline std::int64_t hrmSamples(double seconds) {
  return std::llround(seconds * kHrmRate);
}

// The strap code table: the column interval, then the row interval that ends a beat.
inline double hrmColumnSeconds(int strapId) {
  static constexpr double kColumns[4] = {0.08, 0.10, 0.12, 0.14};
  return kColumns[strapId % 4];
}
inline double hrmRowSeconds(int strapId) {
  static constexpr double kRows[4] = {0.05, 0.06, 0.07, 0.04};
  return kRows[strapId / 4];
}

class HrmPulseTrain {
 public:
  // A pulse at this sample.
  HrmPulseTrain& pulseAt(std::int64_t sample) {
    pulses_.push_back(sample);
    return *this;
  }
  HrmPulseTrain& pulseAtSeconds(double seconds) { return pulseAt(hrmSamples(seconds)); }
  // An uncoded strap: one pulse per beat, the first at start.
  HrmPulseTrain& uncoded(double start, double interval, int beats) {
    for (int b = 0; b < beats; ++b)
      pulseAtSeconds(start + b * interval);
    return *this;
  }
  // A coded strap: per beat three pulses (column interval, then row interval), the beat on the
  // third. splitAt > 0 adds a noise pulse that far into the column interval.
  HrmPulseTrain& coded(int strapId, double firstBeat, double interval, int beats,
                       double splitAt = 0) {
    return codedIntervals(hrmColumnSeconds(strapId), hrmRowSeconds(strapId), firstBeat, interval,
                          beats, splitAt);
  }
  HrmPulseTrain& codedIntervals(double column, double row, double firstBeat, double interval,
                                int beats, double splitAt = 0) {
    for (int b = 0; b < beats; ++b) {
      const std::int64_t beat = hrmSamples(firstBeat + b * interval);
      const std::int64_t second = beat - hrmSamples(row);
      const std::int64_t first = second - hrmSamples(column);
      pulseAt(first);
      if (splitAt > 0)
        pulseAt(first + hrmSamples(splitAt));
      pulseAt(second);
      pulseAt(beat);
    }
    return *this;
  }

  // The line for this many seconds; amplitude is the burst's peak.
  std::vector<std::int16_t> render(double seconds, std::int16_t amplitude = 20000,
                                   std::int16_t noise = 0) const {
    std::vector<std::int16_t> line(static_cast<std::size_t>(hrmSamples(seconds)), 0);
    if (noise > 0) {
      std::uint32_t seed = 12345;
      for (auto& s : line) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>(static_cast<int>(seed >> 16) % (2 * noise + 1) - noise);
      }
    }
    for (std::int64_t p : pulses_) {
      for (int k = 0; k < 12; ++k) {
        const std::int64_t at = p + k;
        if (at >= 0 && at < static_cast<std::int64_t>(line.size()))
          line[static_cast<std::size_t>(at)] =
              static_cast<std::int16_t>((k % 2 ? -1 : 1) * amplitude * (12 - k) / 12);
      }
    }
    return line;
  }

 private:
  std::vector<std::int64_t> pulses_;
};

// Cuts a line into buffers of bufferSamples (the last may be shorter) and hands each to sink
// with a wall-clock time that moves with the audio, starting one buffer after startMillis
// (the receiver uses the first buffer of a run only to learn the time).
template <typename Sink>
void feedHrmBuffers(const std::vector<std::int16_t>& line, std::uint32_t bufferSamples,
                    Sink&& sink, std::uint64_t startMillis = 1'000'000) {
  const std::int16_t silence[1] = {0};
  sink(silence, 0u, startMillis);
  std::size_t at = 0;
  std::uint64_t millis = startMillis;
  while (at < line.size()) {
    const auto count =
        static_cast<std::uint32_t>(std::min<std::size_t>(bufferSamples, line.size() - at));
    millis += static_cast<std::uint64_t>(std::llround(count * 1000.0 / kHrmRate));
    sink(line.data() + at, count, millis);
    at += count;
  }
}

}  // namespace kv::test
