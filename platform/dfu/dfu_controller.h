#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/bluetooth/peripheral.h"
#include "platform/dfu/legacy_dfu_protocol.h"
#include "platform/foundation/object.h"

namespace platform::dfu {

class DFUController;

inline constexpr const char* kDFUErrorDomain = "LegacyDFUErrorDomain";
// Codes 2-6 are the bootloader's own status codes (Status); these are the controller's.
enum DFUErrorCode : int {
  kDFUErrorNoFirmware = 100,
  kDFUErrorNoPeripheral = 101,
  kDFUErrorServiceMissing = 102,
  kDFUErrorTimedOut = 103,
  kDFUErrorUnexpectedAnswer = 104,
  kDFUErrorBytesLost = 105,
  kDFUErrorBluetooth = 106,
  kDFUErrorWrongState = 107,
};

// The controller's states, as told to its delegate.
enum DFUState : int {
  kDFUStateDisconnected = 0,
  kDFUStateConnecting = 1,  // discovering the service, switching on its answers
  kDFUStateIdle = 2,        // ready: the transfer may start
  kDFUStateStarting = 3,
  kDFUStateInitializing = 4,
  kDFUStateUploading = 5,
  kDFUStateValidating = 6,
  kDFUStateActivating = 7,
  kDFUStateCancelling = 8,
  kDFUStateFinished = 9,
  kDFUStateFailed = 10,
};

// Every call comes on the peripheral's delegate queue (the main queue). Each
// method has a default that does nothing.
class DFUControllerDelegate {
 public:
  virtual ~DFUControllerDelegate() = default;
  virtual void dfuControllerDidChangeState(DFUController& controller, int state) {}
  // The share of the image the bootloader confirmed, 0 to 1.
  virtual void dfuControllerDidUpdateProgress(DFUController& controller, float progress) {}
  // Validated and told to activate: the bootloader resets into the new image.
  virtual void dfuControllerDidFinishTransfer(DFUController& controller) {}
  virtual void dfuControllerDidCancelTransfer(DFUController& controller) {}
  virtual void dfuControllerDidDisconnect(DFUController& controller,
                                          const std::optional<Error>& error) {}
  // The bootloader found the received image does not match its CRC or size.
  virtual void dfuControllerDidFailValidation(DFUController& controller) {}
  // A procedure was refused, went unanswered in time or was answered wrongly;
  // the bootloader has been told to reset. Nothing was activated.
  virtual void dfuControllerDidFail(DFUController& controller, const Error& error) {}
};

// Transfers an application image to a bootloader through the legacy DFU
// service: start with the image size, init packet with the image's CRC-16,
// packet-receipt notifications, receive, validate, activate and reset. The
// peripheral must be connected by someone else (the caller keeps the link);
// the controller becomes its delegate on didConnect(). Main thread only.
class DFUController : public Object, public PeripheralDelegate {
 public:
  // Seconds the bootloader may take to answer any one step.
  static constexpr double kResponseTimeout = 10.0;
  // Seconds a validation may take (the bootloader checks the whole image).
  static constexpr double kValidationTimeout = 20.0;

  static std::shared_ptr<DFUController> create(std::weak_ptr<DFUControllerDelegate> delegate);
  explicit DFUController(std::weak_ptr<DFUControllerDelegate> delegate);
  ~DFUController() override;

  static BluetoothUUID serviceUUID() { return kServiceUUID; }
  static BluetoothUUID controlPointCharacteristicUUID() { return kControlPointUUID; }
  static BluetoothUUID packetCharacteristicUUID() { return kPacketUUID; }

  // The application image, as the bytes to flash. Sets the receipt interval too.
  void setFirmwareData(BluetoothBytes image);
  const BluetoothBytes& firmwareData() const { return image_; }
  std::uint16_t firmwareCRC() const { return crc_; }
  // Packets between two receipts the bootloader sends.
  std::uint16_t packetNotificationInterval() const { return receiptInterval_; }
  static std::uint16_t packetNotificationIntervalForSize(std::size_t imageSize);

  void setPeripheral(std::shared_ptr<Peripheral> peripheral);
  const std::shared_ptr<Peripheral>& peripheral() const { return peripheral_; }
  // The peripheral is connected: discover the DFU service; state 2 once ready.
  void didConnect();
  // In state 2: transfers, validates and activates the image.
  void startTransfer();
  // Tells the bootloader to reset without activating anything.
  void cancelTransfer();
  // The link is gone (whoever saw it first).
  void didDisconnect(const std::optional<Error>& error);

  int state() const { return state_; }
  float progress() const { return progress_; }
  std::uint32_t bytesSent() const { return sent_; }

  // PeripheralDelegate
  void peripheralDidDiscoverServices(Peripheral& peripheral,
                                     const std::optional<Error>& error) override;
  void peripheralDidDiscoverCharacteristicsForService(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothService>& service,
      const std::optional<Error>& error) override;
  void peripheralDidUpdateNotificationStateForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) override;
  void peripheralDidUpdateValueForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) override;
  void peripheralDidWriteValueForCharacteristic(
      Peripheral& peripheral,
      const std::shared_ptr<BluetoothCharacteristic>& characteristic,
      const std::optional<Error>& error) override;

 private:
  void setState(int state);
  std::shared_ptr<DFUControllerDelegate> delegate() const { return delegate_.lock(); }
  void writeControlPoint(const BluetoothBytes& value);
  void writePacket(const BluetoothBytes& value);
  void sendImagePackets();
  void handleAnswer(const ControlPointAnswer& answer);
  void arm(double seconds);
  void disarm();
  // Ends the transfer with an error: the bootloader is told to reset.
  void fail(Error error);
  bool isTransferring() const;
  // Tells the delegate once that the cancellation is through.
  void reportCancelled();

  std::weak_ptr<DFUControllerDelegate> delegate_;
  std::shared_ptr<Peripheral> peripheral_;
  std::shared_ptr<BluetoothCharacteristic> controlPoint_;
  std::shared_ptr<BluetoothCharacteristic> packet_;
  BluetoothBytes image_;
  std::uint16_t crc_ = 0xFFFF;
  std::uint16_t receiptInterval_ = 1;
  int state_ = kDFUStateDisconnected;
  float progress_ = 0;
  std::uint32_t sent_ = 0;       // image bytes written
  std::uint32_t confirmed_ = 0;  // image bytes the bootloader confirmed
  bool awaitingReceipt_ = false;
  bool cancelPending_ = false;
  // Control-point writes waiting for their write answer, oldest first
  // (op code, and the init packet's control byte in the high byte).
  std::deque<int> controlPointWrites_;
  std::optional<std::uint64_t> deadline_;
};

}  // namespace platform::dfu
