// The firmware update against the simulated tracker and its simulated DFU
// bootloader, all on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/simulated_devices.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/intel_hex_converter.h"
#include "src/framework/settings/vx_settings.h"
#include "src/tracker/firmware/vx_firmware_update_service.h"
#include "src/tracker/firmware/vx_firmware_update_settings.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"
#include "tests/src/tracker/tracker_script.h"
#include "tests/support/intel_hex_text.h"
#include "tests/support/simulated_dfu_bootloader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_time_pump.h"

namespace {

using kv::test::SimulatedDFUBootloader;
using platform::BluetoothBytes;

// A simulated tracker and its simulated bootloader share one radio, and the service under test
// drives them through a complete update: check the image, send command 21, find the bootloader,
// transfer, then wait for the tracker to return. Each test connects first where it needs a ready
// tracker, sets one misbehaviour on the bootloader, starts the update and pumps virtual time until
// a callback has fired. The fixture gathers posted states, progress, completions and errors in
// members, and the tests compare the state numbers as exact sequences in which 0 is idle. Those
// members add up over several starts within a test.
constexpr const char* kUpdatedTrackerId = "A1B2C3D4E5F6";

// A fixture that cannot be opened yields empty data instead of failing here, so the failure shows
// up later as a refused image.
platform::Data firmwareFixture(const std::string& name) {
  std::ifstream in(kv::test::testDataDir() / "tracker" / "firmware" / name, std::ios::binary);
  return platform::Data(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An Intel HEX image of size bytes placed at address.
platform::Data hexImageAt(std::uint32_t address, std::size_t size) {
  // Record type 4 carries the upper 16 address bits, high byte first, and the data records carry
  // the lower 16. For 0x18100 that is {0x00, 0x01} here and offsets from 0x8100 below.
  std::string text = kv::test::intelHexRecord(
      0, 4, {static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16)});
  for (std::size_t at = 0; at < size; at += 16) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = at; i < std::min(size, at + 16); ++i)
      bytes.push_back(static_cast<std::uint8_t>(i * 13 + 5));
    // The offset has to stay within 16 bits, as no second type 4 record follows. 64 bytes at
    // 0x18100 give four records, at 0x8100, 0x8110, 0x8120 and 0x8130.
    text += kv::test::intelHexRecord(static_cast<unsigned>((address & 0xFFFF) + at), 0, bytes);
  }
  text += kv::test::kIntelHexEnd;
  return platform::Data(text.begin(), text.end());
}

// The image with one data byte raised and the next one lowered by as much: every record's
// checksum still holds.
platform::Data compensatedFirmware(platform::Data hex) {
  const std::string text(hex.begin(), hex.end());
  // Searching from 1 skips the colon of the opening record; "10" is the hexadecimal byte count 16.
  const auto line = text.find(":10", 1);  // the first full data record
  // Handles digits and upper-case letters, the same alphabet that put writes back.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  auto put = [&](std::size_t at, int value) {
    static const char* kDigits = "0123456789ABCDEF";
    hex[at] = static_cast<std::uint8_t>(kDigits[(value >> 4) & 0xF]);
    hex[at + 1] = static_cast<std::uint8_t>(kDigits[value & 0xF]);
  };
  // A colon, two digits of count, four of address and two of type come first, so the data starts 9
  // characters in and its second byte at 11.
  const std::size_t first = line + 9, second = line + 11;
  const int a = nibble(text[first]) * 16 + nibble(text[first + 1]);
  const int b = nibble(text[second]) * 16 + nibble(text[second + 1]);
  // The pair moves the other way when the first byte is at 0xFF or the second at 0. With 0x10 and
  // 0x20 the result is 0x11 and 0x1F, the same sum; put keeps the low 8 bits, which is enough for
  // a checksum taken modulo 256.
  const int delta = a < 0xFF && b > 0 ? 1 : -1;
  put(first, a + delta);
  put(second, b - delta);
  return hex;
}

class FirmwareUpdateServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests change the size limit and the application end address, so settings must go back to
    // their defaults before the service is used.
    VXSettings::clearAll();
    platform::SimulatedTracker::Options options;
    options.bound = true;
    tracker = platform::SimulatedTracker::create(options);
    tracker->peripheral()->setResponseDelay(0.01);
    radio->add(tracker->peripheral());
    script.attach(*tracker);
    bootloader = SimulatedDFUBootloader::create(radio, tracker);
    bootloader->attach();
    tarvo = VXTarvoService::create();
    service = VXFirmwareUpdateService::initWithTarvoService(tarvo);
    // Records each posted state as a plain number, which lets a test see skipped or repeated
    // states that a look at the final state would miss.
    stateToken = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyVXFirmwareUpdateServiceStateChanged, nullptr,
        [this](const platform::Notification& n) {
          states.push_back(static_cast<int>(notifications::userObject(n).integerValue()));
        });
  }
  void TearDown() override {
    // Dropped before the stops below, so that they add nothing to states. The first pump then lets
    // work queued by stopping run while the service objects still exist, and the second drains
    // what their release leaves behind.
    stateToken.reset();
    service->stop();
    tarvo->stop();
    pump(1.0);
    service.reset();
    tarvo.reset();
    pump(1.0);
  }

  void pump(double seconds) { kv::test::pumpVirtualTime(clock, seconds); }
  bool pumpUntil(const std::function<bool()>& condition, double seconds) {
    return kv::test::pumpVirtualTimeUntil(clock, condition, seconds);
  }
  bool connect() {
    tarvo->startWithHardwareDeviceId(std::string(kUpdatedTrackerId));
    return pumpUntil([&] { return tarvo->isTarvoReady(); }, 10);
  }
  // The callbacks do nothing but record. Without digests there is none to compare, and the image
  // is judged on its content and placement alone.
  void start(const platform::Data& image, VXFirmwareImageDigests digests = {}) {
    service->startFirmwareUpdateWithData(
        image, [this](float p) { progress.push_back(p); }, [this] { ++completions; },
        [this](const platform::Error& e) { errors.push_back(e); }, std::move(digests));
  }
  // Stays true once a callback has fired, so a loop that starts several updates must clear errors
  // first or its next wait would return at once.
  bool ended() const { return completions > 0 || !errors.empty(); }

  // Declared first so that it is constructed before the radio and the services and destroyed after
  // them; their timers run on this clock.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::SimulatedRadio> radio = platform::SimulatedRadio::install();
  std::shared_ptr<platform::SimulatedTracker> tracker;
  tracker_test::TrackerScript script;
  std::shared_ptr<SimulatedDFUBootloader> bootloader;
  std::shared_ptr<VXTarvoService> tarvo;
  std::shared_ptr<VXFirmwareUpdateService> service;
  platform::ObserverToken stateToken;
  std::vector<int> states;
  std::vector<float> progress;
  // A count rather than a flag, so that a completion reported twice would be noticed.
  int completions = 0;
  std::vector<platform::Error> errors;
};

TEST_F(FirmwareUpdateServiceTest, ReplacesTheFirmwareAndEndsWhenTheTrackerIsBack) {
  ASSERT_TRUE(connect());
  const auto hex = firmwareFixture("firmware.hex");
  auto md5 = platform::md5Hex(hex);
  // The MD5 goes in as upper case while the SHA-256 stays as computed, so the comparison has to
  // ignore case.
  std::transform(md5.begin(), md5.end(), md5.begin(), ::toupper);  // either case
  start(hex, {md5, platform::sha256Hex(hex)});
  // Checked before any pumping: the state changes and the device id is taken within the start call
  // itself.
  EXPECT_EQ(service->state(), kVXFirmwareUpdateStateStarted);
  EXPECT_TRUE(service->firmwareUpdateStarted());
  EXPECT_EQ(service->hardwareDeviceId(), kUpdatedTrackerId);
  ASSERT_TRUE(pumpUntil([&] { return ended(); }, 120));

  EXPECT_EQ(completions, 1);
  // The message is evaluated when the check fails, so errors[0] is not touched while the list is
  // empty.
  EXPECT_TRUE(errors.empty()) << errors[0].localizedDescription();
  EXPECT_EQ(bootloader->command21Count(), 1);
  ASSERT_TRUE(bootloader->flashedImage());
  // The HEX text is decoded before it is sent, so what lands in flash equals the plain binary.
  EXPECT_EQ(*bootloader->flashedImage(), firmwareFixture("firmware.bin"));
  // Each state once, in order; back to idle with the central stopped.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_FALSE(service->firmwareUpdateStarted());
  ASSERT_FALSE(progress.empty());
  // Equal neighbours are allowed; progress may repeat a value but must not fall.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_TRUE(tarvo->isTarvoReady());
  pump(2);
  EXPECT_FALSE(service->central()->cbCentralManager());
}

TEST_F(FirmwareUpdateServiceTest, ImageThatFailsItsChecksSendsNothing) {
  ASSERT_TRUE(connect());
  // hexCode names the converter's own error expected underneath. Left empty, it means the text
  // decodes properly and the refusal comes from a digest or from where the image lies.
  struct Case {
    const char* what;
    platform::Data image;
    VXFirmwareImageDigests digests;
    std::int64_t limit;
    int code;
    std::optional<int> hexCode;
    std::int64_t applicationEnd = 0x3C000;
  };
  const auto good = firmwareFixture("firmware.hex");
  const auto compensated = compensatedFirmware(good);
  // The cases change one thing at a time. A wrong MD5 is refused even beside the right SHA-256, so
  // each digest given has to match. The final case keeps the image and moves the application end
  // to 0x18000 + 999; the 999-byte limit above shows that the image is longer than that.
  const Case cases[] = {
      {"gap",
       firmwareFixture("firmware_gap.hex"),
       {},
       262144,
       kVXFirmwareUpdateErrorInvalidImage,
       VXIntelHexErrorGap},
      {"bad checksum",
       firmwareFixture("firmware_bad_checksum.hex"),
       {},
       262144,
       kVXFirmwareUpdateErrorInvalidImage,
       VXIntelHexErrorBadRecord},
      {"binary instead of HEX",
       firmwareFixture("firmware.bin"),
       {},
       262144,
       kVXFirmwareUpdateErrorInvalidImage,
       VXIntelHexErrorBadRecord},
      {"empty", {}, {}, 262144, kVXFirmwareUpdateErrorInvalidImage, VXIntelHexErrorEmpty},
      {"above the size limit",
       good,
       {},
       999,
       kVXFirmwareUpdateErrorInvalidImage,
       VXIntelHexErrorTooLarge},
      {"other SHA-256",
       good,
       {std::nullopt, std::string(64, '0')},
       262144,
       kVXFirmwareUpdateErrorChecksumMismatch,
       std::nullopt},
      {"other MD5",
       good,
       {std::string(32, '0'), platform::sha256Hex(good)},
       262144,
       kVXFirmwareUpdateErrorChecksumMismatch,
       std::nullopt},
      // Record checksums that still add up: only the file's digest tells.
      {"compensating changes",
       compensated,
       {platform::md5Hex(good), std::nullopt},
       262144,
       kVXFirmwareUpdateErrorChecksumMismatch,
       std::nullopt},
      {"placed at 0x0, the whole flash",
       hexImageAt(0x0, 64),
       {},
       262144,
       kVXFirmwareUpdateErrorInvalidImage,
       std::nullopt},
      {"placed in the protocol stack",
       hexImageAt(0x17000, 64),
       {},
       262144,
       kVXFirmwareUpdateErrorInvalidImage,
       std::nullopt},
      {"placed above the application's start",
       hexImageAt(0x18100, 64),
       {},
       262144,
       kVXFirmwareUpdateErrorInvalidImage,
       std::nullopt},
      {"running into the bootloader",
       good,
       {},
       262144,
       kVXFirmwareUpdateErrorInvalidImage,
       std::nullopt,
       0x18000 + 999},
  };
  // The fixture's records do pass their own checks.
  ASSERT_TRUE(
      VXIntelHexConverter::firmwareImageFromHexString(
          std::string_view(reinterpret_cast<const char*>(compensated.data()), compensated.size()),
          262144)
          .ok());
  // All cases share one connection, which works because a refusal leaves the service idle and the
  // tracker ready.
  for (const auto& c : cases) {
    errors.clear();
    // Both limits are written for each case, so a narrow value from one does not reach the next.
    VXSettings::settings()->set(settings::maximumFirmwareImageSize, c.limit);
    VXSettings::settings()->set(settings::firmwareApplicationEndAddress, c.applicationEnd);
    start(c.image, c.digests);
    pump(1);
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0].domain, kVXFirmwareUpdateErrorDomain) << c.what;
    EXPECT_EQ(errors[0].code, c.code) << c.what;
    if (c.hexCode) {
      ASSERT_TRUE(errors[0].underlying) << c.what;
      EXPECT_EQ(errors[0].underlying->code, *c.hexCode) << c.what;
    } else {
      EXPECT_FALSE(errors[0].underlying) << c.what;  // a sound HEX file, refused all the same
    }
    EXPECT_EQ(service->state(), kVXFirmwareUpdateStateIdle) << c.what;
  }
  // Refusal comes before the started state is posted, so observers never learn of the attempt.
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(bootloader->command21Count(), 0);
  EXPECT_EQ(bootloader->procedures().size(), 0u);
  EXPECT_TRUE(tarvo->isTarvoReady());
}

TEST_F(FirmwareUpdateServiceTest, TrackerNotConnectedFailsWithCodeZero) {
  start(firmwareFixture("firmware.hex"));  // the tracker service has not even started
  // No time is pumped in between: the error callback runs inside the start call.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorNotConnected);
  EXPECT_EQ(errors[0].localizedDescription(), "Device not connected yet! Canceling FW update!");

  // Still in its post-connect sequence (state 5): not yet.
  errors.clear();
  tarvo->startWithHardwareDeviceId(std::string(kUpdatedTrackerId));
  ASSERT_TRUE(pumpUntil(
      [&] {
        return tarvo->currentlyConnectedDevice()->state() ==
               kVXDeviceStateAllCharacteristicsDiscovered;
      },
      10));
  // A link with discovered characteristics is not enough; the tracker service has to report ready.
  start(firmwareFixture("firmware.hex"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorNotConnected);
  EXPECT_TRUE(states.empty());
}

TEST_F(FirmwareUpdateServiceTest, RefusedOrUnansweredCommand21EndsInTheErrorCallback) {
  ASSERT_TRUE(connect());
  // A refusal and plain silence must look the same from outside: one error, then idle. The 30
  // virtual seconds leave room for the unanswered command to time out.
  for (auto restart :
       {SimulatedDFUBootloader::Restart::kRefuse, SimulatedDFUBootloader::Restart::kIgnore}) {
    errors.clear();
    states.clear();
    bootloader->setRestart(restart);
    start(firmwareFixture("firmware.hex"));
    ASSERT_TRUE(pumpUntil([&] { return ended(); }, 30));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].domain, kVXFirmwareUpdateErrorDomain);  // the tracker's own error
    // The started state is posted before command 21 is answered, so it appears here even though
    // the tracker never restarts.
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_FALSE(service->firmwareUpdateStarted());
    pump(1);
    EXPECT_FALSE(service->central()->cbCentralManager());
    // The next round needs a ready tracker again, or its start would fail as not connected
    // instead.
    ASSERT_TRUE(pumpUntil([&] { return tarvo->isTarvoReady(); }, 10));
  }
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(bootloader->flashedImage());
}

TEST_F(FirmwareUpdateServiceTest, BootloaderThatNeverAppearsTimesOut) {
  ASSERT_TRUE(connect());
  bootloader->setRestart(SimulatedDFUBootloader::Restart::kVanish);
  start(firmwareFixture("firmware.hex"));
  // Stops 2 seconds short of the limit, and the later 3 seconds end 1 second past it, so the test
  // pins the timeout from both sides.
  pump(VXFirmwareUpdateService::kBootloaderWaitSeconds - 2);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(service->state(), kVXFirmwareUpdateStateStarted);
  pump(3);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorBootloaderNotFound);
  EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

TEST_F(FirmwareUpdateServiceTest, BootloaderWithAnotherIdOrWithoutSignalIsNotTaken) {
  ASSERT_TRUE(connect());
  // The first round advertises a foreign id with a usable signal, the second the right id with no
  // reading. Either one alone must keep the bootloader from being used.
  for (bool otherId : {true, false}) {
    errors.clear();
    if (otherId)
      bootloader->setAdvertisedHardwareId({1, 2, 3, 4, 5, 6});
    else
      bootloader->peripheral()->setRSSI(127);  // the phone's "no reading"
    start(firmwareFixture("firmware.hex"));
    ASSERT_TRUE(pumpUntil([&] { return ended(); }, 40)) << otherId;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorBootloaderNotFound);
    EXPECT_TRUE(bootloader->procedures().empty());
    // Both properties are restored whichever was changed, so the second round differs in signal
    // alone. The bootloader is then sent back to being a tracker, because nobody connected to it
    // to do so.
    bootloader->setAdvertisedHardwareId({0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6});
    bootloader->peripheral()->setRSSI(-50);
    bootloader->resetToTracker();
    ASSERT_TRUE(pumpUntil([&] { return tarvo->isTarvoReady(); }, 20));
  }
}

TEST_F(FirmwareUpdateServiceTest, TrackerBackBeforeTheBootloaderLetGoStillCompletes) {
  ASSERT_TRUE(connect());
  bootloader->setKeepLinkAfterActivation(true);
  start(firmwareFixture("firmware.hex"));
  ASSERT_TRUE(pumpUntil([&] { return ended(); }, 120));
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(errors.empty());
  // State 4, the wait for the tracker, is skipped because the tracker is already back when the
  // link to the bootloader ends.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 0}));
  ASSERT_TRUE(bootloader->flashedImage());
}

TEST_F(FirmwareUpdateServiceTest, TrackerBackInNormalModeBeforeItsBootloaderFailsWithCodeOne) {
  ASSERT_TRUE(connect());
  bootloader->setRestart(SimulatedDFUBootloader::Restart::kStayNormal);
  start(firmwareFixture("firmware.hex"));
  ASSERT_TRUE(pumpUntil([&] { return ended(); }, 30));
  ASSERT_EQ(errors.size(), 1u);
  // Seeing the tracker in normal mode settles the matter, so this has its own code, apart from the
  // one for a bootloader that never shows up.
  EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorNoBootloader);
  EXPECT_EQ(errors[0].localizedDescription(), "Couldn't boot into proper DFU mode");
  EXPECT_EQ(states, (std::vector<int>{1, 0}));
}

TEST_F(FirmwareUpdateServiceTest, ValidationFailureFlashesNothing) {
  ASSERT_TRUE(connect());
  bootloader->setFailValidation(true);
  start(firmwareFixture("firmware.hex"));
  ASSERT_TRUE(pumpUntil([&] { return ended(); }, 60));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorValidationFailed);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(bootloader->flashedImage());
  // State 3 is missing because the update ends at the failed validation, before the image is
  // activated.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
  // The bootloader was told to reset; the tracker returns with its old firmware.
  ASSERT_TRUE(pumpUntil([&] { return tarvo->isTarvoReady(); }, 20));
  // A returning tracker normally signals success; here the update has already ended, so its return
  // must not trigger a callback.
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FirmwareUpdateServiceTest, LinkLostDuringTheTransferReportsTheDisconnect) {
  ASSERT_TRUE(connect());
  // The image is longer than 999 bytes, so the link breaks partway through the data.
  bootloader->setDropLinkAfterBytes(500);
  start(firmwareFixture("firmware.hex"));
  ASSERT_TRUE(pumpUntil([&] { return ended(); }, 60));
  ASSERT_EQ(errors.size(), 1u);
  // The Bluetooth error is handed on as it is, without being wrapped in the service's own domain.
  EXPECT_EQ(errors[0].domain, platform::kCBErrorDomain);
  EXPECT_EQ(errors[0].code, platform::kCBErrorConnectionTimeout);
  EXPECT_EQ(states, (std::vector<int>{1, 2, 0}));
  EXPECT_FALSE(bootloader->flashedImage());
  // Time for late events from the broken link, which must not report a second result.
  pump(5);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FirmwareUpdateServiceTest, TrackerThatDoesNotComeBackAfterTheTransferIsReported) {
  ASSERT_TRUE(connect());
  bootloader->setTrackerStaysAwayAfterActivation(true);
  start(firmwareFixture("firmware.hex"));
  ASSERT_TRUE(
      pumpUntil([&] { return service->state() == kVXFirmwareUpdateStateWaitingForTracker; }, 60));
  // Stops 5 seconds before the limit; the following 10 seconds carry the clock 5 seconds beyond
  // it.
  pump(VXFirmwareUpdateService::kTrackerReturnSeconds - 5);
  EXPECT_TRUE(errors.empty());
  pump(10);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorTrackerNotBack);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 0}));
  // The new firmware is in place despite the error, which tells only that the tracker was not seen
  // again.
  EXPECT_TRUE(bootloader->flashedImage());
}

TEST_F(FirmwareUpdateServiceTest, CancelledTransferEndsWithoutCallbacks) {
  ASSERT_TRUE(connect());
  start(firmwareFixture("firmware.hex"));
  // Waiting for the first progress value makes sure the cancel hits a running transfer and not the
  // search for the bootloader.
  ASSERT_TRUE(pumpUntil([&] { return !progress.empty(); }, 40));
  service->cancelFirmwareUpdate();
  ASSERT_TRUE(pumpUntil([&] { return service->state() == kVXFirmwareUpdateStateIdle; }, 20));
  // Cancelling passes through state 5 before idle, so the service is not free for a new start the
  // moment the call returns.
  EXPECT_EQ(states, (std::vector<int>{1, 2, 5, 0}));
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(bootloader->flashedImage());
}

TEST_F(FirmwareUpdateServiceTest, SecondStartWhileRunningIsRefused) {
  ASSERT_TRUE(connect());
  start(firmwareFixture("firmware.hex"));
  start(firmwareFixture("firmware.hex"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, kVXFirmwareUpdateErrorAlreadyRunning);
  // Waits on completions and not on ended(), which is already true from the refused second start.
  ASSERT_TRUE(pumpUntil([&] { return completions > 0; }, 120));
  EXPECT_EQ(errors.size(), 1u);
  // The refused start must leave the running update alone: one restart command and, above, no
  // further error.
  EXPECT_EQ(bootloader->command21Count(), 1);
}

TEST_F(FirmwareUpdateServiceTest, StateNotificationsIgnoreForeignUserObjects) {
  ASSERT_TRUE(connect());
  // A bootloader that never appears holds the update in its started state, so a change seen below
  // could come only from the posted notifications.
  bootloader->setRestart(SimulatedDFUBootloader::Restart::kVanish);
  start(firmwareFixture("firmware.hex"));
  auto device = tarvo->currentlyConnectedDevice();
  // A text, an empty value and a fraction: none is an integer, so none may be taken for a device
  // state, although the sender is the real device.
  for (auto value : {platform::Value("6"), platform::Value(), platform::Value(6.5)})
    notifications::postNotificationName(kVXDeviceConnectionStateDidChange, device, value);
  EXPECT_EQ(service->state(), kVXFirmwareUpdateStateStarted);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
