/*
 * Runs a firmware transfer as a state machine driven by write answers, notifications and a
 * deadline on the main run loop. didConnect() finds the service and switches on the notifications,
 * which leads to the idle state where startTransfer() may begin. During the transfer, the answer
 * to a control-point write releases the data or command that belongs to the same step, while a
 * success notification moves on to the next state through handleAnswer(). The queue of
 * control-point writes tells which command a write answer belongs to. Errors and missed deadlines
 * during the transfer end in fail(), which asks the bootloader to reset if it is still connected.
 */
#include "platform/dfu/dfu_controller.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"

namespace platform::dfu {
namespace {

Error dfuError(int code, std::string description) {
  return Error(kDFUErrorDomain, code, std::move(description));
}

constexpr int kInitCompleteWrite = kOpInitDFUParameters | (kInitPacketComplete << 8);

}  // namespace

// didConnect() and arm() take a shared pointer to the controller, so it has to be owned by one.
std::shared_ptr<DFUController> DFUController::create(
    std::weak_ptr<DFUControllerDelegate> delegate) {
  return std::make_shared<DFUController>(std::move(delegate));
}

DFUController::DFUController(std::weak_ptr<DFUControllerDelegate> delegate)
    : delegate_(std::move(delegate)) {}

DFUController::~DFUController() {
  disarm();
}

std::uint16_t DFUController::packetNotificationIntervalForSize(std::size_t imageSize) {
  // A receipt every 10 packets paces the writes without response; small images
  // still get a few receipts, so the progress moves.
  const std::size_t packets = (imageSize + kPacketSize - 1) / kPacketSize;
  // 20 packets give 5, 100 packets are capped at 10, and 3 packets are raised from 0 to 1. An
  // interval of 0 would make sendImagePackets() send nothing.
  return static_cast<std::uint16_t>(std::clamp<std::size_t>(packets / 4, 1, 10));
}

// The CRC and the interval are derived here, and sent_ is an offset into this image, so it must
// not change during a transfer.
void DFUController::setFirmwareData(BluetoothBytes image) {
  image_ = std::move(image);
  crc_ = crc16(image_);
  receiptInterval_ = packetNotificationIntervalForSize(image_.size());
}

// The characteristics belong to the old peripheral; didConnect() has to find them again on the new
// one.
void DFUController::setPeripheral(std::shared_ptr<Peripheral> peripheral) {
  peripheral_ = std::move(peripheral);
  controlPoint_.reset();
  packet_.reset();
}

void DFUController::setState(int state) {
  if (state_ == state)
    return;
  state_ = state;
  if (auto d = delegate())
    d->dfuControllerDidChangeState(*this, state);
}

void DFUController::didConnect() {
  if (!peripheral_ || peripheral_->state() != PeripheralState::kConnected) {
    fail(dfuError(kDFUErrorNoPeripheral, "No connected bootloader"));
    return;
  }
  peripheral_->setDelegate(std::static_pointer_cast<PeripheralDelegate>(sharedAs<DFUController>()));
  // Entries left from an earlier link would be matched with the answers of this one.
  controlPointWrites_.clear();
  cancelPending_ = false;
  setState(kDFUStateConnecting);
  // This one deadline covers the whole discovery, until the notifications are on.
  arm(kResponseTimeout);
  peripheral_->discoverServices({kServiceUUID});
}

void DFUController::peripheralDidDiscoverServices(Peripheral& peripheral,
                                                  const std::optional<Error>& error) {
  if (state_ != kDFUStateConnecting || &peripheral != peripheral_.get())
    return;
  for (auto& service : peripheral.services())
    if (service->UUID() == kServiceUUID) {
      peripheral.discoverCharacteristics({kControlPointUUID, kPacketUUID}, service);
      return;
    }
  fail(dfuError(kDFUErrorServiceMissing, "The device offers no DFU service"));
}

void DFUController::peripheralDidDiscoverCharacteristicsForService(
    Peripheral& peripheral,
    const std::shared_ptr<BluetoothService>& service,
    const std::optional<Error>& error) {
  if (state_ != kDFUStateConnecting || &peripheral != peripheral_.get() || !service ||
      service->UUID() != kServiceUUID)
    return;
  for (auto& c : service->characteristics()) {
    if (c->UUID() == kControlPointUUID)
      controlPoint_ = c;
    else if (c->UUID() == kPacketUUID)
      packet_ = c;
  }
  if (!controlPoint_ || !packet_) {
    fail(dfuError(kDFUErrorServiceMissing, "The DFU service lacks its control point or packet"));
    return;
  }
  peripheral.setNotifyValue(true, controlPoint_);
}

void DFUController::peripheralDidUpdateNotificationStateForCharacteristic(
    Peripheral& peripheral,
    const std::shared_ptr<BluetoothCharacteristic>& characteristic,
    const std::optional<Error>& error) {
  if (state_ != kDFUStateConnecting || characteristic != controlPoint_)
    return;
  if (error) {
    fail(dfuError(kDFUErrorBluetooth, "The bootloader's answers could not be switched on: " +
                                          error->localizedDescription()));
    return;
  }
  // Idle comes only now because the bootloader's procedure answers arrive as notifications, and a
  // transfer begun earlier could miss them.
  disarm();
  setState(kDFUStateIdle);
}

// A call in the wrong state goes through fail(), so calling this during a transfer ends that
// transfer.
void DFUController::startTransfer() {
  if (state_ != kDFUStateIdle) {
    fail(dfuError(kDFUErrorWrongState, "The bootloader is not ready for a transfer"));
    return;
  }
  if (image_.empty()) {
    fail(dfuError(kDFUErrorNoFirmware, "No firmware image to send"));
    return;
  }
  sent_ = confirmed_ = 0;
  progress_ = 0;
  awaitingReceipt_ = false;
  // The state changes before the write because answers outside a transfer state are dropped.
  setState(kDFUStateStarting);
  arm(kResponseTimeout);
  writeControlPoint({kOpStartDFU, kImageApplication});
}

// Does nothing once activation has been requested, since the validated image may already be taking
// over.
void DFUController::cancelTransfer() {
  if (state_ == kDFUStateDisconnected || state_ == kDFUStateFinished || state_ == kDFUStateFailed ||
      state_ == kDFUStateActivating || state_ == kDFUStateCancelling)
    return;
  disarm();
  awaitingReceipt_ = false;
  // The write answer, the deadline and a disconnect can each end the cancellation; this flag lets
  // the first of them report it.
  cancelPending_ = true;
  setState(kDFUStateCancelling);
  if (!controlPoint_ || !peripheral_ || peripheral_->state() != PeripheralState::kConnected) {
    reportCancelled();
    return;
  }
  // The reset's write answer (or its failure) ends the cancellation.
  arm(kResponseTimeout);
  writeControlPoint({kOpReset});
}

// Keeps peripheral_, so didConnect() can be called again after a reconnect. A pending cancellation
// is reported before the disconnect, and a transfer cut off here gets no separate failure call.
void DFUController::didDisconnect(const std::optional<Error>& error) {
  disarm();
  awaitingReceipt_ = false;
  controlPointWrites_.clear();
  controlPoint_.reset();
  packet_.reset();
  setState(kDFUStateDisconnected);
  reportCancelled();
  if (auto d = delegate())
    d->dfuControllerDidDisconnect(*this, error);
}

// Relies on the numeric order of the states: starting, initializing, uploading and validating lie
// side by side, and activating comes after them.
bool DFUController::isTransferring() const {
  return state_ >= kDFUStateStarting && state_ <= kDFUStateValidating;
}

void DFUController::reportCancelled() {
  if (!cancelPending_)
    return;
  // Cleared before the delegate is called, so a nested call cannot report twice.
  cancelPending_ = false;
  disarm();
  if (auto d = delegate())
    d->dfuControllerDidCancelTransfer(*this);
}

// The value must hold at least the op code. Both init commands share one op code, so their control
// byte goes into the high byte of the key: op 0x02 with control 0x01 would give 0x0102. The
// receive form needs a zero control byte to match the bare op code in the write-answer switch.
void DFUController::writeControlPoint(const BluetoothBytes& value) {
  if (!peripheral_ || !controlPoint_)
    return;
  int key = value[0];
  if (value[0] == kOpInitDFUParameters && value.size() > 1)
    key |= value[1] << 8;
  // Queued before the write, so the entry is there however soon the answer comes.
  controlPointWrites_.push_back(key);
  peripheral_->writeValue(value, controlPoint_, CharacteristicWriteType::kWithResponse);
}

// These writes get no answer and so leave no queue entry; the packet receipts confirm image data
// instead.
void DFUController::writePacket(const BluetoothBytes& value) {
  if (peripheral_ && packet_)
    peripheral_->writeValue(value, packet_, CharacteristicWriteType::kWithoutResponse);
}

void DFUController::peripheralDidWriteValueForCharacteristic(
    Peripheral& peripheral,
    const std::shared_ptr<BluetoothCharacteristic>& characteristic,
    const std::optional<Error>& error) {
  if (characteristic != controlPoint_ || controlPointWrites_.empty())
    return;
  // Write answers carry no op code, so they are matched to the commands in the order of writing.
  const int written = controlPointWrites_.front();
  controlPointWrites_.pop_front();
  // After a failure the reset's answer has nothing left to end and is dropped.
  if (written == kOpReset) {
    if (state_ == kDFUStateCancelling)
      reportCancelled();
    return;
  }
  if (written == kOpActivateAndReset) {
    // A bootloader that resets at once may drop the link before its write
    // answer: the image was validated, so either way it is activated.
    if (state_ != kDFUStateActivating)
      return;
    disarm();
    setState(kDFUStateFinished);
    if (auto d = delegate())
      d->dfuControllerDidFinishTransfer(*this);
    return;
  }
  // Answers to commands of a transfer that has since ended must not start its next step.
  if (!isTransferring())
    return;
  if (error) {
    fail(dfuError(kDFUErrorBluetooth,
                  "Writing to the bootloader failed: " + error->localizedDescription()));
    return;
  }
  switch (written) {
    case kOpStartDFU:
      writePacket(imageSizePacket(0, 0, static_cast<std::uint32_t>(image_.size())));
      break;
    case kOpInitDFUParameters: {  // the init packet follows, then its end
      InitPacket init;
      init.imageCRC = crc_;
      const auto bytes = init.bytes();
      for (std::size_t at = 0; at < bytes.size(); at += kPacketSize)
        writePacket(BluetoothBytes(
            bytes.begin() + static_cast<std::ptrdiff_t>(at),
            bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kPacketSize))));
      writeControlPoint({kOpInitDFUParameters, kInitPacketComplete});
      break;
    }
    // The receipt request is followed up on its write answer alone; handleAnswer() expects no
    // notification for it.
    case kOpPacketReceiptNotificationRequest:
      writeControlPoint({kOpReceiveFirmwareImage});
      break;
    case kOpReceiveFirmwareImage:
      sendImagePackets();
      break;
    default:  // the init end, validate: their answers come as notifications
      break;
  }
}

void DFUController::sendImagePackets() {
  // Up to the next receipt, or to the end of the image.
  for (std::uint16_t i = 0; i < receiptInterval_ && sent_ < image_.size(); ++i) {
    // The last packet may be shorter than kPacketSize.
    const std::size_t end = std::min<std::size_t>(image_.size(), sent_ + kPacketSize);
    writePacket(
        BluetoothBytes(image_.begin() + sent_, image_.begin() + static_cast<std::ptrdiff_t>(end)));
    sent_ = static_cast<std::uint32_t>(end);
  }
  // For 25 packets the interval is 6: four bursts of 6 wait for a receipt, and the fifth sends the
  // last packet and leaves this false, so the end of the upload can be accepted.
  awaitingReceipt_ = sent_ < image_.size();
  // Restarted with every burst, so the limit applies to the wait for one receipt and not to the
  // whole upload.
  arm(kResponseTimeout);
}

void DFUController::peripheralDidUpdateValueForCharacteristic(
    Peripheral& peripheral,
    const std::shared_ptr<BluetoothCharacteristic>& characteristic,
    const std::optional<Error>& error) {
  if (characteristic != controlPoint_ || error || !isTransferring())
    return;
  auto answer = parseControlPointAnswer(characteristic->value());
  if (!answer) {
    fail(dfuError(kDFUErrorUnexpectedAnswer, "The bootloader sent a malformed answer"));
    return;
  }
  handleAnswer(*answer);
}

void DFUController::handleAnswer(const ControlPointAnswer& answer) {
  if (answer.kind == ControlPointAnswer::Kind::kPacketReceipt) {
    if (state_ != kDFUStateUploading)
      return fail(dfuError(kDFUErrorUnexpectedAnswer, "A packet receipt outside the upload"));
    // A receipt carries the running total, and sending pauses until it comes, so the two must
    // agree: 100 received against 120 sent means lost bytes.
    if (answer.value != sent_)
      return fail(dfuError(kDFUErrorBytesLost, "The bootloader received " +
                                                   std::to_string(answer.value) + " bytes of " +
                                                   std::to_string(sent_) + " sent"));
    confirmed_ = answer.value;
    progress_ = static_cast<float>(confirmed_) / static_cast<float>(image_.size());
    if (auto d = delegate())
      d->dfuControllerDidUpdateProgress(*this, progress_);
    // A receipt may also arrive for a burst that reached the end of the image; then there is
    // nothing more to send.
    if (awaitingReceipt_)
      sendImagePackets();
    return;
  }

  // The last branch stands for validating, because the caller lets answers through only in the
  // four transfer states.
  const std::uint8_t expected = state_ == kDFUStateStarting       ? kOpStartDFU
                                : state_ == kDFUStateInitializing ? kOpInitDFUParameters
                                : state_ == kDFUStateUploading    ? kOpReceiveFirmwareImage
                                                                  : kOpValidateFirmware;
  if (answer.procedure != expected)
    return fail(dfuError(kDFUErrorUnexpectedAnswer, "The bootloader answered procedure " +
                                                        std::to_string(answer.procedure) +
                                                        " instead of " + std::to_string(expected)));
  if (answer.status != kStatusSuccess) {
    // A failed validation has its own delegate call in place of the general failure. The state is
    // already failed when the reset goes out, so its write answer is ignored.
    if (state_ == kDFUStateValidating) {
      disarm();
      setState(kDFUStateFailed);
      writeControlPoint({kOpReset});
      if (auto d = delegate())
        d->dfuControllerDidFailValidation(*this);
      return;
    }
    // The bootloader's status becomes the error code as it is.
    return fail(dfuError(answer.status, statusDescription(answer.status)));
  }
  switch (state_) {
    case kDFUStateStarting:
      setState(kDFUStateInitializing);
      arm(kResponseTimeout);
      writeControlPoint({kOpInitDFUParameters, kInitPacketReceive});
      break;
    case kDFUStateInitializing:
      setState(kDFUStateUploading);
      arm(kResponseTimeout);
      // The interval goes low byte first: 10 is sent as 0x0A, 0x00.
      writeControlPoint({kOpPacketReceiptNotificationRequest,
                         static_cast<std::uint8_t>(receiptInterval_ & 0xFF),
                         static_cast<std::uint8_t>(receiptInterval_ >> 8)});
      break;
    case kDFUStateUploading:
      if (sent_ != image_.size() || awaitingReceipt_)
        return fail(dfuError(kDFUErrorUnexpectedAnswer, "The bootloader ended the upload early"));
      // A last burst shorter than the interval may bring no receipt: 25 full packets would
      // otherwise stop at 24/25, or 0.96.
      progress_ = 1.0f;
      if (auto d = delegate())
        d->dfuControllerDidUpdateProgress(*this, progress_);
      setState(kDFUStateValidating);
      arm(kValidationTimeout);
      writeControlPoint({kOpValidateFirmware});
      break;
    case kDFUStateValidating:
      // From here notifications are ignored; the write answer or the deadline finishes the
      // transfer.
      setState(kDFUStateActivating);
      arm(kResponseTimeout);
      writeControlPoint({kOpActivateAndReset});
      break;
    default:
      break;
  }
}

// There is one deadline at a time, and a new one replaces the old. The weak pointer keeps a
// waiting call from holding the controller alive.
void DFUController::arm(double seconds) {
  disarm();
  std::weak_ptr<DFUController> weak = sharedAs<DFUController>();
  deadline_ = RunLoop::main().postAfter(seconds, [weak] {
    auto self = weak.lock();
    if (!self)
      return;
    // The call has already fired, so its id is dropped first and a later disarm() does not try to
    // cancel it.
    self->deadline_.reset();
    if (self->state_ == kDFUStateCancelling) {
      // No answer to the reset: the transfer is off all the same.
      self->reportCancelled();
      return;
    }
    if (self->state_ == kDFUStateActivating) {
      // Validated and told to activate; only the write answer went missing.
      self->setState(kDFUStateFinished);
      if (auto d = self->delegate())
        d->dfuControllerDidFinishTransfer(*self);
      return;
    }
    self->fail(dfuError(kDFUErrorTimedOut, "The bootloader did not answer in time"));
  });
}

void DFUController::disarm() {
  if (deadline_) {
    RunLoop::main().cancel(*deadline_);
    deadline_.reset();
  }
}

void DFUController::fail(Error error) {
  disarm();
  awaitingReceipt_ = false;
  // Decided before setState(), whose delegate call could change the link or the peripheral.
  const bool tellBootloader =
      controlPoint_ && peripheral_ && peripheral_->state() == PeripheralState::kConnected;
  setState(kDFUStateFailed);
  if (tellBootloader)
    writeControlPoint({kOpReset});
  // Told last, when the state is set and the reset has been requested.
  if (auto d = delegate())
    d->dfuControllerDidFail(*this, error);
}

}  // namespace platform::dfu
