#pragma once

#include <cstdint>
#include <vector>

#include "src/sensors/receiver/vx_dongle_connection.h"

// The decoding state of the receiver: touched only by the thread that holds the decode lock.
struct VXDongleConnection::Decoder {
  // Intervals longer than any column can be made of never count, so the code list is capped
  // (noise without a row interval would grow it without end).
  static constexpr std::size_t kMaxCodeIntervals = 32;
  // A strap's pulse is a short burst out of silence: a loud sample counts as a pulse only
  // after this many quiet ones (10 ms; pulses are at least 40 ms apart). Noise is loud
  // too often to have such a gap, so it gives no pulses and no heart rate.
  static constexpr int kQuietBeforePulse = 441;

  std::vector<float> heartRateArray;
  std::vector<double> code;
  double lastHRTime = 0;
  double seconds = 0;
  std::uint64_t lastValidHRTime = 0;
  int heartRate = 0;
  int strapId = -1;
  int samplesToSkip = 0;
  float pulsePerMinute = 0;
  double lastCodeTime = 0;
  std::uint64_t previousSampledTime = 0;
  std::vector<int> detectedIdArray;
  bool isPairingActive = false;
  std::int32_t threshold = kDefaultNoiseThreshold;
  // Quiet samples at the end of the buffers decoded so far (at most kQuietBeforePulse).
  int quietRun = 0;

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
  // The dead time is done when it returns false (the buffer is then used up).
  bool skipDeadTime(std::uint32_t n);
  void appendCode(double interval);
  // Whether the loud sample at i follows enough quiet ones, in this buffer and before it.
  bool followsQuiet(const std::int16_t* s, int i) const;
  // Carries the quiet run at the end of a decoded buffer into the next one.
  void noteQuietRun(const std::int16_t* s, std::uint32_t n);
};
