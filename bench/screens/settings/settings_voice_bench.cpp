// The voice settings' hot paths: a 20 MB voice pack downloaded from the loopback https server
// double and unpacked into its voice folder (MB/s, growth of the resident memory: the pack is
// never held whole), and one voice-coach switch with the root list underneath (14 settings
// writes, one save and what the screens redo).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/app_home.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/zip_archive.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "src/framework/resources/large_file_downloader.h"
#include "src/screens/settings/vx_settings_main_view_controller.h"
#include "src/screens/settings/vx_settings_storyboards.h"
#include "src/screens/settings/vx_settings_voice_feedback_view_controller.h"
#include "src/uikit/cells/vx_label_cells.h"
#include "src/uikit/stylesheet/vx_kestravon_style_sheet.h"
#include "src/voice/vx_voice_feedback_module.h"
#include "src/voice/vx_voice_settings.h"
#include "tests/support/bundled_fonts.h"
#include "tests/support/process_memory.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Also the number of files in the pack, word0.mp3 to word19.mp3; the check after unpacking looks
// for word19.mp3 and has to follow a change of this value.
constexpr size_t kPackMB = 20;

// The home directory is static so that it outlives each single benchmark; fonts and style sheet
// are set on the first call only.
void voiceBenchSetUp() {
  static kv::test::TempDir home("kv-settings-voice-bench-home");
  ::setenv("KESTRAVON_HOME", home.path().c_str(), 1);
  static const bool ready = [] {
    kv::test::useBundledFonts();
    VXStyleSheet::setGlobalStyleSheet(std::make_shared<VXKestravonStyleSheet>());
    return true;
  }();
  (void)ready;
}

// 20 recordings of 1 MB each, stored uncompressed as sound files are.
std::string packBytes(const fs::path& scratch) {
  const fs::path file = scratch / "pack.zip";
  auto writer = platform::ZipWriter::create(file);
  std::string data(1u << 20, '\0');
  // A xorshift generator with a fixed seed: the bytes look random but are the same on every run,
  // and x carries on from one recording to the next, so their contents differ. The seed must not
  // be zero, a state xorshift never leaves.
  std::uint32_t x = 2463534242u;
  for (size_t i = 0; i < kPackMB; ++i) {
    for (auto& c : data) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      c = static_cast<char>(x);
    }
    // Without compression the pack keeps its nominal size: 20 times 1,048,576 is 20,971,520 bytes,
    // plus the zip headers.
    platform::ZipWriter::EntryOptions stored;
    stored.compress = false;
    (void)(*writer)->addFile("word" + std::to_string(i) + ".mp3", data, stored);
  }
  (void)(*writer)->close();
  // The archive is read back only after it has been closed, as a zip's directory stands at its
  // end.
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The flag is atomic because it is set during the download and read on another thread. It stays
// false until downloadingDidEnd is called, and without that the unzip is skipped.
struct Done : LargeFileDownloaderDelegate {
  std::atomic<bool> ok{false};
  void downloadingDidEnd(LargeFileDownloader&) override { ok = true; }
};

void BM_SettingsVoicePackDownloadAndUnzip20MB(benchmark::State& state) {
  voiceBenchSetUp();
  kv::test::TempDir scratch;
  kv::test::ServerDouble server(kv::test::ServerDouble::Scheme::Https);
  // The client has to accept the server double's certificate before the first https request. The
  // setting is global, so it is emptied again at the end.
  platform::http_detail::setTrustedCertificatesForTesting(kv::test::ServerDouble::certificatePEM());
  const std::string pack = packBytes(scratch.path());
  // This path must match the one downloadURLForVoice builds from the base URL and the voice; the
  // v4 in it goes with the maximum version 4 set below.
  server.get("/voices/ios/es1/es1_v4.zip", kv::test::Reply::bytes(pack));
  VXSettings::settings()->set(settings::vfbVoicePackBaseURL, server.baseUrl() + "/");
  auto voices = VXVoiceFeedbackHelper::availableVoices();
  for (auto& voice : voices)
    voice->setCurrentMaxVersion(4);
  auto manager = std::make_shared<VoiceManager>(voices);
  auto es1 = *manager->voices().objectForKey("100");
  long growthKB = 0;
  for (auto _ : state) {
    // Each pass starts without the voice folder, so a word19.mp3 from the pass before cannot
    // satisfy the check below.
    fs::remove_all(es1->path());
    auto url = manager->downloadURLForVoice(*es1);
    auto downloader = std::make_shared<LargeFileDownloader>(
        *url, (fs::path(es1->path()) / "download.zip").string());
    auto done = std::make_shared<Done>();
    downloader->setDelegate(done);
    // The peak is reset and read before the download starts, so the growth covers this pass alone.
    // The pack string is already in memory by then and is part of the base.
    kv::test::resetPeakResident();
    const long before = kv::test::peakResidentKB();
    // As the screen runs them: the download on one background thread, the unzip on another.
    std::thread([downloader] { downloader->startDownloading(); }).join();
    // The first join has returned before this thread starts, so the download is over when ok is
    // read.
    bool unzipped = false;
    std::thread([&] { unzipped = done->ok && manager->unzipVoice(*es1, "download.zip"); }).join();
    // Keeps the largest growth of all passes, not an average.
    growthKB = std::max(growthKB, kv::test::peakResidentKB() - before);
    if (!unzipped || !fs::exists(fs::path(es1->path()) / "word19.mp3"))
      state.SkipWithError("pack not installed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack.size()));
  state.counters["resident_growth_MB"] = static_cast<double>(growthKB) / 1024.0;
  platform::http_detail::setTrustedCertificatesForTesting("");
}
// Wall-clock time is used because the work runs on threads of its own, whose CPU time the
// benchmark thread's does not include.
BENCHMARK(BM_SettingsVoicePackDownloadAndUnzip20MB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

// One switch of the voice-coach screen with the root list underneath: the 14 writes (the root
// list observes every settings change), one save, the sample sentence posted and the layout
// that follows.
void BM_SettingsVoiceCoachSwitchToggle(benchmark::State& state) {
  voiceBenchSetUp();
  // Both registrations come before the storyboard is asked for its scenes by name.
  VXRegisterSettingsScreens();
  VXRegisterSettingsVoiceScreens();
  auto vfb = std::make_shared<VXVoiceFeedbackModule>();
  vfb->setSharedInstance(vfb);
  vfb->initializeVoiceManagerWithAvailableVoices(std::nullopt);
  VXSettings::settings()->set(settings::vfbEnabled, true);
  auto board = platform::ui::Storyboard::storyboardWithName(kVXSettingsStoryboardName);
  auto root =
      board->instantiateViewControllerWithIdentifier(VXSettingsMainViewController::kSceneName);
  auto navigation = std::make_shared<platform::ui::NavigationController>(root);
  auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 375, 667));
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  auto coach = std::dynamic_pointer_cast<VXSettingsVoiceFeedbackViewController>(
      board->instantiateViewControllerWithIdentifier(
          VXSettingsVoiceFeedbackViewController::kSceneName));
  // Pushed without animation, so the next layout shows the screen in its final place, and the root
  // list stays below it in the stack.
  navigation->pushViewController(coach, false);
  window->layoutIfNeeded();
  platform::RunLoop::main().runUntilIdle();
  auto table = coach->tableView();
  auto cell = std::dynamic_pointer_cast<VXLabelSwitchCell>(
      table->cellForRowAtIndexPath(platform::ui::IndexPath::forRow(0, 3)));
  // A missing cell, a cell of another type and a switch that is already gone all end up as null
  // here, and the run then stops with an error instead of timing nothing.
  auto toggle = cell ? cell->enabledSwitch.lock() : nullptr;
  if (!toggle) {
    state.SkipWithError("no switch");
    return;
  }
  for (auto _ : state) {
    // The state is flipped before the action is sent, so handlers read the new value. Passes
    // alternate between on and off, and the result is the average of both directions.
    toggle->setOn(!toggle->isOn(), false);
    toggle->sendActionsForControlEvents(platform::ui::kControlEventValueChanged);
    window->layoutIfNeeded();
    // What the switch has posted to the main loop is run inside the pass and so belongs to its
    // time.
    platform::RunLoop::main().runUntilIdle();
  }
  window->setRootViewController(nullptr);
  vfb->setSharedInstance(nullptr);
}
BENCHMARK(BM_SettingsVoiceCoachSwitchToggle)->Unit(benchmark::kMillisecond);

}  // namespace
