/*
 * Runs a tracker connection from the first notification switch to queued requests and their
 * answers. Starting a connection builds the packet and message streams and keeps a callback until
 * the notification state of the read characteristic is reported. Value updates are then routed to
 * the battery code, the device information code or the packet stream. On top of this, each queued
 * request writes its message, reads one answer and settles through a posted delivery. Its finish
 * frees the running slot, which lets the queue post the next start.
 */
#include "src/tracker/bluetooth/ybt_stream_connection_handler.h"

#include "platform/bluetooth/peripheral.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "src/framework/common/vx_notification_helpers.h"
#include "src/framework/logging/vx_logging_service.h"
#include "src/tracker/bluetooth/ybt_error.h"

using platform::BluetoothBytes;
using platform::BluetoothUUID;

YBTStreamConnectionHandler::YBTStreamConnectionHandler(BluetoothUUID service,
                                                       BluetoothUUID readCharacteristic,
                                                       BluetoothUUID writeCharacteristic)
    : service_(service),
      readCharacteristic_(readCharacteristic),
      writeCharacteristic_(writeCharacteristic),
      uuidDictionary_(VXBatteryAndDeviceInfoServicesHelper::createCBUUIDs()) {}

// The deadline task holds only a weak pointer, so cancelling it just spares the run loop a useless
// wake-up.
YBTStreamConnectionHandler::~YBTStreamConnectionHandler() {
  if (deviceInfoDeadline_)
    platform::RunLoop::main().cancel(*deviceInfoDeadline_);
}

// Null once the central is gone or while it has no device, so callers check the result.
std::shared_ptr<VXDevice> YBTStreamConnectionHandler::currentDevice() const {
  auto central = central_.lock();
  return central ? central->currentDevice() : nullptr;
}

// Comes before any stream use: until it has run, reads and writes find no stream. The central is
// held weakly and the peripheral strongly.
void YBTStreamConnectionHandler::centralStartConnection(
    YBTCentral& central,
    const std::shared_ptr<platform::Peripheral>& peripheral,
    const platform::AdvertisementData&,
    std::function<void()> completion) {
  central_ = central.sharedAs<YBTCentral>();
  peripheral_ = peripheral;
  peripheralIO_ = std::make_shared<YBTPeripheralIO>(peripheral, service_, readCharacteristic_,
                                                    writeCharacteristic_);
  // Short packets are padded with zeros to the full packet size from here on.
  peripheralIO_->setSendFullPackets(true);
  for (auto& s : peripheral->services()) {
    if (s->UUID() != service_)
      continue;
    for (auto& c : s->characteristics())
      if (c->UUID() == readCharacteristic_) {
        peripheral->setNotifyValue(true, c);
        break;
      }
    break;
  }
  streamIO_ = std::make_shared<YBTStreamIO>(peripheralIO_);
  // Kept until the notification state is reported, because the stream cannot receive before that.
  completion_ = std::move(completion);
}

void YBTStreamConnectionHandler::startStream(std::function<void()> disconnect) {
  if (disconnect)
    disconnect();
}

void YBTStreamConnectionHandler::peripheralDidUpdateNotificationStateForCharacteristic(
    platform::Peripheral&,
    const std::shared_ptr<platform::BluetoothCharacteristic>& characteristic,
    const std::optional<platform::Error>&) {
  if (!characteristic || characteristic->UUID() != readCharacteristic_)
    return;
  // Taken out and cleared before use, so a second state update hands startStream an empty function
  // instead of running the callback again.
  auto completion = std::move(completion_);
  completion_ = nullptr;
  startStream(std::move(completion));
}

// Without a peripheral or a battery characteristic the completion gets 0 at once, so a caller
// cannot tell that from a real level of 0.
void YBTStreamConnectionHandler::readBatteryLevel(BatteryLevelCompletion completion) {
  if (!peripheral_) {
    if (completion)
      completion(0);
    return;
  }
  const auto& batteryService = uuidDictionary_.at(kBatteryServiceUUID);
  const auto& batteryLevel = uuidDictionary_.at(kBatteryLevelCharacteristicUUID);
  for (auto& s : peripheral_->services()) {
    if (s->UUID() != batteryService)
      continue;
    for (auto& c : s->characteristics())
      if (c->UUID() == batteryLevel) {
        // Stored before the read is requested, so handleBattery finds it whenever the value
        // arrives.
        batteryLevelCompletion_ = std::move(completion);
        if (!c->isNotifying())
          peripheral_->setNotifyValue(true, c);
        peripheral_->readValueForCharacteristic(c);
        return;
      }
  }
  if (completion)
    completion(0);
}

// Asks for every characteristic of the information service and waits until the device's record is
// full. The strings arrive one by one in handleDeviceInformation, which ends the wait, or else the
// deadline does.
void YBTStreamConnectionHandler::readHardwareDeviceInfo(DeviceInfoCompletion completion) {
  if (!peripheral_) {
    if (completion)
      completion(std::nullopt, std::nullopt);
    return;
  }
  // Strings from an earlier reading would make the record look full after the first new answer.
  if (auto device = currentDevice())
    device->setDeviceInfo(VXDeviceInfo());
  const auto& infoService = uuidDictionary_.at(kDeviceInfoServiceUUID);
  bool requested = false;
  for (auto& s : peripheral_->services()) {
    if (s->UUID() != infoService)
      continue;
    for (auto& c : s->characteristics()) {
      peripheral_->readValueForCharacteristic(c);
      requested = true;
    }
  }
  // An earlier reading's deadline must not end this one. Its completion is dropped without a call.
  endDeviceInfoWait();
  // Nothing to wait for: the caller gets neither information nor error, while a time-out does
  // bring an error.
  if (!requested) {
    if (completion)
      completion(std::nullopt, std::nullopt);
    return;
  }
  hardwareDeviceInfoCompletion_ = std::move(completion);
  // A reading whose strings never all arrive must not hold the caller for ever.
  std::weak_ptr<YBTStreamConnectionHandler> weak = sharedAs<YBTStreamConnectionHandler>();
  deviceInfoDeadline_ = platform::RunLoop::main().postAfter(kDeviceInfoTimeout, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    // This task has already fired, so its id must not be cancelled later.
    self->deviceInfoDeadline_.reset();
    auto waiting = std::move(self->hardwareDeviceInfoCompletion_);
    self->hardwareDeviceInfoCompletion_ = nullptr;
    if (!waiting)
      return;
    VXLoggingService::sharedService()->logWarningWithFormat(
        "Tracker: the device information did not arrive within %.0f s", kDeviceInfoTimeout);
    waiting(std::nullopt, YBTError::errorWithType(kYBTErrorTimedOut, "Operation timed out!"));
  });
}

// Clears the completion as well as the deadline, so a caller that still wants to run the
// completion moves it out first.
void YBTStreamConnectionHandler::endDeviceInfoWait() {
  if (deviceInfoDeadline_) {
    platform::RunLoop::main().cancel(*deviceInfoDeadline_);
    deviceInfoDeadline_.reset();
  }
  hardwareDeviceInfoCompletion_ = nullptr;
}

void YBTStreamConnectionHandler::peripheralDidUpdateValueForCharacteristic(
    platform::Peripheral&,
    const std::shared_ptr<platform::BluetoothCharacteristic>& characteristic,
    const std::optional<platform::Error>& error) {
  if (!characteristic)
    return;
  if (characteristic->UUID() == uuidDictionary_.at(kBatteryLevelCharacteristicUUID)) {
    handleBattery(characteristic->value());
    return;
  }
  // Anything from the information service stops here, even a failed read, so it never enters the
  // packet stream.
  auto service = characteristic->service();
  if (service && service->UUID() == uuidDictionary_.at(kDeviceInfoServiceUUID)) {
    if (!error)
      handleDeviceInformation(characteristic->UUID(), characteristic->value());
    return;
  }
  if (peripheralIO_)
    peripheralIO_->peripheralDidUpdateValueForCharacteristic(characteristic, error);
}

// Serves requested readings and unasked notifications alike. The first byte is the level, so 0x64
// gives 100, and an empty value counts as 0.
void YBTStreamConnectionHandler::handleBattery(const BluetoothBytes& value) {
  std::uint8_t level = value.empty() ? 0 : value[0];
  auto device = currentDevice();
  if (device)
    device->setBatteryLevel(level);
  // The slot is emptied before the call, so the completion may ask for another reading.
  if (auto completion = std::move(batteryLevelCompletion_)) {
    batteryLevelCompletion_ = nullptr;
    completion(level);
  }
  notifications::postNotificationName(platform::NotificationCenter::defaultCenter(),
                                      kVXDeviceBatteryLevelDidChange, device,
                                      platform::Value(static_cast<int>(level)));
}

// Strings that arrive after the time-out still fill the device's record; there is just no
// completion left to call.
void YBTStreamConnectionHandler::handleDeviceInformation(const BluetoothUUID& characteristic,
                                                         const BluetoothBytes& value) {
  auto device = currentDevice();
  if (!device)
    return;
  std::string text(value.begin(), value.end());
  auto& info = device->mutableDeviceInfo();
  if (characteristic == uuidDictionary_.at(kDeviceInfoManufacturerNameCharacteristicUUID))
    info.manufacturerName = text;
  else if (characteristic == uuidDictionary_.at(kDeviceInfoModelNumberCharacteristicUUID))
    info.modelNumber = text;
  else if (characteristic == uuidDictionary_.at(kDeviceInfoHardwareRevisionCharacteristicUUID))
    info.hardwareRevision = text;
  else if (characteristic == uuidDictionary_.at(kDeviceInfoFirmwareRevisionCharacteristicUUID))
    info.firmwareRevision = text;
  else if (characteristic == uuidDictionary_.at(kDeviceInfoSoftwareRevisionCharacteristicUUID))
    info.softwareRevision = text;
  if (info.isFullyFilledOut() && hardwareDeviceInfoCompletion_) {
    // Moved out first, because endDeviceInfoWait clears the member.
    auto completion = std::move(hardwareDeviceInfoCompletion_);
    endDeviceInfoWait();
    completion(info, std::nullopt);
  }
}

void YBTStreamConnectionHandler::resetTransferQueues() {
  if (streamIO_)
    streamIO_->resetTransferQueues();
}

// Without a stream the completion is never called; a queued request is then ended by its time-out.
// The same holds for writeData.
void YBTStreamConnectionHandler::readDataWithDelay(double delay, ReadCompletion completion) {
  if (streamIO_)
    streamIO_->readDataWithDelay(delay, std::move(completion));
}

void YBTStreamConnectionHandler::writeData(const BluetoothBytes& data,
                                           double delay,
                                           WriteCompletion completion) {
  if (streamIO_)
    streamIO_->writeData(data, delay, std::move(completion));
}

// ---- VXBluetoothStreamConnectionOperation

VXBluetoothStreamConnectionOperation::VXBluetoothStreamConnectionOperation(
    std::weak_ptr<YBTStreaming> connectionHandler,
    BluetoothBytes data,
    double delay,
    double timeoutDuration,
    Completion completion)
    : connectionHandler_(std::move(connectionHandler)),
      data_(std::move(data)),
      delay_(delay),
      timeoutDuration_(timeoutDuration),
      completion_(std::move(completion)) {}

VXBluetoothStreamConnectionOperation::~VXBluetoothStreamConnectionOperation() {
  if (timeoutTimer_)
    timeoutTimer_->invalidate();
}

// Sends the message, then asks for the answer once the write has completed. The callbacks hold
// weak pointers and check the state flags again, since the request may have been settled in
// between.
void VXBluetoothStreamConnectionOperation::start(std::function<void()> onFinished) {
  onFinished_ = std::move(onFinished);
  if (cancelled_ || finished_) {
    finish();
    return;
  }
  executing_ = true;
  if (data_.size() > YBTStreamIO::kMaximumPayload) {
    // Refused at once instead of waiting for the time-out of a message never sent.
    deliver(std::nullopt,
            YBTError::errorWithType(kYBTErrorPayloadTooLong,
                                    "Payload of " + std::to_string(data_.size()) +
                                        " bytes is longer than the 65535 a message can carry."));
    return;
  }
  std::weak_ptr<VXBluetoothStreamConnectionOperation> weak =
      sharedAs<VXBluetoothStreamConnectionOperation>();
  // Started before the write, so the duration covers the delays, the sending and the wait for the
  // answer.
  timeoutTimer_ =
      platform::RunLoop::main().scheduleTimer(timeoutDuration_, false, [weak](platform::Timer&) {
        if (auto self = weak.lock())
          self->timedOut();
      });
  auto handler = connectionHandler_.lock();
  if (!handler)
    return;  // the time-out ends it
  handler->writeData(data_, delay_, [weak] {
    auto self = weak.lock();
    // A request settled during its write must not leave a read behind that would take a later
    // request's answer.
    if (!self || self->cancelled_ || self->finished_ || self->delivering_)
      return;
    auto handler = self->connectionHandler_.lock();
    if (!handler)
      return;
    handler->readDataWithDelay(self->delay_, [weak](const std::optional<BluetoothBytes>& data,
                                                    const std::optional<platform::Error>& error) {
      auto self = weak.lock();
      if (!self || self->cancelled_ || self->finished_ || self->delivering_)
        return;  // a late answer after the time-out is dropped
      // Delivery is only posted below, so the timer is stopped now rather than in finish.
      if (self->timeoutTimer_)
        self->timeoutTimer_->invalidate();
      self->deliver(data, error);
    });
  });
}

void VXBluetoothStreamConnectionOperation::timedOut() {
  // An answer that is settled but not yet delivered wins over the time-out.
  if (finished_ || delivering_)
    return;
  auto error = YBTError::errorWithType(kYBTErrorTimedOut, data_, "Operation timed out!");
  if (cancelled_) {
    finish();
    return;
  }
  // The answer is settled first (it is delivered later, on the main queue), so the
  // handler's reaction to the time-out cannot turn it into a cancellation.
  deliver(std::nullopt, error);
  if (auto handler = connectionHandler_.lock())
    handler->operationDidTimeOut(*this, error);
}

// Also works on a request still in the queue: its completion gets the error, and finish then has
// no onFinished to run.
void VXBluetoothStreamConnectionOperation::cancel() {
  if (cancelled_ || finished_ || delivering_)
    return;
  cancelled_ = true;
  if (timeoutTimer_)
    timeoutTimer_->invalidate();
  // Callers that wait for the answer learn that none will come.
  deliver(std::nullopt,
          YBTError::errorWithType(kYBTErrorCancelled, data_, "The request was cancelled."));
}

// Every answer, time-out, cancellation and refusal passes through here. From now until finish, the
// delivering flag keeps the other endings out.
void VXBluetoothStreamConnectionOperation::deliver(std::optional<BluetoothBytes> data,
                                                   std::optional<platform::Error> error) {
  delivering_ = true;
  auto completion = std::move(completion_);
  completion_ = nullptr;
  // The posted task owns the operation, so it survives even if the queue and the caller let go of
  // it.
  auto self = sharedAs<VXBluetoothStreamConnectionOperation>();
  // Posting keeps the completion off the caller's stack. It runs before finish, so the next
  // request starts only after this one's completion has returned.
  platform::RunLoop::main().post(
      [self, completion = std::move(completion), data = std::move(data), error = std::move(error)] {
        if (completion)
          completion(data, error);
        self->finish();
      });
}

// Safe to repeat: onFinished is moved out and runs once, after the flags are set.
void VXBluetoothStreamConnectionOperation::finish() {
  if (finished_)
    return;
  if (timeoutTimer_)
    timeoutTimer_->invalidate();
  executing_ = false;
  finished_ = true;
  completion_ = nullptr;
  if (auto onFinished = std::move(onFinished_)) {
    onFinished_ = nullptr;
    onFinished();
  }
}

// ---- VXQueuedStreamConnectionHandler

VXQueuedStreamConnectionHandler::VXQueuedStreamConnectionHandler(BluetoothUUID service,
                                                                 BluetoothUUID readCharacteristic,
                                                                 BluetoothUUID writeCharacteristic)
    : YBTStreamConnectionHandler(service, readCharacteristic, writeCharacteristic) {}

// Each cancel posts a task that owns its operation, so the completions still run after this
// handler is gone.
VXQueuedStreamConnectionHandler::~VXQueuedStreamConnectionHandler() {
  auto queued = std::move(queue_);
  for (auto& op : queued)
    op->cancel();
  if (running_)
    running_->cancel();
}

std::shared_ptr<VXBluetoothStreamConnectionOperation>
VXQueuedStreamConnectionHandler::queueRequestWithData(
    const BluetoothBytes& data,
    double delay,
    VXBluetoothStreamConnectionOperation::Completion completion) {
  return queueRequestWithData(data, delay, kDefaultTimeout, std::move(completion));
}

std::shared_ptr<VXBluetoothStreamConnectionOperation>
VXQueuedStreamConnectionHandler::queueRequestWithData(
    const BluetoothBytes& data,
    double delay,
    double timeout,
    VXBluetoothStreamConnectionOperation::Completion completion) {
  // Held weakly by the operation, so a pending request does not keep the handler alive.
  std::weak_ptr<YBTStreaming> handler =
      std::static_pointer_cast<YBTStreaming>(sharedAs<VXQueuedStreamConnectionHandler>());
  auto op = std::make_shared<VXBluetoothStreamConnectionOperation>(handler, data, delay, timeout,
                                                                   std::move(completion));
  queue_.push_back(op);
  // The start is posted, so the caller has the returned operation in hand before anything is sent.
  scheduleNext();
  return op;
}

// One pending start is enough for several requests queued in a row. While a request runs, its
// finish calls this again.
void VXQueuedStreamConnectionHandler::scheduleNext() {
  if (startScheduled_ || running_)
    return;
  startScheduled_ = true;
  std::weak_ptr<VXQueuedStreamConnectionHandler> weak = sharedAs<VXQueuedStreamConnectionHandler>();
  platform::RunLoop::main().post([weak] {
    if (auto self = weak.lock()) {
      self->startScheduled_ = false;
      self->startNext();
    }
  });
}

// With A cancelled and B and C waiting, A is discarded, B becomes the running request and C stays
// queued.
void VXQueuedStreamConnectionHandler::startNext() {
  while (!running_ && !queue_.empty()) {
    auto op = queue_.front();
    queue_.pop_front();
    if (op->isFinished() || op->isCancelled())
      continue;
    // Set before start, because the finish callback compares against it.
    running_ = op;
    std::weak_ptr<VXQueuedStreamConnectionHandler> weak =
        sharedAs<VXQueuedStreamConnectionHandler>();
    // The operation owns this callback, so a strong pointer to itself would keep it alive in a
    // cycle.
    std::weak_ptr<VXBluetoothStreamConnectionOperation> weakOp = op;
    op->start([weak, weakOp] {
      auto self = weak.lock();
      if (!self)
        return;
      // After cancelAllQueuedOperations another request may already be running; the late finish of
      // the old one must not free its slot.
      if (self->running_ == weakOp.lock()) {
        self->running_.reset();
        self->scheduleNext();
      }
    });
  }
}

void VXQueuedStreamConnectionHandler::operationDidTimeOut(VXBluetoothStreamConnectionOperation&,
                                                          const platform::Error&) {
  // The timed-out request still holds the running slot here, as its delivery is only posted, so
  // the queues are emptied before the next request can start.
  resetTransferQueues();
}

// Both the queue and the running slot are emptied before any cancel, so a new request can start
// without waiting for the cancelled ones to finish.
void VXQueuedStreamConnectionHandler::cancelAllQueuedOperations() {
  auto queued = std::move(queue_);
  queue_.clear();
  auto running = std::move(running_);
  running_.reset();
  for (auto& op : queued)
    op->cancel();
  if (running)
    running->cancel();
  // A cancelled read must not take the next request's answer.
  resetTransferQueues();
}

// One running and two waiting give 3. A request cancelled while waiting still counts until
// startNext discards it.
size_t VXQueuedStreamConnectionHandler::operationCount() const {
  return queue_.size() + (running_ ? 1 : 0);
}
