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

// One strap pulse as the receiver delivers it: a burst of 12 samples, decaying from the peak.
inline void putHrmPulse(std::vector<std::int16_t>& line,
                        std::int64_t at,
                        std::int16_t amplitude = 20000) {
  for (int k = 0; k < 12; ++k) {
    const std::int64_t i = at + k;
    if (i >= 0 && i < static_cast<std::int64_t>(line.size()))
      line[static_cast<std::size_t>(i)] =
          static_cast<std::int16_t>((k % 2 ? -1 : 1) * amplitude * (12 - k) / 12);
  }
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
  HrmPulseTrain& coded(int strapId,
                       double firstBeat,
                       double interval,
                       int beats,
                       double splitAt = 0) {
    return codedIntervals(hrmColumnSeconds(strapId), hrmRowSeconds(strapId), firstBeat, interval,
                          beats, splitAt);
  }
  HrmPulseTrain& codedIntervals(double column,
                                double row,
                                double firstBeat,
                                double interval,
                                int beats,
                                double splitAt = 0) {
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

  // A strap as a heart drives it: beats around interval apart, each off by up to jitter
  // (a fraction of the interval, evenly spread), and every beat lost with the probability
  // dropout (the strap's pulse never reached the receiver).
  HrmPulseTrain& uncodedHeart(double start,
                              double interval,
                              int beats,
                              double jitter,
                              double dropout,
                              std::uint64_t seed);

  // The line for this many seconds; amplitude is the burst's peak.
  std::vector<std::int16_t> render(double seconds,
                                   std::int16_t amplitude = 20000,
                                   std::int16_t noise = 0) const {
    std::vector<std::int16_t> line(static_cast<std::size_t>(hrmSamples(seconds)), 0);
    if (noise > 0) {
      std::uint32_t seed = 12345;
      for (auto& s : line) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<std::int16_t>(static_cast<int>(seed >> 16) % (2 * noise + 1) - noise);
      }
    }
    for (std::int64_t p : pulses_)
      putHrmPulse(line, p, amplitude);
    return line;
  }

 private:
  std::vector<std::int64_t> pulses_;
};

// Noise on the line, added to what is there (clipped to 16 bits). Random kinds take a seed,
// so a case gives the same line every run. Cheap enough for minutes of audio in a test
// built without optimization.
namespace hrm_noise {

// xorshift64* with Gaussian values by the polar method.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }
  // In [0, 1).
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  double exponential(double mean) { return -mean * std::log(1.0 - unit()); }
  double gaussian(double sigma) {
    if (spare_) {
      spare_ = false;
      return sigma * spareValue_;
    }
    double u, v, r;
    do {
      u = 2 * unit() - 1;
      v = 2 * unit() - 1;
      r = u * u + v * v;
    } while (r >= 1 || r == 0);
    const double f = std::sqrt(-2 * std::log(r) / r);
    spare_ = true;
    spareValue_ = v * f;
    return sigma * u * f;
  }

 private:
  std::uint64_t state_;
  bool spare_ = false;
  double spareValue_ = 0;
};

inline void add(std::vector<std::int16_t>& line, std::size_t at, double value) {
  const double sum = line[at] + value;
  line[at] = static_cast<std::int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
}

// Calls place(sample) at random moments, perSecond on average, each at least `spacing`
// samples after the one before.
template <typename Place>
void atRandomMoments(const std::vector<std::int16_t>& line,
                     double perSecond,
                     std::int64_t spacing,
                     Random& random,
                     Place&& place) {
  const auto end = static_cast<std::int64_t>(line.size());
  for (std::int64_t at = hrmSamples(random.exponential(1 / perSecond)); at < end;
       at += spacing + hrmSamples(random.exponential(1 / perSecond)))
    place(static_cast<std::size_t>(at));
}

// Clicks at random moments, perSecond on average: single loud samples, or bursts shaped like
// a strap's pulse.
inline void clicks(std::vector<std::int16_t>& line,
                   double perSecond,
                   bool strapShaped,
                   std::uint64_t seed) {
  Random random(seed);
  atRandomMoments(line, perSecond, 1, random, [&](std::size_t at) {
    if (strapShaped)
      putHrmPulse(line, static_cast<std::int64_t>(at), 24000);
    else
      line[at] = (random.next() & 1) ? 26000 : -26000;
  });
}

// Gaussian hiss of this deviation, with loud single samples (spikes) perSecond on average.
inline void hiss(std::vector<std::int16_t>& line,
                 double sigma,
                 double spikesPerSecond,
                 std::uint64_t seed) {
  Random random(seed);
  for (std::size_t i = 0; i < line.size(); ++i)
    add(line, i, random.gaussian(sigma));
  if (spikesPerSecond <= 0)
    return;
  atRandomMoments(line, spikesPerSecond, 1, random, [&](std::size_t at) {
    const auto height = static_cast<std::int16_t>(12000 + random.next() % 20768);
    line[at] = static_cast<std::int16_t>((random.next() & 1) ? height : -height);
  });
}

// Bursts of full-scale noise, burstSeconds long, with random gaps of meanGap on average.
inline void bursts(std::vector<std::int16_t>& line,
                   double burstSeconds,
                   double meanGap,
                   std::uint64_t seed) {
  Random random(seed);
  const std::int64_t length = hrmSamples(burstSeconds);
  atRandomMoments(line, 1 / meanGap, length, random, [&](std::size_t at) {
    for (std::size_t i = at; i < std::min(line.size(), at + static_cast<std::size_t>(length)); ++i)
      add(line, i, static_cast<double>(random.next() % 65536) - 32768);
  });
}

// Mains hum: a sine of this frequency (a whole number of periods per second) and peak.
inline void hum(std::vector<std::int16_t>& line, int hertz, double peak) {
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<double> second(static_cast<std::size_t>(kHrmRate));
  for (std::size_t i = 0; i < second.size(); ++i)
    second[i] = peak * std::sin(kTwoPi * hertz * static_cast<double>(i) / kHrmRate);
  for (std::size_t i = 0; i < line.size(); ++i)
    add(line, i, second[i % second.size()]);
}

}  // namespace hrm_noise

inline HrmPulseTrain& HrmPulseTrain::uncodedHeart(double start,
                                                  double interval,
                                                  int beats,
                                                  double jitter,
                                                  double dropout,
                                                  std::uint64_t seed) {
  hrm_noise::Random random(seed);
  double at = start;
  for (int b = 0; b < beats; ++b, at += interval * (1 + jitter * (2 * random.unit() - 1))) {
    if (random.unit() >= dropout)
      pulseAtSeconds(at);
  }
  return *this;
}

// Cuts a line into buffers of bufferSamples (the last may be shorter) and hands each to sink
// with a wall-clock time that moves with the audio, starting one buffer after startMillis
// (the receiver uses the first buffer of a run only to learn the time).
template <typename Sink>
void feedHrmBuffers(const std::vector<std::int16_t>& line,
                    std::uint32_t bufferSamples,
                    Sink&& sink,
                    std::uint64_t startMillis = 1'000'000) {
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
