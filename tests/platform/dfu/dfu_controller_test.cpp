// The legacy DFU transfer against the simulated bootloader, on the virtual clock.
#include <gtest/gtest.h>

#include "platform/bluetooth/bluetooth_simulated.h"
#include "platform/bluetooth/central_manager.h"
#include "platform/dfu/dfu_controller.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/simulated_dfu_bootloader.h"
#include "tests/support/virtual_time_pump.h"

namespace {

using platform::BluetoothBytes;
namespace dfu = platform::dfu;

// Connects the first bootloader it hears and hands it to the controller.
class Link : public platform::CentralManagerDelegate, public dfu::DFUControllerDelegate {
 public:
  // Scanning waits for the powered-on state; other states are ignored.
  void centralManagerDidUpdateState(platform::CentralManager& central) override {
    if (central.state() == platform::CentralManagerState::kPoweredOn)
      central.scanForPeripheralsWithServices({dfu::kServiceUUID});
  }
  void centralManagerDidDiscoverPeripheral(platform::CentralManager& central,
                                           const std::shared_ptr<platform::Peripheral>& p,
                                           const platform::AdvertisementData&,
                                           int) override {
    // Later advertisements are dropped, so one test deals with one peripheral and one connection
    // attempt.
    if (peripheral)
      return;
    peripheral = p;
    central.stopScan();
    central.connectPeripheral(p);
  }
  void centralManagerDidConnectPeripheral(platform::CentralManager&,
                                          const std::shared_ptr<platform::Peripheral>& p) override {
    // The controller gets its peripheral before it is told of the connection, so that it has
    // something to work with when didConnect runs.
    controller->setPeripheral(p);
    controller->didConnect();
  }
  void centralManagerDidDisconnectPeripheral(platform::CentralManager&,
                                             const std::shared_ptr<platform::Peripheral>&,
                                             const std::optional<platform::Error>& error) override {
    controller->didDisconnect(error);
  }

  void dfuControllerDidChangeState(dfu::DFUController&, int state) override {
    states.push_back(state);
    // Starts the transfer from inside the state callback. Tests that need to act between idle and
    // the start clear startWhenIdle.
    if (state == dfu::kDFUStateIdle && startWhenIdle)
      controller->startTransfer();
  }
  void dfuControllerDidUpdateProgress(dfu::DFUController&, float value) override {
    progress.push_back(value);
    if (cancelAtProgress && value >= *cancelAtProgress) {
      // Cleared before the cancel, so a further progress report, even one made during the call,
      // can't cancel a second time.
      cancelAtProgress.reset();
      controller->cancelTransfer();
    }
  }
  void dfuControllerDidFinishTransfer(dfu::DFUController&) override { ++finished; }
  void dfuControllerDidCancelTransfer(dfu::DFUController&) override { ++cancelled; }
  void dfuControllerDidDisconnect(dfu::DFUController&,
                                  const std::optional<platform::Error>& error) override {
    disconnects.push_back(error);
  }
  void dfuControllerDidFailValidation(dfu::DFUController&) override { ++validationFailures; }
  void dfuControllerDidFail(dfu::DFUController&, const platform::Error& error) override {
    failures.push_back(error);
  }

  std::shared_ptr<dfu::DFUController> controller;
  std::shared_ptr<platform::Peripheral> peripheral;
  bool startWhenIdle = true;
  std::optional<float> cancelAtProgress;
  std::vector<int> states;
  std::vector<float> progress;
  int finished = 0, cancelled = 0, validationFailures = 0;
  std::vector<std::optional<platform::Error>> disconnects;
  std::vector<platform::Error> failures;
};

// Bytes run 3, 10, 17 and so on, modulo 256. As 7 is odd, the pattern repeats only after 256
// bytes, so neighbouring packets differ and a lost or swapped one shows up in the comparison.
BluetoothBytes image(std::size_t size) {
  BluetoothBytes out(size);
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  return out;
}

class DFUControllerTest : public ::testing::Test {
 protected:
  // The tracker joins the radio before the bootloader is made from both, and the link exists
  // before the controller that reports to it.
  void SetUp() override {
    tracker = platform::SimulatedTracker::create({});
    radio->add(tracker->peripheral());
    bootloader = kv::test::SimulatedDFUBootloader::create(radio, tracker);
    link = std::make_shared<Link>();
    link->controller = dfu::DFUController::create(link);
  }
  // Drops the central first, then lets one virtual second pass so that work still queued can run
  // while the fixture's objects exist.
  void TearDown() override {
    central.reset();
    pump(1);
  }
  // The firmware is set before the central exists, because creating the central sets off the whole
  // chain: powered on, scan, discovery, connection, idle, start. That chain advances when the test
  // pumps the clock.
  void begin(const BluetoothBytes& firmware) {
    link->controller->setFirmwareData(firmware);
    bootloader->enterBootloader();
    central = platform::CentralManager::create(link);
  }
  void pump(double seconds) { kv::test::pumpVirtualTime(clock, seconds); }

  // Declared first, so the virtual clock is in place before the radio is installed and is removed
  // after the other members are destroyed.
  platform::ScopedVirtualClock clock;
  std::shared_ptr<platform::SimulatedRadio> radio = platform::SimulatedRadio::install();
  std::shared_ptr<platform::SimulatedTracker> tracker;
  std::shared_ptr<kv::test::SimulatedDFUBootloader> bootloader;
  std::shared_ptr<Link> link;
  std::shared_ptr<platform::CentralManager> central;
};

// 0x29B1 is the well-known check value of this variant for the nine digits. Empty input leaves the
// starting value, 0xFFFF, untouched.
TEST(LegacyDFUProtocolTest, CRC16IsTheCCITTFalseVariant) {
  const std::string check = "123456789";
  EXPECT_EQ(dfu::crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x29B1);
  EXPECT_EQ(dfu::crc16(BluetoothBytes{}), 0xFFFF);
}

TEST(LegacyDFUProtocolTest, InitPacketCarriesTheCRCLastAndReadsBack) {
  dfu::InitPacket init;
  init.imageCRC = 0xBEEF;
  auto bytes = init.bytes();
  ASSERT_EQ(bytes.size(), 14u);
  // The checksum fills the last two of 14 bytes, low byte first: 0xBEEF becomes 0xEF, 0xBE. With
  // one byte cut off, parsing refuses the packet instead of reading a partial checksum.
  EXPECT_EQ(bytes[12], 0xEF);
  EXPECT_EQ(bytes[13], 0xBE);
  auto back = dfu::InitPacket::parse(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->imageCRC, 0xBEEF);
  EXPECT_EQ(back->softDevices, (std::vector<std::uint16_t>{0xFFFE}));
  bytes.pop_back();
  EXPECT_FALSE(dfu::InitPacket::parse(bytes));
}

TEST(LegacyDFUProtocolTest, ControlPointAnswers) {
  struct Case {
    BluetoothBytes bytes;
    bool valid;
    dfu::ControlPointAnswer::Kind kind;
    std::uint32_t value;
  };
  // Counts are four bytes, low byte first: 0x28 gives 40, and 0x10 0x27 gives 0x2710, or 10000.
  // Answers without a count have the value 0, and a third byte other than 0x01 still parses. The
  // invalid rows are empty, too short, too long or start with an unknown byte, so the length has
  // to match exactly.
  const Case cases[] = {
      {{0x10, 0x01, 0x01}, true, dfu::ControlPointAnswer::Kind::kResponse, 0},
      {{0x10, 0x04, 0x05}, true, dfu::ControlPointAnswer::Kind::kResponse, 0},
      {{0x11, 0x28, 0x00, 0x00, 0x00}, true, dfu::ControlPointAnswer::Kind::kPacketReceipt, 40},
      {{0x10, 0x07, 0x01, 0x10, 0x27, 0x00, 0x00},
       true,
       dfu::ControlPointAnswer::Kind::kResponse,
       10000},
      {{}, false, {}, 0},
      {{0x10, 0x01}, false, {}, 0},
      {{0x10, 0x01, 0x01, 0x00}, false, {}, 0},
      {{0x11, 0x28, 0x00}, false, {}, 0},
      {{0x10, 0x07, 0x01}, false, {}, 0},
      {{0x42, 0x01, 0x01}, false, {}, 0},
  };
  for (const auto& c : cases) {
    auto answer = dfu::parseControlPointAnswer(c.bytes);
    ASSERT_EQ(answer.has_value(), c.valid) << ::testing::PrintToString(c.bytes);
    // Invalid rows have no answer to look into, so their kind and value are placeholders that
    // aren't compared.
    if (c.valid) {
      EXPECT_EQ(answer->kind, c.kind);
      EXPECT_EQ(answer->value, c.value);
    }
  }
}

TEST_F(DFUControllerTest, TransfersValidatesAndActivatesTheImage) {
  const auto firmware = image(1000);  // 50 packets
  begin(firmware);
  pump(10);
  EXPECT_EQ(link->finished, 1);
  EXPECT_TRUE(link->failures.empty());
  // Stops the test here if nothing was flashed, since the next line dereferences the optional.
  ASSERT_TRUE(bootloader->flashedImage());
  EXPECT_EQ(*bootloader->flashedImage(), firmware);
  EXPECT_EQ(bootloader->announcedSize(), 1000u);
  EXPECT_EQ(bootloader->imagePackets(), 50u);
  // The bootloader must have been told the same interval the controller counts by, or the two
  // would disagree on when a receipt is due.
  EXPECT_EQ(bootloader->receiptInterval(), link->controller->packetNotificationInterval());
  EXPECT_EQ(bootloader->procedures(), (std::vector<std::uint8_t>{1, 2, 2, 8, 3, 4, 5}));
  // One report per receipt, then the whole image; never backwards.
  ASSERT_EQ(link->progress.size(), static_cast<size_t>(bootloader->receiptsSent()) + 1);
  EXPECT_TRUE(std::is_sorted(link->progress.begin(), link->progress.end()));
  EXPECT_FLOAT_EQ(link->progress.back(), 1.0f);
  EXPECT_EQ(link->states, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 0}));
  ASSERT_EQ(link->disconnects.size(), 1u);  // the bootloader resets into the new image
}

TEST_F(DFUControllerTest, ReceiptIntervalFollowsTheImageSize) {
  // One byte still gives an interval of 1, not 0. Growth is far from proportional at the top: 200
  // bytes give 2, yet 100000 bytes give 10, not 1000.
  EXPECT_EQ(dfu::DFUController::packetNotificationIntervalForSize(1), 1);
  EXPECT_EQ(dfu::DFUController::packetNotificationIntervalForSize(200), 2);
  EXPECT_EQ(dfu::DFUController::packetNotificationIntervalForSize(100000), 10);
}

TEST_F(DFUControllerTest, FailedValidationActivatesNothing) {
  bootloader->setFailValidation(true);
  // 333 is no multiple of the 20-byte packet: 16 full packets carry 320 bytes and the last one 13,
  // so a short final packet is covered as well.
  begin(image(333));
  pump(10);
  EXPECT_EQ(link->validationFailures, 1);
  EXPECT_EQ(link->finished, 0);
  EXPECT_FALSE(bootloader->flashedImage());
  // Told to reset rather than activate.
  EXPECT_EQ(bootloader->procedures().back(), dfu::kOpReset);
  EXPECT_EQ(link->controller->state(), dfu::kDFUStateDisconnected);
}

TEST_F(DFUControllerTest, LinkLostDuringTheUploadEndsWithTheDisconnect) {
  // The link goes after 400 of 1000 bytes, well inside the upload. The loss arrives as a single
  // disconnect carrying the timeout error.
  bootloader->setDropLinkAfterBytes(400);
  begin(image(1000));
  pump(10);
  ASSERT_EQ(link->disconnects.size(), 1u);
  ASSERT_TRUE(link->disconnects[0]);
  EXPECT_EQ(link->disconnects[0]->code, platform::kCBErrorConnectionTimeout);
  EXPECT_EQ(link->finished, 0);
  EXPECT_FALSE(bootloader->flashedImage());
  EXPECT_EQ(link->controller->state(), dfu::kDFUStateDisconnected);
}

TEST_F(DFUControllerTest, SilentBootloaderTimesOut) {
  begin(image(100));
  // Set before the first pump, so the bootloader is silent from the first request on. The extra
  // second in the pump leaves room for scanning and connecting ahead of the timeout.
  bootloader->peripheral()->setWithholdAnswers(true);
  pump(dfu::DFUController::kResponseTimeout + 1);
  ASSERT_EQ(link->failures.size(), 1u);
  EXPECT_EQ(link->failures[0].domain, dfu::kDFUErrorDomain);
  EXPECT_EQ(link->failures[0].code, dfu::kDFUErrorTimedOut);
  EXPECT_FALSE(bootloader->flashedImage());
}

TEST_F(DFUControllerTest, OversizedImageIsRefusedAtTheStart) {
  auto small = kv::test::SimulatedDFUBootloader::Options();
  small.maximumImageSize = 64;
  // Replaces the fixture's bootloader before begin() uses it. The 100-byte image exceeds its limit
  // of 64, and the refusal has to come before any image byte is sent.
  bootloader = kv::test::SimulatedDFUBootloader::create(radio, tracker, small);
  begin(image(100));
  pump(5);
  ASSERT_EQ(link->failures.size(), 1u);
  // The bootloader's own status is passed on as the error code, unlike the timeout, which has a
  // code of the controller's.
  EXPECT_EQ(link->failures[0].code, dfu::kStatusDataSizeExceedsLimit);
  EXPECT_EQ(bootloader->bytesReceived(), 0u);
  EXPECT_FALSE(bootloader->flashedImage());
}

TEST_F(DFUControllerTest, CancelDuringTheUploadResetsTheBootloader) {
  // The cancel comes with the first report of at least a tenth, about 200 of 2000 bytes, so some
  // of the image is still unsent.
  link->cancelAtProgress = 0.1f;
  begin(image(2000));
  pump(10);
  // A cancel has its own callback and counts neither as finished nor as failed. The reset is the
  // last procedure, so the partial image isn't activated.
  EXPECT_EQ(link->cancelled, 1);
  EXPECT_EQ(link->finished, 0);
  EXPECT_TRUE(link->failures.empty());
  EXPECT_FALSE(bootloader->flashedImage());
  EXPECT_LT(bootloader->bytesReceived(), 2000u);
  EXPECT_EQ(bootloader->procedures().back(), dfu::kOpReset);
}

TEST_F(DFUControllerTest, MalformedAnswerFailsTheTransfer) {
  // Holds the transfer at idle, so the test can start it itself and slip in the bad answer right
  // after.
  link->startWhenIdle = false;
  begin(image(100));
  pump(2);
  ASSERT_EQ(link->controller->state(), dfu::kDFUStateIdle);
  link->controller->startTransfer();
  // Two bytes are one short of a response. It is sent before the clock is pumped again, while the
  // transfer has only just begun.
  bootloader->peripheral()->notify(dfu::kServiceUUID, dfu::kControlPointUUID, {0x10, 0x01});
  pump(2);
  // Asks for at least one failure, not exactly one, and stops here if there is none, as the next
  // line reads the first.
  ASSERT_FALSE(link->failures.empty());
  EXPECT_EQ(link->failures[0].code, dfu::kDFUErrorUnexpectedAnswer);
  EXPECT_FALSE(bootloader->flashedImage());
}

}  // namespace
