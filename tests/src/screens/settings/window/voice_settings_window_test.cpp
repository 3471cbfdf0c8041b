// The voice coach in the built app's window: Settings → Voice Coach → Language and back, each
// screen letting the window settle; and a voice pack downloaded there from the https server
// (trusted through SSL_CERT_FILE) becoming the voice the coach speaks with.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/zip_archive.h"
#include "tests/src/screens/settings/window/settings_window_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

using VoiceSettingsWindowTest = SettingsWindowFixture;

// How many pixels of the rectangle (window points) are the tint of a check mark.
int tintPixels(const WindowGrab& grab, int x, int y, int w, int h) {
  int count = 0;
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) {
      const std::uint32_t p = grab.at(col, row);
      const int r = static_cast<int>((p >> 16) & 0xFF);
      const int b = static_cast<int>(p & 0xFF);
      count += b > 180 && r < 120;
    }
  return count;
}

std::vector<std::string> lines(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

// A real voice pack: every recording of the built-in English voice, as the server keeps them.
std::string voicePack(const fs::path& scratch) {
  const char* source = std::getenv("KV_SOURCE_DIR");
  const fs::path recordings = fs::path(source ? source : ".") / "resources" / "vfb" / "en1";
  const fs::path file = scratch / "es1_v4.zip";
  auto writer = platform::ZipWriter::create(file);
  EXPECT_TRUE(writer.ok());
  int count = 0;
  for (const auto& entry : fs::directory_iterator(recordings)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE((*writer)->addFile(entry.path().filename().string(), bytes.str()).ok());
    ++count;
  }
  EXPECT_GT(count, 100) << recordings;
  EXPECT_TRUE((*writer)->close().ok());
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(VoiceSettingsWindowTest, SettingsOpensTheVoiceCoachAndItsLanguageScreen) {
  auto app = openSettings({"--server", server.url(""), "--simulate-sensors"});
  ASSERT_TRUE(app);
  // The voice-coach row: the first of the coaching section; then its language row.
  open(*app, "Voice Coach", "VXSettingsVoiceFeedbackViewController");
  open(*app, "Language", "VXSettingsVoiceFeedbackLanguageViewController");
  back(*app, "VXSettingsVoiceFeedbackLanguageViewController");
  back(*app, "VXSettingsVoiceFeedbackViewController");
  ASSERT_TRUE(app->waitForScreen("VXSettingsMainViewController")) << app->screens();
  quit(std::move(app));
}

// Without a voice server a tap on a voice to download says why nothing comes; Okay closes the
// alert and the row is idle again.
TEST_F(VoiceSettingsWindowTest, WithoutAServerADownloadTapIsAnswered) {
  auto app = openSettings({});
  ASSERT_TRUE(app);
  open(*app, "Voice Coach", "VXSettingsVoiceFeedbackViewController");
  open(*app, "Language", "VXSettingsVoiceFeedbackLanguageViewController");
  ASSERT_TRUE(app->clickControl("Lucia (Spanish)", "cell")) << app->report();
  ASSERT_TRUE(app->waitForControl("Voice not available", "label")) << app->report();
  bool named = false;
  for (const auto& c : app->controls())
    named = named || (c.kind == "label" && c.label.find("Lucia (Spanish)") != std::string::npos &&
                      c.label.find("--server") != std::string::npos);
  EXPECT_TRUE(named) << "the alert names the voice and what to do\n" << app->report();
  ASSERT_TRUE(app->clickControl("Okay", "button")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] {
    return app->waitForRest() && !app->control("Voice not available", "label");
  })) << app->report();
  EXPECT_TRUE(app->control("Lucia (Spanish)", "cell")) << "still to download\n" << app->report();
  quit(std::move(app));
}

TEST_F(VoiceSettingsWindowTest, ADownloadedVoiceBecomesCurrentAndTheCoachSpeaksWithIt) {
  ServerDouble secure(ServerDouble::Scheme::Https);
  secure.setFallback([](const RecordedRequest&) { return Reply::withStatus(404); });
  secure.get("/voices/ios/es1/es1_v4.zip", Reply::bytes(voicePack(dir.path())));
  const fs::path authority = dir.path() / "test-ca.pem";
  std::ofstream(authority) << ServerDouble::certificatePEM();
  const fs::path sounds = dir.path() / "sounds.txt";
  auto app =
      openSettings({"--server", secure.url(""), "--audio", "null"},
                   {"SSL_CERT_FILE=" + authority.string(), "KV_SOUND_TRACE=" + sounds.string()});
  ASSERT_TRUE(app);
  open(*app, "Voice Coach", "VXSettingsVoiceFeedbackViewController");
  open(*app, "Language", "VXSettingsVoiceFeedbackLanguageViewController");

  // Lucia (Spanish), the first row of "Download More": fetched, unpacked into her folder and
  // checked as the current voice, third of the installed ones.
  const fs::path folder = home() / "Documents" / "vfb" / "es1";
  ASSERT_TRUE(app->clickControl("Lucia (Spanish)", "cell")) << app->report();
  ASSERT_TRUE(app->waitUntil([&] {
    return fs::exists(folder / "distance.mp3") && !fs::exists(folder / "download.zip");
  })) << app->process().errors();
  // The check mark at a row's right end.
  auto checked = [&](const std::string& voice) {
    auto grab = app->grabAtRest();
    auto row = app->control(voice, "cell");
    return grab && row && tintPixels(*grab, 335, static_cast<int>(row->y) + 7, 35, 30) > 20;
  };
  ASSERT_TRUE(app->waitUntil([&] { return checked("Lucia (Spanish)"); }))
      << "no check mark at the new voice\n"
      << app->report();
  EXPECT_FALSE(checked("Emma (English)")) << "the old voice is still checked";
  EXPECT_EQ(secure.requestsTo("/voices/ios/es1/es1_v4.zip").size(), 1u);

  // Back on the coach's screen the distance switch, turned on, says its sample sentence: every
  // word comes from the downloaded pack.
  back(*app, "VXSettingsVoiceFeedbackLanguageViewController");
  if (switchOn(*app, "Distance")) {
    // Off first: only turning it on speaks.
    ASSERT_TRUE(app->clickControl("Distance", "switch")) << app->report();
    ASSERT_FALSE(switchOn(*app, "Distance")) << app->report();
  }
  EXPECT_TRUE(lines(sounds).empty()) << ::testing::PrintToString(lines(sounds));
  ASSERT_TRUE(app->clickControl("Distance", "switch")) << app->report();
  const std::string pack = folder.string() + "/";
  auto unitSaid = [&] {
    for (const auto& line : lines(sounds)) {
      const std::string word = fs::path(line).stem().string();
      if (word == "kilometers" || word == "miles")
        return true;
    }
    return false;
  };
  ASSERT_TRUE(app->waitUntil(unitSaid)) << "played: " << ::testing::PrintToString(lines(sounds));
  std::vector<std::string> words;
  for (const auto& line : lines(sounds)) {
    EXPECT_EQ(line.rfind(pack, 0), 0u) << line << " is not from the downloaded pack";
    words.push_back(fs::path(line).stem().string());
  }
  // The whole sample sentence, in the unit system the home uses.
  ASSERT_EQ(words.size(), 3u) << ::testing::PrintToString(words);
  EXPECT_EQ(words[0], "distance");
  EXPECT_EQ(words[1], "20");
  EXPECT_TRUE(words[2] == "kilometers" || words[2] == "miles") << words[2];
  quit(std::move(app));
}

// The live-tracking screen's sample cheer, pressed by its label, plays one of the six cheers
// recorded in the current built-in voice.
TEST_F(VoiceSettingsWindowTest, TheSampleCheerPlaysARecordedCheer) {
  const fs::path sounds = dir.path() / "sounds.txt";
  auto app = openSettings({"--server", server.url(""), "--audio", "null"},
                          {"KV_SOUND_TRACE=" + sounds.string()});
  ASSERT_TRUE(app);
  open(*app, "LIVE Tracking", "VXSettingsLiveTrackingViewController");
  EXPECT_TRUE(lines(sounds).empty()) << ::testing::PrintToString(lines(sounds));
  ASSERT_TRUE(app->clickControl("Play a Sample Cheer", "button")) << app->report();
  auto cheered = [&] {
    for (const auto& line : lines(sounds))
      if (fs::path(line).stem().string().starts_with("cheering"))
        return true;
    return false;
  };
  ASSERT_TRUE(app->waitUntil(cheered))
      << "played: " << ::testing::PrintToString(lines(sounds)) << "\n"
      << app->process().errors();
  for (const auto& line : lines(sounds)) {
    const fs::path played(line);
    if (!played.stem().string().starts_with("cheering"))
      continue;
    EXPECT_EQ(played.parent_path().filename(), "en1") << line;
    const std::string n = played.stem().string().substr(8);
    EXPECT_TRUE(n.size() == 1 && n[0] >= '0' && n[0] <= '5') << line;
  }
  back(*app, "VXSettingsLiveTrackingViewController");
  quit(std::move(app));
}

}  // namespace
}  // namespace kv::test
