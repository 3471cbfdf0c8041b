/*
 * Runs one firmware update at a time as a state machine: it checks the image, asks the connected
 * tracker to restart in its bootloader, finds that bootloader with a central of its own, has the
 * DFU controller transfer the image and waits for the tracker to reconnect normally. Replies from
 * the tracker service, connection events, controller callbacks and one timer drive it, and the
 * handlers test state_ to drop events that do not fit. Success, failure and stop all pass through
 * cleanup, which returns the service to idle.
 */
#include "src/tracker/firmware/vx_firmware_update_service.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "platform/foundation/clock.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/helpers/intel_hex_converter.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/framework/settings/vx_settings.h"
#include "src/tracker/bluetooth/vx_bluetooth_helper.h"
#include "src/tracker/firmware/vx_firmware_update_settings.h"
#include "src/tracker/tarvo/vx_tarvo_connection_handler.h"
#include "src/tracker/tarvo/vx_tarvo_service.h"

using platform::dfu::DFUController;

namespace {

platform::Error firmwareError(VXFirmwareUpdateErrorCode code, std::string description) {
  return platform::Error(kVXFirmwareUpdateErrorDomain, code, std::move(description));
}

// The phone reports an RSSI it could not read as 127.
constexpr int kUnavailableRSSI = 127;

// Lets an expected digest be given in capitals. The parameter is unsigned char because
// std::tolower is undefined for the negative values a plain char can hold.
std::string lowercase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::shared_ptr<VXFirmwareUpdateService> VXFirmwareUpdateService::initWithTarvoService(
    const std::shared_ptr<VXTarvoService>& tarvoService) {
  // Must come before the first update, since the image limits are read from these settings.
  VXFirmwareUpdateRegisterSettingsDefaults();
  auto service = std::make_shared<VXFirmwareUpdateService>();
  // The controller and the central both take the service as a shared pointer, which does not exist
  // yet inside a constructor. That is why they are attached here, after make_shared.
  service->controller_ = DFUController::create(
      std::static_pointer_cast<platform::dfu::DFUControllerDelegate>(service));
  service->tarvoService_ = tarvoService;

  service->central_ =
      YBTCentral::create(std::static_pointer_cast<YBTCentralServiceHandling>(service));
  service->central_->setIncludeBatteryAndDeviceInfoServiceDiscovery(false);
  service->central_->setShouldStopScanWhenConnectingToDevice(true);
  const auto dfuService = DFUController::serviceUUID();
  service->central_->addDiscoveredService(dfuService);
  service->central_->addReadCharacteristic(DFUController::controlPointCharacteristicUUID(),
                                           dfuService);
  service->central_->addWriteCharacteristic(DFUController::packetCharacteristicUUID(), dfuService);
  // Set directly and not through setState, so creating a service posts no state change.
  service->state_ = kVXFirmwareUpdateStateIdle;

  // Without a tracker service nothing is observed, and every start then ends with the
  // not-connected error.
  if (tarvoService) {
    // The tracker service's central keeps one device object for its whole life.
    auto device = tarvoService->currentlyConnectedDevice();
    service->observedDevice_ = device;
    // A weak pointer, so the registered observer does not keep the service alive.
    std::weak_ptr<VXFirmwareUpdateService> weak = service;
    notifications::addObserver(service.get(), kVXDeviceConnectionStateDidChange, device.get(),
                               [weak](const platform::Notification& n) {
                                 if (auto self = weak.lock())
                                   self->notifiedNormalTarvoStateChanged(n);
                               });
  }
  return service;
}

// Ends quietly: unlike stop(), it posts no state change. A pending update's callbacks are dropped
// without being called.
VXFirmwareUpdateService::~VXFirmwareUpdateService() {
  notifications::removeObserver(this);
  disarm();
  if (central_)
    central_->stop();
}

// This is the device of the service's own central, so the bootloader during an update, not the
// tracker's normal connection.
std::shared_ptr<VXDevice> VXFirmwareUpdateService::currentlyConnectedDevice() const {
  return central_ ? central_->currentDevice() : nullptr;
}

// Setting the same state again posts nothing, so cleanup may run on an idle service unnoticed. The
// member changes before the notification goes out, so an observer that asks the service sees the
// new state.
void VXFirmwareUpdateService::setState(unsigned state) {
  if (state_ == state)
    return;
  state_ = state;
  notifications::postNotificationName(kNotifyVXFirmwareUpdateServiceStateChanged,
                                      platform::Value(static_cast<std::uint64_t>(state)));
}

VXFirmwareImageLimits VXFirmwareImageLimits::fromSettings() {
  auto store = VXSettings::settings();
  // Clamping comes before the casts to unsigned types: a stored -1 becomes 0 and not a huge limit.
  auto clamp = [](std::int64_t value, std::int64_t high) {
    return std::clamp<std::int64_t>(value, 0, high);
  };
  VXFirmwareImageLimits limits;
  limits.maximumSize = static_cast<std::size_t>(
      clamp(store->get(settings::maximumFirmwareImageSize), std::int64_t{1} << 32));
  limits.applicationStart = static_cast<std::uint32_t>(
      clamp(store->get(settings::firmwareApplicationStartAddress), 0xFFFFFFFF));
  // The end is exclusive, so it may be one higher than the largest 32-bit address: an area that
  // includes 0xFFFFFFFF ends at 0x100000000.
  limits.applicationEnd = static_cast<std::uint64_t>(
      clamp(store->get(settings::firmwareApplicationEndAddress), std::int64_t{1} << 32));
  return limits;
}

// The digests cover the hex text exactly as delivered, not the decoded bytes, and are compared
// before any parsing. A digest the caller leaves out is not checked, while the format and address
// checks run for every image that gets that far.
platform::Result<VXIntelHexImage> VXFirmwareUpdateService::checkedFirmwareImage(
    const platform::Data& hexImage,
    const VXFirmwareImageDigests& expected,
    const VXFirmwareImageLimits& limits) {
  // The records' own checksums miss changes that make up for each other; the file's
  // digests do not.
  if (expected.md5 && lowercase(*expected.md5) != platform::md5Hex(hexImage))
    return firmwareError(kVXFirmwareUpdateErrorChecksumMismatch,
                         "The firmware image is not the one expected (MD5 differs)");
  if (expected.sha256 && lowercase(*expected.sha256) != platform::sha256Hex(hexImage))
    return firmwareError(kVXFirmwareUpdateErrorChecksumMismatch,
                         "The firmware image is not the one expected (SHA-256 differs)");
  const std::string_view text(reinterpret_cast<const char*>(hexImage.data()), hexImage.size());
  auto image = VXIntelHexConverter::firmwareImageFromHexString(text, limits.maximumSize);
  if (!image.ok()) {
    auto e =
        firmwareError(kVXFirmwareUpdateErrorInvalidImage,
                      "The firmware image is invalid: " + image.error().localizedDescription());
    // Keeps the converter's own error reachable for callers that need the exact cause.
    e.withUnderlying(image.error());
    return e;
  }
  // The bootloader writes what it gets at the application's first address: an image made
  // for another place (the protocol stack's, or the whole flash from 0) would land
  // shifted over the application area, or beyond it.
  const auto imageEnd = static_cast<std::uint64_t>(image->startAddress) + image->data.size();
  // The start must match exactly, while the end may touch the limit. For an area 0x1000-0x5000, an
  // image at 0x1000 with 0x4000 bytes ends at 0x5000 and passes; one more byte is refused. The sum
  // is made in 64 bits so that an image near the top of the address range cannot wrap round to a
  // small end.
  if (image->startAddress != limits.applicationStart || imageEnd > limits.applicationEnd) {
    char message[200];
    std::snprintf(message, sizeof message,
                  "The firmware image lies at 0x%llX-0x%llX, outside the tracker's application "
                  "area 0x%llX-0x%llX",
                  static_cast<unsigned long long>(image->startAddress),
                  static_cast<unsigned long long>(imageEnd),
                  static_cast<unsigned long long>(limits.applicationStart),
                  static_cast<unsigned long long>(limits.applicationEnd));
    return firmwareError(kVXFirmwareUpdateErrorInvalidImage, message);
  }
  return image;
}

// A refused start reports through the callback passed in and changes no member, so it cannot
// disturb a running update. Members are written only after the last check.
void VXFirmwareUpdateService::startFirmwareUpdateWithData(const platform::Data& hexImage,
                                                          ProgressBlock progressUpdated,
                                                          FinishedBlock completion,
                                                          ErrorBlock error,
                                                          VXFirmwareImageDigests expected) {
  // Holds a reference to the parameter, so it must not be used after error has been moved into
  // errorBlock_ below.
  auto report = [&error](const platform::Error& e) {
    if (error)
      error(e);
  };
  if (state_ != kVXFirmwareUpdateStateIdle) {
    // The running update keeps its callbacks.
    report(firmwareError(kVXFirmwareUpdateErrorAlreadyRunning, "A firmware update is running"));
    return;
  }
  auto tarvo = tarvoService_.lock();
  auto device = tarvo ? tarvo->currentlyConnectedDevice() : nullptr;
  if (!device || device->state() != kVXDeviceStateConnected) {
    report(firmwareError(kVXFirmwareUpdateErrorNotConnected,
                         "Device not connected yet! Canceling FW update!"));
    return;
  }

  // Nothing goes to the tracker before the image has passed every check.
  auto image = checkedFirmwareImage(hexImage, expected, VXFirmwareImageLimits::fromSettings());
  if (!image.ok()) {
    report(image.error());
    return;
  }

  progressUpdatedBlock_ = std::move(progressUpdated);
  finishedBlock_ = std::move(completion);
  errorBlock_ = std::move(error);
  firmwareUpdateStarted_ = true;
  // Remembered now because the bootloader is recognised later by comparing this id with the one it
  // advertises.
  hardwareDeviceId_ = device->hardwareDeviceId();
  // No deadline means that centralShouldConnectToPeripheralWithIdentifier refuses every
  // peripheral. The central may therefore start before the tracker has agreed to restart.
  bootloaderDeadline_.reset();
  controller_->setFirmwareData(std::move(image->data));
  // The state comes before the central's start because the central's callbacks turn everything
  // down in any other state.
  setState(kVXFirmwareUpdateStateStarted);
  central_->start();

  // The number ties the reply to this start, since the tracker's answer may arrive after a stop
  // and a new start.
  const std::uint64_t attempt = ++attempt_;
  std::weak_ptr<VXFirmwareUpdateService> weak = sharedAs<VXFirmwareUpdateService>();
  tarvo->beginUpdateFirmware([weak, attempt](const std::optional<platform::Error>& e) {
    if (auto self = weak.lock())
      self->beginUpdateFirmwareDidFinish(attempt, e);
  });
}

void VXFirmwareUpdateService::beginUpdateFirmwareDidFinish(
    std::uint64_t attempt,
    const std::optional<platform::Error>& error) {
  // Both tests are needed. After a stop the attempt number is still the same but the state is
  // idle; after a stop and a new start the state fits again but the number has moved on.
  if (attempt != attempt_ || state_ != kVXFirmwareUpdateStateStarted)
    return;
  if (error) {
    // The tracker stays in normal mode: say so instead of waiting in state 1.
    VXLoggingService::sharedService()->logWarningWithFormat(
        "Firmware update: the tracker refused to restart in its bootloader: %s",
        error->localizedDescription().c_str());
    failWith(*error);
    return;
  }
  // The same wait is used twice: the deadline turns away a bootloader that appears too late, and
  // the timer ends the update if none was connected. Monotonic time keeps a change of the phone's
  // clock from moving the deadline.
  bootloaderDeadline_ = platform::Clock::current().monotonic() + kBootloaderWaitSeconds;
  arm(kBootloaderWaitSeconds, [](VXFirmwareUpdateService& self) {
    if (self.state_ == kVXFirmwareUpdateStateStarted)
      self.failWith(firmwareError(kVXFirmwareUpdateErrorBootloaderNotFound,
                                  "The tracker's bootloader did not show up"));
  });
}

// Only passes the request on. The state changes when the controller answers through
// dfuControllerDidCancelTransfer, which acts only while the bootloader is connected.
void VXFirmwareUpdateService::cancelFirmwareUpdate() {
  controller_->cancelTransfer();
}

// Ends an update in any state without calling its callbacks; observers of the state see it go
// idle.
void VXFirmwareUpdateService::stop() {
  cleanup();
}

// Drops the callbacks unheard, so whoever still has to call one must move it out first, as
// failWith does.
void VXFirmwareUpdateService::cleanup() {
  disarm();
  // Cleared before the central stops: centralDeviceDidDisconnect then returns at once and does not
  // take the dropped link for a failed update.
  firmwareUpdateStarted_ = false;
  bootloaderDeadline_.reset();
  finishedBlock_ = nullptr;
  progressUpdatedBlock_ = nullptr;
  errorBlock_ = nullptr;
  central_->stop();
  // Whatever the controller was doing ends with the link the central just dropped.
  if (controller_->state() != platform::dfu::kDFUStateDisconnected)
    controller_->didDisconnect(std::nullopt);
  // Idle comes last, when everything is reset. An observer that starts a new update on this
  // notification would otherwise have it torn down by the remaining steps.
  setState(kVXFirmwareUpdateStateIdle);
}

// The callback runs after cleanup, so it finds the service idle and may start the next update
// itself.
void VXFirmwareUpdateService::failWith(const platform::Error& error) {
  auto block = std::move(errorBlock_);
  cleanup();
  if (block)
    block(error);
}

// There is one timer for the whole update: arming it for a new phase replaces the limit of the
// previous one. The action receives the service as an argument, so it need not capture it and
// cannot keep it alive.
void VXFirmwareUpdateService::arm(double seconds,
                                  std::function<void(VXFirmwareUpdateService&)> onExpiry) {
  disarm();
  std::weak_ptr<VXFirmwareUpdateService> weak = sharedAs<VXFirmwareUpdateService>();
  timer_ = platform::RunLoop::main().postAfter(seconds, [weak, onExpiry = std::move(onExpiry)] {
    auto self = weak.lock();
    if (!self)
      return;
    // Forgotten before the action runs, because the action may call disarm through cleanup or arm
    // a new timer, and this one has already fired.
    self->timer_.reset();
    onExpiry(*self);
  });
}

void VXFirmwareUpdateService::disarm() {
  if (timer_) {
    platform::RunLoop::main().cancel(*timer_);
    timer_.reset();
  }
}

// Own central

std::shared_ptr<YBTCentralConnectionHandling> VXFirmwareUpdateService::connectionHandlerForCentral(
    YBTCentral&) {
  return std::make_shared<VXTarvoFirmwareUpdateConnectionHandler>();
}

std::optional<bool> VXFirmwareUpdateService::centralShouldConnectToPeripheralWithIdentifier(
    YBTCentral&,
    const platform::UUID&,
    const platform::AdvertisementData& advertisementData,
    int RSSI) {
  if (state_ != kVXFirmwareUpdateStateStarted || RSSI == kUnavailableRSSI)
    return false;
  // Only the tracker's own bootloader, and only in the window after it agreed to restart.
  if (!bootloaderDeadline_ || platform::Clock::current().monotonic() > *bootloaderDeadline_)
    return false;
  const auto& services = advertisementData.serviceUUIDs;
  if (std::find(services.begin(), services.end(), DFUController::serviceUUID()) == services.end())
    return false;
  auto id = VXTarvoBluetoothTools::deviceIdFromAdvData(advertisementData);
  // An empty id never matches, even if the remembered one is empty too. Without a remembered id no
  // bootloader is accepted, as it could belong to another tracker.
  return id && !id->empty() && hardwareDeviceId_ && *id == *hardwareDeviceId_;
}

std::optional<bool> VXFirmwareUpdateService::centralDeviceDidConnect(
    YBTCentral&,
    const std::shared_ptr<VXDevice>& device,
    const platform::AdvertisementData& advertisementData) {
  device->setHardwareDeviceId(VXTarvoBluetoothTools::deviceIdFromAdvData(advertisementData));
  std::weak_ptr<VXFirmwareUpdateService> weak = sharedAs<VXFirmwareUpdateService>();
  const std::uint64_t attempt = attempt_;
  // The controller is started from the main run loop, not inside this callback. By then the update
  // may have been stopped or replaced or the link lost, so attempt, state and device are looked at
  // afresh.
  platform::RunLoop::main().post([weak, attempt] {
    auto self = weak.lock();
    if (!self || self->attempt_ != attempt || self->state_ != kVXFirmwareUpdateStateStarted)
      return;
    auto device = self->central_->currentDevice();
    if (!device || !device->peripheral())
      return;
    self->disarm();  // the controller's own step limits take over
    // The state must be set before didConnect: the controller's callbacks are ignored in other
    // states, and its idle report, which starts the transfer, would be lost.
    self->setState(kVXFirmwareUpdateStateBootloaderConnected);
    self->controller_->setPeripheral(device->peripheral());
    self->controller_->didConnect();
  });
  return true;
}

// What a lost link means depends on the phase: nothing final while the bootloader is still
// awaited, a failure during the transfer, and the expected next step after a finished or cancelled
// one. The result is true only in the first case.
std::optional<bool> VXFirmwareUpdateService::centralDeviceDidDisconnect(
    YBTCentral&,
    const std::shared_ptr<VXDevice>&,
    const std::optional<platform::Error>& error) {
  if (!firmwareUpdateStarted_)
    return false;
  switch (state_) {
    case kVXFirmwareUpdateStateStarted:
      controller_->didDisconnect(std::nullopt);
      return true;
    case kVXFirmwareUpdateStateBootloaderConnected: {
      controller_->didDisconnect(std::nullopt);
      // A link that ends without an error during the transfer is no success either.
      failWith(error ? *error
                     : firmwareError(kVXFirmwareUpdateErrorConnectionLost,
                                     "The bootloader ended the connection during the update"));
      return false;
    }
    case kVXFirmwareUpdateStateTransferFinished:
      // The timer armed when the transfer finished keeps running through this change, so the wait
      // for the tracker is counted from the end of the transfer.
      controller_->didDisconnect(std::nullopt);
      setState(kVXFirmwareUpdateStateWaitingForTracker);
      return false;
    case kVXFirmwareUpdateStateCancelled:
      controller_->didDisconnect(std::nullopt);
      // The awaited end of a cancelled update; it also stops the timer that would have forced it.
      cleanup();
      return false;
    default:
      return false;
  }
}

// Listens to the tracker's normal connection, not to the bootloader's. A tracker that connects
// after the transfer means success; one that connects while the bootloader is still awaited has
// come back in normal mode, so the update fails.
void VXFirmwareUpdateService::notifiedNormalTarvoStateChanged(
    const platform::Notification& notification) {
  const auto& userObject = notifications::userObject(notification);
  if (!userObject.isInteger() || userObject.integerValue() != kVXDeviceStateConnected)
    return;
  switch (state_) {
    // Both states count, as the tracker may be back before the end of the bootloader's link has
    // been reported.
    case kVXFirmwareUpdateStateTransferFinished:
    case kVXFirmwareUpdateStateWaitingForTracker: {
      // Moved out first because cleanup clears it, and called afterwards so that it finds an idle
      // service.
      auto block = std::move(finishedBlock_);
      cleanup();
      if (block)
        block();
      break;
    }
    case kVXFirmwareUpdateStateStarted:
      failWith(
          firmwareError(kVXFirmwareUpdateErrorNoBootloader, "Couldn't boot into proper DFU mode"));
      break;
    default:
      break;
  }
}

// DFU controller

void VXFirmwareUpdateService::dfuControllerDidChangeState(DFUController& controller, int state) {
  // The controller's idle state is the cue to send the image handed over at the start. In any
  // other phase of the update it starts nothing.
  if (state == platform::dfu::kDFUStateIdle && state_ == kVXFirmwareUpdateStateBootloaderConnected)
    controller.startTransfer();
}

void VXFirmwareUpdateService::dfuControllerDidUpdateProgress(DFUController&, float progress) {
  if (state_ == kVXFirmwareUpdateStateBootloaderConnected && progressUpdatedBlock_)
    progressUpdatedBlock_(progress);
}

// A finished transfer is not yet success: the completion callback waits until the tracker
// reconnects, and the timer turns a tracker that stays away into an error.
void VXFirmwareUpdateService::dfuControllerDidFinishTransfer(DFUController&) {
  if (state_ != kVXFirmwareUpdateStateBootloaderConnected)
    return;
  setState(kVXFirmwareUpdateStateTransferFinished);
  arm(kTrackerReturnSeconds, [](VXFirmwareUpdateService& self) {
    if (self.state_ == kVXFirmwareUpdateStateTransferFinished ||
        self.state_ == kVXFirmwareUpdateStateWaitingForTracker)
      self.failWith(firmwareError(kVXFirmwareUpdateErrorTrackerNotBack,
                                  "The tracker did not come back after the update"));
  });
}

void VXFirmwareUpdateService::dfuControllerDidCancelTransfer(DFUController&) {
  if (state_ != kVXFirmwareUpdateStateBootloaderConnected)
    return;
  setState(kVXFirmwareUpdateStateCancelled);
  // The bootloader normally lets go at once; a cancelled update reports nothing.
  arm(kCancelWaitSeconds, [](VXFirmwareUpdateService& self) {
    // Usually the disconnect has already cleaned up and cancelled this timer. It covers a link
    // that stays open, which would otherwise block every later update.
    if (self.state_ == kVXFirmwareUpdateStateCancelled)
      self.cleanup();
  });
}

void VXFirmwareUpdateService::dfuControllerDidFailValidation(DFUController&) {
  // A failure leaves the service idle, so a second report about the same transfer stops at this
  // test and the error callback runs once.
  if (state_ != kVXFirmwareUpdateStateBootloaderConnected)
    return;
  failWith(firmwareError(kVXFirmwareUpdateErrorValidationFailed,
                         "The tracker's bootloader refused the transferred firmware"));
}

void VXFirmwareUpdateService::dfuControllerDidFail(DFUController&, const platform::Error& error) {
  if (state_ != kVXFirmwareUpdateStateBootloaderConnected)
    return;
  // Callers get one code for all transfer failures and find the controller's own error underneath.
  auto e = firmwareError(kVXFirmwareUpdateErrorTransferFailed,
                         "The firmware transfer failed: " + error.localizedDescription());
  e.withUnderlying(error);
  failWith(e);
}
