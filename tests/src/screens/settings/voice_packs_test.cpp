// The voice language screen against the https server double: packs download one at a time in
// tap order, are unpacked into the voice's folder and selected; bad or hostile packs change
// nothing but the row.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/foundation/app_home.h"
#include "platform/foundation/http_client.h"
#include "platform/foundation/zip_archive.h"
#include "src/uikit/alert/vx_alert_view.h"
#include "src/uikit/readymade/vx_circular_progress_view.h"
#include "tests/src/screens/settings/voice_settings_fixture.h"
#include "tests/support/idle_probe.h"
#include "tests/support/server_double.h"
#include "tests/support/temp_dir.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;
using Language = VXSettingsVoiceFeedbackLanguageViewController;
using platform::ui::IndexPath;

// Holds requests until opened, so a download stays running while the test looks.
class Gate {
 public:
  // The flag changes under the mutex, so a thread in wait() can't miss the wake-up between its
  // check and its sleep. All waiters are woken, since several requests may be held at once.
  // Nothing closes the gate again: once open, later requests pass straight through.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    // The predicate lets a request that arrives after open() return at once, and sends a
    // spuriously woken thread back to sleep.
    cv_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Adds an HTTPS pack server and a gate to the voice settings fixture. A typical test registers
// routes, shows the screen, taps rows of the download section, pumps the main loop with runUntil()
// until idle(), then checks files, settings and rows.
class VoicePacksTest : public VoiceSettingsTest {
 protected:
  void SetUp() override {
    VoiceSettingsTest::SetUp();
    // Trust has to be in place before the first download, otherwise the TLS handshake with the
    // double fails and no pack arrives.
    platform::http_detail::setTrustedCertificatesForTesting(ServerDouble::certificatePEM());
    VXSettings::settings()->set(settings::vfbVoicePackBaseURL, server.baseUrl() + "/");
  }
  // Members are destroyed in reverse order, the gate before the server, so a handler still blocked
  // in wait() would be left on a destroyed condition variable. Opening the gate first releases it.
  // The screen is dropped before the base class takes away the voice module it works with.
  void TearDown() override {
    gate.open();
    screen.reset();
    VoiceSettingsTest::TearDown();
    platform::http_detail::setTrustedCertificatesForTesting("");
  }
  // The 4 matches setCurrentMaxVersion(4) in remakeVoiceModule(); change both together. For "es1"
  // the result is "/voices/ios/es1/es1_v4.zip".
  static std::string packPath(const std::string& systemName) {
    return "/voices/ios/" + systemName + "/" + systemName + "_v4.zip";
  }
  // A zip of the entries (content "->target" makes a symbolic link).
  std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The counter gives each archive its own name, pack1.zip, pack2.zip and so on, so a test can
    // build several without one overwriting another.
    const fs::path file = scratch / ("pack" + std::to_string(++zips) + ".zip");
    auto writer = platform::ZipWriter::create(file);
    EXPECT_TRUE(writer.ok());
    for (const auto& [name, content] : entries) {
      // rfind with position 0 tests for a prefix without searching the rest. "->/tmp" becomes a
      // link to "/tmp", as substr(2) drops the arrow.
      if (content.rfind("->", 0) == 0)
        EXPECT_TRUE((*writer)->addSymlink(name, content.substr(2)).ok());
      else
        EXPECT_TRUE((*writer)->addFile(name, content).ok());
    }
    // A zip's central directory stands at its end, so the archive must be closed before its bytes
    // are read back.
    EXPECT_TRUE((*writer)->close().ok());
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The zip with the uncompressed sizes its headers declare for its entries replaced, in order
  // (the data stays small: nothing of that size is ever written).
  static std::string declaringSizes(std::string zip, const std::vector<std::uint32_t>& sizes) {
    // Finds headers by their four signature bytes and overwrites the size of the n-th one with
    // sizes[n], least significant byte first: 600000000 is 0x23C34600 and is stored as 00 46 C3
    // 23. Entries beyond the list keep their size. The search covers entry data too, so contents
    // must not include a signature.
    auto patch = [&](std::string_view signature, size_t sizeOffset) {
      size_t entry = 0;
      for (size_t at = zip.find(signature); at != std::string::npos && entry < sizes.size();
           at = zip.find(signature, at + 4), ++entry)
        for (int byte = 0; byte < 4; ++byte)
          zip[at + sizeOffset + byte] = static_cast<char>((sizes[entry] >> (8 * byte)) & 0xFF);
    };
    // The ZIP format keeps the uncompressed size 22 bytes into a local header and 24 bytes into a
    // central directory record, which has one more two-byte version field in front. Both are
    // patched so that the two places agree.
    patch(std::string_view("PK\3\4", 4), 22);  // local headers
    patch(std::string_view("PK\1\2", 4), 24);  // the central directory
    return zip;
  }
  // The contents are placeholders, not playable audio; the tests look only at which files exist
  // and at the path of distance.mp3.
  std::string goodPack() { return zipOf({{"distance.mp3", "ID3 distance"}, {"beep.mp3", "ID3"}}); }
  void serve(const std::string& systemName, std::string pack) {
    server.get(packPath(systemName), Reply::bytes(std::move(pack)));
  }
  void serveGated(const std::string& systemName, std::string pack) {
    // The handler runs later, on the server's side, so it holds its own copy of the pack. The
    // request is already recorded while the handler waits, which lets tests use requests().size()
    // == 1 as the sign that the download is under way.
    server.on("GET", packPath(systemName), [this, pack](const RecordedRequest&) {
      gate.wait();
      return Reply::bytes(pack);
    });
  }
  std::shared_ptr<Language> showLanguage() {
    screen = showScene<Language>(kVXSettingsStoryboardName, Language::kSceneName);
    return screen;
  }
  std::shared_ptr<VXDownloadVoiceCell> row(int section, int index) {
    return cellAt<VXDownloadVoiceCell>(*screen->tableView(), section, index);
  }
  // The index counts the voices still downloadable at that moment: at the start 0 is es1, 1 is
  // it1, 2 is fr1 and 3 is ja1. Once a pack is installed its row leaves section 1 and the rows
  // below move up.
  void tapDownloadable(int index) { tapRow(*screen->tableView(), 1, index); }
  // Lists file names in the order the requests reached the server, so it shows both the download
  // order and any repeated request.
  std::vector<std::string> requestedPacks() const {
    std::vector<std::string> names;
    for (const auto& request : server.requests())
      names.push_back(fs::path(request.target).filename().string());
    return names;
  }
  // Both flags count, because unpacking follows the download and has its own state. The queue
  // isn't looked at; a test with queued voices must add its own condition.
  bool idle() const { return !screen->downloadIsRunning && !screen->isUnzipping(); }
  static fs::path voiceFolder(const std::string& systemName) {
    return fs::path(platform::documentsDirectory()) / "vfb" / systemName;
  }
  // Every file under the app home, relative to it.
  static std::vector<std::string> homeFiles() {
    std::vector<std::string> out;
    // Starts one level above the documents folder, so a file that climbs out of the voice's folder
    // still turns up. Directories are skipped: an empty folder left behind makes no difference to
    // the list.
    const fs::path home = fs::path(platform::documentsDirectory()).parent_path();
    for (const auto& entry : fs::recursive_directory_iterator(home))
      if (!entry.is_directory())
        out.push_back(fs::relative(entry.path(), home).string());
    // Directory iteration has no defined order; without sorting, two equal snapshots could compare
    // as different.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Null when nothing is presented or when the presented controller is of another type, so callers
  // assert it before reading the text.
  std::shared_ptr<VXAlertView> networkAlert() {
    return std::dynamic_pointer_cast<VXAlertView>(navigation->presentedViewController());
  }

  ServerDouble server{ServerDouble::Scheme::Https};
  TempDir scratch;
  int zips = 0;
  Gate gate;
  std::shared_ptr<Language> screen;
};

TEST_F(VoicePacksTest, InstalledVoicesAndDownloadableOnesWithFlagsAndTheCurrentChecked) {
  ASSERT_TRUE(showLanguage());
  auto& table = *screen->tableView();
  EXPECT_EQ(screen->title(), "Language");
  ASSERT_EQ(table.numberOfSections(), 2);
  // Two installed and seven downloadable rows make up the manager's nine voices.
  EXPECT_EQ(table.numberOfRowsInSection(0), 2);
  EXPECT_EQ(table.numberOfRowsInSection(1), 7);
  EXPECT_EQ(screen->tableViewTitleForHeaderInSection(table, 1), "DOWNLOAD MORE");
  EXPECT_EQ(row(0, 0)->accessoryType(), platform::ui::TableViewCellAccessoryType::Checkmark);
  EXPECT_EQ(row(0, 1)->accessoryType(), platform::ui::TableViewCellAccessoryType::None);
  // Codes 0 to 5 have a flag; the checks of 6 and -1 below pin both ends of that range.
  for (std::int32_t language = 0; language <= 5; ++language)
    EXPECT_TRUE(Language::flagImageForVoiceLanguage(language)) << language;
  EXPECT_FALSE(Language::flagImageForVoiceLanguage(6));
  EXPECT_FALSE(Language::flagImageForVoiceLanguage(-1));
  // Tapping the other installed voice moves the check mark and announces the change.
  tapRow(table, 0, 1);
  EXPECT_EQ(VXSettings::settings()->get(settings::vfbVoiceId), 1);
  EXPECT_EQ(voiceChanges, 1);
  EXPECT_EQ(row(0, 1)->accessoryType(), platform::ui::TableViewCellAccessoryType::Checkmark);
  // Choosing a voice that is already installed must not touch the network.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(VoicePacksTest, ADownloadedPackIsUnpackedInstalledAndSelected) {
  serve("es1", goodPack());
  ASSERT_TRUE(showLanguage());
  tapDownloadable(0);
  // Checked before the main loop runs again: the tap itself has to set the flag, or runUntil()
  // would find the screen idle at once.
  EXPECT_TRUE(screen->downloadIsRunning);
  ASSERT_TRUE(runUntil([&] { return idle(); }));
  EXPECT_TRUE(voice(100)->isAvailableLocally());
  EXPECT_EQ(VXSettings::settings()->get(settings::vfbVoiceId), 100);
  EXPECT_EQ(voiceChanges, 1);
  EXPECT_EQ(manager()->currentVoice(), voice(100));
  EXPECT_TRUE(fs::exists(voiceFolder("es1") / "distance.mp3"));
  EXPECT_FALSE(fs::exists(voiceFolder("es1") / "download.zip"));
  auto& table = *screen->tableView();
  // The voice changes sections rather than being listed twice: 2 + 1 installed, 7 - 1
  // downloadable, still nine.
  EXPECT_EQ(table.numberOfRowsInSection(0), 3);
  EXPECT_EQ(table.numberOfRowsInSection(1), 6);
  EXPECT_EQ(row(0, 2)->accessoryType(), platform::ui::TableViewCellAccessoryType::Checkmark);
  // The first download row now belongs to the next voice, and must not inherit the progress ring
  // of the one that left.
  EXPECT_FALSE(row(1, 0)->isDownloading());
  EXPECT_EQ(requestedPacks(), (std::vector<std::string>{"es1_v4.zip"}));
  // The coach now speaks with the new pack's files.
  EXPECT_EQ(voice(100)->soundFilePathForText("distance"),
            (voiceFolder("es1") / "distance.mp3").string());
}

TEST_F(VoicePacksTest, PacksDownloadOneAtATimeInTapOrderAndAQueuedTapLeavesTheQueue) {
  serveGated("es1", goodPack());
  for (const char* name : {"it1", "fr1", "ja1"})
    serve(name, goodPack());
  ASSERT_TRUE(showLanguage());
  for (int index : {0, 1, 2, 3})
    tapDownloadable(index);
  // The first tap started es1, held at the gate, so it is running and not part of the queue; the
  // other three wait in tap order.
  EXPECT_EQ(screen->voicesToDownload, (std::vector<VoicePtr>{voice(200), voice(300), voice(350)}));
  tapDownloadable(1);  // it1 leaves the queue
  EXPECT_EQ(screen->voicesToDownload, (std::vector<VoicePtr>{voice(300), voice(350)}));
  // By row: es1 running, it1 taken out of the queue, fr1 and ja1 queued, and a fifth voice that
  // was not tapped. A queued voice shows the ring just like the running one.
  const std::vector<bool> rings = {true, false, true, true, false};
  for (int index = 0; index < 5; ++index)
    EXPECT_EQ(row(1, index)->isDownloading(), rings[index]) << index;
  // A second voice chosen meanwhile keeps the downloading rows as they are.
  tapRow(*screen->tableView(), 0, 1);
  EXPECT_TRUE(row(1, 0)->isDownloading());
  gate.open();
  // idle() ignores the queue, so its emptiness is asked for as well; otherwise a moment between
  // two downloads could end the wait early.
  ASSERT_TRUE(runUntil([&] { return idle() && screen->voicesToDownload.empty(); }));
  EXPECT_EQ(requestedPacks(), (std::vector<std::string>{"es1_v4.zip", "fr1_v4.zip", "ja1_v4.zip"}));
  EXPECT_FALSE(voice(200)->isAvailableLocally());
  for (std::int32_t id : {100, 300, 350})
    EXPECT_TRUE(voice(id)->isAvailableLocally()) << id;
  // Each installed pack is selected in turn, so the last one, 350, also replaces voice 1, tapped
  // while es1 was running.
  EXPECT_EQ(VXSettings::settings()->get(settings::vfbVoiceId), 350);
}

TEST_F(VoicePacksTest, TappingTheRunningDownloadCancelsItAndStartsTheNext) {
  serveGated("es1", goodPack());
  serve("it1", goodPack());
  ASSERT_TRUE(showLanguage());
  tapDownloadable(0);
  tapDownloadable(1);
  // Waits until the request has reached the server, so that the next tap cancels a transfer in
  // progress. The gate stays shut until TearDown, so es1 can't finish by itself.
  ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
  tapDownloadable(0);
  ASSERT_TRUE(runUntil([&] { return idle() && voice(200)->isAvailableLocally(); }));
  EXPECT_FALSE(voice(100)->isAvailableLocally());
  EXPECT_FALSE(row(1, 0)->isDownloading());
  EXPECT_FALSE(fs::exists(voiceFolder("es1") / "download.zip"));
  EXPECT_EQ(VXSettings::settings()->get(settings::vfbVoiceId), 200);
}

TEST_F(VoicePacksTest, BadAndHostilePacksLeaveTheVoiceDownloadableAndNothingOutsideItsFolder) {
  const std::string good = goodPack();
  // One round of the loop below: what the server delivers for es1 and which of the two alerts must
  // follow.
  struct Case {
    std::string name;
    std::optional<std::string> pack;  // none: 404
    bool alert;                       // the unpacking's alert, else the download's
  };
  // The truncated pack loses its end, where the central directory stands. In the size cases
  // 3000000000 exceeds the limit alone, while two entries of 600000000 each stay below it and only
  // their sum, 1200000000, goes over, so a check per entry would not catch them.
  const std::vector<Case> cases = {
      {"404", std::nullopt, false},
      {"truncated", good.substr(0, good.size() / 2), true},
      {"not a zip", std::string("<html>maintenance</html>"), true},
      {"dot-dot", zipOf({{"distance.mp3", "x"}, {"../../escaped.mp3", "evil"}}), true},
      {"absolute", zipOf({{"/tmp/kv_voice_absolute.mp3", "evil"}}), true},
      {"link out", zipOf({{"out", "->../../.."}, {"distance.mp3", "x"}}), true},
      {"write through link", zipOf({{"out", "->/tmp"}, {"out/kv_voice_link.mp3", "evil"}}), true},
      // Past the 1 GB an archive may unpack to: one entry alone, or entries together.
      {"one entry declared over the limit",
       declaringSizes(zipOf({{"distance.mp3", "x"}, {"beep.mp3", "y"}}), {1, 3000000000u}), true},
      {"entries together over the limit",
       declaringSizes(zipOf({{"distance.mp3", "x"}, {"beep.mp3", "y"}}), {600000000u, 600000000u}),
       true}};
  ASSERT_TRUE(showLanguage());
  // Taken after the screen is shown, so files written while showing it don't count as traces of a
  // pack.
  const auto before = homeFiles();
  for (const auto& c : cases) {
    // Removes the previous round's pack; otherwise the case without one would be answered with it.
    server.clearRoutes();
    if (c.pack)
      serve("es1", *c.pack);
    tapDownloadable(0);
    ASSERT_TRUE(runUntil([&] { return idle(); })) << c.name;
    EXPECT_FALSE(voice(100)->isAvailableLocally()) << c.name;
    EXPECT_EQ(VXSettings::settings()->get(settings::vfbVoiceId), 0) << c.name;
    EXPECT_EQ(manager()->currentVoice(), voice(0)) << c.name;
    EXPECT_EQ(homeFiles(), before) << c.name;
    // These two targets lie outside the app home, where the homeFiles() comparison can't see them.
    EXPECT_FALSE(fs::exists("/tmp/kv_voice_absolute.mp3")) << c.name;
    EXPECT_FALSE(fs::exists("/tmp/kv_voice_link.mp3")) << c.name;
    EXPECT_FALSE(row(1, 0)->isDownloading()) << c.name;
    const auto shown = alerts();
    // Stops the test on a mismatch, since shown[0] is read next. It holds in every round because
    // the alert is dismissed at the end of the one before.
    ASSERT_EQ(shown.size(), 1u) << c.name;
    if (c.alert) {
      EXPECT_EQ(shown[0],
                "Voice not installed | The voice pack of " + voice(100)->name() +
                    " is damaged or unsafe and was not installed. Your current voice stays "
                    "selected.");
    } else {
      // Nothing came to unpack: the download itself failed, and says so.
      EXPECT_EQ(shown[0], "Download failed | The voice pack of " + voice(100)->name() +
                              " could not be downloaded. Please check your internet connection "
                              "and try again.");
    }
    dismissAlerts();
    settle();
  }
  // Counts over all rounds: no failed pack announced a voice change, not even one taken back
  // afterwards.
  EXPECT_EQ(voiceChanges, 0);
  // The voice stays downloadable: a good pack installs it.
  server.clearRoutes();
  serve("es1", good);
  tapDownloadable(0);
  ASSERT_TRUE(runUntil([&] { return idle(); }));
  EXPECT_TRUE(voice(100)->isAvailableLocally());
}

TEST_F(VoicePacksTest, ATapWhileThePackIsUnpackedIsIgnored) {
  serveGated("es1", goodPack());
  serve("it1", goodPack());
  ASSERT_TRUE(showLanguage());
  tapDownloadable(0);
  tapDownloadable(1);
  ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
  // The end of the download as the main thread applies it; the unpacking's answer waits on the
  // main queue while the row is tapped.
  screen->downloadingDidEnd();
  ASSERT_TRUE(screen->isUnzipping());
  // Called directly on the screen, with no turn of the main loop in between, so the unpacking is
  // still pending. forRow takes the row first, then the section: this is row 0 of section 1, es1.
  screen->tableViewDidSelectRowAtIndexPath(*screen->tableView(), IndexPath::forRow(0, 1));
  // During a transfer the same tap would cancel es1 and start it1. Here the running state, the
  // downloader and the queue must all stay as they were.
  EXPECT_TRUE(screen->downloadIsRunning);
  EXPECT_TRUE(screen->currentFileDownloader);
  EXPECT_EQ(screen->voicesToDownload, (std::vector<VoicePtr>{voice(200)}));
  // No pack was there to unpack: the failure shows, and the queued voice follows.
  ASSERT_TRUE(runUntil([&] { return idle() && voice(200)->isAvailableLocally(); }));
  EXPECT_EQ(alerts().size(), 1u);
  EXPECT_FALSE(voice(100)->isAvailableLocally());
  EXPECT_EQ(requestedPacks(), (std::vector<std::string>{"es1_v4.zip", "it1_v4.zip"}));
}

TEST_F(VoicePacksTest, PacksComeOnlyFromASecureAddress) {
  ServerDouble plain;
  // The pack offered is a good one, so a refusal can come only from the address, not from the
  // contents.
  plain.get(packPath("es1"), Reply::bytes(goodPack()));
  VXSettings::settings()->set(settings::vfbVoicePackBaseURL, plain.baseUrl() + "/");
  ASSERT_TRUE(showLanguage());
  tapDownloadable(0);
  ASSERT_TRUE(runUntil([&] { return idle(); }));
  // The refusal has to come before anything is sent, not after a reply was received.
  EXPECT_TRUE(plain.requests().empty());
  EXPECT_FALSE(voice(100)->isAvailableLocally());
  EXPECT_FALSE(row(1, 0)->isDownloading());
  // The tap is answered: no pack can come from here.
  const auto shown = alerts();
  ASSERT_EQ(shown.size(), 1u);
  // Compares only the start of the text; the full alert is printed if that differs.
  EXPECT_EQ(shown[0].rfind("Voice not available | The voice pack of " + voice(100)->name() +
                               " cannot be downloaded",
                           0),
            0u)
      << shown[0];
  dismissAlerts();
}

TEST_F(VoicePacksTest, WithoutInternetTheAlertShowsAndNothingStaysBusy) {
  serveGated("es1", goodPack());
  // The first call also creates the reachability module and makes it the shared instance, so it
  // comes before the screen is shown.
  setOnline(true);
  ASSERT_TRUE(showLanguage());
  tapDownloadable(0);
  tapDownloadable(1);
  ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
  setOnline(false);
  // Cancelling the running download makes the queued one due while offline.
  tapDownloadable(0);
  auto alert = networkAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->headlineText, "Network unavailable");
  EXPECT_TRUE(idle());
  // The queued voice is dropped rather than kept for later, so its row must lose the ring as well.
  EXPECT_TRUE(screen->voicesToDownload.empty());
  EXPECT_FALSE(row(1, 0)->isDownloading());
  EXPECT_FALSE(row(1, 1)->isDownloading());
  navigation->dismissViewControllerAnimated(false);
  settle();
  // A direct tap while offline does not mark the row either.
  tapDownloadable(2);
  EXPECT_TRUE(idle());
  EXPECT_FALSE(row(1, 2)->isDownloading());
  navigation->dismissViewControllerAnimated(false);
  settle();
}

TEST_F(VoicePacksTest, LeavingTheScreenCancelsTheDownload) {
  serveGated("es1", goodPack());
  ASSERT_TRUE(showLanguage());
  tapDownloadable(0);
  ASSERT_TRUE(runUntil([&] { return server.requests().size() == 1; }));
  // The weak pointer shows whether the screen really goes away. The window, the navigation
  // controller and the fixture let go of it in turn; if the running download held a strong
  // reference, the screen would outlive them.
  std::weak_ptr<Language> gone = screen;
  window->setRootViewController(nullptr);
  navigation.reset();
  screen.reset();
  settle();
  EXPECT_TRUE(gone.expired());
  // Opened only after the screen is gone, so the server's reply comes too late for it.
  gate.open();
  // Nothing arrives any more: no pack, no selection.
  platform::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(voice(100)->isAvailableLocally());
  EXPECT_FALSE(fs::exists(voiceFolder("es1") / "distance.mp3"));
  EXPECT_EQ(VXSettings::settings()->get(settings::vfbVoiceId), 0);
}

TEST_F(VoicePacksTest, TheShownScreenLetsTheLoopGoIdle) {
  ASSERT_TRUE(showLanguage());
  expectSettles(clock, *window, 4);
}

TEST_F(VoicePacksTest, PicturesInEnglishAndGermanWithADownloadRunning) {
  serveGated("es1", goodPack());
  // English comes first because nothing in the loop switches the language back.
  for (bool german : {false, true}) {
    if (german) {
      useGerman();
      remakeVoiceModule();  // the voice names in German
    }
    const std::string suffix = german ? "de" : "en";
    ASSERT_TRUE(showLanguage());
    EXPECT_TRUE(
        matchesReference(picture(), kSettingsPictures, "voice_language_" + suffix + ".png", 6));
    tapDownloadable(0);
    tapDownloadable(2);
    // The ring must be in the view tree before the picture is taken, or the image would depend on
    // timing.
    ASSERT_TRUE(runUntil([&] { return row(1, 0)->progressView->superview() != nullptr; }));
    EXPECT_TRUE(matchesReference(picture(), kSettingsPictures,
                                 "voice_language_downloading_" + suffix + ".png", 6));
    tapDownloadable(0);  // cancel; the queued voice waits at the gate
    tapDownloadable(1);
  }
}

}  // namespace
}  // namespace kv::test
