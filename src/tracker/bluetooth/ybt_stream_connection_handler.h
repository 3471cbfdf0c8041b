#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/object.h"
#include "src/tracker/bluetooth/vx_device.h"
#include "src/tracker/bluetooth/ybt_central.h"
#include "src/tracker/bluetooth/ybt_peripheral_io.h"
#include "src/tracker/bluetooth/ybt_stream_io.h"
#include "src/tracker/bluetooth/ybt_streaming.h"

namespace platform {
class Timer;
}

// Takes over a connected peripheral: switches on the notify characteristic,
// builds the packet and message streams and reads battery level and device
// information. Main thread only.
class YBTStreamConnectionHandler : public platform::Object,
                                   public YBTCentralConnectionHandling,
                                   public YBTStreaming {
 public:
  using BatteryLevelCompletion = std::function<void(std::uint8_t level)>;
  // The device information, or nullopt (with an error when the reading ran out of time).
  using DeviceInfoCompletion = std::function<void(const std::optional<VXDeviceInfo>& info,
                                                  const std::optional<platform::Error>& error)>;
  // Seconds a device-information reading may take.
  static constexpr double kDeviceInfoTimeout = 5.0;

  YBTStreamConnectionHandler(platform::BluetoothUUID service,
                             platform::BluetoothUUID readCharacteristic,
                             platform::BluetoothUUID writeCharacteristic);
  ~YBTStreamConnectionHandler() override;

  void centralStartConnection(YBTCentral& central,
                              const std::shared_ptr<platform::Peripheral>& peripheral,
                              const platform::AdvertisementData& advertisementData,
                              std::function<void()> completion) override;
  // The notifications of the read characteristic are on: the stream starts. This
  // class runs the callback at once, which disconnects.
  virtual void startStream(std::function<void()> disconnect);

  void readBatteryLevel(BatteryLevelCompletion completion);
  void readHardwareDeviceInfo(DeviceInfoCompletion completion);

  void peripheralDidUpdateNotificationStateForCharacteristic(
      platform::Peripheral& peripheral,
      const std::shared_ptr<platform::BluetoothCharacteristic>& characteristic,
      const std::optional<platform::Error>& error) override;
  void peripheralDidUpdateValueForCharacteristic(
      platform::Peripheral& peripheral,
      const std::shared_ptr<platform::BluetoothCharacteristic>& characteristic,
      const std::optional<platform::Error>& error) override;

  void resetTransferQueues() override;
  void readDataWithDelay(double delay, ReadCompletion completion) override;
  void writeData(const platform::BluetoothBytes& data,
                 double delay,
                 WriteCompletion completion) override;

  const std::shared_ptr<platform::Peripheral>& peripheral() const { return peripheral_; }
  const std::shared_ptr<YBTPeripheralIO>& peripheralIO() const { return peripheralIO_; }
  const std::shared_ptr<YBTStreamIO>& streamIO() const { return streamIO_; }
  const VXUUIDDictionary& uuidDictionary() const { return uuidDictionary_; }

 protected:
  std::shared_ptr<VXDevice> currentDevice() const;
  std::shared_ptr<YBTCentral> central() const { return central_.lock(); }

 private:
  void handleBattery(const platform::BluetoothBytes& value);
  void handleDeviceInformation(const platform::BluetoothUUID& characteristic,
                               const platform::BluetoothBytes& value);
  void endDeviceInfoWait();

  platform::BluetoothUUID service_;
  platform::BluetoothUUID readCharacteristic_;
  platform::BluetoothUUID writeCharacteristic_;
  std::weak_ptr<YBTCentral> central_;
  std::shared_ptr<platform::Peripheral> peripheral_;
  std::shared_ptr<YBTPeripheralIO> peripheralIO_;
  std::shared_ptr<YBTStreamIO> streamIO_;
  std::function<void()> completion_;
  VXUUIDDictionary uuidDictionary_;
  DeviceInfoCompletion hardwareDeviceInfoCompletion_;
  std::optional<std::uint64_t> deviceInfoDeadline_;
  BatteryLevelCompletion batteryLevelCompletion_;
};

// One request: writes a message, reads the answer, ends with the answer, a
// time-out or a cancellation, and calls its completion exactly once, on the
// main queue. Main thread only.
class VXBluetoothStreamConnectionOperation : public platform::Object {
 public:
  using Completion = YBTStreaming::ReadCompletion;

  VXBluetoothStreamConnectionOperation(std::weak_ptr<YBTStreaming> connectionHandler,
                                       platform::BluetoothBytes data,
                                       double delay,
                                       double timeoutDuration,
                                       Completion completion);
  ~VXBluetoothStreamConnectionOperation() override;

  // onFinished runs once the operation is finished, whatever ended it.
  void start(std::function<void()> onFinished);
  // Ends the operation with a cancellation error (once); nothing is sent or read afterwards.
  void cancel();

  bool isExecuting() const { return executing_; }
  bool isFinished() const { return finished_; }
  bool isCancelled() const { return cancelled_; }
  double timeoutDuration() const { return timeoutDuration_; }
  double delay() const { return delay_; }
  const platform::BluetoothBytes& data() const { return data_; }

 private:
  void timedOut();
  // Calls the completion on the main queue (at most once), then finishes.
  void deliver(std::optional<platform::BluetoothBytes> data, std::optional<platform::Error> error);
  void finish();

  std::weak_ptr<YBTStreaming> connectionHandler_;
  platform::BluetoothBytes data_;
  double delay_;
  double timeoutDuration_;
  Completion completion_;
  std::function<void()> onFinished_;
  std::shared_ptr<platform::Timer> timeoutTimer_;
  bool executing_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  bool delivering_ = false;
};

// Adds a serial request queue ("com.iphone.bluetooth.stream.queue"): one request
// at a time, in the order queued, each started from the main queue.
class VXQueuedStreamConnectionHandler : public YBTStreamConnectionHandler {
 public:
  static constexpr const char* kQueueName = "com.iphone.bluetooth.stream.queue";
  static constexpr double kDefaultTimeout = 5.0;

  VXQueuedStreamConnectionHandler(platform::BluetoothUUID service,
                                  platform::BluetoothUUID readCharacteristic,
                                  platform::BluetoothUUID writeCharacteristic);
  ~VXQueuedStreamConnectionHandler() override;

  std::shared_ptr<VXBluetoothStreamConnectionOperation> queueRequestWithData(
      const platform::BluetoothBytes& data,
      double delay,
      VXBluetoothStreamConnectionOperation::Completion completion);
  std::shared_ptr<VXBluetoothStreamConnectionOperation> queueRequestWithData(
      const platform::BluetoothBytes& data,
      double delay,
      double timeout,
      VXBluetoothStreamConnectionOperation::Completion completion);
  void operationDidTimeOut(VXBluetoothStreamConnectionOperation& operation,
                           const platform::Error& error) override;
  // Ends every queued and running request with a cancellation error and empties
  // the stream's queues, so the next request starts clean.
  void cancelAllQueuedOperations();
  size_t operationCount() const;

 private:
  void scheduleNext();
  void startNext();
  std::deque<std::shared_ptr<VXBluetoothStreamConnectionOperation>> queue_;
  std::shared_ptr<VXBluetoothStreamConnectionOperation> running_;
  bool startScheduled_ = false;
};
