// `kestravon --simulate-sensors --headless`: the simulated strap and bike sensor reach the
// recording as the app's own sensor values.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "tests/app/stored_sessions.h"
#include "tests/app/test_tracks.h"
#include "tests/support/app_process.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

using kv::test::AppProcess;
using kv::test::RecordedRequest;
using kv::test::Reply;
using kv::test::ServerDouble;
using kv::test::TempDir;

TEST(SensorsHeadless, SimulatedSensorsAreLoggedAsTheAppReceivesThem) {
  TempDir home{"kv-sensors-headless"};
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  AppProcess app({"--headless", "--simulate-sensors", "--gpx-speed", "max", "--quit-after", "300",
                  "--home", home.path().string(), "--server", server.baseUrl()});
  ASSERT_EQ(app.wait(), 0) << app.errors();

  // Every type connects, then delivers plausible values.
  const std::regex heartRate(R"(^sensor heart rate: (\d+) bpm$)");
  const std::regex speed(R"(^sensor speed: (\d+) wheel rpm, (\d+) revolutions$)");
  const std::regex cadence(R"(^sensor cadence: (\d+) crank rpm$)");
  int rates = 0, speeds = 0, cadences = 0;
  long lastRevolutions = -1;
  std::istringstream out(app.output());
  for (std::string line; std::getline(out, line);) {
    std::smatch m;
    if (std::regex_match(line, m, heartRate)) {
      const int bpm = std::stoi(m[1]);
      if (bpm > 0) {
        ++rates;
        EXPECT_GE(bpm, 60) << line;
        EXPECT_LE(bpm, 200) << line;
      }
    } else if (std::regex_match(line, m, speed)) {
      ++speeds;
      const long revolutions = std::stol(m[2]);
      EXPECT_GE(revolutions, lastRevolutions) << line;
      lastRevolutions = revolutions;
    } else if (std::regex_match(line, m, cadence)) {
      ++cadences;
    }
  }
  const std::string output = app.output();
  EXPECT_NE(output.find("sensor heart rate: connected"), std::string::npos) << output;
  EXPECT_NE(output.find("sensor speed: connected"), std::string::npos) << output;
  EXPECT_NE(output.find("sensor cadence: connected"), std::string::npos) << output;
  EXPECT_GE(rates, 3) << output;
  EXPECT_GE(speeds, 3) << output;
  EXPECT_GE(cadences, 3) << output;
  EXPECT_GT(lastRevolutions, 100) << output;

  // The simulated tracker is talked to as in the windowed run: connected, then its answers
  // (a message every 5 s, logged at most every 30 s).
  EXPECT_NE(output.find("tracker: connected"), std::string::npos) << output;
  const std::regex answer(
      R"(^tracker: answer of \d+ bytes: "tracker got \d+ bytes" \((\d+) answered so far\)$)");
  int answerLines = 0, lastCount = 0;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, answer)) {
      ++answerLines;
      EXPECT_GT(std::stoi(m[1]), lastCount) << line;
      lastCount = std::stoi(m[1]);
    }
  }
  EXPECT_GE(answerLines, 3) << output;
  EXPECT_GE(lastCount, 30) << output;  // 300 s of a message every 5 s
}

// The simulated sensors move as the track does: with them the session's distance, which the
// speed sensor's wheel then measures, stays within 3 % of the track's as GPS measures it.
TEST(SensorsHeadless, SimulatedSensorsFollowTheTrack) {
  TempDir dir{"kv-sensors-track"};
  ServerDouble server;
  server.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  const auto track = dir.path() / "park.gpx";
  kv::test::writeParkTrack(track);
  auto record = [&](const std::string& name, bool sensors) {
    const auto home = dir.path() / name;
    std::vector<std::string> args{"--headless",  "--gpx",    track.string(),
                                  "--gpx-speed", "max",      "--home",
                                  home.string(), "--server", server.baseUrl()};
    if (sensors)
      args.push_back("--simulate-sensors");
    AppProcess app(args);
    EXPECT_EQ(app.wait(), 0) << app.errors();
    if (sensors) {
      EXPECT_NE(app.output().find("sensor speed: connected"), std::string::npos) << app.output();
    }
    return kv::test::latestStoredSession(home);
  };
  auto gps = record("gps", false);
  auto withSensors = record("sensors", true);
  ASSERT_TRUE(gps && withSensors);
  EXPECT_GT(gps->distance, 3900);
  EXPECT_NEAR(withSensors->distance, gps->distance, gps->distance * 0.03);
  EXPECT_NEAR(withSensors->duration, gps->duration, 1000);
}

}  // namespace
