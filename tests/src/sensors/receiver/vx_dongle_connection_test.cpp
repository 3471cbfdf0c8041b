/*
 * Checks the decoder that turns the receiver's audio into heart rates and strap ids. Tests draw
 * pulses, noise or both into a line of samples and feed it buffer by buffer to processData,
 * without a microphone. Results are read from the connection and from a delegate that records each
 * report. An uncoded strap (id -1) sends single pulses; a coded one is recognised by the two short
 * intervals inside each beat. Tables drive most tests, and every row starts with a new connection,
 * because the decoder carries its state from buffer to buffer.
 */
#include "src/sensors/receiver/vx_dongle_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/framework/appsettings/vx_shared_settings.h"
#include "src/framework/settings/vx_settings.h"
#include "src/network/client/vx_server_settings.h"
#include "src/network/objects/server_side_settings.h"
#include "tests/support/hrm_pulse_generator.h"

namespace {

using kv::test::HrmPulseTrain;

// Keeps every report so that a test can check the whole sequence and not just the last value. The
// mutex covers decoder reports that arrive on another thread. The tests read the lists without it,
// but only after feed has returned on their own thread.
class RecordingDelegate : public VXDongleConnectionDelegate {
 public:
  void heartBeat(int beats) override {
    std::lock_guard lock(mutex);
    beatsReported.push_back(beats);
  }
  void pairingFinished(const std::vector<int>& ids) override {
    std::lock_guard lock(mutex);
    pairings.push_back(ids);
  }
  void dongleStatusChangedToConnected(bool connected) override {
    routeChanges.push_back(connected);
  }

  std::mutex mutex;
  std::vector<int> beatsReported;
  std::vector<std::vector<int>> pairings;
  std::vector<bool> routeChanges;
};

class DongleDecoderTest : public ::testing::Test {
 protected:
  // Also called by hand inside the table loops, to give each row a decoder and a delegate without
  // history.
  void SetUp() override {
    VXSettings::clearAll();
    connection = std::make_shared<VXDongleConnection>();
    delegate = std::make_shared<RecordingDelegate>();
    connection->setDelegate(delegate);
  }
  void TearDown() override { VXSettings::clearAll(); }

  // Cuts the line into buffers and passes each one with its time to the decoder on the calling
  // thread. The default of 44100 samples makes one-second buffers.
  void feed(const std::vector<std::int16_t>& line, std::uint32_t bufferSamples = 44100) {
    kv::test::feedHrmBuffers(line, bufferSamples,
                             [&](const std::int16_t* s, std::uint32_t n, std::uint64_t t) {
                               connection->processData(s, n, t);
                             });
  }

  std::shared_ptr<VXDongleConnection> connection;
  std::shared_ptr<RecordingDelegate> delegate;
};

struct DecodeCase {
  std::string name;
  HrmPulseTrain train;
  double seconds;
  int strapId;   // the strap selected before decoding
  bool pairing;  // a pairing run instead of heart-rate decoding
  // The size decides where a pulse falls within a buffer, which must not change the result. 44100
  // is one second; 4410 is 0.1 s and 1000 about 23 ms, so a dead time or a coded beat then spans
  // several buffers.
  std::uint32_t bufferSamples;
  // 0 means that no rate was found, which is also what the pairing rows expect.
  int heartRate;  // the decoder's rate at the end
  // One inner list per finished pairing run; {-1} is a run that ended without finding a strap.
  std::vector<std::vector<int>> pairings;
  std::int16_t noise = 0;
  std::int16_t amplitude = 20000;
};

// Pulse trains are given as start, spacing and number of beats, so the expected rate is 60 divided
// by the spacing: 0.8 s gives 75, 1.0 s gives 60 and 0.75 s gives 80.
std::vector<DecodeCase> decodeCases() {
  std::vector<DecodeCase> cases;
  // Uncoded: nine pulses at an even pace (eight intervals) make the first rate of 75.
  cases.push_back({"uncoded 75 from the ninth pulse",
                   HrmPulseTrain().uncoded(2.5, 0.8, 9),
                   11,
                   -1,
                   false,
                   44100,
                   75,
                   {}});
  // Eight pulses make seven intervals, one short of the eight that a first rate needs.
  cases.push_back({"uncoded eight pulses give no rate yet",
                   HrmPulseTrain().uncoded(2.5, 0.8, 8),
                   10,
                   -1,
                   false,
                   44100,
                   0,
                   {}});
  // Buffers of 0.1 s lie wholly inside the 0.24 s dead time: the clock must still move.
  cases.push_back({"uncoded over buffers shorter than the dead time",
                   HrmPulseTrain().uncoded(2.5, 0.8, 12),
                   13,
                   -1,
                   false,
                   4410,
                   75,
                   {}});
  // Pulses in the last dead time of a buffer carry the skip into the next one.
  cases.push_back({"uncoded pulses at buffer ends",
                   HrmPulseTrain().uncoded(1.9, 1.0, 10),
                   12,
                   -1,
                   false,
                   44100,
                   60,
                   {}});
  {
    HrmPulseTrain train;
    // If the extra pulses were heard, each interval of 0.8 s would fall apart into 0.2 s and 0.6 s
    // and the rate could not stay at 75.
    train.uncoded(2.5, 0.8, 10);
    for (int b = 0; b < 10; ++b)
      train.pulseAtSeconds(2.5 + b * 0.8 + 0.2);  // inside the dead time: never seen
    cases.push_back(
        {"uncoded second pulse 0.2 s later is not seen", train, 11, -1, false, 44100, 75, {}});
  }
  cases.push_back(
      {"coded strap 6", HrmPulseTrain().coded(6, 2.5, 1.0, 9), 11, 6, false, 44100, 60, {}});
  // The rate is the same as in the undisturbed case above, so a stray pulse inside the code must
  // not cost the beat.
  cases.push_back({"coded strap 6, column split by noise",
                   HrmPulseTrain().coded(6, 2.5, 1.0, 9, 0.05),
                   11,
                   6,
                   false,
                   44100,
                   60,
                   {}});
  // The beats are sound but carry another strap's code, so they must not count.
  cases.push_back({"coded strap 6 does not hear strap 5",
                   HrmPulseTrain().coded(5, 2.5, 1.0, 9),
                   11,
                   6,
                   false,
                   44100,
                   0,
                   {}});
  cases.push_back({"coded strap 12, shortest row",
                   HrmPulseTrain().coded(12, 2.5, 0.75, 12),
                   11.5,
                   12,
                   false,
                   44100,
                   80,
                   {}});
  cases.push_back({"coded strap 3 over short buffers",
                   HrmPulseTrain().coded(3, 2.5, 1.0, 9),
                   11,
                   3,
                   false,
                   1000,
                   60,
                   {}});
  cases.push_back(
      {"pairing strap 9", HrmPulseTrain().coded(9, 1.5, 1.0, 12), 14, -1, true, 44100, 0, {{9}}});
  // The pulses go on until 17.8 s, so the run ends although the strap is still beating: without a
  // code there is no id to report.
  cases.push_back({"pairing an uncoded strap times out",
                   HrmPulseTrain().uncoded(1.0, 0.8, 22),
                   18,
                   -1,
                   true,
                   44100,
                   0,
                   {{-1}}});
  {
    // Strap 4 is heard once and first, then strap 3 ten times. The single early id must not appear
    // in the result.
    HrmPulseTrain train;
    train.coded(4, 1.5, 1.0, 1).coded(3, 2.5, 1.0, 10);
    cases.push_back({"pairing drops an odd oldest id", train, 14, -1, true, 44100, 0, {{3}}});
  }
  {
    // Here strap 3 comes first with three beats, too many to be dropped as odd, but strap 4
    // follows with eight and leads the list.
    HrmPulseTrain train;
    train.coded(3, 1.5, 1.0, 3).coded(4, 4.5, 1.0, 8);
    cases.push_back({"pairing result sorted by count", train, 14, -1, true, 44100, 0, {{4, 3}}});
  }
  // A pulse is a burst out of silence: noise that is loud again right after every dead time
  // (which used to read as a steady 125) has no beat pattern and gives no heart rate.
  cases.push_back(
      {"full-scale noise, uncoded", HrmPulseTrain(), 12, -1, false, 44100, 0, {}, 32767});
  cases.push_back({"noise just above the threshold, uncoded",
                   HrmPulseTrain(),
                   12,
                   -1,
                   false,
                   44100,
                   0,
                   {},
                   12000});
  cases.push_back({"a strap drowned in noise, uncoded",
                   HrmPulseTrain().uncoded(2.5, 0.8, 12),
                   13,
                   -1,
                   false,
                   44100,
                   0,
                   {},
                   32767});
  // 6000 stays below the default threshold of 10000 and the strap's 20000 is well above it, so the
  // pulses still come out of silence as the decoder sees it.
  cases.push_back({"a strap over noise below the threshold",
                   HrmPulseTrain().uncoded(2.5, 0.8, 12),
                   13,
                   -1,
                   false,
                   44100,
                   75,
                   {},
                   6000});
  cases.push_back({"coded strap 12 over noise below the threshold",
                   HrmPulseTrain().coded(12, 2.5, 0.75, 12),
                   11.5,
                   12,
                   false,
                   4410,
                   80,
                   {},
                   6000});
  cases.push_back({"full-scale noise, coded", HrmPulseTrain(), 12, 6, false, 44100, 0, {}, 32767});
  // Noise must not be taken for a strap: pairing ends as it does when it times out.
  cases.push_back(
      {"full-scale noise, pairing", HrmPulseTrain(), 18, -1, true, 44100, 0, {{-1}}, 32767});
  return cases;
}

TEST_F(DongleDecoderTest, PulseTrainsDecodeAsTheStrapSends) {
  for (auto& c : decodeCases()) {
    SCOPED_TRACE(c.name);
    // Needed for every row: a rate or a pairing result left by the previous row would otherwise
    // show up in this one.
    SetUp();
    connection->connectToId(c.strapId);
    if (c.pairing)
      connection->pair();
    feed(c.train.render(c.seconds, c.amplitude, c.noise), c.bufferSamples);
    // While pairing the rate stays 0 even if a strap is beating, as the rows for straps 9, 3 and 4
    // expect.
    EXPECT_EQ(connection->heartRate(), c.heartRate);
    EXPECT_EQ(delegate->pairings, c.pairings);
    if (c.heartRate > 0) {
      ASSERT_FALSE(delegate->beatsReported.empty());
      EXPECT_EQ(delegate->beatsReported.back(), c.heartRate);
    }
    // Pairing has to be over in either case, with ids found or with -1.
    if (c.pairing) {
      EXPECT_FALSE(connection->isPairing());
    }
  }
}

// What reaches the jack besides a strap, and a strap as a heart drives it: a rate comes only
// from pulses that keep a heart's pace. Every random kind runs with several seeds.
struct LineCase {
  std::string name;
  int strapId;
  int heartRate;  // 0: no rate, and the receiver says so
  // Builds the samples when the test runs. Kinds that have no randomness ignore the seed.
  std::function<std::vector<std::int16_t>(std::uint64_t seed)> line;
};

std::vector<LineCase> lineCases() {
  namespace noise = kv::test::hrm_noise;
  // A constexpr value, so the lambdas below can use it without capturing it.
  constexpr double kSeconds = 60;
  auto silence = [] { return std::vector<std::int16_t>(kv::test::hrmSamples(kSeconds), 0); };
  std::vector<LineCase> cases;
  cases.push_back({"silence", -1, 0, [=](std::uint64_t) { return silence(); }});
  // Clicks per second, that is 48, 72 and 120 a minute on average. These are rates a heart could
  // have, so only the uneven gaps tell clicks from beats. The lambdas copy rate and shaped because
  // they run after this function has returned.
  for (double rate : {0.8, 1.2, 2.0}) {
    for (bool shaped : {false, true}) {
      cases.push_back({std::string(shaped ? "pulse-shaped" : "single-sample") + " clicks, " +
                           std::to_string(int(rate * 10)) + " in 10 s",
                       -1, 0, [=](std::uint64_t seed) {
                         auto line = silence();
                         noise::clicks(line, rate, shaped, seed);
                         return line;
                       }});
    }
  }
  // The default threshold of 10000 is four deviations away at 2500 but only two and a half at
  // 4000, so the noise itself gets louder towards it from row to row.
  for (double sigma : {2500.0, 3000.0, 3500.0, 4000.0}) {
    cases.push_back({"hiss of deviation " + std::to_string(int(sigma)) + " with loud samples", -1,
                     0, [=](std::uint64_t seed) {
                       auto line = silence();
                       noise::hiss(line, sigma, 1.5, seed);
                       return line;
                     }});
  }
  cases.push_back({"10 ms bursts at random gaps", -1, 0, [=](std::uint64_t seed) {
                     auto line = silence();
                     noise::bursts(line, 0.01, 0.9, seed);
                     return line;
                   }});
  for (int hertz : {50, 60}) {
    // One peak lies just above the threshold of 10000 and one far above it.
    for (double peak : {10500.0, 30000.0}) {
      cases.push_back({"hum at " + std::to_string(hertz) + " Hz, peak " + std::to_string(int(peak)),
                       -1, 0, [=](std::uint64_t) {
                         auto line = silence();
                         noise::hum(line, hertz, peak);
                         return line;
                       }});
    }
  }
  cases.push_back({"coded strap 6 listening to pulse-shaped clicks", 6, 0, [=](std::uint64_t seed) {
                     auto line = silence();
                     noise::clicks(line, 2.0, true, seed);
                     return line;
                   }});
  // A heart at 75 per minute, beats off by up to 4 %, one in eight lost.
  cases.push_back(
      {"a strap with dropouts", -1, 75, [](std::uint64_t seed) {
         // 75 beats of 0.8 s make 60 s, enough to fill the line.
         return HrmPulseTrain().uncodedHeart(1.0, 0.8, 75, 0.04, 0.125, seed).render(kSeconds);
       }});
  cases.push_back({"a strap with dropouts and a 4 s gap", -1, 75, [](std::uint64_t seed) {
                     HrmPulseTrain train;
                     // The first part has its last beat near 28.2 s (1.0 + 34 × 0.8) and the
                     // second starts at 32.2 s. The other seed keeps the second part from
                     // repeating the first one's pattern.
                     train.uncodedHeart(1.0, 0.8, 35, 0.04, 0.125, seed)
                         .uncodedHeart(32.2, 0.8, 35, 0.04, 0.125, seed + 1);
                     return train.render(kSeconds);
                   }});
  cases.push_back(
      {"a strap over hum below the threshold", -1, 75, [](std::uint64_t seed) {
         auto line = HrmPulseTrain().uncodedHeart(1.0, 0.8, 75, 0.04, 0.0, seed).render(kSeconds);
         kv::test::hrm_noise::hum(line, 50, 6000);
         return line;
       }});
  cases.push_back(
      {"a strap over faint hiss", -1, 75, [](std::uint64_t seed) {
         auto line = HrmPulseTrain().uncodedHeart(1.0, 0.8, 75, 0.04, 0.0, seed).render(kSeconds);
         // No loud samples are added here, and the threshold is five deviations away.
         kv::test::hrm_noise::hiss(line, 2000, 0, seed);
         return line;
       }});
  cases.push_back({"coded strap 6 with dropouts", 6, 60, [](std::uint64_t seed) {
                     HrmPulseTrain train;
                     // Leaves out one beat in every 13 in a row, at a place that depends on the
                     // seed. Seed 1 loses beats 5, 18, 31 and 44, since 1 + 5 × 5 = 26 is
                     // divisible by 13.
                     for (int b = 0; b < 57; ++b)
                       if ((seed + b * 5) % 13 != 0)
                         train.coded(6, 2.0 + b, 1.0, 1);
                     return train.render(kSeconds);
                   }});
  return cases;
}

TEST_F(DongleDecoderTest, ARateComesOnlyFromAHeartsPace) {
  for (const auto& c : lineCases()) {
    for (std::uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(c.name + ", seed " + std::to_string(seed));
      SetUp();
      connection->connectToId(c.strapId);
      feed(c.line(seed));
      const auto& reported = delegate->beatsReported;
      // Without a rate the decoder has to report zeros, not fall silent. This check also keeps
      // all_of below from passing on an empty list.
      ASSERT_FALSE(reported.empty());
      if (c.heartRate == 0) {
        EXPECT_EQ(connection->heartRate(), 0);
        EXPECT_TRUE(std::all_of(reported.begin(), reported.end(), [](int b) { return b == 0; }))
            << testing::PrintToString(reported);
      } else {
        EXPECT_NEAR(connection->heartRate(), c.heartRate, 2);
        // Dropouts leave the rate standing; they never make it jump.
        for (int b : reported)
          EXPECT_TRUE(b == 0 || std::abs(b - c.heartRate) <= 4) << b;
        // The line fills 60 one-second buffers. The bound of 35 leaves room for the first beats,
        // before there is a rate, and for the gaps.
        EXPECT_GE(std::count_if(reported.begin(), reported.end(), [](int b) { return b > 0; }), 35);
      }
    }
  }
}

TEST_F(DongleDecoderTest, ReportsTheAverageOncePerBuffer) {
  connection->connectToId(-1);
  feed(HrmPulseTrain().uncoded(2.5, 0.8, 12).render(12));
  // The ninth pulse (8.9 s) completes an even run of eight rates; from that buffer on every
  // buffer reports.
  const std::vector<int> expected = {75, 75, 75, 75};
  EXPECT_EQ(delegate->beatsReported, expected);  // buffers 9 to 12
}

TEST_F(DongleDecoderTest, RatesFarFromTheAverageAreRejected) {
  // A first pulse 2.5 s in, nine beats at 70 per minute (37,800 samples apart), one at 110
  // (more than 30 away: rejected), one at 100 (accepted: two beats off the pace now and then do
  // not break it).
  HrmPulseTrain train;
  std::int64_t at = kv::test::hrmSamples(2.5);
  train.pulseAt(at);
  // 44100 × 60 / 37800 is 70, so these nine intervals put nine rates of 70 into the average.
  for (int b = 0; b < 9; ++b)
    train.pulseAt(at += 37800);
  const std::int64_t last70 = at;
  train.pulseAt(at += kv::test::hrmSamples(60.0 / 110));
  const std::int64_t at110 = at;
  // Measured from the rejected pulse, 0.6 s is a rate of 100. Measured from the last pulse at 70
  // it would be about 1.15 s and a rate near 52, so the expected 73 also shows that a rejected
  // pulse still starts the next interval.
  train.pulseAt(at += kv::test::hrmSamples(0.6));
  const auto line = train.render(static_cast<double>(at) / kv::test::kHrmRate + 1.5);
  const struct {
    std::int64_t end;
    int heartRate;
  } steps[] = {
      {last70 + 4410, 70}, {at110 + 4410, 70}, {static_cast<std::int64_t>(line.size()), 73}};
  // Each step replays the line from the start with a new decoder and cuts it 0.1 s after the pulse
  // in question, or at the very end.
  for (const auto& step : steps) {
    SetUp();
    connection->connectToId(-1);
    feed(std::vector<std::int16_t>(line.begin(), line.begin() + step.end));
    // With 100 in the window: (9 × 70 + 100) / 10 = 73.
    EXPECT_EQ(connection->heartRate(), step.heartRate) << step.end;
  }
}

TEST_F(DongleDecoderTest, AverageRoundsHalvesAwayFromZero) {
  // Rates 70 four times, 71 four times (71 from 37,267 samples: 71.001) average 70.5.
  HrmPulseTrain train;
  std::int64_t at = kv::test::hrmSamples(2.5);
  train.pulseAt(at);
  // Eight intervals are the fewest that give a rate. The sum is 4 × 70 + 4 × 71 = 564 and 564 / 8
  // = 70.5; cutting it off or rounding to even would give 70.
  for (std::int64_t step : {37800, 37800, 37800, 37800, 37267, 37267, 37267, 37267})
    train.pulseAt(at += step);
  connection->connectToId(-1);
  feed(train.render(static_cast<double>(at) / kv::test::kHrmRate + 1.2));
  EXPECT_EQ(connection->heartRate(), 71);
}

TEST_F(DongleDecoderTest, TenSecondsWithoutABeatReportZeroEveryBuffer) {
  connection->connectToId(-1);
  feed(HrmPulseTrain().uncoded(2.5, 0.8, 8).render(21));
  ASSERT_FALSE(delegate->beatsReported.empty());
  // Last beat at 8.1 s: the rate is reported until 10 s later, then 0 on every buffer.
  EXPECT_EQ(delegate->beatsReported.back(), 0);
  EXPECT_EQ(connection->heartRate(), 0);
  const auto zeros = std::count(delegate->beatsReported.begin(), delegate->beatsReported.end(), 0);
  // Ten seconds after the last beat is 18.1 s, and the line runs to 21 s, so more than one buffer
  // follows.
  EXPECT_GE(zeros, 2);
}

TEST_F(DongleDecoderTest, EmptyAndMissingBuffersAreHarmless) {
  connection->connectToId(-1);
  connection->processData(nullptr, 0, 1000);
  // A missing buffer with a count that is not zero: the count alone must not lead to a read.
  connection->processData(nullptr, 44100, 2000);
  const std::int16_t one[1] = {32767};
  connection->processData(one, 1, 3000);
  connection->processData(one, 0, 4000);
  // The lowest 16-bit value has no positive counterpart in 16 bits, so taking its size needs a
  // wider type.
  const std::int16_t lowest[3] = {-32768, -32768, -32768};
  connection->processData(lowest, 3, 5000);
  EXPECT_EQ(connection->heartRate(), 0);
}

TEST_F(DongleDecoderTest, ThresholdOutOfRangeKeepsThePreviousOne) {
  // Pulses of 6,000 are below the default 10,000; a stored 0 (every sample a pulse) or
  // 40,000 (none) is ignored, while 5,000 lets them through.
  const auto line = HrmPulseTrain().uncoded(2.5, 0.8, 10).render(11, 6000);
  for (int bad : {0, -5, 40000}) {
    SCOPED_TRACE(bad);
    SetUp();
    VXSettings::settings()->set(settings::hrmDongleNoiseThreshold, bad);
    connection->connectToId(-1);
    feed(line);
    EXPECT_EQ(connection->heartRate(), 0);
  }
  SetUp();
  // The connection already exists when the setting is written, so a threshold read only at
  // construction would miss it. The expected 75 shows that the new value is used.
  VXSettings::settings()->set(settings::hrmDongleNoiseThreshold, 5000);
  connection->connectToId(-1);
  feed(line);
  EXPECT_EQ(connection->heartRate(), 75);
}

TEST_F(DongleDecoderTest, ServerThresholdOutsideTheSampleRangeIsNotStored) {
  // Not the default of 10000, so a kept value can be told from one that was reset.
  VXSettings::settings()->set(settings::hrmDongleNoiseThreshold, 8000);
  for (int bad : {0, -1, 32768}) {
    VXNetworkServerSideSettings s;
    s.hrmDongleNoiseThreshold = bad;
    saveServerSideSettings(s);
    EXPECT_EQ(VXSettings::settings()->get(settings::hrmDongleNoiseThreshold), 8000) << bad;
  }
  VXNetworkServerSideSettings s;
  // The largest 16-bit sample value is the last one accepted; 32768 above is the first one
  // refused.
  s.hrmDongleNoiseThreshold = 32767;
  saveServerSideSettings(s);
  EXPECT_EQ(VXSettings::settings()->get(settings::hrmDongleNoiseThreshold), 32767);
}

TEST_F(DongleDecoderTest, StrapCodeTable) {
  for (int id = 0; id < 16; ++id) {
    SCOPED_TRACE(id);
    // The code lies in the last two intervals, column then row. The leading 1.0 stands for the
    // pause since the beat before and must not matter.
    EXPECT_EQ(VXDongleConnection::codeForIntervals(
                  {1.0, kv::test::hrmColumnSeconds(id), kv::test::hrmRowSeconds(id)}),
              id);
    // Both intervals are off by 2.9 ms, in opposite directions, and still have to give the same
    // id.
    EXPECT_EQ(VXDongleConnection::codeForIntervals(
                  {kv::test::hrmColumnSeconds(id) + 0.0029, kv::test::hrmRowSeconds(id) - 0.0029}),
              id);
  }
  // A single interval cannot hold a code, and the pairs below it match no strap; each gives -1.
  EXPECT_EQ(VXDongleConnection::codeForIntervals({0.12}), -1);
  EXPECT_EQ(VXDongleConnection::codeForIntervals({0.09, 0.05}), -1);
  EXPECT_EQ(VXDongleConnection::codeForIntervals({0.12, 0.055}), -1);
  // Ids outside the table fall back to fixed widths, 0.07 for the row and 0.08 for the column.
  EXPECT_DOUBLE_EQ(VXDongleConnection::rowCodeWidth(-1), 0.07);
  EXPECT_DOUBLE_EQ(VXDongleConnection::rowCodeWidth(16), 0.07);
  EXPECT_DOUBLE_EQ(VXDongleConnection::columnCodeWidth(-1), 0.08);
  EXPECT_DOUBLE_EQ(VXDongleConnection::columnCodeWidth(14), 0.12);
}

// The main thread selects straps and pairs while the audio thread decodes: commands land
// between buffers, never inside one (run under the thread sanitizer).
TEST_F(DongleDecoderTest, CommandsFromAnotherThreadLandBetweenBuffers) {
  const auto line = HrmPulseTrain().coded(6, 1.5, 1.0, 30).render(31, 20000, 300);
  // Tells the main thread when to stop sending commands. Both threads share the connection pointer
  // itself, which is safe to read because nothing replaces it during the test.
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int round = 0; round < 3; ++round)
      feed(line, 4410);
    done = true;
  });
  int n = 0;
  while (!done) {
    // Switches between two straps and starts a pairing run every seventh time, so commands keep
    // changing the state the decoder is working with. No rate is checked, since it depends on how
    // the threads interleave.
    connection->connectToId(n % 2 ? 6 : 5);
    if (n % 7 == 0)
      connection->pair();
    connection->setStrapId(6);
    ++n;
    std::this_thread::yield();
  }
  // The decoder has to be finished before the final check and before the fixture is torn down.
  // From here on only this thread uses the connection, so the strap id is certain.
  audio.join();
  connection->connectToId(6);
  EXPECT_EQ(connection->strapId(), 6);
}

}  // namespace
