/*
 * Turns 16-bit samples into heart rates and strap ids. processHeartrate and processPairing both
 * let scanPulses find loud onsets after quiet, and their callbacks turn the gaps between pulses
 * into beats or codes. A beat then passes the rhythm check and updateHeartRate, which averages
 * recent rates. Results are appended to the caller's event list. A half-judged pulse, the clock
 * and the quiet run carry over from buffer to buffer, so buffers must come in order and without
 * gaps.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/sensors/receiver/vx_dongle_connection.h"
#include "src/sensors/receiver/vx_dongle_decoder.h"

namespace {

constexpr double kCodeTolerance = 0.003;
// The longest row width plus the tolerance, 0.07 + 0.003. The shortest column starts at 0.077, so
// a gap below this limit can only be a row.
constexpr double kPairingCodeEnd = 0.073;
constexpr double kPairingTimeLimit = 15.0;
constexpr std::uint64_t kNoBeatMillis = 10001;
constexpr std::uint64_t kNoValidRateMillis = 20001;
constexpr std::size_t kMinRates = 6;
constexpr std::size_t kMaxRates = 10;
constexpr std::size_t kPairingWindow = 9;
constexpr double kRows[4] = {0.05, 0.06, 0.07, 0.04};
constexpr double kColumns[4] = {0.08, 0.10, 0.12, 0.14};

bool near(double value, double target) {
  return std::fabs(value - target) <= kCodeTolerance;
}

}  // namespace

// The id is split as 4 * row + column: id 6 gives row 6 / 4 = 1, so 0.06, and column 6 % 4 = 2, so
// 0.12. Ids outside 0 to 15, -1 included, get a fixed width.
double VXDongleConnection::rowCodeWidth(int strapId) {
  if (strapId >= 0 && strapId <= 15)
    return kRows[strapId / 4];
  return 0.07;
}

double VXDongleConnection::columnCodeWidth(int strapId) {
  if (strapId >= 0 && strapId <= 15)
    return kColumns[strapId % 4];
  return 0.08;
}

int VXDongleConnection::codeForIntervals(const std::vector<double>& intervals) {
  if (intervals.size() < 2)
    return -1;
  const double row = intervals[intervals.size() - 1];
  const double column = intervals[intervals.size() - 2];
  int id = -1;
  for (int r = 0; r < 4 && id < 0; ++r) {
    if (near(row, kRows[r]))
      id = 4 * r;
  }
  if (id < 0)
    return -1;
  for (int c = 0; c < 4; ++c) {
    if (near(column, kColumns[c]))
      return id + c;
  }
  return -1;
}

// A setting outside 1 to 32767 leaves the former threshold in force.
void VXDongleConnection::Decoder::readThreshold() {
  const std::int32_t value = VXSettings::settings()->get(settings::hrmDongleNoiseThreshold);
  if (value > 0 && value <= 32767)
    threshold = value;
}

// Walks back from i. When the buffer starts too soon to show the full quiet, the run saved from
// the buffer before is added, so an onset at i = 0 rests on quietRun alone.
bool VXDongleConnection::Decoder::followsQuiet(const std::int16_t* s, int i) const {
  int quiet = 0;
  for (int j = i - 1; j >= 0 && quiet < kQuietBeforePulse; --j, ++quiet) {
    if (std::abs(static_cast<int>(s[j])) >= threshold)
      return false;
  }
  return quiet + (i >= kQuietBeforePulse ? 0 : quietRun) >= kQuietBeforePulse;
}

// A loud sample cuts the run to the quiet after it. A short buffer that is quiet throughout
// extends the former run instead, up to the cap.
void VXDongleConnection::Decoder::noteQuietRun(const std::int16_t* s, std::uint32_t n) {
  int quiet = 0;
  for (std::int64_t j = static_cast<std::int64_t>(n) - 1; j >= 0 && quiet < kQuietBeforePulse;
       --j, ++quiet) {
    if (std::abs(static_cast<int>(s[j])) >= threshold) {
      quietRun = quiet;
      return;
    }
  }
  quietRun = std::min(kQuietBeforePulse, quiet + (quiet < kQuietBeforePulse ? quietRun : 0));
}

void VXDongleConnection::Decoder::appendCode(double interval) {
  if (code.size() >= kMaxCodeIntervals)
    code.erase(code.begin());
  code.push_back(interval);
}

bool VXDongleConnection::Decoder::isLoud(std::int16_t sample) const {
  // Taken in int, the magnitude of -32768 is 32768 and does not overflow.
  return std::abs(static_cast<int>(sample)) >= threshold;
}

// Judges samples until the pulse has seen the wanted number, is rejected or the buffer ends, and
// returns how many it used. All progress is kept in p, so the next buffer can resume in the
// middle.
int VXDongleConnection::Decoder::judgePulse(Pulse& p,
                                            const std::int16_t* s,
                                            int from,
                                            int n,
                                            int until) const {
  int j = from;
  for (; j < n && p.seen < until && !p.isRejected(); ++j, ++p.seen) {
    if (!isLoud(s[j])) {
      ++p.quietRun;
      continue;
    }
    if (p.seen < kPulseSpan)
      ++p.loud;
    else if (p.seen < kPulseWindow)
      p.loudAfterSpan = true;
    else if (p.quietRun >= kQuietBeforeHidden)
      ++p.hiddenOnsets;
    // Resetting here lets a burst past the window count as one hidden onset, because its later
    // loud samples no longer follow a long enough quiet.
    p.quietRun = 0;
  }
  return j - from;
}

// Each turn of the loop is in one of three states: searching for an onset, judging the window of a
// new pulse, or sitting out the dead time of a delivered one. A callback that returns false ends
// the scan at once.
template <typename OnPulse>
bool VXDongleConnection::Decoder::scanPulses(const std::int16_t* s,
                                             std::uint32_t n,
                                             std::uint64_t T,
                                             int deadTime,
                                             OnPulse&& onPulse) {
  const int limit = static_cast<int>(n);
  for (int i = 0; i < limit;) {
    if (pulse && !pulse->delivered) {
      i += judgePulse(*pulse, s, i, limit, kPulseWindow);
      if (pulse->isRejected()) {
        // No strap pulse, so no dead time: the search goes on after what was judged.
        pulse.reset();
        continue;
      }
      if (pulse->seen < kPulseWindow)
        break;  // the window goes on in the next buffer
      pulse->delivered = true;
      // This tells of the dead time after the previous delivered pulse; the one that follows this
      // pulse is judged only when it ends.
      pulse->quietBefore = lastDeadTimeQuiet;
      if (!onPulse(*pulse))
        return false;
      continue;
    }
    if (pulse) {
      // The rest of the dead time: no pulse begins there, but what it holds is noted.
      i += judgePulse(*pulse, s, i, limit, pulse->length);
      if (pulse->seen < pulse->length)
        break;
      lastDeadTimeQuiet = pulse->hiddenOnsets <= kMaxHiddenOnsets;
      pulse.reset();
      continue;
    }
    if (!isLoud(s[i]) || !followsQuiet(s, i)) {
      ++i;
      continue;
    }
    Pulse p;
    // The added dead time shifts all pulses of a mode alike, so the intervals between them stay
    // true.
    p.t = (i + deadTime) / kSampleRate + seconds;
    p.T = T;
    p.length = deadTime + 1;
    // i does not move, so the onset itself is the first sample judged; that is why length is one
    // more than the dead time.
    pulse = p;
  }
  seconds += static_cast<float>(n / kSampleRate);
  // Must follow the loop, since followsQuiet still needs the run of the buffer before.
  noteQuietRun(s, n);
  return true;
}

void VXDongleConnection::Decoder::restartClock() {
  pulse.reset();
  lastDeadTimeQuiet = true;
  rhythm.reset();
}

void VXDongleConnection::Decoder::beatCandidate(const Pulse& p, std::vector<Event>& events) {
  const std::uint64_t T = p.T;
  const double t = p.t;
  // A coded strap's beats are far apart and sure by their code; its short dead times say
  // little about the line.
  switch (rhythm.pulse(t, strapId != -1 || p.quietBefore)) {
    case VXDongleRhythm::Verdict::kNone:
      return;
    case VXDongleRhythm::Verdict::kLocked: {
      // The run showed the pace: its beats give their rates, as they would have one by one.
      const auto& run = rhythm.lockedRun();
      // Starting from the oldest time makes the first rate come from the run's first interval.
      // Nine times give up to eight rates, enough for an average straight away.
      lastHRTime = run.front();
      for (std::size_t k = 1; k < run.size(); ++k)
        updateHeartRate(T, run[k]);
      previousSampledTime = T;
      return;
    }
    // A stray pulse gets this verdict too while the pace holds, so updateHeartRate still checks
    // the rate it yields.
    case VXDongleRhythm::Verdict::kBeat:
      previousSampledTime = T;
      updateHeartRate(T, t);
      return;
    case VXDongleRhythm::Verdict::kLost:
      // Whatever the line carries now is no heartbeat: the receiver has no signal.
      heartRateArray.clear();
      pulsePerMinute = 0;
      heartRate = 0;
      events.push_back({Event::kHeartBeat, 0, {}});
      return;
  }
}

void VXDongleConnection::Decoder::processHeartrate(const std::int16_t* s,
                                                   std::uint32_t n,
                                                   std::uint64_t T,
                                                   std::vector<Event>& events) {
  // The first test keeps the unsigned subtraction from wrapping when T is older. Until a beat
  // moves previousSampledTime, each further buffer reports 0 again.
  if (T >= previousSampledTime && T - previousSampledTime >= kNoBeatMillis) {
    heartRateArray.clear();
    pulsePerMinute = 0;
    heartRate = 0;
    events.push_back({Event::kHeartBeat, 0, {}});
    // A pace that found no beat for so long is gone; a run that may start one goes on.
    if (rhythm.isLocked())
      rhythm.reset();
  }
  readThreshold();
  const int deadTime = strapId == -1 ? kDeadTimeUncoded : kDeadTimeCoded;
  const double rowWidth = rowCodeWidth(strapId);
  scanPulses(s, n, T, deadTime, [&](const Pulse& p) {
    if (strapId == -1) {
      beatCandidate(p, events);
      return true;
    }
    const double d = p.t - lastCodeTime;
    lastCodeTime = p.t;
    appendCode(d);
    // An interval of the row's width closes a code. For strap 6 the gaps 0.8, 0.12, 0.06 end in
    // the row 0.06 with the column 0.12 before it, which makes a beat. Match or not, the code is
    // then cleared for the next beat.
    if (std::fabs(d - rowWidth) < kCodeTolerance && code.size() >= 2) {
      if (compareColumnCode())
        beatCandidate(p, events);
      code.clear();
    }
    return true;
  });
  // Reported once per buffer, not per beat.
  if (heartRate >= 30 && heartRate <= 240)
    events.push_back({Event::kHeartBeat, heartRate, {}});
}

// Adds up intervals backwards from the one before the row, so a stray pulse inside the column does
// not hide it: 0.8, 0.05, 0.07, 0.06 still gives 0.07 + 0.05 = 0.12 for strap 6.
bool VXDongleConnection::Decoder::compareColumnCode() const {
  if (code.size() < 3)
    return false;
  const double column = columnCodeWidth(strapId);
  double sum = 0;
  // The oldest interval is the gap since the previous beat and never counts.
  for (std::size_t j = code.size() - 1; j-- > 1;) {
    sum += code[j];
    if (near(sum, column))
      return true;
    if (sum > column + kCodeTolerance)
      return false;
  }
  return false;
}

void VXDongleConnection::Decoder::updateHeartRate(std::uint64_t T, double t) {
  const double v = t - lastHRTime;
  // A pulse within a quarter second leaves both the rate and the reference time alone. A gap of
  // 0.8 s gives 75.
  if (v > 0.25) {
    pulsePerMinute = static_cast<float>(60.0 / v);
    lastHRTime = t;
  }
  if (heartRateIsValid()) {
    heartRateArray.push_back(pulsePerMinute);
    lastValidHRTime = T;
  } else if (T >= lastValidHRTime && T - lastValidHRTime >= kNoValidRateMillis) {
    heartRateArray.clear();
    heartRate = 0;
  }
  if (heartRateArray.size() < kMinRates)
    return;
  if (heartRateArray.size() > kMaxRates)
    heartRateArray.erase(heartRateArray.begin());
  double sum = 0;
  for (float rate : heartRateArray)
    sum += rate;
  heartRate = static_cast<int>(std::round(sum / static_cast<double>(heartRateArray.size())));
}

// Once a rate is known, a new one may differ by at most 30: at 75, 105 passes and 110 does not. A
// real jump gets through after updateHeartRate has gone long enough without a valid rate and set
// heartRate to 0.
bool VXDongleConnection::Decoder::heartRateIsValid() const {
  if (!(pulsePerMinute > 30 && pulsePerMinute < 240))
    return false;
  return heartRate < 29 || std::fabs(pulsePerMinute - static_cast<float>(heartRate)) <= 30;
}

void VXDongleConnection::Decoder::processPairing(const std::int16_t* s,
                                                 std::uint32_t n,
                                                 std::uint64_t T,
                                                 std::vector<Event>& events) {
  // The limit runs on audio time. Giving up reports -1, the id that processHeartrate decodes as a
  // strap without a code.
  if (seconds > kPairingTimeLimit) {
    isPairingActive = false;
    events.push_back({Event::kPairingFinished, 0, {-1}});
    return;
  }
  readThreshold();
  scanPulses(s, n, T, kDeadTimeCoded, [&](const Pulse& p) {
    previousSampledTime = p.T;
    const double t = p.t;
    const double d = t - lastCodeTime;
    appendCode(d);
    if (d < kPairingCodeEnd && code.size() >= 2) {
      strapId = codeForIntervals(code);
      if (strapId != -1) {
        detectedIdArray.push_back(strapId);
        if (detectedIdArray.size() >= kPairingWindow) {
          // Pairing ends when the three oldest of nine ids agree. Otherwise the oldest is dropped
          // and the window slides on by one id.
          if (detectedIdArray[0] == detectedIdArray[1] &&
              detectedIdArray[1] == detectedIdArray[2]) {
            isPairingActive = false;
            events.push_back({Event::kPairingFinished, 0, sortStrapIds()});
            return false;
          }
          detectedIdArray.erase(detectedIdArray.begin());
        }
      }
      code.clear();
    }
    lastCodeTime = t;
    return true;
  });
}

// Ranks the detected ids by how often they were seen: eight times 6 and once 2 gives {6, 2}.
std::vector<int> VXDongleConnection::Decoder::sortStrapIds() const {
  std::vector<StrapIdProbability> counters;
  for (int id = 0; id <= 16; ++id)
    counters.emplace_back(id);
  for (int id : detectedIdArray) {
    if (id >= 0 && id <= 16)
      counters[static_cast<std::size_t>(id)].incrementProbability();
  }
  // Equal counts keep the lower id first.
  std::stable_sort(counters.begin(), counters.end(),
                   [](const StrapIdProbability& a, const StrapIdProbability& b) {
                     return a.probability > b.probability;
                   });
  std::vector<int> ids;
  for (const auto& counter : counters) {
    if (counter.probability > 0)
      ids.push_back(counter.strapId);
  }
  return ids;
}
