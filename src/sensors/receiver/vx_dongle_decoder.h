#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "src/sensors/receiver/vx_dongle_connection.h"
#include "src/sensors/receiver/vx_dongle_rhythm.h"

// The decoding state of the receiver: touched only by the thread that holds the decode lock.
struct VXDongleConnection::Decoder {
  // Intervals longer than any column can be made of never count, so the code list is capped
  // (noise without a row interval would grow it without end).
  static constexpr std::size_t kMaxCodeIntervals = 32;
  // A strap's pulse is a short burst out of silence: a loud sample counts as a pulse only
  // after this many quiet ones (10 ms; pulses are at least 40 ms apart). Noise is loud
  // too often to have such a gap, so it gives no pulses and no heart rate.
  static constexpr int kQuietBeforePulse = 441;
  // The burst itself: at least kMinLoudSamples loud samples within kPulseSpan (4 ms) of the
  // first, then quiet up to kPulseWindow (10 ms) after it. A lone loud sample (a click, a
  // peak of hiss) or a longer loud stretch (a burst of noise, hum) is no strap pulse.
  static constexpr int kPulseSpan = 176;
  static constexpr int kPulseWindow = 441;
  static constexpr int kMinLoudSamples = 2;

  // The dead time of a pulse may hide one stray pulse (a click, an echo); more onsets of loud
  // samples there (each after kQuietBeforeHidden quiet ones) are a noisy line, whose pulses
  // the dead time spaces out into a false pace.
  static constexpr int kQuietBeforeHidden = 44;
  static constexpr int kMaxHiddenOnsets = 1;

  // A pulse from its first loud sample to the end of its dead time, judged as its samples
  // come (the dead time may run on over several buffers): its shape over the window, then the
  // onsets its dead time hides.
  struct Pulse {
    double t = 0;         // on the audio clock, shifted by the dead time as every pulse is
    std::uint64_t T = 0;  // wall clock of the buffer it began in
    int length = 0;       // 1 + the dead time
    int seen = 0;         // samples judged so far
    int loud = 0;         // loud samples within the span
    bool loudAfterSpan = false;
    bool delivered = false;   // judged a strap pulse and handed on
    bool quietBefore = true;  // the dead time of the pulse before hid no more than allowed
    int hiddenOnsets = 0;
    int quietRun = kQuietBeforeHidden;
    bool isRejected() const {
      return loudAfterSpan || (seen >= kPulseWindow && loud < kMinLoudSamples);
    }
  };

  std::vector<float> heartRateArray;
  std::vector<double> code;
  double lastHRTime = 0;
  double seconds = 0;
  std::uint64_t lastValidHRTime = 0;
  int heartRate = 0;
  int strapId = -1;
  float pulsePerMinute = 0;
  double lastCodeTime = 0;
  std::uint64_t previousSampledTime = 0;
  std::vector<int> detectedIdArray;
  bool isPairingActive = false;
  std::int32_t threshold = kDefaultNoiseThreshold;
  // Quiet samples at the end of the buffers decoded so far (at most kQuietBeforePulse).
  int quietRun = 0;
  // The pulse being judged, also across buffers, and what the last dead time held.
  std::optional<Pulse> pulse;
  bool lastDeadTimeQuiet = true;
  // Which pulses are heartbeats.
  VXDongleRhythm rhythm;

  void processHeartrate(const std::int16_t* s,
                        std::uint32_t n,
                        std::uint64_t T,
                        std::vector<Event>& events);
  void processPairing(const std::int16_t* s,
                      std::uint32_t n,
                      std::uint64_t T,
                      std::vector<Event>& events);
  void updateHeartRate(std::uint64_t T, double t);
  bool heartRateIsValid() const;
  bool compareColumnCode() const;
  std::vector<int> sortStrapIds() const;
  // Reads the setting; an out-of-range value keeps the threshold in use.
  void readThreshold();
  void appendCode(double interval);
  bool isLoud(std::int16_t sample) const;
  // Judges samples from `from` on (below n) until the pulse has seen `until` of its samples;
  // returns how many it judged.
  int judgePulse(Pulse& p, const std::int16_t* s, int from, int n, int until) const;
  // Finds the strap pulses of a buffer and hands each, once its window is judged, to
  // onPulse(const Pulse&) in order; onPulse returns false to stop the buffer at once, and so
  // does this (the audio clock then stays). Otherwise advances the audio clock.
  template <typename OnPulse>
  bool scanPulses(const std::int16_t* s,
                  std::uint32_t n,
                  std::uint64_t T,
                  int deadTime,
                  OnPulse&& onPulse);
  // A pulse that may be a beat (uncoded: every pulse; coded: a pulse that completed the code).
  void beatCandidate(const Pulse& p, std::vector<Event>& events);
  // Forgets what the audio clock's old times said: pulses in progress and the pace.
  void restartClock();
  // Whether the loud sample at i follows enough quiet ones, in this buffer and before it.
  bool followsQuiet(const std::int16_t* s, int i) const;
  // Carries the quiet run at the end of a decoded buffer into the next one.
  void noteQuietRun(const std::int16_t* s, std::uint32_t n);
};
