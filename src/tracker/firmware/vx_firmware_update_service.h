#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/dfu/dfu_controller.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/object.h"
#include "platform/foundation/value.h"
#include "src/framework/helpers/intel_hex_converter.h"
#include "src/tracker/bluetooth/vx_device.h"
#include "src/tracker/bluetooth/ybt_central.h"

class VXTarvoService;

// Digests of the firmware file as its source describes it (hex digits, either case); each
// one given must match before anything is sent.
struct VXFirmwareImageDigests {
  std::optional<std::string> md5;  // as the server's firmware description carries it
  std::optional<std::string> sha256;
};

// Where a firmware image may go: its size, and the tracker's application area (the image
// starts at its first address and ends before its end).
struct VXFirmwareImageLimits {
  std::size_t maximumSize = 0;
  std::uint32_t applicationStart = 0;
  std::uint64_t applicationEnd = 0;  // exclusive
  static VXFirmwareImageLimits fromSettings();
};

inline constexpr const char* kNotifyVXFirmwareUpdateServiceStateChanged =
    "kNotifyVXFirmwareUpdateServiceStateChanged";

inline constexpr const char* kVXFirmwareUpdateErrorDomain = "com.kestravon.iphone.tarvo.dfu";
enum VXFirmwareUpdateErrorCode : int {
  kVXFirmwareUpdateErrorNotConnected = 0,      // "Device not connected yet! Canceling FW update!"
  kVXFirmwareUpdateErrorNoBootloader = 1,      // "Couldn't boot into proper DFU mode"
  kVXFirmwareUpdateErrorInvalidImage = 2,      // the HEX image failed its checks
  kVXFirmwareUpdateErrorChecksumMismatch = 3,  // not the image the caller expected
  kVXFirmwareUpdateErrorBootloaderNotFound = 4,
  kVXFirmwareUpdateErrorValidationFailed = 5,
  kVXFirmwareUpdateErrorConnectionLost = 6,
  kVXFirmwareUpdateErrorTransferFailed = 7,
  kVXFirmwareUpdateErrorTrackerNotBack = 8,
  kVXFirmwareUpdateErrorAlreadyRunning = 9,
};

enum VXFirmwareUpdateState : unsigned {
  kVXFirmwareUpdateStateIdle = 0,
  kVXFirmwareUpdateStateStarted = 1,
  kVXFirmwareUpdateStateBootloaderConnected = 2,
  kVXFirmwareUpdateStateTransferFinished = 3,
  kVXFirmwareUpdateStateWaitingForTracker = 4,
  kVXFirmwareUpdateStateCancelled = 5,
};

// Replaces the firmware of the tracker service's connected tracker: checks the
// Intel HEX image, asks the tracker to restart in its bootloader (command 21),
// finds the bootloader with a central of its own (the DFU service advertised
// with the tracker's hardware id), transfers the image through the legacy DFU
// controller and reports success once the tracker service sees the tracker
// connected again in normal mode. Every failure ends in the error callback and
// state 0, with the own central stopped. Main thread only.
class VXFirmwareUpdateService : public platform::Object,
                                public YBTCentralServiceHandling,
                                public platform::dfu::DFUControllerDelegate {
 public:
  using ProgressBlock = std::function<void(float progress)>;
  using FinishedBlock = std::function<void()>;
  using ErrorBlock = std::function<void(const platform::Error& error)>;

  // Seconds from the tracker's acknowledgement of command 21 within which its
  // bootloader must show up.
  static constexpr double kBootloaderWaitSeconds = 30.0;
  // Seconds from the end of the transfer within which the tracker must be back.
  static constexpr double kTrackerReturnSeconds = 60.0;
  // Seconds a cancelled transfer waits for the bootloader to let go.
  static constexpr double kCancelWaitSeconds = 10.0;

  static std::shared_ptr<VXFirmwareUpdateService> initWithTarvoService(
      const std::shared_ptr<VXTarvoService>& tarvoService);
  VXFirmwareUpdateService() = default;
  ~VXFirmwareUpdateService() override;

  // hexImage: the firmware as Intel HEX text, placed in the tracker's application area.
  // The expected digests are those of the HEX file.
  void startFirmwareUpdateWithData(const platform::Data& hexImage,
                                   ProgressBlock progressUpdated,
                                   FinishedBlock completion,
                                   ErrorBlock error,
                                   VXFirmwareImageDigests expected = {});
  // The image the update would send: a sound Intel HEX file with the expected digests,
  // placed in the application area; otherwise an error of this service's domain.
  static platform::Result<VXIntelHexImage> checkedFirmwareImage(
      const platform::Data& hexImage,
      const VXFirmwareImageDigests& expected,
      const VXFirmwareImageLimits& limits);
  void cancelFirmwareUpdate();
  void stop();

  unsigned state() const { return state_; }
  bool firmwareUpdateStarted() const { return firmwareUpdateStarted_; }
  const std::optional<std::string>& hardwareDeviceId() const { return hardwareDeviceId_; }
  std::shared_ptr<VXTarvoService> tarvoService() const { return tarvoService_.lock(); }
  std::shared_ptr<VXDevice> currentlyConnectedDevice() const;
  const std::shared_ptr<YBTCentral>& central() const { return central_; }
  const std::shared_ptr<platform::dfu::DFUController>& controller() const { return controller_; }

  // YBTCentralServiceHandling
  std::shared_ptr<YBTCentralConnectionHandling> connectionHandlerForCentral(
      YBTCentral& central) override;
  std::optional<bool> centralShouldConnectToPeripheralWithIdentifier(
      YBTCentral& central,
      const platform::UUID& identifier,
      const platform::AdvertisementData& advertisementData,
      int RSSI) override;
  void centralIsConnectingToPeripheral(YBTCentral&,
                                       const std::shared_ptr<platform::Peripheral>&,
                                       const platform::AdvertisementData&,
                                       int) override {}
  std::optional<bool> centralDeviceDidConnect(
      YBTCentral& central,
      const std::shared_ptr<VXDevice>& device,
      const platform::AdvertisementData& advertisementData) override;
  std::optional<bool> centralDeviceDidDisconnect(
      YBTCentral& central,
      const std::shared_ptr<VXDevice>& device,
      const std::optional<platform::Error>& error) override;

  // The tracker service's device changed its connection state.
  void notifiedNormalTarvoStateChanged(const platform::Notification& notification);

  // DFUControllerDelegate
  void dfuControllerDidChangeState(platform::dfu::DFUController& controller, int state) override;
  void dfuControllerDidUpdateProgress(platform::dfu::DFUController& controller,
                                      float progress) override;
  void dfuControllerDidFinishTransfer(platform::dfu::DFUController& controller) override;
  void dfuControllerDidCancelTransfer(platform::dfu::DFUController& controller) override;
  void dfuControllerDidFailValidation(platform::dfu::DFUController& controller) override;
  void dfuControllerDidFail(platform::dfu::DFUController& controller,
                            const platform::Error& error) override;

 private:
  void setState(unsigned state);
  void cleanup();
  // Calls the error callback (when held), then cleans up.
  void failWith(const platform::Error& error);
  void arm(double seconds, std::function<void(VXFirmwareUpdateService&)> onExpiry);
  void disarm();
  void beginUpdateFirmwareDidFinish(std::uint64_t attempt,
                                    const std::optional<platform::Error>& error);

  bool firmwareUpdateStarted_ = false;
  std::shared_ptr<YBTCentral> central_;
  std::optional<std::string> hardwareDeviceId_;
  std::weak_ptr<VXTarvoService> tarvoService_;
  std::weak_ptr<VXDevice> observedDevice_;
  std::shared_ptr<platform::dfu::DFUController> controller_;
  unsigned state_ = kVXFirmwareUpdateStateIdle;
  FinishedBlock finishedBlock_;
  ProgressBlock progressUpdatedBlock_;
  ErrorBlock errorBlock_;
  // Monotonic time by which the bootloader must be seen; unset until the
  // tracker acknowledged command 21.
  std::optional<double> bootloaderDeadline_;
  std::optional<std::uint64_t> timer_;
  std::uint64_t attempt_ = 0;  // counts starts; answers of an older one do nothing
};
